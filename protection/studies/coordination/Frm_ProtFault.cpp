#include "protection/studies/coordination/Frm_ProtFault.h"

#include "components/ValidatedEdits.h"
#include "diagram/NetDiagWin.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString FaultFormText(int context, int number) { return GetMessageText(5, context, number); }

} // namespace

TProtFaultFormNetwork ProtFaultFormNetwork(TNetDiagWin *AWindow) {
  TProtFaultFormNetwork network;
  if (!AWindow)
    return network;
  network.MachineType4 = AWindow->NetworkHasMachineType4();
  network.MachineType4Selected = network.MachineType4 && AWindow->NetworkHasMachineType4Selected();
  network.InductionMachines = AWindow->NetworkHasInductionMachines();
  return network;
}

TFrm_ProtFault::TFrm_ProtFault(QWidget &ACallingForm, TNetDiagWin *AWindow, const TProtFaultFormNetwork &ANetwork,
                               bool AAllFaultTypes)
    : QDialog(&ACallingForm), FCallingForm(ACallingForm), FWindow(AWindow), FAllFaultTypes(AAllFaultTypes) {
  setObjectName(QStringLiteral("Frm_ProtFault"));
  setWindowFlag(Qt::Tool);
  setAttribute(Qt::WA_DeleteOnClose);
  Gb_FaultParams = new QGroupBox(FaultFormText(8021, 1), this);
  Gb_FaultParams->setObjectName(QStringLiteral("Gb_FaultParams"));
  auto *form = new QFormLayout(Gb_FaultParams);
  Cbo_FaultType = new QComboBox(Gb_FaultParams);
  Cbo_FaultType->setObjectName(QStringLiteral("Cbo_FaultType"));
  if (AAllFaultTypes)
    Cbo_FaultType->addItem(QStringLiteral("All Fault Types"));
  for (int type = 1; type <= 4; ++type)
    Cbo_FaultType->addItem(FaultFormText(8021, 1 + type));
  Cbo_FaultType->setCurrentIndex(AAllFaultTypes ? 1 : 0);
  form->addRow(FaultFormText(8021, 8), Cbo_FaultType);
  const auto edit = [&](TqvFloatEdit *&AEdit, const char *AName, int ACaption) {
    AEdit = new TqvFloatEdit(Gb_FaultParams);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->SetValue(0);
    form->addRow(FaultFormText(8021, ACaption), AEdit);
  };
  edit(Ed_Rph, "Ed_Rph", 20);
  edit(Ed_Xph, "Ed_Xph", 21);
  edit(Ed_Rgrnd, "Ed_Rgrnd", 22);
  edit(Ed_Xgrnd, "Ed_Xgrnd", 23);
  Cbo_ReactOption = new QComboBox(Gb_FaultParams);
  Cbo_ReactOption->setObjectName(QStringLiteral("Cbo_ReactOption"));
  Cbo_ReactOption->addItem(FaultFormText(8021, 25));
  const bool machines = ANetwork.MachineType4;
  if (machines) {
    Cbo_ReactOption->addItem(FaultFormText(8021, 26));
    Cbo_ReactOption->addItem(FaultFormText(8021, 48));
    const int preferred = ProgramSettings.ProtDefaultReactanceOption;
    if (preferred >= 2 && preferred <= 3)
      Cbo_ReactOption->setCurrentIndex(preferred - 1);
  }
  Cbo_ReactOption->setEnabled(machines);
  form->addRow(FaultFormText(8021, 24), Cbo_ReactOption);
  Chk_ApplyReacOpToSimpleModel = new QCheckBox(FaultFormText(8021, 75), Gb_FaultParams);
  Chk_ApplyReacOpToSimpleModel->setObjectName(QStringLiteral("Chk_ApplyReacOpToSimpleModel"));
  Chk_ApplyReacOpToSimpleModel->setEnabled(machines && ANetwork.MachineType4Selected);
  form->addRow(Chk_ApplyReacOpToSimpleModel);
  Chk_IncMotors = new QCheckBox(FaultFormText(8021, 47), Gb_FaultParams);
  Chk_IncMotors->setObjectName(QStringLiteral("Chk_IncMotors"));
  const bool motors = ANetwork.InductionMachines;
  Chk_IncMotors->setEnabled(motors);
  Chk_IncMotors->setChecked(motors);
  form->addRow(Chk_IncMotors);

  Gb_FaultLocation = new QGroupBox(FaultFormText(8021, 13), this);
  Gb_FaultLocation->setObjectName(QStringLiteral("Gb_FaultLocation"));
  FLocationLayout = new QVBoxLayout(Gb_FaultLocation);
  auto *position = new QFormLayout;
  Ed_FaultPos = new TqvFloatEdit(Gb_FaultLocation);
  Ed_FaultPos->setObjectName(QStringLiteral("Ed_FaultPos"));
  Ed_FaultPos->SetMinValue(0);
  Ed_FaultPos->SetMaxValue(100);
  Ed_FaultPos->SetValue(50);
  Ed_FaultPos->setToolTip(FaultFormText(8031, 19));
  Ed_FaultPos->setEnabled(false);
  position->addRow(FaultFormText(8031, 15), Ed_FaultPos);
  FLocationLayout->addLayout(position);

  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Gb_FaultParams);
  layout->addWidget(Gb_FaultLocation);
  layout->addLayout(buttons);

  connect(Cbo_FaultType, &QComboBox::currentIndexChanged, this, &TFrm_ProtFault::Cbo_FaultTypeChange);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_ProtFault::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QWidget::close);
  Cbo_FaultTypeChange();
  // Disabling the calling form disables its windows too: this one stays enabled.
  FCallingForm.setEnabled(false);
  setEnabled(true);
}

