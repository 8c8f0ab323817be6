#pragma once

#include "diagram/StudyQueue.h"
#include "protection/studies/coordination/PDResultsForm.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "tests/support/ProtectionHandValues.h"
#include "tests/support/SampleProtectionProgram.h"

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
class SampleProtectionStudyFixture : public SampleProtectionProgramTest {
protected:
  static constexpr int OcA = 1, SubALv = 4;

  // The study form the Study command opened, set up for a three-phase fault at a busbar (SUB-A
  // LV unless another is given).
  TProtStudyForm *SetUpFault(const QString &title, int busbar = SubALv) {
    TProtStudyForm *form = CurrentProtStudyForm();
    if (!form || !form->isVisible())
      return nullptr;
    form->DBEdit_Title->setText(title);
    emit form->DBEdit_Title->textEdited(title);
    form->ComboBox_FaultType->setCurrentIndex(3);
    emit form->ComboBox_FaultType->activated(3);
    form->SetFaultLocation(tcBusbar, busbar);
    return form;
  }
  // Runs Protection Coordination > Study with its form set up for the fault; false when the form
  // did not open.
  bool RunFaultStudy(const QString &title, int busbar = SubALv) {
    Main->RunCommand(QStringLiteral("m_5_62"));
    Settle();
    TProtStudyForm *form = SetUpFault(title, busbar);
    if (!form)
      return false;
    form->Button_Run->click();
    Settle();
    return true;
  }
  // The hand-worked quantities: value and relative tolerance by name.
  static std::map<std::string, std::pair<double, double>> HandValues() { return ProtectionHandValues(); }
  // OC-A's operating time by its IEC inverse curve at a plug setting multiple.
  static double OcACurveTime(const std::map<std::string, std::pair<double, double>> &hand, double psm) {
    return hand.at("time_multiplier").first * hand.at("iec_k").first / (std::pow(psm, hand.at("iec_alpha").first) - 1);
  }
};
