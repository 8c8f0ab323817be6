#pragma once

#include "protection/studies/coordination/Frm_ProtFault.h"

class QLabel;
class TFrm_StudyProtFaultSurvey;
class TProtFault;

// Shows one fault of the survey's list, to change its parameters or, view-only, to read them.
// Its element is fixed: the position applies to a line or cable only.
class TFrm_ProtFaultEditView : public TFrm_ProtFault {
  Q_OBJECT
public:
  TFrm_ProtFaultEditView(TFrm_StudyProtFaultSurvey &ASurvey, TProtFault &AFault, bool AViewOnly);

  QLabel *Lab_FaultLoc = nullptr;

public slots:
  // Writes the parameters back into the fault and refreshes the survey's list.
  void But_OKClick() override;

protected:
  // The fault shown for another calling form than the survey's.
  TFrm_ProtFaultEditView(QWidget &ACallingForm, TNetDiagWin *AWindow, const TProtFaultFormNetwork &ANetwork,
                         TProtFault &AFault, bool AViewOnly);
  TProtFault &Fault() const { return FFault; }

private:
  TProtFault &FFault;
  TFrm_StudyProtFaultSurvey *FSurvey = nullptr;
};
