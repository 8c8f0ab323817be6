/*
 * Copies network elements one at a time from source tables to destination tables under the new
 * sequence numbers of a shared renumber map. For an ordinary element, the element and graphics
 * rows are copied first, then library keys, busbars and name are dealt with, the sub-record chain
 * follows, and last the drawn record is loaded and shifted by the paste offset. The context names
 * the current map entry, and findings go back as flags on that entry and as collected library
 * keys. The functions work on the row each table stands on, so their order matters.
 */
#include "network/ElementPaste.h"

#include "network/Element.h"
#include "network/Elements.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"

#include <QDate>
#include <QVariant>

#include <algorithm>

namespace {

// A look-up with 0 for PHASE and RECTYPE picks one particular row among those sharing type code
// and sequence number; the chain functions rely on this.
const QString KeyFields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");

int32_t PastedInt(TTable &row, const QString &field) { return int32_t(row.FieldByName(field).AsInteger()); }
void SetInt(TTable &row, const QString &field, int32_t value) { row.FieldByName(field).SetAsInteger(value); }



// The element whose end or sub-record a code names, for the look-up in the renumber map.
int32_t RenumberKind(int32_t typecode) {
  struct TMapping {
    int32_t From, To, Kind;
  };
  // Both bounds are inclusive, so 301 and 302 each yield tcCable. A code outside all ranges stands
  // for itself, which is how plain elements and busbars pass through.
  static constexpr TMapping mappings[] = {
      {201, 202, tcLine}, {301, 302, tcCable}, {1401, 1402, tcSeriesElement}, {2089, 2090, tcSynchronousMachine},
      {tcWinding1, tcWinding4, tcTransformer}};
  for (const TMapping &m : mappings)
    if (typecode >= m.From && typecode <= m.To)
      return m.Kind;
  return typecode;
}

// The type code and status count too, so one library key used by two kinds of element makes two
// entries.
bool SameKeyUse(const TLibKeyUseRec &a, const TLibKeyUseRec &b) {
  return a.Typecode == b.Typecode && a.StatusValue == b.StatusValue && a.KeyId == b.KeyId &&
         a.KeyVersion == b.KeyVersion && a.KeyName == b.KeyName;
}

// Chains longer than the table has rows loop back on themselves.
bool StepThroughChain(TTable &ed, int32_t &typecode, int32_t &seqNo, int &linksLeft) {
  // The budget is spent before the look-up: with 3 rows, three steps may succeed and the fourth
  // returns false. On success the table stands on the located row, from which the caller reads the
  // next link.
  if (--linksLeft < 0 || !ed.Locate(KeyFields, {typecode, seqNo, 0, 0}))
    return false;
  return true;
}

bool IsElementOfItsOwn(int32_t typecode) {
  return typecode == tcTapChanger || typecode == tcSwitch || typecode == tcProtectionDevice ||
         typecode == tcNeutralEarth;
}

} // namespace

TElementNameIndex::TElementNameIndex(const TDrawRecordCollection &drawn) {
  FNames.reserve(size_t(drawn.Count()));
  for (int i = 0; i < drawn.Count(); ++i) {
    const TDrawElementRec &rec = *drawn.GetItem(i);
    // CheckElementName accepts an empty name before any look-up, so unnamed elements need no
    // entry.
    if (!rec.Name.isEmpty())
      FNames.insert(Key(rec.Typecode, rec.Name));
  }
}

bool TElementNameIndex::Contains(int32_t typecode, const QString &name) const {
  return FNames.count(Key(typecode, name)) > 0;
}

// The tab ends the digits of the type code, so code 12 with name "3A" and code 123 with name "A"
// give different keys.
QString TElementNameIndex::Key(int32_t typecode, const QString &name) {
  return QString::number(typecode) + QLatin1Char('\t') + name;
}

void ShowPasteMessage(int number, int32_t typecode, int32_t seqNo, const QString &extra) {
  int count = 0;
  QString text = FormatMessageText(2, 7000, number, {QString::number(typecode), QString::number(seqNo)}, count);
  if (!extra.isEmpty())
    text += QLatin1Char(' ') + extra;
  ShowInfoMessage(text);
}

