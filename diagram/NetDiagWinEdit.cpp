// The diagram window's editing commands: adding elements and protection links, finishing and
// cancelling moves, the updates that keep the other windows of a network in step, and the
// commands that change an element in place.

#include "diagram/NetDiagWin.h"

#include "diagram/TextEditNetworkDialog.h"
#include "diagram/SummaryResultsPanel.h"

#include "diagram/ResultsInvalidation.h"
#include "diagram/ZoomWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Busbar.h"
#include "components/qvUpDown.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/ProtDevList.h"
#include "network/Switch.h"
#include "network/ViewingOptions.h"
#include "network/core/HitCollection.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// The element table of the shown state in key order, closed again on every path.
class TEditElementTable {
public:
  TEditElementTable(const TNetDiagWin &window, bool cached)
      : FTable(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, window.NetworkID(), window.DataStateID())) {
    FTable.SetIndexName(QString::fromLatin1(ElementIndexName));
    FTable.SetCachedUpdates(cached);
    FTable.Open();
  }
  ~TEditElementTable() {
    if (FTable.Active()) {
      if (FTable.CachedUpdates())
        FTable.CancelUpdates();
      FTable.Close();
    }
  }
  TEditElementTable(const TEditElementTable &) = delete;
  TEditElementTable &operator=(const TEditElementTable &) = delete;
  TTable &Table() { return FTable; }
  bool FindRow(int32_t typeCode, int32_t seqNo) {
    return FTable.Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {typeCode, seqNo, 0});
  }

private:
  TTable FTable;
};

// The kinds that switch: branches and machines at an end (a switch is found or created
// there), switches and bus sections themselves.
bool EditSwitchable(int32_t typeCode) {
  static const int32_t kinds[] = {tcLine, tcCable, tcSwitch, tcInductionMachine, tcSynchronousMachine, tcShunt,
                                  tcBusSection, tcSeriesElement, tcWindTurbineGenerator};
  return std::find(std::begin(kinds), std::end(kinds), typeCode) != std::end(kinds) ||
         (typeCode >= tcWinding1 && typeCode <= tcWinding4);
}

bool IsEditBranch(int32_t typeCode) {
  return typeCode == tcLine || typeCode == tcCable || typeCode == tcSeriesElement;
}

// The end of a branch that a hot-spot kind lies nearer: 1 or 2.
int BranchEndOfKind(int32_t kind, int pointCount) {
  const bool first = kind == hkResultLabel1 || (kind >= 1 && kind <= 400 && kind <= pointCount / 2 + 1) ||
                     (kind > 400 && kind <= pointCount / 2 + 401);
  return first ? 1 : 2;
}

// A switch fitted to the element at the busbar that this state holds; null when none is.
const TDrawElementRec *FittedSwitch(const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                                    const TDrawElementRec &element, int32_t busbar) {
  for (int i = drawn.IndexOfFirstTypeCode(tcSwitch); i >= 0 && i < drawn.Count(); ++i) {
    const TDrawElementRec &fitted = *drawn.GetItem(i);
    if (fitted.Typecode != tcSwitch)
      break;
    if (fitted.ParentTypecode != element.Typecode || fitted.ParentSeqNo != element.SeqNo || fitted.Busbar1 != busbar)
      continue;
    const TElementHeaderRec *header = headers.FindElement(fitted.Typecode, fitted.SeqNo);
    if (header && !header->SymbolHidden)
      return &fitted;
  }
  return nullptr;
}

int NetDiagWinEditRound(double value) { return int(std::nearbyint(value)); }

bool IsStudyTextOfOtherStudy(const TElementHeaderRec &header, const TNetDiagWin &window) {
  return header.TextRecType == 3 &&
         (header.TextStudyType != window.ShownStudyType() || header.TextStudySeq != window.ShownStudySeq() ||
          header.TextStudyStage != window.ShownStudyStage());
}

} // namespace

// --- Adding elements ---

void TNetDiagWin::StartAddition() {
  if (FAddEntries)
    CancelAddElement();
  FAddEntries = std::make_unique<TAddCollection>();
  if (FShownStudyType > 0)
    ClearDiagramResults(true);
  SetMode(ModeAdd);
  FPasting = false;
}

void TNetDiagWin::BeginAddElement(int typeCode, int subtype) {
  try {
    StartAddition();
    int count = 0;
    const int32_t seqNo = FNetwork->NextSequenceNumber(typeCode, *FHeaders, FStateId, count);
    if (seqNo == 0) {
      CancelAddElement();
      return;
    }
    FAddItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{typeCode, seqNo, subtype, 0});
    FAddTypecode = typeCode;
    FNetwork->BeginAdd(*FHeaders, *FAddEntries, FView.Origin, *FAddItem);
    FMouseRef = QPointF(FView.Origin) * FView.Zoom;
    FDragRemainder = {};
    const TElementLinkRec &entry = *FAddEntries->GetItem(0);
    if (typeCode == tcBusbar) {
      SetPromptText(GetMessageText(2, 5000, 45));
      const TViewingOptions *options = FNetwork->ViewingOptions.get();
      if (ProgramSettings.GridEnabled && options && entry.DrawRec && (subtype == 1 || subtype == 2)) {
        const int gridX = std::max(options->GridX, 1);
        // A length shorter than one grid step would leave no bar to connect to.
        const int length = std::max(options->DefBusLength / gridX, 1) * gridX;
        (subtype == 1 ? entry.DrawRec->Width : entry.DrawRec->Height) = length;
      }
      FAddItem->Subtype = 0;
    } else if (typeCode == tcTransformer) {
      SetPromptText(GetMessageText(2, 5000, 44));
    }
    ShowModeHint(typeCode == tcTransformer ? TModeHint::RotateTx : TModeHint::AddMode);
    for (int i = 0; i < FAddEntries->Count(); ++i)
      FAddEntries->GetItem(i)->DragState = 0;
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.BeginAddElement"), QString(), MessageOf(e));
    CancelAddElement();
  }
}

void TNetDiagWin::EndAddition() {
  if (FAddEntries)
    FNetwork->EndAdd(*FHeaders, *FAddEntries, *FHotspots);
  FAddEntries.reset();
}

void TNetDiagWin::CancelAddElement() {
  SetMode(ModeSelect);
  EndAddition();
  FAddItem.reset();
  FAddTypecode = 0;
  FPasting = false;
  ApplyCursor(Qt::CrossCursor);
  SetPromptText(QString());
  PaintAndShow();
  UpdateOverview();
}

