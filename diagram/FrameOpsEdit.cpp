#include "diagram/FrameOps.h"

#include "diagram/NetDiagWin.h"
#include "diagram/PropertyPopups.h"
#include "diagram/ResultsInvalidation.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/StepRunner.h"
#include "foundation/Utils.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/DiagramBackup.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_set>

namespace {

int FrameEditRound(double value) { return int(std::nearbyint(value)); }

const QString SwitchesLinkedQuestion =
    QStringLiteral("The selected area includes switches which are controlled by relays outside the area.\r\n\r\n"
                   "Are you sure you want to delete these switches?");
const QString BusbarsUsedQuestion = QStringLiteral(
    "The selected area includes busbars which are used by elements outside the area (e.g. a tap changer control "
    "busbar).\r\n\r\nAre you sure you want to delete these busbars?");
const QString MoveQuestion = QStringLiteral(
    "The flashing elements will be moved.\r\n\r\nPress \"Yes\" to Continue,\r\n\"No\" to go back and change the "
    "selection, or,\r\n\"Cancel\" to quit the operation.");
const QString CompleteMoveQuestion =
    QStringLiteral("You are about to move the selection.\r\n\r\nIf you click Yes, you will not be able to undo this "
                   "operation.\r\nAre you sure you want to continue?");

// The kinds whose busbars keep a busbar in the network when the element stays.
bool FrameEditUsesBusbars(int32_t tc) {
  static const std::unordered_set<int32_t> kinds{tcLine,   tcCable,       tcTransformer,   tcInductionMachine,
                                                 tcSynchronousMachine, tcShunt, tcBusSection, tcSeriesElement,
                                                 tcWindTurbineGenerator};
  return kinds.count(tc) > 0 || IsWinding(tc);
}

// The kinds whose parents' handlers delete them with their parents.
bool FrameEditGoesWithParent(int32_t tc) {
  return tc == tcTapChanger || tc == tcSwitch || tc == tcProtectionDevice || tc == tcNeutralEarth || IsWinding(tc);
}

} // namespace

std::vector<TNetDiagWin *> OtherWindowsOfNetwork(TNetDiagWin &window, TMainAppWin &owner) {
  std::vector<TNetDiagWin *> others;
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
    auto *other = dynamic_cast<TNetDiagWin *>(owner.GetDiagramWindow(slot));
    if (other && other != &window && other->NetworkID() == window.NetworkID())
      others.push_back(other);
  }
  return others;
}

// The hot spots of the elements a block move changes, rebuilt apart and merged into a window's
// collection in one pass: rebuilt in place one element at a time, each would shift the whole
// collection in memory.
class TFrameHotspotBatch {
public:
  TFrameHotspotBatch() = default;
  // Room for the hot spots of so many elements, at the window's own count per element: a
  // block's move rebuilds those of thousands, and growing the list as it goes copies and
  // faults it in again and again.
  TFrameHotspotBatch(size_t elements, const THotspotCollection &window, size_t drawn) {
    FAdded.reserve(elements * size_t(window.Count()) / std::max<size_t>(drawn, 1) + elements);
    FKeys.reserve(elements);
  }
  // The empty collection in which a handler rebuilds the element's hot spots.
  THotspotCollection &For(int32_t typecode, int32_t seqNo) {
    Collect();
    FKeys.insert(Key(typecode, seqNo));
    return FScratch;
  }
  void MergeInto(THotspotCollection &target) {
    Collect();
    target.ReplaceHotspots([this](const THotspotRec &r) { return FKeys.count(Key(r.Typecode, r.SeqNo)) > 0; },
                           std::move(FAdded));
    FAdded.clear();
    FKeys.clear();
  }

private:
  static uint64_t Key(int32_t typecode, int32_t seqNo) { return (uint64_t(uint32_t(typecode)) << 32) | uint32_t(seqNo); }
  void Collect() {
    for (int i = 0; i < FScratch.Count(); ++i)
      FAdded.push_back(FScratch.GetItem(i));
    FScratch.Clear();
  }
  THotspotCollection FScratch;
  std::vector<THotspotRec> FAdded;
  std::unordered_set<uint64_t> FKeys;
};

// --- The checks of a delete or cut ---

