#pragma once

#include "protection/studies/coordination/Frm_ProtFaultEditView.h"

#include <vector>

class QLabel;
class TFrm_ProtFaultSurveyResult;

// One fault of a survey's results, shown modally from the results window: its parameters as
// the view-only fault form shows them and the figures the survey found. "Run Study" closes it
// and asks for the detailed study of the fault.
class TFrm_ProtFaultSummary : public TFrm_ProtFaultEditView {
  Q_OBJECT
public:
  static constexpr const char *Caption = "Protection Fault Summary";

  TFrm_ProtFaultSummary(TFrm_ProtFaultSurveyResult &AResults, TProtFault &AFault);

  // Run Study was pressed.
  bool RunStudyChosen() const { return FRunStudy; }
  // The figure shown beside a result caption, by the caption's position in the list.
  QString ResultText(int AIndex) const;

  QWidget *Pan_FaultCleared = nullptr;
  QLabel *Lab_FaultCleared = nullptr;
  QPushButton *But_RunStudy = nullptr;

public slots:
  void But_RunStudyClick();

private:
  std::vector<QLabel *> FResultValues;
  bool FRunStudy = false;
};
