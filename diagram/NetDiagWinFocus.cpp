/*
 * Brings an element into view and makes it flash. FocusElement turns a code into a drawn record,
 * scrolls to its point and sets flash bits in the element's header; the timer then inverts the
 * flashing elements on the window's image at each tick. The focused typecode and sequence number
 * are remembered so that ClearFocusedElement can later undo the highlight. The menu handlers and
 * the search for a faulted element all end in FocusElement.
 */
#include "diagram/NetDiagWin.h"

#include "diagram/ZoomWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/DrawingWalks.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/ProtDevList.h"
#include "network/ViewingOptions.h"
#include "office/foundation/KavroMonitor.h"
#include "network/core/HitCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

int FocusRound(double value) { return int(std::lround(value)); }

bool IsFirstEndCode(int code) {
  return code == EndTypecode(tcLine, 1) || code == EndTypecode(tcCable, 1) || code == EndTypecode(tcSeriesElement, 1);
}
bool IsLastEndCode(int code) {
  return code == EndTypecode(tcLine, 2) || code == EndTypecode(tcCable, 2) || code == EndTypecode(tcSeriesElement, 2);
}
bool IsWindingTypecode(int code) { return code >= tcWinding1 && code <= tcWinding4; }

// Where an element is shown: a branch (or its first end) at its first line point, a winding or
// a branch's second end at its last, anything else at its symbol.
QPoint FocusPointOf(int code, const TDrawElementRec &rec) {
  if (rec.PointList && (HasBranchEnds(code) || IsFirstEndCode(code)))
    return (*rec.PointList)[0];
  // A line of n sections has n + 1 points, so the section count is also the index of the last
  // point: with 3 sections that is point 3, the fourth. The clamp keeps a bad count inside the
  // array.
  if (rec.PointList && (IsWindingTypecode(code) || IsLastEndCode(code)))
    return (*rec.PointList)[size_t(std::clamp(rec.LineSections, 0, MaxLineSections))];
  return {rec.SymbolX, rec.SymbolY};
}

// The form is moved aside when the point would lie under it or within 40 pixels of it.
void MoveFormAside(QWidget &form, QPoint screenPoint) {
  const QRect area = form.frameGeometry();
  if (!area.adjusted(-40, -40, 40, 40).contains(screenPoint))
    return;
  // The form goes to the side that needs the shorter move and keeps its top. With a left edge of
  // 600, a width of 400 and the point at 900, the point is nearer the right edge, so the form
  // moves to 460 and ends 40 pixels before the point.
  if (screenPoint.x() - area.left() < area.right() - screenPoint.x())
    form.move(screenPoint.x() + 40, area.top());
  else
    form.move(screenPoint.x() - 40 - area.width(), area.top());
}

} // namespace

void TNetDiagWin::SetElementHighlight(int32_t typeCode, int32_t seqNo, int code) {
  TElementHeaderRec *header = FHeaders->FindElement(typeCode, seqNo);
  if (!header)
    return;
  // Replaces the earlier highlight but keeps the greyed-out bit, which belongs to the isolated
  // areas display. A code of 0 thus removes the highlight alone.
  const auto apply = [code](TElementHeaderRec &h) { h.DisplayFlags = uint8_t(code | (h.DisplayFlags & dfGreyedOut)); };
  apply(*header);
  if (code & (dfFlashElement | dfFlashResults))
    FFlashing = true;
  // Windings have headers of their own under the transformer's sequence number, so they must be
  // marked along with it.
  if (typeCode == tcTransformer)
    for (int winding = tcWinding1; winding <= tcWinding4; ++winding)
      if (TElementHeaderRec *w = FHeaders->FindElement(winding, seqNo))
        apply(*w);
  // For a device with this byte set, the first member of its group receives the same flags.
  if (typeCode == tcProtectionDevice && header->ProtectionByte2 != 0 && FNetwork->DrawRecords) {
    const auto group = TProtDevList::CreateForSeqNo(seqNo, *FHeaders, *FNetwork->DrawRecords);
    if (group->Count() > 0)
      if (TElementHeaderRec *first = FHeaders->FindElement(tcProtectionDevice, group->GetItem(0).SeqNo))
        first->DisplayFlags = header->DisplayFlags;
  }
}

