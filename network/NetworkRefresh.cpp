/*
 * Brings a loaded network's drawn records and their hotspots into agreement with each other and
 * with the tables. RunLoadPasses fixes the order: symbols are placed and turned, document and
 * withstand flags are settled, then marker hotspots, links, windings and finally segments follow.
 * The passes share DrawRecords and change its records in place, taking hotspots away before a move
 * and adding them after it. Failures on one element are mostly traced or shown so that loading can
 * go on. The segment refreshes and the trip unit flag are separate entry points outside that
 * sequence.
 */
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"

#include "network/DocumentPassRows.h"
#include "network/Element.h"
#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/Switch.h"
#include "network/TrWinding.h"
#include "network/Transformer.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkRowMarkers.h"
#include "library/shared/DocList.h"
#include "netdb/core/NetworkIds.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"
#include "protection/models/core/WithstandCurve.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace {

// The kinds whose lines a new network snaps to their busbars while it loads.
bool SnapsToBusbarOnLoad(int32_t typecode) {
  switch (typecode) {
  case tcLine: case tcCable: case tcInductionMachine: case tcSynchronousMachine: case tcShunt: case tcBusSection:
  case tcSeriesElement: case tcWindTurbineGenerator: case tcWinding1: case tcWinding2: case tcWinding1 + 2:
  case tcWinding4: return true;
  default: return false;
  }
}

// The kinds that keep library keys on child rows of their own (windings, machine models).
bool KeepsKeysOnChildRows(int32_t typecode) {
  return typecode == tcTransformer || typecode == tcInductionMachine || typecode == tcSynchronousMachine;
}

// Tests a range, so the winding codes must stay next to each other with no other kind between
// them.
bool IsWindingCode(int32_t typecode) { return typecode >= tcWinding1 && typecode <= tcWinding4; }

// The direction code of the segment from p to q; a tie between the x and y changes is vertical.
int RefreshDirection(const QPoint &p, const QPoint &q) {
  // Code 4 is growing x, 2 falling x, 1 growing y and 3 falling y. From (0,0) to (10,4) gives 4,
  // to (0,-5) gives 3, and two equal points give 1.
  if (std::abs(q.x() - p.x()) > std::abs(q.y() - p.y()))
    return q.x() < p.x() ? 2 : 4;
  return q.y() < p.y() ? 3 : 1;
}

// The headers of the drawn records of a walk in the records' order, which is the headers' order
// too: each is found by going on from the one before instead of by a search of them all. A
// record whose header lies behind (or is missing) is looked up by the search.
class THeaderWalk {
public:
  // Holds a reference and a position in it, so the headers must outlive the walk and not be
  // changed during it.
  explicit THeaderWalk(const THeaderCollection &headers) : FHeaders(headers) {}
  const TElementHeaderRec *Find(int32_t typecode, int32_t seqNo) {
    // Pairs compare by type code first and by sequence number second, which is the order the
    // headers must have.
    const auto key = std::pair(typecode, seqNo);
    for (int i = FNext; i < FHeaders.Count(); ++i) {
      const TElementHeaderRec *header = FHeaders.GetItem(i);
      const auto at = std::pair(header->Typecode, header->SeqNo);
      if (key < at)
        break;
      // Remembers the last header not beyond the key. With headers (1,1), (1,2), (3,1), asking for
      // (1,2) leaves the position at 1; asking for (2,5) then stops at (3,1) without passing it,
      // so a later (3,1) is still found by going on.
      FNext = i;
      if (key == at)
        return header;
    }
    return FHeaders.FindElement(typecode, seqNo);
  }

private:
  const THeaderCollection &FHeaders;
  int FNext = 0;
};

// Writes to the monitor instead of showing a message, so one bad element does not interrupt the
// walk over the others.
void TraceElementError(const char *what, const TDrawElementRec &rec, const std::exception &e) {
  KavroMonitor().SendString(QStringLiteral("Error checking %1: Element [%2], TC [%3], SN [%4]: %5")
                                .arg(QLatin1String(what), rec.Name)
                                .arg(rec.Typecode)
                                .arg(rec.SeqNo)
                                .arg(MessageOf(e)),
                            0);
}

} // namespace