// Only the type code passed in is mapped to its element; the entries are compared as stored. With
// an entry for tcCable from 17 to 40, a reference to 302 and 17 gives 40. The first matching entry
// wins.
int32_t RemapSeqNo(int32_t typecode, int32_t oldSeqNo, const TRenumberMap &map) {
  if (oldSeqNo <= 0)
    return 0;
  const int32_t kind = RenumberKind(typecode);
  for (const TRenumberEntry &entry : map)
    if (entry.Typecode == kind && entry.OldSeqNo == oldSeqNo)
      return entry.NewSeqNo;
  return 0;
}

void CopyRowForPaste(TTable &source, TTable &destination, const TPasteContext &context) {
  // The new row stays open for editing, so the caller can set more fields and must then post or
  // cancel it.
  destination.Append();
  // Values go across by position, not by name, so both tables need the same column order. Extra
  // columns on either side are left out.
  for (int i = 0; i < source.FieldCount() && i < destination.FieldCount(); ++i)
    destination.Fields(i).SetValue(source.Fields(i).Value());
  const QDate today = context.Today.isValid() ? context.Today : QDate::currentDate();
  // These fields must be set after the loop, which has just filled them with the source's network,
  // dates, user and number.
  SetInt(destination, QStringLiteral("NETID"), context.NetId);
  destination.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(today);
  destination.FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
  destination.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(ProgramSettings.UserName);
  SetInt(destination, QStringLiteral("SEQNO"), context.Current().NewSeqNo);
  SetInt(destination, QStringLiteral("CONTROL"), 1);
}

bool RemapLibraryKeys(TTable &ed, TPasteContext &context) {
  const int32_t typecode = PastedInt(ed, QStringLiteral("TYPECODE"));
  try {
    const TElement *handler = ElementHandler(typecode);
    for (int n = 1; n <= GetLibraryKeyCount(typecode); ++n) {
      const QString libField = QStringLiteral("KEY%1LIB").arg(n);
      const int32_t library = PastedInt(ed, libField);
      const int32_t code = PastedInt(ed, QStringLiteral("KEY%1CODE").arg(n));
      // An empty slot is skipped, and so is one already negated, because its library number is
      // below 0.
      if (library <= 0 || code <= 0)
        continue;
      // The number indexes two-element arrays below, so anything above 2 has to stop here. The
      // catch block shows the message and returns false, leaving the row open for the caller to
      // cancel.
      if (library > 2)
        throw EElement(QStringLiteral("Library number %1 of key %2 is neither 1 nor 2").arg(library).arg(n));
      if (const uint8_t target = context.LibraryRemap[size_t(library - 1)]) {
        SetInt(ed, libField, target);
        continue;
      }
      // The code packs two numbers: the upper 16 bits and the lower 16 bits. For example, 196610
      // splits into 3 and 2. A type without a handler gets status 0.
      const TLibKeyUseRec use{typecode, handler ? handler->GetStatusValue(ed) : 0, int32_t(uint32_t(code) >> 16),
                              code & 0xFFFF,
                              ed.FieldByName(QStringLiteral("LIBKEY%1").arg(n)).AsString().left(DrawNameLength)};
      std::vector<TLibKeyUseRec> &keys = (*context.Keys)[size_t(library - 1)];
      // A key that several pasted elements share is collected once, yet each of their entries is
      // still flagged below.
      if (std::none_of(keys.begin(), keys.end(), [&](const TLibKeyUseRec &k) { return SameKeyUse(k, use); }))
        keys.push_back(use);
      // Told apart from the slots already moved to a destination library of the same number.
      SetInt(ed, libField, -library);
      context.Current().Flags |= rfLibraryKeysMissing;
    }
    return true;
  } catch (const std::exception &e) {
    ShowPasteMessage(21, typecode, PastedInt(ed, QStringLiteral("SEQNO")), MessageOf(e));
    return false;
  }
}

bool LinkToParentChain(TTable &ed) {
  // The row's own identity and its parent link are read before the walk, because every step moves
  // this same table to another row.
  const int32_t typecode = PastedInt(ed, QStringLiteral("TYPECODE")), seqNo = PastedInt(ed, QStringLiteral("SEQNO"));
  int32_t linkTc = PastedInt(ed, QStringLiteral("PARENTTC")), linkSeq = PastedInt(ed, QStringLiteral("PARENTSEQ"));
  int linksLeft = ed.RecordCount();
  while (StepThroughChain(ed, linkTc, linkSeq, linksLeft)) {
    // The first row without a child is the end of the chain and takes the link. Afterwards the
    // table stands on that row, not on the one just linked.
    if (PastedInt(ed, QStringLiteral("CHILDTC")) <= 0) {
      ed.Edit();
      SetInt(ed, QStringLiteral("CHILDTC"), typecode);
      SetInt(ed, QStringLiteral("CHILDSEQ"), seqNo);
      SetInt(ed, QStringLiteral("CONTROL"), 1);
      ed.Post();
      return true;
    }
    linkTc = PastedInt(ed, QStringLiteral("CHILDTC"));
    linkSeq = PastedInt(ed, QStringLiteral("CHILDSEQ"));
  }
  return false;
}