void TNetDiagWin::DragAddedItems(QPoint delta) {
  if (!FAddEntries || FAddEntries->Count() == 0)
    return;
  QPainter canvas(&FImage);
  const int step = FNetwork->StepCount;
  for (int i = 0; i < FAddEntries->Count(); ++i) {
    if (step > 0 && i != std::min(step, FAddEntries->Count() - 1))
      continue;
    TElementLinkRec &entry = *FAddEntries->GetItem(i);
    if (TElement *handler = ElementHandler(entry.Typecode))
      handler->DragNewElement(entry, delta.x(), delta.y(), nullptr, FView.Origin, FView.Zoom, canvas);
  }
  canvas.end();
  update();
}

bool TNetDiagWin::AskDependantStatesQuestion(int typeCode) {
  return (typeCode != tcTapChanger && typeCode != tcSwitch) || !StateHasDependants(FStateId) ||
         (ConfirmYesNo(GetMessageText(5, 2000, 208)) && NewChildDataState());
}

bool TNetDiagWin::AskStructureQuestions(int typeCode) {
  if (!AskDependantStatesQuestion(typeCode))
    return false;
  if (typeCode != tcProtectionDevice && typeCode != tcText && HasOtherDataStates(FStateId) &&
      (!ConfirmYesNo(GetMessageText(5, 2000, 204)) || !MakeStateNewNetwork()))
    return false;
  return true;
}

void TNetDiagWin::PlaceNewElement(const QPoint &clientPos) {
  if (FMode != ModeAdd)
    return;
  FormMouseMove(clientPos, Qt::NoButton);
  PlaceNewElement();
}

void TNetDiagWin::PlaceNewElement() {
  if (!FAddEntries || FAddEntries->Count() == 0)
    return;
  try {
    SetPromptText(QString());
    const bool pasting = FPasting;
    TPlacingClick click;
    click.Point = FMousePos;
    if (FHitItem)
      click.Hit = *FHitItem;
    click.Hotspots = FHotspots.get();
    QPainter canvas(&FImage);
    click.View = {&canvas, FView.Origin, FView.Zoom};
    const bool placed = FNetwork->DropAdd(FStateId, *FHeaders, *FProtLinks, *FAddEntries, click);
    canvas.end();
    update();
    if (!placed) {
      // The rotation hint serves until the first click; the plain one stays until the element lies.
      if (ModeHintIs(TModeHint::RotateTx))
        ShowModeHint(TModeHint::AddMode);
      return;
    }
    const TElementLinkRec &first = *FAddEntries->GetItem(0);
    if (first.Subtype == ProtLinkSubtype) {
      InvalidateProtectionResults(*this);
      SetMode(ModeSelect);
      SetChangeFlag(FChangeFlags | ChangeFlagProtection);
      CancelAddElement();
      return;
    }
    const int typeCode = first.Typecode;
    if (typeCode != tcText)
      ClearDiagramResults(true);
    if (!AskStructureQuestions(typeCode)) {
      CancelAddElement();
      return;
    }
    FPasting = pasting;
    if (typeCode == tcText) {
      const auto &edit = DiagramWindowHooks().EditNewText;
      QString entered;
      bool repaint = false;
      const bool confirmed =
          first.DrawRec && (edit ? edit(*this, {typeCode, first.SeqNo, first.Subtype, 0}, entered, repaint)
                                 : EditPlacedText(first, entered, repaint));
      if (!confirmed || entered.trimmed().isEmpty()) {
        CancelAddElement();
        return;
      }
      FNetwork->NameNewElements(FStateId, entered, *FAddEntries, *FHotspots, *FHeaders);
      FinishAddElement();
      FAddEntries.reset();
      if (repaint)
        PaintAndShow();
      return;
    }
    OpenNewElementForm();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.PlaceNewElement"), QString(), MessageOf(e));
    CancelAddElement();
  }
}

// What the form of a new element learns of where it was placed: the busbar it hangs on; then
// the element a switch or protection device is fitted to, the winding a tap changer sits on
// (third), or a branch's second busbar.
TNewSwitchPlace NewElementPlace(const TDrawElementRec &rec) {
  switch (rec.Typecode) {
  case tcSwitch:
  case tcProtectionDevice:
    return {rec.Busbar1, rec.ParentTypecode, rec.ParentSeqNo, 0};
  case tcTapChanger:
    return {rec.Busbar1, rec.Busbar2, rec.ParentTypecode, 0};
  default:
    return {rec.Busbar1, rec.Busbar2, 0, 0};
  }
}

void TNetDiagWin::OpenNewElementForm() {
  const TElementLinkRec &first = *FAddEntries->GetItem(0);
  const TElement *handler = ElementHandler(first.Typecode);
  TElementFormRequest request;
  request.Typecode = first.Typecode;
  request.SeqNo = first.SeqNo;
  request.Subtype = handler && first.DrawRec ? handler->GetSubtype(*first.DrawRec) : first.Subtype;
  request.Mode = FPasting ? 2 : 1;
  request.Place = first.DrawRec ? NewElementPlace(*first.DrawRec) : FNewSwitchPlace;
  if (!OpenElementForm(request, &TNetDiagWin::AfterNewElementData))
    CancelAddElement();
}

bool TNetDiagWin::OpenElementForm(const TElementFormRequest &request, void (TNetDiagWin::*closed)(bool, const QString &)) {
  const auto &open = DiagramWindowHooks().OpenElementForm;
  QPointer<TNetDiagWin> self(this);
  return open && open(*this, request, [self, closed](bool ok, const QString &name) {
           if (self)
             (self->*closed)(ok, name);
         });
}

// The close of a new element's form: false when nothing is being added, or the form was
// cancelled (the addition is then given up).
bool TNetDiagWin::AddedFormAccepted(bool ok) {
  if (!FAddEntries || FAddEntries->Count() == 0)
    return false;
  if (!ok)
    CancelAddElement();
  return ok;
}

void TNetDiagWin::AfterNewElementData(bool ok, const QString &name) {
  if (!AddedFormAccepted(ok))
    return;
  try {
    const TElementLinkRec &first = *FAddEntries->GetItem(0);
    const bool offerLink = first.Typecode == tcProtectionDevice && FAddItem && FAddItem->Subtype == 0;
    FNetwork->NameNewElements(FStateId, name, *FAddEntries, *FHotspots, *FHeaders);
    FinishAddElement();
    FAddEntries.reset();
    if (offerLink)
      OfferRelayLink();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.AfterNewElementData"), QString(), MessageOf(e));
    CancelAddElement();
  }
}

