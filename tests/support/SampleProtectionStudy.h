#pragma once

#include "diagram/StudyQueue.h"
#include "protection/studies/coordination/PDResultsForm.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>

#include <cmath>
#include <map>
#include <string>

// The protection study of the shipped sample as a user runs it (Protection Coordination >
// Study, a three-phase fault at SUB-A LV), with relay OC-A's quantities worked by hand from its
// curve (tests/data/protection/study).
class SampleProtectionStudyFixture : public SampleLoadFlowTest {
protected:
  static constexpr int OcA = 1, SubALv = 4;

  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallProtectionStudyCommands();
  }
  void TearDown() override {
    RegisterStudyStarter(stProtectionCoordination, nullptr);
    RegisterStudyStarter(stProtectionStability, nullptr);
    SetPDResultsForm({});
    SetStabilityFailureReport({});
    SampleLoadFlowTest::TearDown();
  }
  // The study form the Study command opened, set up for a three-phase fault at SUB-A LV.
  TProtStudyForm *SetUpFault(const QString &title) {
    TProtStudyForm *form = CurrentProtStudyForm();
    if (!form || !form->isVisible())
      return nullptr;
    form->DBEdit_Title->setText(title);
    emit form->DBEdit_Title->textEdited(title);
    form->ComboBox_FaultType->setCurrentIndex(3);
    emit form->ComboBox_FaultType->activated(3);
    form->SetFaultLocation(tcBusbar, SubALv);
    return form;
  }
  // Runs Protection Coordination > Study with its form set up for the fault; false when the form
  // did not open.
  bool RunFaultStudy(const QString &title) {
    Main->RunCommand(QStringLiteral("m_5_62"));
    Settle();
    TProtStudyForm *form = SetUpFault(title);
    if (!form)
      return false;
    form->Button_Run->click();
    Settle();
    return true;
  }
  // The hand-worked quantities: value and relative tolerance by name.
  static std::map<std::string, std::pair<double, double>> HandValues() {
    std::map<std::string, std::pair<double, double>> values;
    QFile file(QString::fromUtf8(sourcepaths::ProtectionData()) + "/study/eastfield_oc_a.csv");
    if (!file.open(QIODevice::ReadOnly))
      return values;
    file.readLine();
    while (!file.atEnd()) {
      const QList<QByteArray> cells = file.readLine().trimmed().split(',');
      if (cells.size() == 3)
        values[cells[0].toStdString()] = {cells[1].toDouble(), cells[2].toDouble()};
    }
    return values;
  }
  // OC-A's operating time by its IEC inverse curve at a plug setting multiple.
  static double OcACurveTime(const std::map<std::string, std::pair<double, double>> &hand, double psm) {
    return hand.at("time_multiplier").first * hand.at("iec_k").first / (std::pow(psm, hand.at("iec_alpha").first) - 1);
  }
};