bool PasteChildRecords(TTable &sourceEd, TTable &destEd, TPasteContext &context) {
  // Sub-records have their busbars remapped by the handler of the element they belong to; without
  // a handler that step is skipped.
  TElement *owner = ElementHandler(context.Current().Typecode);
  const int32_t newSeqNo = context.Current().NewSeqNo;
  int32_t linkTc = PastedInt(sourceEd, QStringLiteral("CHILDTC")), linkSeq = PastedInt(sourceEd, QStringLiteral("CHILDSEQ"));
  int linksLeft = sourceEd.RecordCount();
  while (linkTc > 0) {
    if (!StepThroughChain(sourceEd, linkTc, linkSeq, linksLeft))
      return false;
    // A skipped row is still walked through, and the destination table stays on the last copied
    // row. A source chain of sub-record, switch, sub-record therefore becomes two directly linked
    // sub-records.
    if (!IsElementOfItsOwn(linkTc)) {
      // The forward link goes into the row the destination table stands on now, before
      // CopyRowForPaste moves it to the new one. All sub-records take the element's new number, so
      // the link differs only in type code.
      destEd.Edit();
      SetInt(destEd, QStringLiteral("CHILDTC"), linkTc);
      SetInt(destEd, QStringLiteral("CHILDSEQ"), newSeqNo);
      SetInt(destEd, QStringLiteral("CONTROL"), 1);
      destEd.Post();
      CopyRowForPaste(sourceEd, destEd, context);
      SetInt(destEd, QStringLiteral("STATEID"), context.StateId);
      SetInt(destEd, QStringLiteral("PARENTSEQ"), newSeqNo);
      // The copied link still holds the source's old number. Zero makes this row the end of the
      // chain until the next copied sub-record, if there is one, fills it in.
      SetInt(destEd, QStringLiteral("CHILDTC"), 0);
      SetInt(destEd, QStringLiteral("CHILDSEQ"), 0);
      SetInt(destEd, QStringLiteral("PHASE"), 0);
      // Cancelling drops only the open row. Rows and links posted in earlier rounds are left to
      // the caller's transaction.
      if (!RemapLibraryKeys(destEd, context) || (owner && !owner->RemapBusbars(destEd, context))) {
        destEd.Cancel();
        return false;
      }
      destEd.Post();
    }
    linkTc = PastedInt(sourceEd, QStringLiteral("CHILDTC"));
    linkSeq = PastedInt(sourceEd, QStringLiteral("CHILDSEQ"));
  }
  return true;
}

bool PasteNeutralEarth(TTable &sourceEd, TTable &destEd, TPasteContext &context) {
  const int32_t oldSeqNo = context.Current().OldSeqNo;
  try {
    if (!sourceEd.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcNeutralEarth, oldSeqNo})) {
      ShowPasteMessage(26, tcNeutralEarth, oldSeqNo);
      return false;
    }
    CopyRowForPaste(sourceEd, destEd, context);
    SetInt(destEd, QStringLiteral("STATEID"), context.StateId);
    SetInt(destEd, QStringLiteral("RECTYPE"), 0);
    SetInt(destEd, QStringLiteral("PHASE"), 0);
    SetInt(destEd, QStringLiteral("CHILDTC"), 0);
    SetInt(destEd, QStringLiteral("CHILDSEQ"), 0);
    // The copied parent number is still the source's. The parent may be named by an end or winding
    // code, which RemapSeqNo resolves to the element; the type code itself is kept.
    const int32_t parent = RemapSeqNo(PastedInt(destEd, QStringLiteral("PARENTTC")),
                                      PastedInt(destEd, QStringLiteral("PARENTSEQ")), *context.Map);
    if (parent == 0) {
      destEd.Cancel();
      ShowInfoMessage(QStringLiteral("Error locating parent for neutral earth element sequence number %1").arg(oldSeqNo));
      return false;
    }
    SetInt(destEd, QStringLiteral("PARENTSEQ"), parent);
    destEd.Post();
    // The parent's rows must already be in the destination, since the walk starts by locating them
    // there.
    return LinkToParentChain(destEd);
  } catch (const std::exception &e) {
    if (destEd.State() != TDataSetState::dsBrowse)
      destEd.Cancel();
    ShowPasteMessage(28, tcNeutralEarth, oldSeqNo, MessageOf(e));
    return false;
  }
}