void TFrameOps::CheckSwitchesLinkedFromOutside() {
  const TDrawRecordCollection &drawn = *FWindow.Network()->DrawRecords;
  const TProtLinkColl &links = FWindow.ProtLinks();
  bool asked = false;
  for (int i = 0; i < links.Count(); ++i) {
    const TProtLinkRec &link = links.GetItem(i);
    if (link.ElementType != tcSwitch || !FSelection.Contains(tcSwitch, link.Element) ||
        FSelection.Contains(tcProtectionDevice, link.Device))
      continue;
    if (!asked) {
      asked = true;
      if (ConfirmYesNo(SwitchesLinkedQuestion))
        return;
    }
    if (const TDrawElementRec *rec = drawn.FindElement(tcSwitch, link.Element))
      FSelection.Remove(rec->ParentTypecode, rec->ParentSeqNo);
    FSelection.Remove(tcSwitch, link.Element);
  }
}

// Regulated busbars of machines come from the element rows; the control busbars of tap
// changers and shunts from the drawn records. One question covers every finding.
void TFrameOps::CheckBusbarsUsedFromOutside() {
  std::vector<int32_t> used;
  TTable elements(WorkingDBAlias, FWindow.GetEDTableName());
  elements.SetIndexName(QString::fromLatin1(ElementIndexName));
  elements.SetReadOnly(true);
  elements.Open();
  elements.SetRange({tcSynchronousMachine}, {tcSynchronousMachine});
  const auto value = [&](const char *name) { return elements.FieldByName(QLatin1String(name)).AsInteger(); };
  for (elements.First(); !elements.Eof(); elements.Next()) {
    const bool regulates = value("INTVAL1") == 2 && value("INTVAL4") != GridInfeedVariant && value("RECTYPE") >= 0 &&
                           value("INTVAL7") > 0 &&
                           ((value("KEY2CODE") > 0 && value("INTVAL6") == 2) || value("INTVAL16") == 1);
    if (regulates && !FSelection.Contains(tcSynchronousMachine, value("SEQNO")))
      used.push_back(value("INTVAL7"));
  }
  elements.Close();
  const TDrawRecordCollection &drawn = *FWindow.Network()->DrawRecords;
  for (const int32_t kind : {tcTapChanger, tcShunt}) {
    const int first = drawn.IndexOfFirstTypeCode(kind);
    for (int i = first; i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == kind; ++i)
      if (!FSelection.Contains(kind, drawn.GetItem(i)->SeqNo))
        used.push_back(drawn.GetItem(i)->Busbar2);
  }
  bool asked = false;
  for (const int32_t busbar : used) {
    if (!FSelection.Contains(tcBusbar, busbar))
      continue;
    if (!asked) {
      asked = true;
      if (ConfirmYesNo(BusbarsUsedQuestion))
        return;
    }
    FSelection.Remove(tcBusbar, busbar);
  }
}

// A busbar that an element left outside still uses stays in the network; the kinds that go
// with their parents leave the selection, their parents' handlers deleting them.
void TFrameOps::KeepBusbarsUsedOutside() {
  std::unordered_set<int32_t> used;
  FWindow.Network()->DrawRecords->Walk(
      [&](TDrawElementRec &rec) {
        if (FrameEditUsesBusbars(rec.Typecode) && !FSelection.Contains(rec.Typecode, rec.SeqNo)) {
          used.insert(rec.Busbar1);
          used.insert(rec.Busbar2);
        }
      },
      true);
  FSelection.RemoveIf([&](const TFrameSelection::TEntry &e) {
    return (e.Typecode == tcBusbar && used.count(e.SeqNo)) || FrameEditGoesWithParent(e.Typecode);
  });
}

void TFrameOps::CheckDeletion(int mode) {
  if (!FWindow.Network()->DrawRecords)
    return;
  CheckSwitchesLinkedFromOutside();
  CheckBusbarsUsedFromOutside();
  if (mode == SelectForDelete)
    KeepBusbarsUsedOutside();
}

bool TFrameOps::ConfirmOtherStates() { return FWindow.ConfirmSharedDiagramEdit(); }

// --- Delete and cut ---

void TFrameOps::DeleteFrameClick() {
  SelectElementsInFrame(SelectForDelete);
  CheckDeletion(SelectForDelete);
  int answer = mbNone;
  if (!AskAboutSelection(3, GetMessageText(2, 7000, 4), answer))
    return;
  if (answer == mbNo) {
    FSelection.Clear();
    return;
  }
  if (answer == mbYes && ConfirmOtherStates())
    DeleteBlock();
  EndOperation();
}