void TNetDiagWin::StartFlashing() { FFlashing = true; }

// Leaves the normal picture: a flash in its "on" phase is drawn once more.
void TNetDiagWin::StopFlashing() {
  FFlashing = false;
  if (FFlashPhase)
    ToggleFlash();
}

void TNetDiagWin::ToggleFlash() {
  if (FNetwork->Loaded && FNetwork->DrawRecords && FNetwork->ViewingOptions && !FImage.isNull()) {
    QPainter canvas(&FImage);
    // Drawing by exclusive or is its own inverse: a second pass with the same flags and view
    // restores the image. FFlashPhase records whether an odd number of passes has been made.
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const TNetworkDrawing drawing{*FNetwork->DrawRecords, *FNetwork->ViewingOptions, FNetwork->VoltageLevelKey.get()};
    FlashDrawNetwork(drawing, canvas, *FHeaders, FView.Origin, FView.Zoom);
    update();
  }
  if (FOverview)
    FOverview->DrawFlashOnOverview(*FHeaders);
  FFlashPhase = !FFlashPhase;
}

void TNetDiagWin::FlashTimerTimer() {
  if (FFlashing)
    ToggleFlash();
}

void TNetDiagWin::FocusElement(int code, int seqNo, QWidget *keepClear, bool clearPrevious, bool highlight) {
  if (clearPrevious)
    ClearFocusedElement();
  int typeCode = code;
  // A neutral earth is shown through its parent, which is looked up in the element table. The code
  // itself stays unchanged, so FocusPointOf still picks the parent's symbol even if the parent has
  // line points.
  if (code == tcNeutralEarth) {
    TTable ed(QString(WorkingDBAlias), GetEDTableName());
    ed.SetReadOnly(true);
    ed.Open();
    if (ed.Locate(QStringLiteral("TYPECODE;SEQNO"), {code, seqNo})) {
      typeCode = ed.FieldByName(QStringLiteral("PARENTTC")).AsInteger();
      seqNo = ed.FieldByName(QStringLiteral("PARENTSEQ")).AsInteger();
    }
  } else if (IsFirstEndCode(code) || IsLastEndCode(code)) {
    // End codes carry the branch's typecode in front of two digits for the end. Drawn records are
    // kept under the branch, while the full code is still needed below to choose the end.
    typeCode = code / 100;
  }
  FFocusedTypeCode = typeCode;
  FFocusedSeqNo = seqNo;
  const TDrawElementRec *rec = FNetwork->DrawRecords ? FNetwork->DrawRecords->FindElement(typeCode, seqNo) : nullptr;
  if (!rec) {
    KavroMonitor().SendString(QStringLiteral("TNetDiagWin.FocusElement: unable to locate: TC=%1; SN=%2").arg(code).arg(seqNo), 1);
    return;
  }
  QPoint point = FocusPointOf(code, *rec);
  // A trip unit is shown by way of its parent, so the focus, the highlight and the point all pass
  // to the parent. If the parent has no drawn record, the device's own point is used.
  if (typeCode == tcProtectionDevice && IsTripUnitSubclass(rec->ModelKind)) {
    FFocusedTypeCode = rec->ParentTypecode;
    FFocusedSeqNo = rec->ParentSeqNo;
    if (const TDrawElementRec *parent = FNetwork->DrawRecords->FindElement(rec->ParentTypecode, rec->ParentSeqNo))
      point = {parent->SymbolX, parent->SymbolY};
  }
  const QSize client = ClientSize();
  const int h = client.width() / 2, v = client.height() / 2;
  if (keepClear) {
    // With a form to keep clear, the point is put near the top-left corner, at most 50 pixels in,
    // and otherwise in the middle. Pixels become diagram units through the zoom: in a client area
    // 800 wide at zoom 2, the origin lies 25 units left of the point here, against 200 when
    // centred.
    SetScrollOrigin(point - QPoint(FocusRound(std::min(50, h) / FView.Zoom), FocusRound(std::min(50, v) / FView.Zoom)));
    // Must follow the scrolling, because the point's place on the screen depends on the new
    // origin.
    MoveFormAside(*keepClear, mapToGlobal(FView.ToClient(point)));
  } else {
    SetScrollOrigin(point - QPoint(FocusRound(h / FView.Zoom), FocusRound(v / FView.Zoom)));
  }
  if (highlight)
    SetElementHighlight(FFocusedTypeCode, FFocusedSeqNo, dfFlashElement);
  PaintAndShow();
}

