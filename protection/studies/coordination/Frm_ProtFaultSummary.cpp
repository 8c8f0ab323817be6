#include "protection/studies/coordination/Frm_ProtFaultSummary.h"

#include "foundation/Utils.h"
#include "protection/models/core/CableWithstand.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every reactance option is offered and both check boxes read as the fault has them.
TProtFaultFormNetwork EveryOption() { return {true, true, true}; }

} // namespace

TFrm_ProtFaultSummary::TFrm_ProtFaultSummary(TFrm_ProtFaultSurveyResult &AResults, TProtFault &AFault)
    : TFrm_ProtFaultEditView(AResults, AResults.DiagramWindow(), EveryOption(), AFault, true) {
  setObjectName(QStringLiteral("Frm_ProtFaultSummary"));
  setWindowTitle(QLatin1String(Caption));
  // Shown modally and owned by the caller.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setModal(true);
  const TProtFaultResults &r = AFault.Results;
  const QString real3[] = {FormatRealTrimmed(3, r.StudyDuration), QString::number(r.NoOfStages),
                           FormatRealTrimmed(3, r.MaxStageTime), FormatRealTrimmed(3, r.MinDiscriminationTime)};
  const std::pair<const char *, QString> rows[] = {
      {"Study duration (s):", real3[0]},
      {"No. of stages:", real3[1]},
      {"Maximum stage time (s):", real3[2]},
      {"Minimum discrimination time (s):", real3[3]},
      {"No. of saturated CTs:", QString::number(r.NoOfSaturatedCTs)},
      {"No. of failed directional relays:", QString::number(r.NoOfFailedDirectionalRelays)},
      {"Devices operated but not in fault path:", QString::number(r.NotInFaultPath)},
      {"Devices operated on zone 1:", QString::number(r.OnZone1)},
      {"Devices operated on zone 2 or higher:", QString::number(r.OnZone2OrHigher)},
      {"No. of disconnected busbars:", QString::number(r.NoOfDisconnectedBusbars)},
      {"Maximum cable withstand (%):", WithstandPercentText(r.MaxCableWithstand)},
  };
  auto *results = new QGroupBox(QStringLiteral("Results"), this);
  results->setObjectName(QStringLiteral("Gb_Results"));
  auto *form = new QFormLayout(results);
  for (const auto &[caption, value] : rows) {
    auto *label = new QLabel(value, results);
    FResultValues.push_back(label);
    form->addRow(QLatin1String(caption), label);
  }
  Pan_FaultCleared = new QWidget(results);
  Pan_FaultCleared->setObjectName(QStringLiteral("Pan_FaultCleared"));
  auto *cleared = new QHBoxLayout(Pan_FaultCleared);
  Lab_FaultCleared = new QLabel(Pan_FaultCleared);
  Lab_FaultCleared->setObjectName(QStringLiteral("Lab_FaultCleared"));
  QFont bold = Lab_FaultCleared->font();
  bold.setBold(true);
  Lab_FaultCleared->setFont(bold);
  const bool wasCleared = r.FaultCleared != 0;
  Lab_FaultCleared->setText(wasCleared ? QStringLiteral("Fault was cleared") : QStringLiteral("Fault was not cleared"));
  Lab_FaultCleared->setStyleSheet(wasCleared ? QStringLiteral("color: black") : QStringLiteral("color: red"));
  cleared->addWidget(Lab_FaultCleared, 0, Qt::AlignCenter);
  form->addRow(Pan_FaultCleared);

  But_RunStudy = new QPushButton(QStringLiteral("&Run Study"), this);
  But_RunStudy->setObjectName(QStringLiteral("But_RunStudy"));
  auto *frame = qobject_cast<QVBoxLayout *>(layout());
  frame->insertWidget(frame->count() - 1, results);
  if (auto *buttons = qobject_cast<QHBoxLayout *>(frame->itemAt(frame->count() - 1)->layout()))
    buttons->insertWidget(buttons->indexOf(But_Cancel), But_RunStudy);
  connect(But_RunStudy, &QPushButton::clicked, this, &TFrm_ProtFaultSummary::But_RunStudyClick);
}

QString TFrm_ProtFaultSummary::ResultText(int AIndex) const {
  return AIndex >= 0 && AIndex < int(FResultValues.size()) ? FResultValues[size_t(AIndex)]->text() : QString();
}

void TFrm_ProtFaultSummary::But_RunStudyClick() {
  FRunStudy = true;
  close();
}
