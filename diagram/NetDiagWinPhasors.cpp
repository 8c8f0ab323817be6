#include "diagram/NetDiagWin.h"

#include "diagram/FaultRes.h"
#include "diagram/PhasorData.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"

#include <QAction>
#include <QMenu>

TPhasorStudy TNetDiagWin::PhasorStudy() const {
  TPhasorStudy study;
  study.NetId = NetworkID();
  study.StateId = FStateId;
  study.StudyType = FShownStudyType;
  study.StudySeq = FShownStudySeq;
  study.StudyStage = FShownStudyStage;
  study.SetupValue2 = FStudySetupValue2;
  study.DatabaseLine = ProgramSettings.NetworkDB.Text() + QStringLiteral(" (") + ProgramSettings.NetDBPath.Text() +
                       QLatin1Char(')');
  study.NetworkName = NetworkName();
  study.StateName = DataStateName();
  study.StudyTitle = StudyTitle();
  return study;
}

QString TNetDiagWin::WritePhasorData(const TFaultRes &record) {
  return WriteDiagramData(QStringLiteral("PhasorDiagramData.csv"), PhasorData(PhasorStudy(), record),
                          record.Title.isEmpty() ? QStringLiteral("Phasor Diagram") : record.Title);
}

QString TNetDiagWin::WriteVectorData(int typecode, int seqNo, int quantity) {
  if (quantity < 1 || quantity > int(VectorQuantityNames().size()))
    return {};
  int faultBusbar = seqNo;
  if (typecode != tcBusbar) {
    const TDrawElementRec *rec = FNetwork->DrawRecords ? FNetwork->DrawRecords->FindElement(typecode, seqNo) : nullptr;
    faultBusbar = rec ? rec->Busbar1 : 0;
  }
  const int hitBusbar = FHitItem && FHitItem->Typecode == tcBusbar ? FHitItem->SeqNo : 0;
  return WriteDiagramData(QStringLiteral("VectorDiagramData.csv"),
                          VectorData(PhasorStudy(), typecode, seqNo, faultBusbar, quantity, hitBusbar),
                          QLatin1String(VectorQuantityNames()[size_t(quantity - 1)]) + QStringLiteral(" Current (kA)"));
}

QString TNetDiagWin::miViewPhasorDiagramClick(int tag) {
  const TPhasorStudy study = PhasorStudy();
  if (tag == -1) {
    const std::unique_ptr<TFaultRes> summary = LoadFaultSummary(study);
    return summary ? WritePhasorData(*summary) : QString();
  }
  if (!FHitItem)
    return {};
  TFaultRes_Element record(study.NetId, study.StateId, study.StudyType, study.StudySeq, study.StudyStage);
  record.Load(FHitItem->Typecode, FHitItem->SeqNo);
  return WritePhasorData(record);
}

QString TNetDiagWin::miViewPhasorDiagramEndClick(int end) {
  if (!FHitItem)
    return {};
  const int typecode = FHitItem->Typecode;
  FHitItem->Typecode = PhasorEndCode(typecode, end);
  const QString written = miViewPhasorDiagramClick(end);
  FHitItem->Typecode = typecode;
  return written;
}

// The faulted element of the study; a survey has none, and then a busbar the menu was opened
// on stands for it.
QString TNetDiagWin::miViewVectorDiagramClick(int quantity) {
  if (const TDrawElementRec *faulted = GetFaultedElement())
    return WriteVectorData(faulted->Typecode, faulted->SeqNo, quantity);
  if (FStudySetupValue2 == 2 && FHitItem && FHitItem->Typecode == tcBusbar)
    return WriteVectorData(tcBusbar, FHitItem->SeqNo, quantity);
  return {};
}

// The phasor items of an element of a shown fault study: one for the element, or one per end
// of a branch or winding; and the vector diagram's quantities.
void TNetDiagWin::FillPhasorItems(const TDrawElementRec &rec) {
  if (FShownStudyType != stFault)
    return;
  const int32_t tc = rec.Typecode;
  if (tc == tcLine || tc == tcCable || tc == tcSeriesElement || tc == tcBusSection) {
    for (int end = 1; end <= 2; ++end)
      ShowPopupItem(QStringLiteral("miPhasorEnd%1").arg(end), QStringLiteral("End %1").arg(end),
                    [this, end] { miViewPhasorDiagramEndClick(end); });
  } else if (tc == tcTransformer || IsWinding(tc)) {
    const int32_t transformer = tc == tcTransformer ? rec.SeqNo : rec.ParentSeqNo;
    for (int end = 1; end <= 4; ++end)
      if (FNetwork->DrawRecords->FindElement(tcWinding1 + end - 1, transformer))
        ShowPopupItem(QStringLiteral("miPhasorEnd%1").arg(end), QStringLiteral("End %1").arg(end),
                      [this, end] { miViewPhasorDiagramEndClick(end); });
  } else {
    ShowPopupItem(QStringLiteral("miPhasor"), QStringLiteral("View &Phasor Diagram..."),
                  [this] { miViewPhasorDiagramClick(0); });
  }
  if (GetFaultedElement() || (FStudySetupValue2 == 2 && tc == tcBusbar))
    ShowVectorItems();
}

void TNetDiagWin::ShowVectorItems() {
  for (int q = 1; q <= int(VectorQuantityNames().size()); ++q)
    ShowPopupItem(QStringLiteral("miVector%1").arg(q), QLatin1String(VectorQuantityNames()[size_t(q - 1)]),
                  [this, q] { miViewVectorDiagramClick(q); });
}

void TNetDiagWin::ShowSummaryBoxPopup(QPoint client) {
  if (FShownStudyType != stFault)
    return;
  ResetPopupMenu();
  FHitItem.reset();
  ShowPopupItem(QStringLiteral("miPhasor"), QStringLiteral("View &Phasor Diagram..."),
                [this] { miViewPhasorDiagramClick(-1); });
  if (GetFaultedElement())
    ShowVectorItems();
  PopupAt(client);
}