// Run this once per row: it reads old numbers and writes new ones in place. With a map entry from
// 5 to 9, a second run would look up 9 as an old number. A busbar of 0 or below is left as it is,
// and one that is not in the map fails the paste.
bool TElement::RemapBusbars(TTable &ed, TPasteContext &context) {
  const int32_t typecode = PastedInt(ed, QStringLiteral("TYPECODE")), seqNo = PastedInt(ed, QStringLiteral("SEQNO"));
  try {
    for (int n = 1; n <= 2; ++n) {
      const QString field = QStringLiteral("BUSBAR%1").arg(n);
      const int32_t busbar = PastedInt(ed, field);
      if (busbar <= 0)
        continue;
      const int32_t renumbered = RemapSeqNo(tcBusbar, busbar, *context.Map);
      if (renumbered == 0) {
        ShowPasteMessage(23, typecode, seqNo);
        return false;
      }
      SetInt(ed, field, renumbered);
    }
    return true;
  } catch (const std::exception &e) {
    ShowPasteMessage(24, typecode, seqNo, MessageOf(e));
    return false;
  }
}

bool TElement::CheckElementName(TTable &ed, const TDrawRecordCollection &drawn, TPasteContext &context) {
  try {
    const QString name = ed.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().trimmed();
    if (name.isEmpty())
      return true;
    const int32_t typecode = PastedInt(ed, QStringLiteral("TYPECODE"));
    // A name already in use does not fail the paste; it only raises a flag on the entry, with one
    // of its own for busbars.
    const int32_t flag = typecode == tcBusbar ? rfBusbarNameExists : rfNameExists;
    if (context.Names) {
      if (context.Names->Contains(typecode, name))
        context.Current().Flags |= flag;
      return true;
    }
    // The walk stops at the first record of another type, so it relies on records of one type
    // lying together. A negative index means there are none.
    for (int i = drawn.IndexOfFirstTypeCode(typecode);
         i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == typecode; ++i)
      if (drawn.GetItem(i)->Name == name)
        context.Current().Flags |= flag;
    return true;
  } catch (const std::exception &e) {
    int count = 0;
    ShowInfoMessage(FormatMessageText(2, 7000, 32, {}, count) + QLatin1Char(' ') + MessageOf(e));
    return false;
  }
}

bool TElement::PasteSubRecords(TTable &sourceEd, TTable &destEd, TPasteContext &context) {
  return PasteChildRecords(sourceEd, destEd, context);
}