// The document levels of library keys, each key read from its library once.
class TDocumentLevels {
public:
  // Only notes the network; OfKey opens the libraries when it first meets a key it does not know.
  explicit TDocumentLevels(int32_t netId) : FNetId(netId) {}
  // The level of the row's document list: 0 none, 1 documents, 2 an important one.
  int OfRow(TDataSet &row) {
    // One list object serves row after row, so what the last one left is cleared first.
    FList.Clear();
    FList.LoadFromRecord(row);
    return FList.GetImportanceLevel();
  }
  int OfBlob(const QByteArray &docList) {
    FList.LoadFromBlob(docList);
    return FList.GetImportanceLevel();
  }
  // Elements often share a library key, so its level is remembered by library and code. A key
  // whose lookup throws is not remembered, and is tried again for the next element that uses it.
  int OfKey(int library, int32_t keyCode) {
    int level = 0;
    if (FKnown.Find(library, keyCode, level))
      return level;
    // The libraries are opened for the first key only: most elements have none.
    if (!FLibrary)
      FLibrary = std::make_unique<TNetLibrary>(FNetId);
    FLibrary->LocateKey(library, keyCode, 0);
    // Reads the row LocateKey has just moved to, so the two calls must stay in this order.
    level = OfRow(*FLibrary->CurrentKeyTable);
    FKnown.Add(library, keyCode, level);
    return level;
  }

private:
  int32_t FNetId;
  std::unique_ptr<TNetLibrary> FLibrary;
  TDocListKeyInfoColl FKnown;
  TDocList FList;
};

// Relies on the records being sorted by type code: it starts at the first of the kind and stops at
// the first of another. An index below 0, for a kind that is not there, ends the loop before it
// starts. The routine must not add or remove records, since the loop goes by index.
void TNetwork::ForEachOfKind(int32_t typecode, const std::function<void(TDrawElementRec &)> &routine) const {
  if (!DrawRecords)
    return;
  for (int i = DrawRecords->IndexOfFirstTypeCode(typecode); i >= 0 && i < DrawRecords->Count(); ++i) {
    TDrawElementRec &rec = *DrawRecords->GetItem(i);
    if (rec.Typecode != typecode)
      break;
    routine(rec);
  }
}

// The order matters. Symbols are moved before directions are taken from the lines, both flags are
// settled before the marker hotspots are set, and segments are built last because the passes
// before them may still move line points. The segments are built here only while the network is
// not yet marked as loaded.
void TNetwork::RunLoadPasses(THeaderCollection &headers, TProtLinkColl &links, THotspotCollection &hotspots,
                             TTable &elements, TTable &graphics, bool &modified, int32_t stateId,
                             TDocPassGathered *gathered) {
  RepositionAttachedElements(headers, hotspots);
  SetTransformerPosition(headers, hotspots);
  OrientProtectionDevices(headers);
  for (int32_t machine : {tcInductionMachine, tcSynchronousMachine, tcShunt, tcWindTurbineGenerator})
    OrientMachines(machine);
  RefreshDocumentFlags(elements, graphics, modified, headers, gathered);
  RefreshWithstandSymbols(elements, stateId);
  SetMarkerHotspots(headers, hotspots);
  DropStaleLinks(links);
  AlignTransformerWindings();
  if (!Loaded)
    BuildSegments();
}

void TNetwork::RepositionAttachedElements(THeaderCollection &headers, THotspotCollection &hotspots) {
  if (!DrawRecords)
    return;
  try {
    if (NetId >= FirstWorkingId)
      DrawRecords->Walk(
          [&](TDrawElementRec &rec) {
            TElement *handler = ElementHandler(rec.Typecode);
            if (!handler || !SnapsToBusbarOnLoad(rec.Typecode))
              return;
            // The hits belong to the old line points, so they go before the snap moves the line,
            // and new ones are added from the moved points.
            handler->DeleteLinePointHits(rec, hotspots);
            handler->SnapToBusbar(rec, *DrawRecords);
            AddLinePointHotspots(rec, hotspots);
          },
          true);
    // Attached symbols come after the snapping, so that they follow the lines in their new places.
    // Those with a hidden symbol or without a header are left alone.
    for (int32_t typecode : {tcSwitch, tcTapChanger, tcProtectionDevice})
      ForEachOfKind(typecode, [&](TDrawElementRec &rec) {
        TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo);
        if (header && !header->SymbolHidden)
          RepositionAttached(rec, *header, headers, hotspots);
      });
  } catch (const std::exception &e) {
    // The failure ends this pass where it stands; it is shown and the remaining load passes still
    // run.
    ShowMessageTextArgs(2, 4000, 12, QString(), QString(), MessageOf(e));
  }
}