int TNetDiagWin::ChangeBitOfNewElement(int typeCode) {
  switch (typeCode) {
  case tcTapChanger:
    return ChangeFlagDataState;
  case tcSwitch:
    if (FAddItem && TSwitch::IsBreakerSwitchType(FAddItem->Subtype))
      InvalidateProtectionResults(*this);
    return ChangeFlagDataState;
  case tcProtectionDevice:
    InvalidateProtectionResults(*this);
    return ChangeFlagProtection;
  case tcText:
    return ChangeFlagGraphics;
  default:
    return ChangeFlagNetwork;
  }
}

void TNetDiagWin::FinishAddElement() {
  SetMode(ModeSelect);
  RecalcDiagramExtent();
  FNetwork->SaveGraphics(*FHeaders);
  const TElementLinkRec &first = *FAddEntries->GetItem(0);
  const TDiagramItemRef added{first.Typecode, first.SeqNo, first.DrawRec ? first.DrawRec->Subtype : first.Subtype, 0};
  for (int i = 0; i < FAddEntries->Count(); ++i) {
    const TElementLinkRec &entry = *FAddEntries->GetItem(i);
    const TElementHeaderRec *header = FHeaders->FindElement(entry.Typecode, entry.SeqNo);
    const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
    if (header && rec)
      ForOtherWindows([&](TNetDiagWin &w) { w.AddNewHeader(NetworkID(), FStateId, *header, *rec); });
  }
  PaintAndShow();
  // The new element's kind tells what its addition changed.
  SetChangeFlag(FChangeFlags | ChangeBitOfNewElement(added.Typecode));
  UpdateOverview();
  SetPromptText(QString());
  FHitItem = std::make_unique<TDiagramItemRef>(added);
  SelectElement(true);
}

void TNetDiagWin::OfferRelayLink() {
  if (!FHitItem)
    return;
  const TDiagramItemRef device = *FHitItem;
  int32_t kind = 0;
  {
    TEditElementTable elements(*this, false);
    if (!elements.FindRow(tcProtectionDevice, device.SeqNo))
      return;
    kind = elements.Table().FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  }
  if (kind % 4 != 0 ||
      !ConfirmYesNo(QStringLiteral("If you wish to run a Protection Study then this relay must be connected to a "
                                   "switch.\n\nWould you like to connect the relay to a switch now?")))
    return;
  const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(tcProtectionDevice, device.SeqNo);
  const TElement *handler = ElementHandler(tcProtectionDevice);
  if (!rec || !handler)
    return;
  FAddEntries = std::make_unique<TAddCollection>();
  auto link = std::make_unique<TElementLinkRec>();
  link->Typecode = tcProtectionDevice;
  link->SeqNo = device.SeqNo;
  link->Subtype = ProtLinkSubtype;
  link->LinkDirection = 1;
  link->LinkStart = link->LinkCurrent = handler->GetConnectionPoint(*rec);
  FAddEntries->Insert(std::move(link));
  FAddItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{tcProtectionDevice, device.SeqNo, 0, ProtLinkSubtype});
  BeginLinkDrawing();
}

void TNetDiagWin::BeginLinkDrawing() {
  const TElementLinkRec &entry = *FAddEntries->GetItem(0);
  const QPoint screen = (entry.LinkStart - FView.Origin) * FView.Zoom;
  if (isVisible())
    QCursor::setPos(mapToGlobal(screen));
  FMouseRef = QPointF(entry.LinkStart) * FView.Zoom;
  FDragRemainder = {};
  SetMode(ModeAdd);
  FPasting = false;
}

// A link drawn from the hit item: added, or with removing set the removal of one of its links.
bool TNetDiagWin::BeginLinkCommand(bool removing) {
  if (!FHitItem)
    return false;
  FAddEntries = std::make_unique<TAddCollection>();
  FAddItem = std::make_unique<TDiagramItemRef>(*FHitItem);
  ShowLinksOfHitItem(false);
  TElementKeyRec key = *FAddItem;
  const bool begun = removing ? FNetwork->BeginRemoveLink(*FHeaders, *FProtLinks, *FAddEntries, key)
                              : FNetwork->BeginAddLink(*FHeaders, *FProtLinks, *FAddEntries, key);
  if (!begun) {
    CancelAddElement();
    return false;
  }
  *FAddItem = key;
  BeginLinkDrawing();
  return true;
}

void TNetDiagWin::NewLinkClick() { BeginLinkCommand(false); }

void TNetDiagWin::DeleteLinkClick() {
  if (BeginLinkCommand(true))
    FPasting = true;
}

void TNetDiagWin::ShowLinksClick() {
  if (!FHitItem)
    return;
  FAddItem = std::make_unique<TDiagramItemRef>(*FHitItem);
  ShowLinksOfHitItem(false);
  TElementKeyRec key = *FAddItem;
  if (FNetwork->ShowLinksOfElement(*FHeaders, *FProtLinks, key))
    PaintAndShow();
}

void TNetDiagWin::HideLinksClick() { ShowLinksOfHitItem(false); }

bool TNetDiagWin::LinkAlreadyShown(const TProtLinkRec &link, int count) const {
  for (int i = 0; i < count && i < FProtLinks->Count(); ++i) {
    const TProtLinkRec &earlier = FProtLinks->GetItem(i);
    if (earlier.Shown && earlier.Device == link.Device && earlier.Element == link.Element &&
        earlier.ElementType == link.ElementType && earlier.Parent == link.Parent)
      return true;
  }
  return false;
}

void TNetDiagWin::ShowLinksOfHitItem(bool show) {
  if (!FHitItem)
    return;
  const TDiagramItemRef hit = *FHitItem;
  std::vector<int32_t> devices;
  if (hit.Typecode == tcProtectionDevice) {
    const TDrawElementRec *place = FNetwork->DrawRecords->FindElement(hit.Typecode, hit.SeqNo);
    if (!place)
      return;
    THitCollection fitted(500);
    CountLinkedDevices(place->ParentTypecode, place->ParentSeqNo, place->Busbar1, *FHeaders, *FNetwork->DrawRecords,
                       fitted);
    for (int i = 0; i < fitted.Count(); ++i)
      devices.push_back(fitted.GetItem(i)->SeqNo);
  } else if (hit.Typecode != tcSwitch && hit.Typecode != tcBusSection) {
    return;
  }
  bool changed = false;
  for (int i = 0; i < FProtLinks->Count(); ++i) {
    const TProtLinkRec &link = FProtLinks->GetItem(i);
    const bool mine = hit.Typecode == tcProtectionDevice
                          ? std::find(devices.begin(), devices.end(), link.Device) != devices.end()
                          : link.ElementType == hit.Typecode && link.Element == hit.SeqNo;
    if (!mine || bool(link.Shown) == show)
      continue;
    FProtLinks->SetShown(i, show && !LinkAlreadyShown(link, i));
    changed = true;
  }
  if (changed)
    PaintAndShow();
}