void TFrameOps::CutFrameClick() {
  SelectElementsInFrame(SelectForCut);
  CheckDeletion(SelectForCut);
  // The selection flashes on through the question about other data states and the copy.
  int answer = mbNone;
  if (!AskAboutSelection(3, GetMessageText(2, 7000, 120), answer, true))
    return;
  if (answer == mbNo) {
    FlashSelection(0);
    FSelection.Clear();
    return;
  }
  if (answer != mbYes || !ConfirmOtherStates()) {
    FlashSelection(0);
    EndOperation();
    return;
  }
  CopyBlockToClipboard();
  FlashSelection(0);
  KeepBusbarsUsedOutside();
  if (FSelection.Count() > 0)
    DeleteBlock();
  FWindow.ClearDiagramResults(true);
  EndOperation();
}

// Other windows of the network drop the headers (and hotspots) of elements whose drawn record
// has gone.
void TFrameOps::RemoveDeletedHeaders(TNetDiagWin &other, const std::vector<TElementKeyRec> &deleted) const {
  const TDrawRecordCollection *drawn = other.Network()->DrawRecords.get();
  if (!drawn)
    return;
  bool removed = false;
  for (const TElementKeyRec &key : deleted)
    if (!drawn->FindElement(key.Typecode, key.SeqNo) && other.Headers().FindElement(key.Typecode, key.SeqNo)) {
      other.FHeaders->Remove(key.Typecode, key.SeqNo);
      other.FHotspots->RemoveElementHotspots(key.Typecode, key.SeqNo);
      removed = true;
    }
  if (removed) {
    other.SetChangeFlag(other.ChangeFlags() | ChangeFlagNetwork);
    other.update();
  }
}

bool TFrameOps::DeleteBlock() {
  TWaitCursor hourglass;
  TNetwork &network = *FWindow.Network();
  if (!network.DrawRecords)
    return false;
  TMainAppWin &owner = FWindow.FOwner;
  std::vector<TElementKeyRec> keys;
  for (int i = 0; i < FSelection.Count(); ++i)
    keys.push_back({FSelection.GetItem(i).Typecode, FSelection.GetItem(i).SeqNo, 0, 0});
  FSelection.Clear();
  // A data form left open would show, and could save, an element that is gone: the forms go
  // before anything else, as with the removal of a single element.
  if (std::any_of(keys.begin(), keys.end(), [](const TElementKeyRec &key) { return key.Typecode != tcText; }))
    CloseElementDataForms();
  const std::vector<int> popups = PopupsOfDrawnElements(FWindow.NetworkID());
  FWindow.ClearDiagramResults(true);
  // The kinds that retire their own rows only go together; the others one by one, after
  // them, as their handlers delete their dependents too.
  std::vector<TElementKeyRec> alone, together;
  for (const TElementKeyRec &key : keys) {
    const TElement *handler = ElementHandler(key.Typecode);
    (key.Typecode != tcText && handler && handler->RetiresOwnRowsOnly() ? together : alone).push_back(key);
  }
  owner.BeginProgress(QStringLiteral("Deleting Elements"), int(alone.size()) + 1);
  TDiagramBackup backup(network, *FWindow.FHeaders, *FWindow.FHotspots, *FWindow.FProtLinks);
  TTable elements(WorkingDBAlias, FWindow.GetEDTableName());
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, network.NetId));
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, network.NetId));
  std::unique_ptr<TTable> summary = std::make_unique<TTable>(WorkingDBAlias, FWindow.GetSRTableName());
  std::vector<TTable *> tables{&elements, &graphics, &texts};
  TElementKeyRec current;
  bool deleted = false;
  // A handler that refuses a row has told the user why: the delete then stops quietly.
  const auto removeRows = [&]() -> Result<void> {
    if (!together.empty())
      current = together.front();
    if (!network.DeleteBlockRows(together, elements, graphics, *FWindow.FHeaders, *FWindow.FHotspots,
                                 *FWindow.FProtLinks))
      return TStepFailure(2);
    owner.StepProgress();
    TElement *textHandler = ElementHandler(tcText);
    for (auto key = alone.rbegin(); key != alone.rend(); ++key) {
      current = *key;
      const bool removed =
          key->Typecode == tcText
              ? textHandler && textHandler->DeleteElement(*key, texts, texts, *FWindow.FHeaders,
                                                          *network.DrawRecords, *FWindow.FHotspots)
              : network.DeleteElementRows(*key, elements, graphics, *FWindow.FHeaders, *FWindow.FHotspots,
                                          *FWindow.FProtLinks);
      if (!removed)
        return TStepFailure(2);
      owner.StepProgress();
    }
    return {};
  };
  const Result<void> run = RunSteps({
      RaisingStep(1,
                  [&] {
                    if (summary->Exists())
                      tables.push_back(summary.get());
                    elements.SetIndexName(QString::fromLatin1(ElementIndexName));
                    for (TTable *table : tables) {
                      table->SetCachedUpdates(true);
                      table->Open();
                    }
                    // One transaction over every file takes the block's changes, which the apply
                    // then commits as they stand instead of writing each again.
                    ShareCachedUpdates(tables);
                  },
                  {2, 5000, 4}),
      TStep(2,
            [&]() -> Result<void> {
              try {
                return removeRows();
              } catch (const std::exception &e) {
                return TStepFailure(2, {2, 5000, 26},
                                    {QString::number(current.Typecode), QString::number(current.SeqNo)}, MessageOf(e));
              }
            }),
      RaisingStep(3,
                  [&] {
                    if (summary->Active())
                      TNetwork::MarkResultsOutOfDate(*summary);
                    ApplyUpdates(tables);
                    deleted = true;
                  },
                  {2, 5000, 27}),
  });
  if (!run)
    ShowStepFailure(run.Failure());
  // A table whose disk failed may fail its cancel as well; what it holds then goes back when
  // the file is next opened, from its journal.
  const auto quietly = [](const std::function<void()> &step) {
    try {
      step();
    } catch (const std::exception &) {
    }
  };
  if (!deleted) {
    for (TTable *table : tables)
      if (table->Active())
        quietly([table] {
          if (table->State() != TDataSetState::dsBrowse)
            table->Cancel();
          table->CancelUpdates();
        });
    backup.Restore();
  }
  for (TTable *table : tables)
    quietly([table] {
      table->Close();
      table->SetCachedUpdates(false);
    });
  if (deleted) {
    ClosePopupsOfRemovedElements(popups);
    if (network.Segments)
      network.Segments->RemoveSegmentsOf(keys);
    try {
      InvalidateProtectionResults(FWindow);
      if (network.VoltageLevelKey)
        network.VoltageLevelKey->Rebuild(FWindow.GetEDTableName());
    } catch (const std::exception &e) {
      ShowMessageTextArgs(2, 5000, 27, QString(), QString(), MessageOf(e));
    }
    FWindow.SetChangeFlag(FWindow.ChangeFlags() | ChangeFlagNetwork);
    for (TNetDiagWin *other : OtherWindowsOfNetwork(FWindow, owner))
      RemoveDeletedHeaders(*other, keys);
    FWindow.ClearDiagramResults(true);
  }
  owner.EndProgress();
  FWindow.RefreshGreyOut(false);
  FWindow.PaintAndShow();
  return deleted;
}