// Places one attached symbol anew and moves its labels along. Old hotspots are deleted while the
// record still has its old place, the handler then repositions it, and the new hotspots are made
// from the final coordinates.
void TNetwork::RepositionAttached(TDrawElementRec &rec, TElementHeaderRec &header, THeaderCollection &headers,
                                  THotspotCollection &hotspots) {
  TElement *handler = ElementHandler(rec.Typecode);
  if (!handler)
    return;
  TElementLinkRec link;
  link.Typecode = rec.Typecode;
  link.SeqNo = rec.SeqNo;
  link.Subtype = rec.Subtype;
  link.DrawRec = &rec;
  link.Header = &header;
  handler->MarkModified(rec);
  // Must be read before OnRenamed and RenameDependents, which can change the symbol's place; the
  // label shift is the difference.
  const QPoint before(rec.SymbolX, rec.SymbolY);
  handler->DeleteHotspots({rec.Typecode, rec.SeqNo, rec.Subtype, 0}, hotspots);
  handler->OnRenamed(link, *DrawRecords, NetId < FirstWorkingId ? 2 : 1, headers);
  handler->RenameDependents(link, *DrawRecords, hotspots, headers);
  handler->AddSymbolHotspots(rec, header, rec.Orientation, header.SymbolVariant, hotspots);
  // Labels follow only a symbol that already had a place. One going from (100,50) to (110,45)
  // shifts them by (10,-5); with no earlier place the difference would throw them far off.
  if (before.x() > 0 && before.y() > 0) {
    const QPoint shift = QPoint(rec.SymbolX, rec.SymbolY) - before;
    rec.IdX += shift.x();
    rec.IdY += shift.y();
    for (int label = 1; label <= 3; ++label)
      if (rec.ResultLabelSet(label)) {
        // Labels are numbered from 1, the arrays from 0.
        rec.ResX[size_t(label - 1)] += shift.x();
        rec.ResY[size_t(label - 1)] += shift.y();
      }
  }
  // The label hotspots use the positions shifted above, so they come last.
  handler->SetIDHotspot(rec, header, hotspots);
  handler->AddResultHotspots(rec, header, hotspots);
  handler->AddMarkerHotspots(rec, header, hotspots);
}

void TNetwork::SetTransformerPosition(THeaderCollection &headers, THotspotCollection &hotspots) {
  TElement *handler = ElementHandler(tcTransformer);
  if (!handler || !DrawRecords)
    return;
  try {
    ForEachOfKind(tcTransformer, [&](TDrawElementRec &rec) {
      // The box is fitted to its windings first, because the hotspots added below are taken from
      // the record as it then stands.
      TTransformer::FitBoxToWindings(*DrawRecords, rec.SeqNo);
      handler->DeleteHotspots({tcTransformer, rec.SeqNo, 0, 0}, hotspots);
      const TElementHeaderRec *header = headers.FindElement(tcTransformer, rec.SeqNo);
      if (!header)
        return;
      handler->AddSymbolHotspots(rec, *header, 0, 0, hotspots);
      handler->AddResultHotspots(rec, *header, hotspots);
      handler->AddMarkerHotspots(rec, *header, hotspots);
    });
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetwork.SetTransformerPosition"), QString(), MessageOf(e));
  }
}