// --- Moving ---

// The windows left on a network this one no longer shares keep the drawing their data hold.
void TNetDiagWin::RestoreMovedRecords(TNetwork &shared) {
  for (int i = 0; i < FMoveEntries->Count(); ++i) {
    const TMoveEntryRec &entry = *FMoveEntries->GetItem(i);
    if (!entry.DrawCopy || !shared.DrawRecords)
      continue;
    const TDrawElementRec *rec = shared.DrawRecords->Replace(std::make_unique<TDrawElementRec>(*entry.DrawCopy));
    if (shared.Segments)
      shared.Segments->RefreshElementSegments(*rec);
  }
}

void TNetDiagWin::AfterMoveMode(bool connectionChanged) {
  if (FShownStudyType == stProtectionCoordination) {
    TDiagramWindowHooks::TProtectionStudyState state;
    const auto &running = DiagramWindowHooks().RunningProtectionStudy;
    SetMode(running && running(*this, state) ? ModeProtectionResults : ModeStabilityPick);
  } else if (connectionChanged) {
    ClearDiagramResults(true);
    SetMode(ModeSelect);
  } else {
    SetMode(FPreviousMode);
  }
}

// How the entries of a move ended.
enum class TMoveEnd { Refused, Undone, Finished };

void TNetDiagWin::FinishMove() {
  if (!FMoveEntries || FMoveEntries->Count() == 0)
    return;
  try {
    auto elements = std::make_unique<TEditElementTable>(*this, true);
    TMoveDrop drop;
    drop.Segments = FNetwork->Segments.get();
    if (FHitItem)
      drop.Target = *FHitItem;
    const TMoveEntryRec &first = *FMoveEntries->GetItem(0);
    // Dropped on another busbar, a dragged end connects to it; a moved busbar is no target.
    drop.ConnectRequested = drop.Target.Typecode == tcBusbar &&
                            !(first.Typecode == tcBusbar && first.SeqNo == drop.Target.SeqNo);
    if (const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(first.Typecode, first.SeqNo))
      drop.SnapBusbar = rec->Typecode == tcBusbar ? rec->SeqNo : rec->Busbar1;
    bool connected = false;
    const auto finishEntries = [&]() -> TMoveEnd {
      for (int i = 0; i < FMoveEntries->Count(); ++i) {
        // A new network made of this state gives the window records of its own.
        TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
        TMoveEntryRec &entry = *FMoveEntries->GetItem(i);
        TElement *handler = ElementHandler(entry.Typecode);
        if (!handler)
          continue;
        drop.ElementTable = &elements->Table();
        drop.ConnectionChanged = false;
        drop.ChangedEnd = 0;
        if (!handler->FinishMove(drawn, *FHeaders, *FMoveEntries, entry, drop, *FHotspots)) {
          if (i == 0)
            return TMoveEnd::Refused;
          continue;
        }
        TDrawElementRec *rec = drawn.FindElement(entry.Typecode, entry.SeqNo);
        if (rec && FNetwork->Segments)
          FNetwork->Segments->RefreshElementSegments(*rec);
        if (!drop.ConnectionChanged || !rec)
          continue;
        // Another data state of the network would see the reconnection too: the change goes to
        // a new network made of this state, or the move is undone.
        if (!connected && HasOtherDataStates(FStateId)) {
          if (!ConfirmYesNo(GetMessageText(5, 2000, 204)))
            return TMoveEnd::Undone;
          elements.reset();
          TNetwork *shared = FNetwork;
          if (!MakeStateNewNetwork())
            return TMoveEnd::Undone;
          if (FNetwork != shared)
            RestoreMovedRecords(*shared);
          rec = FNetwork->DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
          if (!rec)
            return TMoveEnd::Undone;
          elements = std::make_unique<TEditElementTable>(*this, true);
        }
        connected = true;
        const int end = drop.ChangedEnd == 2 ? 2 : 1;
        handler->SetBusbarField({entry.Typecode, entry.SeqNo, 0, 0}, elements->Table(), end,
                                end == 2 ? rec->Busbar2 : rec->Busbar1);
      }
      return TMoveEnd::Finished;
    };
    const TMoveEnd ended = finishEntries();
    if (ended == TMoveEnd::Refused)
      return;
    if (ended == TMoveEnd::Undone) {
      elements.reset();
      CancelMove(true);
      return;
    }
    elements->Table().ApplyUpdates();
    elements.reset();
    if (connected)
      InvalidateAllStudyResults(*this);
    FNetwork->SaveGraphics(*FHeaders);
    AfterMoveMode(connected);
    RecalcDiagramExtent();
    SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
    const std::unique_ptr<TMoveCollection> moved = std::move(FMoveEntries);
    ForOtherWindows([&](TNetDiagWin &w) { w.RefreshMovedItems(NetworkID(), *moved, ChangeFlagGraphics); });
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 5000, 34, QString(), QString(), MessageOf(e));
  }
  if (FFlashBeforeMove) {
    FFlashBeforeMove = false;
    StartFlashing();
  }
  SelectElement(true);
  PaintAndShow();
  UpdateOverview();
}

void TNetDiagWin::CancelMove(bool redraw) {
  if (FMovingSummary) {
    FMovingSummary->CancelBoxMove();
    FMovingSummary.reset();
  } else if (FMoveEntries) {
    for (int i = FMoveEntries->Count() - 1; i >= 0; --i) {
      const TMoveEntryRec &entry = *FMoveEntries->GetItem(i);
      if (TElement *handler = ElementHandler(entry.Typecode))
        handler->RestoreSnapshot(*FNetwork->DrawRecords, *FHeaders, entry, *FHotspots);
      if (const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
          rec && FNetwork->Segments)
        FNetwork->Segments->RefreshElementSegments(*rec);
    }
  }
  FMoveEntries.reset();
  if (FMode == ModeMove || FMode == ModeResizeBusbar || FMode == ModeMoveSummary)
    SetMode(FPreviousMode);
  if (redraw) {
    RecalcDiagramExtent();
    RepaintNetworkWindows();
  }
  if (FFlashBeforeMove) {
    FFlashBeforeMove = false;
    StartFlashing();
  }
}