TFrm_ProtFault::~TFrm_ProtFault() = default;

int TFrm_ProtFault::GetFaultType() const { return Cbo_FaultType->currentIndex() + (FAllFaultTypes ? 0 : 1); }

void TFrm_ProtFault::Cbo_FaultTypeChange() {
  // Faults without an earth path have no earth impedance.
  const int type = GetFaultType();
  const bool earthed = type == 0 || type == 1 || type == 3;
  Ed_Rgrnd->setEnabled(earthed);
  Ed_Xgrnd->setEnabled(earthed);
}

void TFrm_ProtFault::SetPositionEnabled(bool AEnabled) { Ed_FaultPos->setEnabled(AEnabled); }

TProtFaultParams TFrm_ProtFault::ParamsFromControls() const {
  TProtFaultParams params;
  if (GetFaultType() >= 1)
    params.SetFaultType(GetFaultType());
  params.Rph = float(Ed_Rph->Value());
  params.Xph = float(Ed_Xph->Value());
  params.Rgrnd = Ed_Rgrnd->isEnabled() ? float(Ed_Rgrnd->Value()) : 0;
  params.Xgrnd = Ed_Xgrnd->isEnabled() ? float(Ed_Xgrnd->Value()) : 0;
  params.SetReactOption(Cbo_ReactOption->currentIndex() + 1);
  params.IncludeMotorContribution = Chk_IncMotors->isChecked();
  params.ApplyToSimpleModel = Chk_ApplyReacOpToSimpleModel->isChecked();
  params.Position = Ed_FaultPos->isEnabled() ? float(Ed_FaultPos->Value()) : 0;
  return params;
}

void TFrm_ProtFault::closeEvent(QCloseEvent *AEvent) {
  FCallingForm.setEnabled(true);
  QDialog::closeEvent(AEvent);
}

void TFrm_ProtFault::hideEvent(QHideEvent *AEvent) {
  FCallingForm.setEnabled(true);
  QDialog::hideEvent(AEvent);
}