void TNetwork::OrientProtectionDevices(const THeaderCollection &headers) {
  ForEachOfKind(tcProtectionDevice, [&](TDrawElementRec &rec) {
    const TElementHeaderRec *header = headers.FindElement(tcProtectionDevice, rec.SeqNo);
    // Devices with a hidden symbol or a nonzero ProtectionByte2 keep the orientation they have.
    if (!header || header->SymbolHidden || header->ProtectionByte2 != 0)
      return;
    const TDrawElementRec *parent = DrawRecords->FindElement(rec.ParentTypecode, rec.ParentSeqNo);
    if (!parent || !parent->PointList || parent->LineSections < 1)
      return;
    const TPointList &points = *parent->PointList;
    // A line of n sections has the points 0 to n, so the cap also keeps the indexes below within
    // the list.
    const int n = std::min(parent->LineSections, MaxLineSections);
    // A device at the parent's first busbar looks along the line from its start, any other from
    // its far end inwards. For three sections that is points[0] to points[1], or points[3] to
    // points[2]. On a winding the far end is used whichever busbar matches.
    if (rec.Busbar1 == parent->Busbar1 && !IsWindingCode(parent->Typecode))
      rec.Orientation = uint8_t(RefreshDirection(points[0], points[1]));
    else
      rec.Orientation = uint8_t(RefreshDirection(points[size_t(n)], points[size_t(n - 1)]));
  });
}

void TNetwork::OrientMachines(int32_t typecode) {
  ForEachOfKind(typecode, [](TDrawElementRec &rec) {
    const int n = std::min(rec.LineSections, MaxLineSections);
    // A record without a line falls back to orientation 0.
    rec.Orientation = rec.PointList && n > 0 ? uint8_t(GetDirection(*rec.PointList, n)) : 0;
  });
}

// Every element's document and withstand markers answer the cursor once both flags are
// settled, whether this load worked the document states out or read them as stored.
void TNetwork::SetMarkerHotspots(const THeaderCollection &headers, THotspotCollection &hotspots) const {
  if (!DrawRecords)
    return;
  THeaderWalk headersInTurn(headers);
  // Where no marker or decoration is held yet (a network just read), there is none to take
  // away before adding.
  const bool markersHeld = hotspots.HoldsKindIn(FirstMarkerHotspot, SegmentHotspotBase - 1);
  // Texts, and records without a handler or header, are passed over and their hotspots stay as
  // they are.
  DrawRecords->Walk(
      [&](TDrawElementRec &rec) {
        TElement *handler = ElementHandler(rec.Typecode);
        const TElementHeaderRec *header = headersInTurn.Find(rec.Typecode, rec.SeqNo);
        if (!handler || !header || rec.Typecode == tcText)
          return;
        if (markersHeld)
          handler->DeleteMarkerHotspots(rec, hotspots);
        handler->AddMarkerHotspots(rec, *header, hotspots);
      },
      true);
}