void TNetDiagWin::RepaintNetworkWindows() {
  PaintAndShow();
  UpdateOverview();
  ForOtherWindows([this](TNetDiagWin &w) {
    if (w.NetworkID() == NetworkID()) {
      w.PaintAndShow();
      w.UpdateOverview();
    }
  });
}

void TNetDiagWin::ForOtherWindows(const std::function<void(TNetDiagWin &)> &update) {
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
    if (auto *w = dynamic_cast<TNetDiagWin *>(FOwner.GetDiagramWindow(slot)); w && w != this)
      update(*w);
}

// --- Updates from other windows ---

void TNetDiagWin::AddMissingHeaders(int networkId, const THeaderCollection &source, int flags) {
  if (networkId != NetworkID())
    return;
  const TElementHeaderRec *current = nullptr;
  try {
    FNetwork->DrawRecords->Walk(
        [&](TDrawElementRec &rec) {
          if (FHeaders->FindElement(rec.Typecode, rec.SeqNo))
            return;
          current = source.FindElement(rec.Typecode, rec.SeqNo);
          if (!current)
            return;
          auto header = std::make_unique<TElementHeaderRec>(*current);
          header->ResultLineCount = 0;
          if (rec.Typecode != tcProtectionDevice)
            header->ResultTexts = {};
          const TElementHeaderRec *held = FHeaders->Insert(std::move(header));
          if (TElement *handler = ElementHandler(rec.Typecode))
            handler->RefreshHotspots(rec, *held, *FHotspots);
        },
        true);
    SetChangeFlag(FChangeFlags | flags);
    if (FShownStudyType > 0)
      ClearDiagramResults(true);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 5000, 39, QString::number(current ? current->SeqNo : 0),
                        QString::number(current ? current->Typecode : 0), MessageOf(e));
  }
}

void TNetDiagWin::RemoveDeletedHeaders(int networkId, int flags) {
  if (networkId != NetworkID())
    return;
  try {
    std::vector<std::pair<int32_t, int32_t>> gone;
    FHeaders->Walk(
        [&](TElementHeaderRec &header) {
          if (!FNetwork->DrawRecords->FindElement(header.Typecode, header.SeqNo))
            gone.emplace_back(header.Typecode, header.SeqNo);
        },
        true);
    for (const auto &[typeCode, seqNo] : gone) {
      FHotspots->RemoveElementHotspots(typeCode, seqNo);
      if (typeCode == tcSwitch || typeCode == tcBusSection)
        FProtLinks->RemoveLinksOf(typeCode, seqNo);
      else if (typeCode == tcProtectionDevice)
        FProtLinks->RemoveLinksOf(tcProtectionDevice, seqNo);
      FHeaders->Remove(typeCode, seqNo);
    }
    SetChangeFlag(FChangeFlags | flags);
    if (FShownStudyType > 0)
      ClearDiagramResults(true);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 5000, 35, QString(), QString(), MessageOf(e));
  }
}

void TNetDiagWin::AddNewHeader(int networkId, int stateId, const TElementHeaderRec &header,
                               const TDrawElementRec &rec) {
  if (networkId != NetworkID() || stateId != FStateId)
    return;
  const bool text = header.Typecode == tcText;
  if (text && ((header.TextRecType == 2 && header.TextStateId != FStateId) || IsStudyTextOfOtherStudy(header, *this)))
    return;
  try {
    auto copy = std::make_unique<TElementHeaderRec>(header);
    if (header.Typecode != tcProtectionDevice) {
      copy->ResultLineCount = 0;
      copy->ResultTexts = {};
    }
    const TElementHeaderRec *held = FHeaders->Replace(std::move(copy));
    if (TElement *handler = ElementHandler(header.Typecode)) {
      FHotspots->RemoveElementHotspots(header.Typecode, header.SeqNo);
      handler->RefreshHotspots(rec, *held, *FHotspots);
    }
    if (!text && FShownStudyType > 0)
      ClearDiagramResults(true);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 5000, 36, QString(), QString(), MessageOf(e));
  }
}

void TNetDiagWin::CopyHeaderStates(int networkId, int stateId, int flags, const THeaderCollection &source,
                                   int typeCode) {
  if (networkId != NetworkID() || stateId != FStateId)
    return;
  const TElementHeaderRec *current = nullptr;
  try {
    if (FShownStudyType > 0)
      ClearDiagramResults(true);
    for (int i = source.IndexOfFirstTypeCode(typeCode); i >= 0 && i < source.Count(); ++i) {
      current = source.GetItem(i);
      if (current->Typecode != typeCode)
        break;
      TElementHeaderRec *mine = FHeaders->FindElement(typeCode, current->SeqNo);
      if (!mine)
        continue;
      mine->Subtype = current->Subtype;
      mine->SymbolVariant = current->SymbolVariant;
      if (typeCode != tcText)
        mine->DashedConnection = current->DashedConnection;
    }
    SetChangeFlag(FChangeFlags | flags);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 5000, 37, QString::number(current ? current->SeqNo : 0), QString::number(typeCode),
                        MessageOf(e));
  }
}

void TNetDiagWin::RefreshMovedItems(int networkId, const TMoveCollection &moves, int flags) {
  if (networkId != NetworkID())
    return;
  try {
    for (int i = 0; i < moves.Count(); ++i) {
      const TMoveEntryRec &entry = *moves.GetItem(i);
      const TElementHeaderRec *header = FHeaders->FindElement(entry.Typecode, entry.SeqNo);
      const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
      TElement *handler = ElementHandler(entry.Typecode);
      if (!header || !rec || !handler)
        continue;
      FHotspots->RemoveElementHotspots(entry.Typecode, entry.SeqNo);
      handler->RefreshHotspots(*rec, *header, *FHotspots);
    }
    SetChangeFlag(FChangeFlags | flags);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 5000, 38, QString(), QString(), MessageOf(e));
  }
}

// --- Editing an element in place ---