bool TElement::PasteElement(TTable &sourceEd, TTable &sourceGr, TTable &destEd, TTable &destGr,
                            TPasteContext &context, THeaderCollection &headers, TDrawRecordCollection &drawn,
                            THotspotCollection &hotspots) {
  const TRenumberEntry entry = context.Current();
  const TElementKeyRec pasted{entry.Typecode, entry.NewSeqNo};
  try {
    // A step that fails leaves no half-pasted element behind.
    TTransaction work(TTransaction::Join, {&destEd, &destGr});
    if (!sourceEd.Locate(QStringLiteral("TYPECODE;SEQNO"), {entry.Typecode, entry.OldSeqNo})) {
      ShowPasteMessage(26, entry.Typecode, entry.OldSeqNo);
      return false;
    }
    const int32_t sourceNet = PastedInt(sourceEd, QStringLiteral("NETID"));
    context.SourceEd = &sourceEd;
    context.SourceGr = &sourceGr;
    context.SourceNetId = sourceNet;
    if (!sourceGr.Locate(QStringLiteral("NETID;TYPECODE;SEQNO"), {sourceNet, entry.Typecode, entry.OldSeqNo})) {
      ShowPasteMessage(27, entry.Typecode, entry.OldSeqNo);
      return false;
    }
    // The source table must stay on this row until PasteSubRecords has read its child link.
    CopyRowForPaste(sourceEd, destEd, context);
    SetInt(destEd, QStringLiteral("STATEID"), context.StateId);
    SetInt(destEd, QStringLiteral("RECTYPE"), 0);
    SetInt(destEd, QStringLiteral("CHILDTC"), 0);
    SetInt(destEd, QStringLiteral("CHILDSEQ"), 0);
    PreparePastedRow(destEd);
    CopyRowForPaste(sourceGr, destGr, context);
    // Both new rows are still unposted here, so a failed check can simply cancel them.
    if (!RemapLibraryKeys(destEd, context) || !RemapBusbars(destEd, context) ||
        !CheckElementName(destEd, drawn, context)) {
      destEd.Cancel();
      destGr.Cancel();
      return false;
    }
    // The element row has to be posted first, because copying sub-records edits it again to add
    // the link and then appends further rows to the same table.
    destEd.Post();
    destGr.Post();
    if (!PasteSubRecords(sourceEd, destEd, context))
      return false;
    // Copying sub-records may leave the destination table on the last of them, so both tables are
    // put back on the element's own rows before loading.
    if (!destEd.Locate(KeyFields, {entry.Typecode, entry.NewSeqNo, 0, 0}) ||
        !destGr.Locate(QStringLiteral("NETID;TYPECODE;SEQNO"), {context.NetId, entry.Typecode, entry.NewSeqNo})) {
      ShowPasteMessage(35, entry.Typecode, entry.NewSeqNo);
      return false;
    }
    if (!LoadPastedElement(destEd, destGr, context, headers, drawn, hotspots)) {
      // The rows go back with the transaction; the records must not stay drawn without them.
      DropRecords(pasted, headers, drawn, hotspots);
      return false;
    }
    if (!LinkPastedElement(destEd)) {
      DropRecords(pasted, headers, drawn, hotspots);
      return false;
    }
    work.Commit();
    return true;
  } catch (const std::exception &e) {
    // An exception can come at any step, so only a table that is open and in the middle of an edit
    // is cancelled.
    for (TTable *table : {&destEd, &destGr})
      if (table->Active() && table->State() != TDataSetState::dsBrowse)
        table->Cancel();
    DropRecords(pasted, headers, drawn, hotspots);
    ShowPasteMessage(28, entry.Typecode, entry.OldSeqNo, MessageOf(e));
    return false;
  }
}

bool TElement::LoadPastedElement(TTable &destEd, TTable &destGr, TPasteContext &context, THeaderCollection &headers,
                                 TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  const int32_t typecode = PastedInt(destGr, QStringLiteral("TYPECODE")), seqNo = PastedInt(destGr, QStringLiteral("SEQNO"));
  try {
    QPoint extent;
    LoadElement(destEd, destGr, extent, true, headers, drawn, hotspots);
    TDrawElementRec *rec = drawn.FindElement(typecode, seqNo);
    TElementHeaderRec *header = headers.FindElement(typecode, seqNo);
    if (!rec || !header)
      throw EElement(QStringLiteral("The pasted element was not loaded"));
    // Loading used the source's coordinates, so its hotspots lie at the old position. They are
    // removed here and built again once the record has been shifted.
    DeleteHotspots({typecode, seqNo, 0, 0}, hotspots);
    const QPoint d = context.Offset;
    rec->SymbolX += d.x();
    rec->SymbolY += d.y();
    // A coordinate of 0 or below is not shifted: with an offset of 20, 35 becomes 55 but 0 stays
    // 0.
    if (rec->IdX > 0)
      rec->IdX += d.x();
    if (rec->IdY > 0)
      rec->IdY += d.y();
    // A line has one more point than it has sections, hence the inclusive bound: 3 sections move
    // points 0 to 3.
    if (rec->PointList)
      for (int k = 0; k <= std::min(rec->LineSections, MaxLineSections); ++k)
        (*rec->PointList)[size_t(k)] += d;
    for (int label = 1; label <= 3; ++label)
      if (rec->ResultLabelSet(label)) {
        rec->ResX[size_t(label - 1)] += d.x();
        rec->ResY[size_t(label - 1)] += d.y();
      }
    // The position check, layout and hotspots all work from the record's coordinates, so they come
    // after the whole shift.
    CheckResultLabelPosition(*rec);
    RecalcLayout(*rec);
    RefreshHotspots(*rec, *header, hotspots);
    // The shift was made in the drawn record alone; the graphics row in the table still holds the
    // copied coordinates.
    rec->Changed = 1;
    return true;
  } catch (const std::exception &e) {
    ShowPasteMessage(25, typecode, seqNo, MessageOf(e));
    return false;
  }
}
