#include "studies/reports/BusbarReportRows.h"

#include "components/FormStatePersist.h"
#include "diagram/DataChangeInfo.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/core/DiagramCollections.h"
#include "office/qvTableGrid.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"
#include "studies/reports/Frm_TableGridReport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>

#include <QDate>
#include <QLocale>

namespace {

void BindWindow(TQuery &AQuery, const TNetDiagWin &AWindow) {
  AQuery.ParamByName(QStringLiteral("NID")).SetAsInteger(AWindow.NetworkID());
  AQuery.ParamByName(QStringLiteral("SID")).SetAsInteger(AWindow.DataStateID());
  AQuery.ParamByName(QStringLiteral("TC")).SetAsInteger(tcBusbar);
}

} // namespace

std::map<int, TBusbarData> ReadBusbarData(const TNetDiagWin &AWindow) {
  TQuery query{QString(WorkingDBAlias)};
  query.SetSQL({QStringLiteral("SELECT SEQNO, ELEMENT_NAME, DESCRIPTION, REALVAL1, UDFVALUES FROM ") +
                    SqlIdentifier(AWindow.GetEDTableName()),
                QStringLiteral("WHERE (RECTYPE=0) AND (NETID=:NID) AND (STATEID=:SID) AND (TYPECODE=:TC)")});
  BindWindow(query, AWindow);
  query.Open();
  std::map<int, TBusbarData> busbars;
  for (query.First(); !query.Eof(); query.Next())
    busbars[query.FieldByName(QStringLiteral("SEQNO")).AsInteger()] = {
        query.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString(),
        query.FieldByName(QStringLiteral("DESCRIPTION")).AsString(),
        float(query.FieldByName(QStringLiteral("REALVAL1")).AsFloat()),
        query.FieldByName(QStringLiteral("UDFVALUES")).AsBytes()};
  return busbars;
}

std::map<int, float> ReadBusbarResultValue2(const TNetDiagWin &AWindow, int AStudyType, int AStudySeq, int AStage) {
  TQuery query{QString(WorkingDBAlias)};
  query.SetSQL({QStringLiteral("SELECT SEQNO, REALVAL2 FROM ") + SqlIdentifier(AWindow.GetERTableName()),
                QStringLiteral("WHERE (RECTYPE=0) AND (NETID=:NID) AND (STATEID=:SID) AND (TYPECODE=:TC) AND "
                               "(STUDYTYPE=:STYPE) AND (STUDYSEQ=:SSEQ) AND (STUDYSTAGE=:STAGE)")});
  BindWindow(query, AWindow);
  query.ParamByName(QStringLiteral("STYPE")).SetAsInteger(AStudyType);
  query.ParamByName(QStringLiteral("SSEQ")).SetAsInteger(AStudySeq);
  query.ParamByName(QStringLiteral("STAGE")).SetAsInteger(AStage);
  query.Open();
  std::map<int, float> values;
  for (query.First(); !query.Eof(); query.Next())
    values.emplace(query.FieldByName(QStringLiteral("SEQNO")).AsInteger(),
                   float(query.FieldByName(QStringLiteral("REALVAL2")).AsFloat()));
  return values;
}

bool BusbarResultsHidden(TNetDiagWin &AWindow, int ASeqNo) {
  THeaderCollection *headers = AWindow.ElementHeaders();
  const TElementHeaderRec *header = headers ? headers->FindElement(tcBusbar, ASeqNo) : nullptr;
  return header && header->ResultsHidden != 0;
}

int CompareRatedKv(float A, float B) {
  if (FloatsEqual(A, B, 0))
    return 0;
  return A > B ? -1 : 1;
}

QStringList StudyReportHeader(const TNetDiagWin *AWindow, const QString &AFirstLine,
                              QString TVersionNumbers::*AEngine) {
  QString program = QCoreApplication::applicationVersion(), engine;
  if (TMainAppWin *main = MainAppWindow()) {
    program = main->GetKavroInfo().VersionNumber();
    engine = main->GetKavroInfo().VersionNumbers().*AEngine;
  }
  QStringList lines{AFirstLine.arg(program, engine)};
  if (AWindow)
    lines << StudyReportHeaderLines(*AWindow);
  return lines;
}

void GetSelectedBusbar(const TFrm_TableGridReport &AReport, int &ATypeCode, int &ASeqNo) {
  ATypeCode = -1;
  ASeqNo = -1;
  if (!AReport.Grid() || AReport.Grid()->NumberOfRows() == 0)
    return;
  ATypeCode = tcBusbar;
  ASeqNo = AReport.Grid()->SelectedID();
}

QStringList StudyReportHeaderLines(const TNetDiagWin &AWindow) {
  const TDataChangeInfo *change = AWindow.DataChangeInfo();
  return {QStringLiteral("Produced on ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) +
              QStringLiteral(" by ") + ProgramSettings.UserName.Text().trimmed() +
              QStringLiteral(" from data set up on ") + (change ? change->ChangeDateText() : QString()) +
              QStringLiteral(" by ") + (change ? change->ChangeId() : QString()),
          QString(), QStringLiteral("Network Name: ") + AWindow.NetworkName().left(54),
          QStringLiteral("Data State Name: ") + AWindow.DataStateName().left(57),
          QStringLiteral("Study Name: ") + AWindow.StudyTitle()};
}

QCheckBox *AddIncludeResultsOffBox(TFrm_TableGridReport &AReport, const std::function<void()> &ARefill) {
  static const QString value = QStringLiteral("IncludeBusbarsWithResultsOff");
  auto *box = new QCheckBox(QStringLiteral("Include busbars whose results display has been turned off."), &AReport);
  box->setObjectName(QStringLiteral("Chk_IncludeBusbarsWithResultsOff"));
  AReport.layout()->addWidget(box);
  TFormStatePersist &state = *AReport.FormStatePersist1;
  const auto restore = state.OnRestoreExtraData;
  state.OnRestoreExtraData = [box, restore](TFormStatePersist &AState) {
    if (restore)
      restore(AState);
    box->setChecked(AState.ReadValue(value, false));
  };
  const auto save = state.OnSaveExtraData;
  state.OnSaveExtraData = [box, save](TFormStatePersist &AState) {
    AState.WriteValue(value, box->isChecked());
    if (save)
      save(AState);
  };
  QObject::connect(box, &QCheckBox::toggled, &AReport, [&AReport, ARefill] {
    if (AReport.DiagramWindow() && AReport.Grid())
      ARefill();
  });
  return box;
}