// --- Move ---

void TFrameOps::GrowFrameToSelection() {
  const TDrawRecordCollection &drawn = *FWindow.Network()->DrawRecords;
  int left = 999999999, top = 999999999, right = 0, bottom = 0;
  for (int i = 0; i < FSelection.Count(); ++i) {
    const TFrameSelection::TEntry &e = FSelection.GetItem(i);
    const TDrawElementRec *rec = e.Typecode == tcNeutralEarth ? nullptr : drawn.FindElement(e.Typecode, e.SeqNo);
    const TElement *handler = rec ? ElementHandler(e.Typecode) : nullptr;
    if (!handler)
      continue;
    const QRect box = handler->GetBoundingRect(*rec);
    left = std::min(left, box.left());
    top = std::min(top, box.top());
    right = std::max(right, box.left() + box.width());
    bottom = std::max(bottom, box.top() + box.height());
  }
  if (right == 0 && bottom == 0)
    return;
  const double zoom = FWindow.Zoom();
  FLeft = std::min(FLeft, FrameEditRound(left * zoom));
  FTop = std::min(FTop, FrameEditRound(top * zoom));
  FRight = std::max(FRight, FrameEditRound(right * zoom));
  FBottom = std::max(FBottom, FrameEditRound(bottom * zoom));
}

void TFrameOps::MoveFrameClick() {
  SelectElementsInFrame(SelectForMove);
  int answer = mbNone;
  if (!AskAboutSelection(1, MoveQuestion, answer))
    return;
  if (answer == mbYes) {
    DrawFrame(true);
    FMoving = true;
    GrowFrameToSelection();
    DrawFrame(true);
    FWindow.ShowStatus(QStringLiteral("Move the frame to the desired position"));
    FMoveOrigin = {FLeft, FTop};
  } else if (answer != mbNo) {
    FMoving = false;
    EndOperation();
  }
}