void TNetDiagWin::EditDataClick() {
  if (!FHitItem || FHitItem->Typecode == tcVoltageLevelKey)
    return;
  if (FHitItem->Typecode == tcProtectionDevice) {
    TElementKeyRec key = *FHitItem;
    if (!FNetwork->ChooseStackedDevice(key, *FHeaders, GetMessageText(2, 6000, 16), GetMessageText(2, 6000, 17)))
      return;
    if (const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(key.Typecode, key.SeqNo))
      key.Subtype = rec->Subtype;
    *FHitItem = key;
  }
  EditHitElementData();
}

void TNetDiagWin::EditHitElementData() {
  if (!FHitItem)
    return;
  FEditedItem = *FHitItem;
  const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(FEditedItem.Typecode, FEditedItem.SeqNo);
  const TElement *handler = ElementHandler(FEditedItem.Typecode);
  TElementFormRequest request;
  request.Typecode = FEditedItem.Typecode;
  request.SeqNo = FEditedItem.SeqNo;
  request.Subtype = rec && handler ? handler->GetSubtype(*rec) : FEditedItem.Subtype;
  request.Mode = 3;
  if (!OpenElementForm(request, &TNetDiagWin::AfterElementEdit))
    FAfterEditCallback = nullptr;
}

void TNetDiagWin::EditElementData(int typeCode, int seqNo, std::function<void()> callback) {
  FAfterEditCallback = std::move(callback);
  const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(typeCode, seqNo);
  // A trip unit is edited in its breaker's form.
  if (rec && typeCode == tcProtectionDevice && rec->ModelKind >= 17 && rec->ModelKind <= 19) {
    typeCode = rec->ParentTypecode;
    seqNo = rec->ParentSeqNo;
    rec = FNetwork->DrawRecords->FindElement(typeCode, seqNo);
  }
  FHitItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{typeCode, seqNo, rec ? rec->Subtype : 0, 0});
  EditHitElementData();
}

void TNetDiagWin::AfterElementEdit(bool changed, const QString &name) {
  FHitItem = std::make_unique<TDiagramItemRef>(FEditedItem);
  ElementEdited(FEditedItem, changed, name);
  if (const std::function<void()> callback = std::exchange(FAfterEditCallback, nullptr))
    callback();
}

// A breaker without a shunt trip (its link-keeping flag clear) cannot be tripped by a link, so
// its links go before the edit is applied.
void TNetDiagWin::ElementEdited(const TDiagramItemRef &item, bool changed, const QString &name) {
  try {
    const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(item.Typecode, item.SeqNo);
    if (item.Typecode == tcSwitch && rec && TSwitch::IsBreakerSwitchType(rec->Subtype) && !rec->AvrFlag) {
      TEditElementTable elements(*this, false);
      FNetwork->RemoveLinksOfElement({item.Typecode, item.SeqNo, 0, 0}, *FProtLinks, elements.Table());
    }
    const bool redraw = FNetwork->AfterElementEdit(FStateId, *FHeaders, name, item, *FHotspots);
    if ((FChangeFlags & ChangeFlagDataState) && StateHasDependants(FStateId))
      NewChildDataState();
    if (redraw)
      RepaintNetworkWindows();
    if (changed) {
      InvalidateAllStudyResults(*this);
      if (FShownStudyType > 0) {
        ClearDiagramResults(true);
        return;
      }
    }
    if (FElementDataShown)
      ShowElementData();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ElementEdited"), QString(), MessageOf(e));
  }
}

void TNetDiagWin::SwitchOnOff() {
  if (!FHitItem || !EditSwitchable(FHitItem->Typecode))
    return;
  try {
    ClearDiagramResults(true);
    if (StateHasDependants(FStateId) && (!ConfirmYesNo(GetMessageText(5, 2000, 208)) || !NewChildDataState()))
      return;
    const TDiagramItemRef hit = *FHitItem;
    if (hit.Typecode != tcSwitch && hit.Typecode != tcBusSection) {
      const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(hit.Typecode, hit.SeqNo);
      if (!rec)
        return;
      int32_t busbar = rec->Busbar1;
      if (IsEditBranch(hit.Typecode) && BranchEndOfKind(hit.HotspotKind, rec->LineSections) == 2)
        busbar = rec->Busbar2;
      const TDrawElementRec *fitted = FittedSwitch(*FNetwork->DrawRecords, *FHeaders, *rec, busbar);
      if (!fitted) {
        StartEndSwitch(*rec, busbar);
        return;
      }
      FHitItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{tcSwitch, fitted->SeqNo, fitted->Subtype, 0});
    }
    TElementHeaderRec *header = FHeaders->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
    if (!header)
      return;
    SwitchElement(*header, FHitItem->SeqNo, FHitItem->Typecode);
    NetworkChanged(hit.Typecode == tcBusSection ? tcBusSection : tcSwitch);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.SwitchOnOff"), QString(), MessageOf(e));
  }
}

// The header keeps the status code, whose bit value 1 is the switch's position; the row keeps
// only open (0) or closed (1).
void TNetDiagWin::SwitchElement(TElementHeaderRec &header, int32_t seqNo, int32_t typeCode) {
  header.SymbolVariant ^= 1;
  TEditElementTable elements(*this, false);
  if (!elements.FindRow(typeCode, seqNo))
    return;
  TTable &table = elements.Table();
  table.Edit();
  table.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(IsSwitchStatusOpen(header.SymbolVariant) ? 0 : 1);
  table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  table.Post();
}

void TNetDiagWin::StartEndSwitch(const TDrawElementRec &element, int32_t busbar) {
  BeginAddElement(tcSwitch, 0);
  if (!FAddEntries || FAddEntries->Count() == 0)
    return;
  TElementLinkRec &entry = *FAddEntries->GetItem(0);
  if (entry.DrawRec) {
    entry.DrawRec->ParentTypecode = element.Typecode;
    entry.DrawRec->ParentSeqNo = element.SeqNo;
    entry.DrawRec->Busbar1 = busbar;
  }
  FNewSwitchPlace = {busbar, element.Typecode, element.SeqNo, 0};
  TElementFormRequest request;
  request.Typecode = tcSwitch;
  request.SeqNo = entry.SeqNo;
  request.Mode = 1;
  request.Place = FNewSwitchPlace;
  if (!OpenElementForm(request, &TNetDiagWin::NewEndSwitchCreated))
    CancelAddElement();
}