void TNetwork::RefreshDocumentFlags(TTable &elements, TTable &graphics, bool &modified,
                                    const THeaderCollection &headers, TDocPassGathered *gathered) {
  // Runs only for networks below FirstWorkingId whose first record still has the state -1, not
  // worked out. That one record speaks for the whole network, as the walk below gives the examined
  // records a state of 0 or more.
  if (NetId >= FirstWorkingId || DatabaseErrors || !DrawRecords || DrawRecords->Count() == 0 ||
      DrawRecords->GetItem(0)->DocListState != -1)
    return;
  std::unique_ptr<TDocumentLevels> levelsHeld;
  try {
    // Made inside its own try so that a failure leaves the flags as they are and only the monitor
    // hears of it.
    levelsHeld = std::make_unique<TDocumentLevels>(NetId);
  } catch (const std::exception &e) {
    KavroMonitor().SendString(QStringLiteral("Error checking doclist: ") + MessageOf(e), 0);
    return;
  }
  TDocumentLevels &levels = *levelsHeld;
  if (FProgress)
    FProgress->Start(QStringLiteral("Refresh Doc.Flags"), DrawRecords->Count());
  try {
  // The element rows as the database check read them, where it wrote none and they are all
  // there still; else read now.
  std::optional<TDocPassElementRows> scanned;
  // Rows gathered earlier are trusted only when they are complete and as many as the table holds
  // now; otherwise the table is scanned again.
  TDocPassElementRows *checked = gathered && gathered->Elements && gathered->Elements->Whole() &&
                                         gathered->Elements->RowsAdded() == elements.RecordCount()
                                     ? &*gathered->Elements
                                     : nullptr;
  if (!checked) {
    scanned.emplace(elements);
    scanned->Scan(elements);
  }
  TDocPassElementRows &rowsHeld = checked ? *checked : *scanned;
  rowsHeld.Finish(elements);
  const TDocPassElementRows &rows = rowsHeld;
  // The graphics rows the load chose, where they are those of every element the pass
  // examines; else the table is read.
  const auto examined = [&](const TDrawElementRec &rec) {
    // Gives the element's row number, or -1 for windings, texts and elements without a row.
    // Windings are reached through their transformer's chain of child rows instead.
    return !IsWindingCode(rec.Typecode) && rec.Typecode != tcText ? rows.Find(rec.Typecode, rec.SeqNo) : -1;
  };
  bool gatheredGraphics = gathered != nullptr;
  // Checks beforehand that each examined element has its graphics row among the gathered ones. A
  // single gap turns to reading the table for them all, so the pass never mixes two sources.
  if (gatheredGraphics)
    DrawRecords->Walk(
        [&](TDrawElementRec &rec) {
          const int row = gatheredGraphics ? examined(rec) : -1;
          try {
            if (row >= 0 && !gathered->Graphics.Find(rows.Int(row, QStringLiteral("NETID")), rec.Typecode, rec.SeqNo))
              gatheredGraphics = false;
          } catch (const std::exception &) {
            // The pass meets the same failure at this element and reports it there.
            gatheredGraphics = false;
          }
        },
        true);
  std::optional<TDocPassGraphicsRows> graphicsScanned;
  if (!gatheredGraphics)
    graphicsScanned.emplace(graphics);
  const TDocPassGraphicsRows &graphicsRows = graphicsScanned ? *graphicsScanned : gathered->Graphics;
  THeaderWalk headersInTurn(headers);
  DrawRecords->Walk(
      [&](TDrawElementRec &rec) {
        StepProgress();
        TElement *handler = ElementHandler(rec.Typecode);
        const TElementHeaderRec *header = headersInTurn.Find(rec.Typecode, rec.SeqNo);
        if (!handler || !header)
          return;
        // Not const, because the walk along the child rows below reuses it.
        int row = examined(rec);
        if (row < 0)
          return;
        TDocumentState state;
        // Wraps each list on its own: one that cannot be read is traced, and the element's other
        // lists still count towards its level.
        const auto examine = [&](const std::function<int()> &listLevel) {
          try {
            state.Raise(listLevel);
          } catch (const std::exception &e) {
            TraceElementError("doclist", rec, e);
          }
        };
        const auto examineKey = [&](int keyRow, int n) {
          // A code of 0 or less means that this key slot is unused.
          const int32_t code = rows.KeyCode(keyRow, n);
          if (code > 0)
            examine([&] { return levels.OfKey(rows.KeyLibrary(keyRow, n), code); });
        };
        // The element's own list comes from its graphics row; with no row or list it adds level 0.
        examine([&] {
          const QByteArray *docList = graphicsRows.Find(rows.Int(row, QStringLiteral("NETID")), rec.Typecode, rec.SeqNo);
          return docList ? levels.OfBlob(*docList) : 0;
        });
        for (int n = 1; n <= handler->LibraryKeyCount(); ++n)
          examineKey(row, n);
        // Once the highest level is reached no further key can change the result, so the chain is
        // not followed, or is left early.
        if (KeepsKeysOnChildRows(rec.Typecode) && !state.AtHighest()) {
          // The chain of child rows, which a damaged table could make loop.
          int32_t childTc = rows.Int(row, QStringLiteral("CHILDTC"));
          int32_t childSeq = rows.Int(row, QStringLiteral("CHILDSEQ"));
          // A chain without a loop cannot have more links than the table has rows, so the record
          // count is a sufficient limit.
          for (int steps = elements.RecordCount(); childTc > 0 && !state.AtHighest() && steps > 0; --steps) {
            row = rows.Find(childTc, childSeq);
            if (row < 0)
              break;
            // Rows of a kind the handler does not own are stepped over, but the chain goes on
            // through them.
            if (handler->OwnsTypeTag(childTc))
              examineKey(row, 1);
            childTc = rows.Int(row, QStringLiteral("CHILDTC"));
            childSeq = rows.Int(row, QStringLiteral("CHILDSEQ"));
          }
        }
        const int level = state.Level();
        // A state never worked out reads as no documents: a network without any opens
        // unchanged, and only a level that differs from the stored one is saved again.
        if (level != std::max(rec.DocListState, 0)) {
          // With -1 stored, a level of 0 compares equal to max(-1, 0) and saves nothing, while a
          // level of 1 marks the record and the network as changed.
          rec.Changed = 1;
          modified = true;
        }
        // Stored even when nothing changed, so that -1 becomes 0 and the state counts as worked
        // out.
        rec.DocListState = level;
      },
      true);
  } catch (const std::exception &e) {
    // Failures outside the single lists end the pass here; records already visited keep their new
    // levels.
    KavroMonitor().SendString(QStringLiteral("Error checking doclist: ") + MessageOf(e), 0);
  }
  // Placed after the catch so that the progress display closes after a failure too.
  if (FProgress)
    FProgress->End();
}