void TFrameOps::CompleteMoveClick() {
  if (!ConfirmYesNo(CompleteMoveQuestion)) {
    EndOperation();
    return;
  }
  const double zoom = FWindow.Zoom();
  const QPoint offset(FrameEditRound((FLeft - FMoveOrigin.x()) / zoom), FrameEditRound((FTop - FMoveOrigin.y()) / zoom));
  if (MoveBlock(offset))
    EndOperation();
}

namespace {

// Moves point n of a branch and, when given, result label n; both mark the record changed.
void MoveBranchPoint(TDrawElementRec &rec, int point, QPoint offset) {
  if (!rec.PointList || point < 0 || point > MaxLineSections)
    return;
  (*rec.PointList)[size_t(point)] += offset;
  rec.Changed = 1;
}

void MoveResultLabel(TDrawElementRec &rec, int label, QPoint offset) {
  if (!rec.ResultLabelSet(label))
    return;
  rec.ResX[size_t(label - 1)] += offset.x();
  rec.ResY[size_t(label - 1)] += offset.y();
  rec.Changed = 1;
}

bool IsMovedBranchKind(int32_t tc) {
  return tc == tcLine || tc == tcCable || tc == tcBusSection || tc == tcSeriesElement || IsWinding(tc);
}

} // namespace

// Branches that join a moved busbar to one left in place keep their far end: their near end,
// its label and the switches and protection devices there move with the block.
bool TFrameOps::MoveBranchEnds(QPoint offset, std::vector<TElementKeyRec> &changed, TFrameHotspotBatch &hotspots,
                               TPlacementBackup &backup) {
  TDrawRecordCollection &drawn = *FWindow.Network()->DrawRecords;
  std::multimap<std::pair<int32_t, int32_t>, TDrawElementRec *> devices;
  for (const int32_t kind : {tcSwitch, tcProtectionDevice}) {
    const int first = drawn.IndexOfFirstTypeCode(kind);
    for (int i = first; i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == kind; ++i)
      devices.emplace(std::make_pair(drawn.GetItem(i)->ParentTypecode, drawn.GetItem(i)->ParentSeqNo), drawn.GetItem(i));
  }
  // The devices at the branch's end on the busbar; when any moved, the branch point beside them too.
  const auto moveEndDevices = [&](TDrawElementRec &branch, int32_t busbar, int point) {
    bool moved = false;
    const auto range = devices.equal_range({branch.Typecode, branch.SeqNo});
    for (auto it = range.first; it != range.second; ++it) {
      TDrawElementRec &device = *it->second;
      if (device.Busbar1 != busbar)
        continue;
      TElement *handler = ElementHandler(device.Typecode);
      if (!handler)
        return false;
      backup.Keep(device);
      handler->Frame_Move(drawn, *FWindow.FHeaders, {device.Typecode, device.SeqNo, 0, 0}, offset,
                          hotspots.For(device.Typecode, device.SeqNo));
      changed.push_back({device.Typecode, device.SeqNo, 0, 0});
      moved = true;
    }
    if (moved)
      MoveBranchPoint(branch, point, offset);
    return true;
  };
  FWindow.FOwner.BeginProgress(QStringLiteral("Moving Connection to Block"), drawn.Count());
  for (int i = 0; i < drawn.Count(); ++i) {
    FWindow.FOwner.StepProgress();
    TDrawElementRec &rec = *drawn.GetItem(i);
    if (!IsMovedBranchKind(rec.Typecode) || FSelection.Contains(rec.Typecode, rec.SeqNo))
      continue;
    const int last = rec.LineSections;
    bool ok = true;
    if (FSelection.Contains(tcBusbar, rec.Busbar1) || FSelection.Contains(tcBusbar, rec.Busbar2))
      backup.Keep(rec);
    if (FSelection.Contains(tcBusbar, rec.Busbar1)) {
      if (IsWinding(rec.Typecode)) {
        MoveBranchPoint(rec, last, offset);
        MoveResultLabel(rec, 1, offset);
        ok = moveEndDevices(rec, rec.Busbar1, last - 1);
      } else {
        MoveBranchPoint(rec, 0, offset);
        if (rec.Typecode != tcBusSection) {
          MoveResultLabel(rec, 1, offset);
          ok = moveEndDevices(rec, rec.Busbar1, 1);
        }
      }
    } else if (FSelection.Contains(tcBusbar, rec.Busbar2)) {
      MoveBranchPoint(rec, last, offset);
      if (rec.Typecode != tcBusSection) {
        ok = moveEndDevices(rec, rec.Busbar2, last - 1);
        MoveResultLabel(rec, 2, offset);
      }
    } else {
      continue;
    }
    if (!ok)
      return false;
    changed.push_back({rec.Typecode, rec.SeqNo, 0, 0});
    TElement *handler = ElementHandler(rec.Typecode);
    const TElementHeaderRec *header = FWindow.FHeaders->FindElement(rec.Typecode, rec.SeqNo);
    if (handler && header)
      handler->RefreshHotspots(rec, *header, hotspots.For(rec.Typecode, rec.SeqNo));
  }
  return true;
}