void TNetDiagWin::NewEndSwitchCreated(bool ok, const QString &name) {
  if (!AddedFormAccepted(ok))
    return;
  try {
    TElementLinkRec &entry = *FAddEntries->GetItem(0);
    FAddItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{tcSwitch, entry.SeqNo, 0, 0});
    if (entry.DrawRec && entry.Header) {
      entry.DrawRec->Name = name.left(DrawNameLength);
      const TElementHeaderRec *parent =
          FHeaders->FindElement(entry.DrawRec->ParentTypecode, entry.DrawRec->ParentSeqNo);
      entry.Header->Colour = parent ? parent->Colour : 0;
    }
    FNetwork->NameNewElements(FStateId, name, *FAddEntries, *FHotspots, *FHeaders);
    FAddEntries.reset();
    FNetwork->SaveGraphics(*FHeaders);
    SetMode(ModeSelect);
    NetworkChanged(tcSwitch);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.NewEndSwitchCreated"), QString(), MessageOf(e));
    CancelAddElement();
  }
}

void TNetDiagWin::NetworkChanged(int typeCode) {
  RefreshGreyOut(true);
  InvalidateAllStudyResults(*this);
  SetChangeFlag(FChangeFlags | ChangeFlagDataState);
  ForOtherWindows([&](TNetDiagWin &w) {
    w.CopyHeaderStates(NetworkID(), FStateId, ChangeFlagDataState, *FHeaders, typeCode);
  });
  PaintAndShow();
}

void TNetDiagWin::InsertLinePoint() {
  if (!FHitItem)
    return;
  try {
    TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
    TElement *handler = ElementHandler(FHitItem->Typecode);
    if (!rec || !handler)
      return;
    TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetworkID()));
    const int32_t kind = FHitItem->HotspotKind;
    if (kind <= 400) {
      handler->AddLineSegment(*rec, *FHitItem, graphics, *FHotspots, *FNetwork->DrawRecords);
    } else {
      const QPoint client = mapFromGlobal(FPopupPoint);
      const QPoint at(NetDiagWinEditRound(client.x() / FView.Zoom) + FView.Origin.x(),
                      NetDiagWinEditRound(client.y() / FView.Zoom) + FView.Origin.y());
      handler->InsertLinePoint(*rec, at, graphics, kind - 400, kind, *FHotspots, *FNetwork->DrawRecords);
    }
    if (FNetwork->Segments)
      FNetwork->Segments->RefreshElementSegments(*rec);
    SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TNetDiagWin::DeleteLinePoint() {
  if (!FHitItem)
    return;
  try {
    TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
    const TElementHeaderRec *header = FHeaders->FindElement(FHitItem->Typecode, FHitItem->SeqNo);
    TElement *handler = ElementHandler(FHitItem->Typecode);
    if (!rec || !header || !handler)
      return;
    TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetworkID()));
    handler->DeleteLinePoint(*rec, *header, graphics, FHitItem->HotspotKind, *FHotspots);
    if (FNetwork->Segments)
      FNetwork->Segments->RefreshElementSegments(*rec);
    SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
    PaintAndShow();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TNetDiagWin::ConvertBusbar(int orientation) {
  if (!FHitItem || FHitItem->Typecode != tcBusbar)
    return;
  auto *handler = dynamic_cast<TBusbar *>(ElementHandler(tcBusbar));
  TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(tcBusbar, FHitItem->SeqNo);
  const TElementHeaderRec *header = FHeaders->FindElement(tcBusbar, FHitItem->SeqNo);
  if (!handler || !rec || !header)
    return;
  ClearSelectedElement();
  handler->ChangeShape(*rec, *header, *FHotspots, orientation, nullptr);
  SelectElement(true);
  SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
  PaintAndShow();
}

void TNetDiagWin::SetTextStyleBit(int bit, bool set) {
  if (!FSelectedItem || FSelectedItem->Typecode != tcText)
    return;
  TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(tcText, FSelectedItem->SeqNo);
  if (!rec)
    return;
  rec->TextAttr.Style = set ? (rec->TextAttr.Style | bit) : (rec->TextAttr.Style & ~bit);
  TextChanged(*rec);
}

void TNetDiagWin::RotateText() {
  if (!FSelectedItem || FSelectedItem->Typecode != tcText)
    return;
  TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(tcText, FSelectedItem->SeqNo);
  if (!rec)
    return;
  rec->TextAttr.Rotation += 90;
  if (rec->TextAttr.Rotation > 270)
    rec->TextAttr.Rotation = 0;
  TextChanged(*rec);
}

bool TNetDiagWin::EditPlacedText(const TElementLinkRec &link, QString &entered, bool &repaint) {
  bool changed = false;
  if (!link.DrawRec || !link.Header || !EditNetworkText(*link.DrawRec, *link.Header, *this, changed))
    return false;
  entered = link.DrawRec->Text.value_or(QString());
  repaint = changed;
  return true;
}

void TNetDiagWin::EditTextClick() {
  const TDiagramItemRef *item = FHitItem && FHitItem->Typecode == tcText ? FHitItem.get() : FSelectedItem.get();
  if (!item || item->Typecode != tcText)
    return;
  TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(tcText, item->SeqNo);
  TElementHeaderRec *header = FHeaders->FindElement(tcText, item->SeqNo);
  bool changed = false;
  if (rec && header && EditNetworkText(*rec, *header, *this, changed) && changed)
    TextChanged(*rec);
}

void TNetDiagWin::TextChanged(TDrawElementRec &text) {
  SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
  if (TElement *handler = ElementHandler(tcText))
    if (const TElementHeaderRec *header = FHeaders->FindElement(tcText, text.SeqNo)) {
      FHotspots->RemoveElementHotspots(tcText, text.SeqNo);
      handler->RefreshHotspots(text, *header, *FHotspots);
    }
  text.Changed = 1;
  ShowSelectionOnTextBar();
  PaintAndShow();
  UpdateOverview();
}

void TNetDiagWin::GroupSwitching() {
  if (StateHasDependants(FStateId) && (!ConfirmYesNo(GetMessageText(5, 2000, 212)) || !NewChildDataState()))
    return;
  const auto &form = DiagramWindowHooks().GroupSwitchForm;
  if (!form) {
    ShowErrorMessage(QStringLiteral("Group switching is not available in this version."));
    return;
  }
  if (!form(*this))
    return;
  SetChangeFlag(FChangeFlags | ChangeFlagDataState);
  ForOtherWindows([&](TNetDiagWin &w) {
    w.CopyHeaderStates(NetworkID(), FStateId, ChangeFlagDataState, *FHeaders, tcSwitch);
  });
}