void TNetwork::RefreshWithstandSymbols(TTable &elements, int32_t stateId) {
  // Only cables of a library key have withstand characteristics: the libraries are opened for
  // the first of them, and stay closed without one.
  if (!DrawRecords || DrawRecords->IndexOfFirstTypeCode(tcCable) < 0)
    return;
  std::unique_ptr<TWithstandCurveColl> curves;
  bool unavailable = false;
  // Opens the curves on the first call and returns null once opening has failed. The unavailable
  // flag keeps later cables from trying again and repeating the message.
  const auto curvesOfNetwork = [&]() -> TWithstandCurveColl * {
    if (!curves && !unavailable)
      try {
        curves = std::make_unique<TWithstandCurveColl>(NetId);
      } catch (const std::exception &e) {
        KavroMonitor().SendString(QStringLiteral("Error checking withstand symbol: ") + MessageOf(e), 0);
        unavailable = true;
      }
    return curves.get();
  };
  if (FProgress)
    FProgress->Start(QStringLiteral("Refreshing Withstand Symbols"), DrawRecords->Count());
  DrawRecords->Walk(
      [&](TDrawElementRec &rec) {
        StepProgress();
        if (rec.Typecode != tcCable)
          return;
        // Cleared first, so a cable without a library key ends without the symbol.
        rec.Withstand = 0;
        try {
          // The exception is caught a few lines below: it is traced for this cable and the walk
          // goes on.
          if (!elements.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcCable, rec.SeqNo}))
            throw ENetwork(QStringLiteral("The cable has no row in data state %1").arg(stateId));
          // Both the library and the code must be set; one alone names no key.
          const bool keyed = elements.FieldByName(QStringLiteral("KEY1LIB")).AsInteger() > 0 &&
                             elements.FieldByName(QStringLiteral("KEY1CODE")).AsInteger() > 0;
          // Add works from the table's current row, so the Locate above must have found this cable
          // first.
          if (TWithstandCurveColl *held = keyed ? curvesOfNetwork() : nullptr)
            rec.Withstand = held->Add(elements)->Shown ? 1 : 0;
        } catch (const std::exception &e) {
          TraceElementError("withstand symbol", rec, e);
          rec.Withstand = 0;
        }
      },
      true);
  if (FProgress)
    FProgress->End();
}

void TNetwork::DropStaleLinks(TProtLinkColl &links) {
  // Stale links are copied out first, since removing them while counting through the collection
  // would shift the indexes. Without drawn records each link counts as stale.
  std::vector<TProtLinkRec> stale;
  for (int i = 0; i < links.Count(); ++i)
    if (!DrawRecords || !DrawRecords->FindElement(tcProtectionDevice, links.GetItem(i).Device))
      stale.push_back(links.GetItem(i));
  for (const TProtLinkRec &link : stale)
    links.RemoveLink(link.Device, link.Element, link.ElementType);
}