bool TFrameOps::MoveBlock(QPoint offset) {
  TWaitCursor hourglass;
  TNetwork &network = *FWindow.Network();
  if (!network.DrawRecords)
    return false;
  TDrawRecordCollection &drawn = *network.DrawRecords;
  TMainAppWin &owner = FWindow.FOwner;
  // A move changes the places of the drawn records it reaches and, once saved, the window's
  // hot spots of them: a failure part way puts back those places alone.
  TPlacementBackup backup(size_t(FSelection.Count()));
  std::vector<TElementKeyRec> changed;
  TFrameHotspotBatch hotspots(size_t(FSelection.Count()), *FWindow.FHotspots, size_t(drawn.Count()));
  bool moved = true;
  try {
    owner.BeginProgress(QStringLiteral("Moving Block"), FSelection.Count());
    for (int i = 0; i < FSelection.Count() && moved; ++i) {
      owner.StepProgress();
      const TFrameSelection::TEntry &e = FSelection.GetItem(i);
      if (e.Typecode == tcNeutralEarth)
        continue;
      TElement *handler = ElementHandler(e.Typecode);
      // The handler reports an element it cannot find itself.
      TDrawElementRec *rec = drawn.FindElement(e.Typecode, e.SeqNo);
      moved = handler && rec;
      if (rec)
        backup.Keep(*rec);
      if (handler)
        handler->Frame_Move(drawn, *FWindow.FHeaders, {e.Typecode, e.SeqNo, 0, 0}, offset,
                            hotspots.For(e.Typecode, e.SeqNo));
    }
    moved = moved && MoveBranchEnds(offset, changed, hotspots, backup);
    if (moved) {
      // What had changes of its own before the move is saved whole, the rest by its place.
      std::vector<TDrawElementRec *> placed, whole;
      for (const auto &[rec, changedBefore] : backup.Kept())
        if (rec->Changed)
          (changedBefore ? whole : placed).push_back(rec);
      network.SaveMovedGraphics(placed, whole, *FWindow.FHeaders);
      hotspots.MergeInto(*FWindow.FHotspots);
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrameOps.CompleteMoveClick"), QStringLiteral("Error moving the block"),
                         MessageOf(e));
    moved = false;
  }
  owner.EndProgress();
  if (!moved) {
    backup.Restore();
    FSelection.Clear();
    FWindow.PaintAndShow();
    return false;
  }
  for (int i = 0; i < FSelection.Count(); ++i)
    changed.push_back({FSelection.GetItem(i).Typecode, FSelection.GetItem(i).SeqNo, 0, 0});
  FSelection.Clear();
  // The other windows on the network rebuild the hot spots of what moved from their own headers.
  const auto rebuildHotspots = [&](TNetDiagWin &window) {
    TFrameHotspotBatch batch;
    for (const TElementKeyRec &key : changed) {
      TElement *handler = ElementHandler(key.Typecode);
      const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
      const TElementHeaderRec *header = window.FHeaders->FindElement(key.Typecode, key.SeqNo);
      if (handler && rec && header)
        handler->RefreshHotspots(*rec, *header, batch.For(key.Typecode, key.SeqNo));
    }
    batch.MergeInto(*window.FHotspots);
  };
  network.RefreshSegments();
  FWindow.RecalcDiagramExtent();
  FWindow.RefreshGreyOut(false);
  FWindow.PaintAndShow();
  FWindow.SetChangeFlag(FWindow.ChangeFlags() | ChangeFlagGraphics);
  for (TNetDiagWin *other : OtherWindowsOfNetwork(FWindow, owner))
    if (other->Network() == &network) {
      rebuildHotspots(*other);
      other->UpdateScrollBars();
      other->SetChangeFlag(other->ChangeFlags() | ChangeFlagGraphics);
      other->PaintAndShow();
    }
  return true;
}
