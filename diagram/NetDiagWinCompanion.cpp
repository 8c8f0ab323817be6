#include "diagram/NetDiagWinCompanion.h"

#include "diagram/DataChangeInfo.h"
#include "diagram/NetDiagWin.h"
#include "network/core/HotspotCollection.h"
#include "shell/StudyEntryPoints.h"

#include <QDateTime>

#include <cmath>

int TNetDiagWinCompanion::WindowIndex() const { return FWindow.WindowIndex(); }
int TNetDiagWinCompanion::NetworkId() const { return FWindow.NetworkID(); }
int TNetDiagWinCompanion::DataStateId() const { return FWindow.DataStateID(); }
int TNetDiagWinCompanion::ShownStudyType() const { return FWindow.ShownStudyType(); }
int TNetDiagWinCompanion::ShownStudySeq() const { return FWindow.ShownStudySeq(); }
int TNetDiagWinCompanion::ShownStudyStage() const { return FWindow.ShownStudyStage(); }

QString TNetDiagWinCompanion::LatestChangeId() const {
  const TDataChangeInfo *change = FWindow.DataChangeInfo();
  return change ? change->ChangeId() : QString();
}

double TNetDiagWinCompanion::LatestChangeTime() const {
  const TDataChangeInfo *change = FWindow.DataChangeInfo();
  return change ? CompanionDayCount(change->ChangeDate()) : 0.0;
}

// Leaving the results display takes the window out of every companion window.
void TNetDiagWinCompanion::LeaveResultsDisplay() { FWindow.ClearDiagramResults(true); }

QPoint TNetDiagWinCompanion::ShowElement(int ATypeCode, int ASeqNo) { return FWindow.GotoElement(ATypeCode, ASeqNo); }

void TNetDiagWinCompanion::QueueStudy(int AStudyCode, int AParameter) { FWindow.QueueStudyRun(AStudyCode, AParameter); }

void TNetDiagWinCompanion::ShowStudyListing(int AKind) {
  RunStudyEntryPoint(QStringLiteral("ShowStudyListingForm"), FWindow, AKind, 0, QStringLiteral("The study listing"));
}

double CompanionDayCount(const QDateTime &ADateTime) {
  if (!ADateTime.isValid())
    return 0.0;
  const QDateTime dayZero(QDate(1899, 12, 30), QTime(0, 0), ADateTime.timeSpec());
  return double(dayZero.msecsTo(ADateTime)) / 86400000.0;
}

// The element is scrolled to the middle of the window and selected; its point on the screen
// lets a companion window move clear of it. An element without a symbol leaves the view as it
// is and gives the window's middle.
QPoint TNetDiagWin::GotoElement(int32_t typeCode, int32_t seqNo) {
  const int index = FHotspots->IndexOf(typeCode, seqNo, hkSymbol);
  if (index < 0)
    return mapToGlobal(QRect(QPoint(0, 0), ClientSize()).center());
  const THotspotRec &spot = FHotspots->GetItem(index);
  const QPoint centre((spot.Left + spot.Right) / 2, (spot.Top + spot.Bottom) / 2);
  const QSize client = ClientSize();
  SetScrollOrigin({centre.x() - int(std::lround(client.width() / 2 / FView.Zoom)),
                   centre.y() - int(std::lround(client.height() / 2 / FView.Zoom))});
  FHitItem = std::make_unique<TDiagramItemRef>(TDiagramItemRef{typeCode, seqNo, 0, hkSymbol});
  SelectElement(true);
  return mapToGlobal(FView.ToClient(centre));
}

TCompanionDiagramWindow *TNetDiagWin::CompanionWindow() {
  if (!FCompanion)
    FCompanion = std::make_unique<TNetDiagWinCompanion>(*this);
  return FCompanion.get();
}