// Puts the second winding of a two-winding transformer on the place of the first and brings the
// start of its line along. Transformers with another number of windings are left as they are.
void TNetwork::AlignTransformerWindings() {
  try {
    ForEachOfKind(tcTransformer, [&](TDrawElementRec &transformer) {
      if (transformer.WindingCount != 2)
        return;
      // The windings carry the sequence number of their transformer, which is how they are found.
      const TDrawElementRec *first = DrawRecords->FindElement(tcWinding1, transformer.SeqNo);
      TDrawElementRec *second = DrawRecords->FindElement(tcWinding2, transformer.SeqNo);
      if (!first || !second)
        return;
      // Compared before the coordinates are overwritten; afterwards they would be equal.
      const bool alignX = second->SymbolX != first->SymbolX, alignY = second->SymbolY != first->SymbolY;
      second->SymbolX = first->SymbolX;
      second->SymbolY = first->SymbolY;
      if (second->PointList && (alignX || alignY)) {
        // Asked for after the move, so that it gives the connection at the new place.
        const QPoint connection = TTrWinding::ConnectionPoint(*second);
        // Only the axis that was out of line is corrected. With the windings at (100,50) and
        // (104,50), the first line point gets a new x and keeps its y.
        QPoint &point = (*second->PointList)[0];
        if (alignX)
          point.setX(connection.x());
        if (alignY)
          point.setY(connection.y());
      }
    });
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetwork.AlignTransformerWindings"), QString(), MessageOf(e));
  }
}

void TNetwork::RefreshSegments() {
  if (!DrawRecords)
    return;
  // Hands over pointers to the records themselves, which therefore must stay in place while the
  // segments are rebuilt.
  std::vector<const TDrawElementRec *> records;
  records.reserve(size_t(DrawRecords->Count()));
  DrawRecords->Walk([&records](TDrawElementRec &rec) { records.push_back(&rec); }, true);
  Segments->Rebuild(records);
}

// Refreshes the segments of the element this record is attached to, not its own; without such a
// parent nothing happens.
void TNetwork::RefreshSegmentOfParent(const TDrawElementRec &rec) {
  if (const TDrawElementRec *parent = DrawRecords ? DrawRecords->FindElement(rec.ParentTypecode, rec.ParentSeqNo) : nullptr)
    Segments->RefreshElementSegments(*parent);
}

// An index outside the records is ignored.
void TNetwork::RefreshSegmentAt(int index) {
  if (DrawRecords && index >= 0 && index < DrawRecords->Count())
    Segments->RefreshElementSegments(*DrawRecords->GetItem(index));
}

// Notes for each breaker whether its row in the given data state has a trip unit, a positive
// INTVAL5. The result is held in GovernorFlag, and the hotspots are made anew where it is set.
void TNetwork::SetCircuitBreakerTripUnitFlag(int32_t stateId, THeaderCollection &headers, THotspotCollection &hotspots) {
  TElement *handler = ElementHandler(tcSwitch);
  if (!handler || !DrawRecords)
    return;
  TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, NetId, stateId));
  try {
    elements.SetReadOnly(true);
    elements.Open();
    ForEachOfKind(tcSwitch, [&](TDrawElementRec &rec) {
      // The subtype is tested first, which spares other switches the table search. They, and
      // breakers without a row, keep the flag they had.
      if (!TSwitch::IsBreakerSwitchType(rec.Subtype) ||
          !elements.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcSwitch, rec.SeqNo}))
        return;
      const TField &tripUnit = elements.FieldByName(QStringLiteral("INTVAL5"));
      rec.GovernorFlag = !tripUnit.IsNull() && tripUnit.AsInteger() > 0 ? 1 : 0;
      const TElementHeaderRec *header = headers.FindElement(tcSwitch, rec.SeqNo);
      if (rec.GovernorFlag && header) {
        // Deleted before the refresh, so that the switch does not end up with its hotspots twice.
        handler->DeleteHotspots({tcSwitch, rec.SeqNo, rec.Subtype, 0}, hotspots);
        handler->RefreshHotspots(rec, *header, hotspots);
      }
    });
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetwork.SetCircuitBreakerTripUnitFlag"), QString(), MessageOf(e));
  }
  // Outside the try, so the table is closed after a reported failure as well.
  elements.Close();
}
