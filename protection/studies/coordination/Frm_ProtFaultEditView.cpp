#include "protection/studies/coordination/Frm_ProtFaultEditView.h"

#include "components/ValidatedEdits.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_ProtFaultEditView::TFrm_ProtFaultEditView(TFrm_StudyProtFaultSurvey &ASurvey, TProtFault &AFault, bool AViewOnly)
    : TFrm_ProtFaultEditView(ASurvey, ASurvey.DiagramWindow(), ProtFaultFormNetwork(ASurvey.DiagramWindow()), AFault,
                             AViewOnly) {
  FSurvey = &ASurvey;
}

TFrm_ProtFaultEditView::TFrm_ProtFaultEditView(QWidget &ACallingForm, TNetDiagWin *AWindow,
                                               const TProtFaultFormNetwork &ANetwork, TProtFault &AFault,
                                               bool AViewOnly)
    : TFrm_ProtFault(ACallingForm, AWindow, ANetwork, false), FFault(AFault) {
  setObjectName(QStringLiteral("Frm_ProtFaultEditView"));
  setWindowTitle(GetMessageText(5, 8031, AViewOnly ? 23 : 22));
  Lab_FaultLoc = new QLabel(AFault.KindText + QStringLiteral(" with ID ") + AFault.ElementName, Gb_FaultLocation);
  Lab_FaultLoc->setObjectName(QStringLiteral("Lab_FaultLoc"));
  LocationLayout()->insertWidget(0, Lab_FaultLoc);
  const TProtFaultParams &p = AFault.Params;
  Cbo_FaultType->setCurrentIndex(p.FaultType - 1);
  Ed_Rph->SetValue(p.Rph);
  Ed_Xph->SetValue(p.Xph);
  Ed_Rgrnd->SetValue(p.Rgrnd);
  Ed_Xgrnd->SetValue(p.Xgrnd);
  if (p.ReactOption - 1 < Cbo_ReactOption->count())
    Cbo_ReactOption->setCurrentIndex(p.ReactOption - 1);
  Chk_IncMotors->setChecked(p.IncludeMotorContribution);
  Chk_ApplyReacOpToSimpleModel->setChecked(p.ApplyToSimpleModel);
  Ed_FaultPos->SetValue(p.Position);
  SetPositionEnabled(AFault.TypeCode == tcLine || AFault.TypeCode == tcCable);
  Cbo_FaultTypeChange();
  if (AViewOnly) {
    for (TqvFloatEdit *edit : {Ed_Rph, Ed_Xph, Ed_Rgrnd, Ed_Xgrnd, Ed_FaultPos})
      edit->setReadOnly(true);
    for (QCheckBox *box : {Chk_IncMotors, Chk_ApplyReacOpToSimpleModel})
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
    Cbo_FaultType->setEnabled(false);
    Cbo_ReactOption->setEnabled(false);
    But_OK->hide();
    But_Cancel->setText(QStringLiteral("&Close"));
  }
}

void TFrm_ProtFaultEditView::But_OKClick() {
  const TProtFaultParams edited = ParamsFromControls();
  TProtFaultParams &p = FFault.Params;
  p.SetFaultType(edited.FaultType);
  p.Rph = edited.Rph;
  p.Xph = edited.Xph;
  p.Rgrnd = edited.Rgrnd;
  p.Xgrnd = edited.Xgrnd;
  p.SetReactOption(edited.ReactOption);
  p.IncludeMotorContribution = edited.IncludeMotorContribution;
  p.Position = edited.Position;
  p.ApplyToSimpleModel = edited.ApplyToSimpleModel;
  if (FSurvey)
    FSurvey->RefreshList();
  close();
}