void TNetDiagWin::ClearFocusedElement() {
  if (FFocusedTypeCode <= 0)
    return;
  // Comes before the flags are cleared, because the closing inversion must draw the same elements
  // as the one it cancels.
  StopFlashing();
  SetElementHighlight(FFocusedTypeCode, FFocusedSeqNo, 0);
  FFocusedTypeCode = FFocusedSeqNo = 0;
  PaintAndShow();
}

// Gives the point in global screen coordinates, or (0, 0) when nothing is focused or the element
// has no drawn record.
QPoint TNetDiagWin::GetFocusedElementPoint() const {
  if (FFocusedTypeCode <= 0 || !FNetwork->DrawRecords)
    return {};
  const TDrawElementRec *rec = FNetwork->DrawRecords->FindElement(FFocusedTypeCode, FFocusedSeqNo);
  if (!rec)
    return {};
  return mapToGlobal(FView.ToClient(FocusPointOf(FFocusedTypeCode, *rec)));
}

void TNetDiagWin::miGotoEndClick(int tag) {
  if (!FHitItem)
    return;
  const int tc = FHitItem->Typecode;
  if (HasBranchEnds(tc))
    FocusElement(EndTypecode(tc, tag), FHitItem->SeqNo, nullptr, true, true);
  else if (tc == tcTransformer || IsWindingTypecode(tc))
    FocusElement(tag + 40, FHitItem->SeqNo, nullptr, true, true);
}

void TNetDiagWin::miGotoSymbolClick() {
  if (FHitItem && (FHitItem->Typecode == tcTransformer || IsWindingTypecode(FHitItem->Typecode)))
    FocusElement(tcTransformer, FHitItem->SeqNo, nullptr, true, true);
}

// A fault study run at every busbar in turn has no single faulted element.
const TDrawElementRec *TNetDiagWin::GetFaultedElement() const {
  if (FShownStudyType != stFault && FShownStudyType != stProtectionCoordination && FShownStudyType != stIec909)
    return nullptr;
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{
      QStringLiteral("SELECT * FROM %1").arg(SqlIdentifier(GetSSTableName())),
      QStringLiteral("WHERE (STUDYTYPE=:StudyType)"), QStringLiteral("AND (STUDYSEQ=:StudySeq)"),
      QStringLiteral("AND (STATEID=:StateId)")});
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(FShownStudyType);
  query.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(FShownStudySeq);
  query.ParamByName(QStringLiteral("StateId")).SetAsInteger(FStateId);
  query.Open();
  // The value 2 marks a run without a single faulted element; protection coordination studies are
  // exempt from this test. A study without a stored row also gives null.
  if (query.Eof() || (FShownStudyType != stProtectionCoordination && query.FieldByName(QStringLiteral("INTVAL6")).AsInteger() == 2))
    return nullptr;
  const int tc = query.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  const int seq = query.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
  return FNetwork->DrawRecords ? FNetwork->DrawRecords->FindElement(tc, seq) : nullptr;
}

void TNetDiagWin::FindFaultedElement(QWidget *keepClear) {
  // The earlier focus is not cleared first, and for protection coordination the view only scrolls,
  // without flashing.
  if (const TDrawElementRec *rec = GetFaultedElement())
    FocusElement(rec->Typecode, rec->SeqNo, keepClear, false, FShownStudyType != stProtectionCoordination);
}

void TNetDiagWin::ScrollToVoltageLevelKey() {
  if (!VoltageLevelKeyShown())
    return;
  const QSize client = ClientSize();
  // Puts the key's top-left a quarter of the way into the client area: 800 pixels at zoom 2 leave
  // 100 units to its left.
  SetScrollOrigin({FNetwork->VoltageLevelKey->GetLeft() - FocusRound((client.width() / 4) / FView.Zoom),
                   FNetwork->VoltageLevelKey->GetTop() - FocusRound((client.height() / 4) / FView.Zoom)});
}