void TNetDiagWin::PrintSelection() {
  RunStudyEntryPoint(QStringLiteral("ShowNetworkPrintSelection"), *this, 0, 0, QStringLiteral("Printing the network data"));
}

// --- Busbar thickness and position ---

bool TNetDiagWin::SnapshotBusbar(int32_t seqNo) {
  TElement *handler = ElementHandler(tcBusbar);
  FMoveEntries = std::make_unique<TMoveCollection>();
  if (handler &&
      handler->SnapshotForMove(*FNetwork->DrawRecords, *FHeaders, *FMoveEntries, {tcBusbar, seqNo, 0, hkSymbol},
                               *FHotspots) &&
      FMoveEntries->Count() > 0)
    return true;
  FMoveEntries.reset();
  return false;
}

// The up-down sits beside the bar at the current zoom: left of a horizontal bar and stepping
// its height, above a vertical bar or a node and stepping its width; never beyond 22 pixels
// nor as thick as the bar is long.
void TNetDiagWin::BeginBusThickness() {
  if (!FHitItem || FHitItem->Typecode != tcBusbar)
    return;
  const TDrawElementRec *bar = FNetwork->DrawRecords->FindElement(tcBusbar, FHitItem->SeqNo);
  if (!bar)
    return;
  const QPoint at((bar->SymbolX - FView.Origin.x()) * FView.Zoom, (bar->SymbolY - FView.Origin.y()) * FView.Zoom);
  const int w = NetDiagWinEditRound(bar->Width * FView.Zoom), h = NetDiagWinEditRound(bar->Height * FView.Zoom);
  const bool horizontal = bar->Height < bar->Width;
  delete Ud_BusThickness;
  Ud_BusThickness = new TqvUpDown(horizontal ? Qt::Vertical : Qt::Horizontal, this);
  Ud_BusThickness->setObjectName(QStringLiteral("Ud_BusThickness"));
  if (horizontal) {
    Ud_BusThickness->setGeometry(at.x() - 2 - 14, at.y() + h / 2 - 11, 14, 22);
    Ud_BusThickness->SetMin(2);
    Ud_BusThickness->SetMax(std::min(bar->Width - 1, 22));
    Ud_BusThickness->SetPosition(bar->Height);
  } else if (bar->Width == bar->Height) {
    Ud_BusThickness->setGeometry(at.x() + w / 2 - 11, at.y() - (22 - h) / 2 - 14, 22, 14);
    Ud_BusThickness->SetMin(4);
    Ud_BusThickness->SetMax(22);
    Ud_BusThickness->SetPosition(bar->Width);
  } else {
    Ud_BusThickness->setGeometry(at.x() + w / 2 - 11, at.y() - 2 - 14, 22, 14);
    Ud_BusThickness->SetMin(2);
    Ud_BusThickness->SetMax(std::min(bar->Height - 1, 22));
    Ud_BusThickness->SetPosition(bar->Width);
  }
  connect(Ud_BusThickness, &TqvUpDown::Click, this, [this](TUDBtnType) { Ud_BusThicknessClick(); });
  SetMode(ModeBusThickness);
  Ud_BusThickness->show();
  const int32_t seqNo = FHitItem->SeqNo;
  ClearSelectedElement();
  if (!SnapshotBusbar(seqNo))
    CancelBusThickness();
}

void TNetDiagWin::Ud_BusThicknessClick() {
  if (!FMoveEntries || !Ud_BusThickness)
    return;
  QPainter canvas(&FImage);
  FNetwork->ChangeBusbarThickness(*FHeaders, *FMoveEntries, FView.Origin, FView.Zoom, canvas,
                                  Ud_BusThickness->Position());
  canvas.end();
  update();
}

void TNetDiagWin::EndBusThickness() {
  if (Ud_BusThickness)
    Ud_BusThickness->hide();
  if (!FMoveEntries)
    return;
  const std::unique_ptr<TMoveCollection> moved = std::move(FMoveEntries);
  for (int i = 0; i < moved->Count(); ++i) {
    const TMoveEntryRec &entry = *moved->GetItem(i);
    TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
    const TElementHeaderRec *header = FHeaders->FindElement(entry.Typecode, entry.SeqNo);
    TElement *handler = ElementHandler(entry.Typecode);
    if (!rec || !header || !handler)
      continue;
    rec->Changed = 1;
    FHotspots->RemoveElementHotspots(entry.Typecode, entry.SeqNo);
    handler->RefreshHotspots(*rec, *header, *FHotspots);
    if (FNetwork->Segments)
      FNetwork->Segments->RefreshElementSegments(*rec);
  }
  SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
}

void TNetDiagWin::CancelBusThickness() {
  if (Ud_BusThickness)
    Ud_BusThickness->hide();
  if (FMoveEntries) {
    for (int i = FMoveEntries->Count() - 1; i >= 0; --i) {
      const TMoveEntryRec &entry = *FMoveEntries->GetItem(i);
      if (TElement *handler = ElementHandler(entry.Typecode))
        handler->RestoreSnapshot(*FNetwork->DrawRecords, *FHeaders, entry, *FHotspots);
    }
    FMoveEntries.reset();
  }
  RecalcDiagramExtent();
  if (FMode == ModeBusThickness)
    SetMode(FPreviousMode);
}

void TNetDiagWin::SetBusbarThickness(int thickness) {
  if (FHitItem && FHitItem->Typecode == tcBusbar)
    SetBusbarThicknessBySeq(thickness, FHitItem->SeqNo);
}

void TNetDiagWin::SetBusbarThicknessBySeq(int thickness, int32_t seqNo) {
  if (!SnapshotBusbar(seqNo))
    return;
  QPainter canvas(&FImage);
  FNetwork->ChangeBusbarThickness(*FHeaders, *FMoveEntries, FView.Origin, FView.Zoom, canvas, thickness);
  canvas.end();
  EndBusThickness();
}

void TNetDiagWin::MoveBusbarBy(int32_t seqNo, int dx, int dy) {
  if (FHitItem && (FHitItem->Typecode != tcBusbar || FHitItem->SeqNo != seqNo))
    return;
  const bool temporary = !FHitItem;
  if (temporary)
    FHitItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{tcBusbar, seqNo, 0, hkSymbol});
  SetMode(ModeMove);
  if (SnapshotBusbar(seqNo)) {
    QPoint step(dx, dy);
    DragMovedItems(step);
    FinishMove();
  } else {
    SetMode(ModeSelect);
  }
  if (temporary)
    FHitItem.reset();
}
