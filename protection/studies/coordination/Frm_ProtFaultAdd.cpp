#include "protection/studies/coordination/Frm_ProtFaultAdd.h"

#include "components/ValidatedEdits.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int AddTextContext = 8031, AddFaultTextContext = 8021;
constexpr int AddKindCaptionContext = 13100;
constexpr int PickedFlags = 2;

QString AddText(int number) { return GetMessageText(5, AddTextContext, number); }
QString AddFaultText(int number) { return GetMessageText(5, AddFaultTextContext, number); }

} // namespace

TFrm_ProtFaultAdd::TFrm_ProtFaultAdd(TFrm_StudyProtFaultSurvey &ASurvey) : QDialog(&ASurvey), FSurvey(ASurvey) {
  setObjectName(QStringLiteral("Frm_ProtFaultAdd"));
  setWindowTitle(AddText(14));
  setWindowFlag(Qt::Tool);
  setAttribute(Qt::WA_DeleteOnClose);
  BuildControls();
  FillKinds();
  FSurvey.setEnabled(false);
  setEnabled(true);
}

TFrm_ProtFaultAdd::~TFrm_ProtFaultAdd() = default;

void TFrm_ProtFaultAdd::BuildControls() {
  TNetDiagWin *window = FSurvey.DiagramWindow();
  auto *params = new QGroupBox(AddFaultText(1), this);
  auto *form = new QFormLayout(params);
  Cbo_FaultType = new QComboBox(params);
  Cbo_FaultType->setObjectName(QStringLiteral("Cbo_FaultType"));
  Cbo_FaultType->addItem(QStringLiteral("All Fault Types"));
  for (int type = 1; type <= 4; ++type)
    Cbo_FaultType->addItem(AddFaultText(1 + type));
  Cbo_FaultType->setCurrentIndex(1);
  form->addRow(AddFaultText(8), Cbo_FaultType);
  const auto edit = [&](TqvFloatEdit *&AEdit, const char *AName, int ACaption) {
    AEdit = new TqvFloatEdit(params);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->SetValue(0);
    form->addRow(AddFaultText(ACaption), AEdit);
  };
  edit(Ed_Rph, "Ed_Rph", 20);
  edit(Ed_Xph, "Ed_Xph", 21);
  edit(Ed_Rgrnd, "Ed_Rgrnd", 22);
  edit(Ed_Xgrnd, "Ed_Xgrnd", 23);
  Cbo_ReactOption = new QComboBox(params);
  Cbo_ReactOption->setObjectName(QStringLiteral("Cbo_ReactOption"));
  Cbo_ReactOption->addItem(AddFaultText(25));
  const bool machines = window && window->NetworkHasMachineType4();
  if (machines) {
    Cbo_ReactOption->addItem(AddFaultText(26));
    Cbo_ReactOption->addItem(AddFaultText(48));
    const int preferred = ProgramSettings.ProtDefaultReactanceOption;
    if (preferred >= 2 && preferred <= 3)
      Cbo_ReactOption->setCurrentIndex(preferred - 1);
  }
  Cbo_ReactOption->setEnabled(machines);
  form->addRow(AddFaultText(24), Cbo_ReactOption);
  Chk_ApplyReacOpToSimpleModel = new QCheckBox(AddFaultText(75), params);
  Chk_ApplyReacOpToSimpleModel->setObjectName(QStringLiteral("Chk_ApplyReacOpToSimpleModel"));
  Chk_ApplyReacOpToSimpleModel->setEnabled(machines && window->NetworkHasMachineType4Selected());
  form->addRow(Chk_ApplyReacOpToSimpleModel);
  Chk_IncMotors = new QCheckBox(AddFaultText(47), params);
  Chk_IncMotors->setObjectName(QStringLiteral("Chk_IncMotors"));
  const bool motors = window && window->NetworkHasInductionMachines();
  Chk_IncMotors->setEnabled(motors);
  Chk_IncMotors->setChecked(motors);
  form->addRow(Chk_IncMotors);

  auto *placement = new QGroupBox(AddText(16), this);
  auto *placementLayout = new QVBoxLayout(placement);
  Rg_UseFault = new QButtonGroup(placement);
  for (int item = 0; item < 3; ++item) {
    auto *button = new QRadioButton(AddText(item < 2 ? 17 + item : 24), placement);
    button->setObjectName(QStringLiteral("Rg_UseFault_Item%1").arg(item));
    Rg_UseFault->addButton(button, item);
    placementLayout->addWidget(button);
  }
  Rg_UseFault->button(plKind)->setChecked(true);
  auto *kindRow = new QHBoxLayout;
  kindRow->addWidget(new QLabel(AddText(13), placement));
  Cbo_ApplyFaultTo = new QComboBox(placement);
  Cbo_ApplyFaultTo->setObjectName(QStringLiteral("Cbo_ApplyFaultTo"));
  kindRow->addWidget(Cbo_ApplyFaultTo, 1);
  But_Select = new QPushButton(AddText(11), placement);
  But_Select->setObjectName(QStringLiteral("But_Select"));
  kindRow->addWidget(But_Select);
  placementLayout->addLayout(kindRow);
  Lab_Picked = new QLabel(placement);
  Lab_Picked->setObjectName(QStringLiteral("Lab_Picked"));
  placementLayout->addWidget(Lab_Picked);
  auto *position = new QFormLayout;
  Ed_FaultPos = new TqvFloatEdit(placement);
  Ed_FaultPos->setObjectName(QStringLiteral("Ed_FaultPos"));
  Ed_FaultPos->SetMinValue(0);
  Ed_FaultPos->SetMaxValue(100);
  Ed_FaultPos->SetValue(50);
  Ed_FaultPos->setToolTip(AddText(19));
  position->addRow(AddText(15), Ed_FaultPos);
  placementLayout->addLayout(position);

  But_OK = new QPushButton(QStringLiteral("&Finish"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(params);
  layout->addWidget(placement);
  layout->addLayout(buttons);

  connect(Cbo_FaultType, &QComboBox::currentIndexChanged, this, &TFrm_ProtFaultAdd::Cbo_FaultTypeChange);
  connect(Rg_UseFault, &QButtonGroup::idClicked, this, &TFrm_ProtFaultAdd::Rg_UseFaultClick);
  connect(Cbo_ApplyFaultTo, &QComboBox::currentIndexChanged, this, &TFrm_ProtFaultAdd::Rg_UseFaultClick);
  connect(But_Select, &QPushButton::clicked, this, &TFrm_ProtFaultAdd::But_SelectClick);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_ProtFaultAdd::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QWidget::close);
  Cbo_FaultTypeChange();
}

void TFrm_ProtFaultAdd::FillKinds() {
  TNetDiagWin *window = FSurvey.DiagramWindow();
  for (int kind : TFrm_StudyProtFaultSurvey::FaultKinds)
    if (window && window->CountElementsOfType(kind) > 0)
      Cbo_ApplyFaultTo->addItem(GetMessageText(6, AddKindCaptionContext, kind), kind);
  FHasLineOrCable = window && (window->CountElementsOfType(tcLine) > 0 || window->CountElementsOfType(tcCable) > 0);
  Rg_UseFaultClick();
}

int TFrm_ProtFaultAdd::GetFaultType() const { return Cbo_FaultType->currentIndex(); }

void TFrm_ProtFaultAdd::Cbo_FaultTypeChange() {
  // Faults without an earth path have no earth impedance.
  const int type = GetFaultType();
  const bool earthed = type == 0 || type == 1 || type == 3;
  Ed_Rgrnd->setEnabled(earthed);
  Ed_Xgrnd->setEnabled(earthed);
}

bool TFrm_ProtFaultAdd::PositionApplies() const {
  switch (Rg_UseFault->checkedId()) {
  case plKind: {
    const int kind = Cbo_ApplyFaultTo->currentData().toInt();
    return kind == tcLine || kind == tcCable;
  }
  case plPicked: return FPicked.IndexOfFirstTypeCode(tcLine) >= 0 || FPicked.IndexOfFirstTypeCode(tcCable) >= 0;
  default: return FHasLineOrCable;
  }
}

void TFrm_ProtFaultAdd::Rg_UseFaultClick() {
  const int placement = Rg_UseFault->checkedId();
  Cbo_ApplyFaultTo->setEnabled(placement == plKind);
  But_Select->setEnabled(placement == plPicked);
  Ed_FaultPos->setEnabled(PositionApplies());
  Lab_Picked->setText(placement == plPicked ? QStringLiteral("%1 element(s) picked").arg(FPicked.Count()) : QString());
}

void TFrm_ProtFaultAdd::But_SelectClick() {
  TNetDiagWin *window = FSurvey.DiagramWindow();
  if (!window)
    return;
  for (int i = 0; i < FPicked.Count(); ++i)
    window->SetElementResults(FPicked.GetItem(i).Typecode, FPicked.GetItem(i).SeqNo, nullptr, PickedFlags);
  setEnabled(false);
  window->StartElementPick(
      this,
      [form = QPointer<TFrm_ProtFaultAdd>(this)](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        return form ? form->ElementPicked(code, seqNo, picked) : 1;
      },
      false, false, MakeKindSet({tcBusbar, tcLine, tcCable, tcInductionMachine, tcSynchronousMachine, tcShunt,
                                 tcSeriesElement, tcWindTurbineGenerator, 41, 42, 43, 44}));
}

uint8_t TFrm_ProtFaultAdd::ElementPicked(int32_t ACode, int32_t ASeqNo, bool APicked) {
  TNetDiagWin *window = FSurvey.DiagramWindow();
  if (APicked) {
    const bool listed = FPicked.Contains(ACode, ASeqNo);
    if (listed)
      FPicked.Remove(ACode, ASeqNo);
    else
      FPicked.Add(ACode, ASeqNo);
    if (window) {
      window->SetElementResults(ACode, ASeqNo, nullptr, listed ? 0 : PickedFlags);
      window->update();
    }
    return 0;
  }
  if (window) {
    for (int i = 0; i < FPicked.Count(); ++i)
      window->SetElementResults(FPicked.GetItem(i).Typecode, FPicked.GetItem(i).SeqNo, nullptr, 0);
    window->StopFlashing();
    window->setEnabled(false);
  }
  setEnabled(true);
  Rg_UseFaultClick();
  return 1;
}

void TFrm_ProtFaultAdd::But_OKClick() {
  TProtFaultParams params;
  params.Rph = float(Ed_Rph->Value());
  params.Xph = float(Ed_Xph->Value());
  params.Rgrnd = float(Ed_Rgrnd->Value());
  params.Xgrnd = float(Ed_Xgrnd->Value());
  params.ReactOption = Cbo_ReactOption->currentIndex() + 1;
  params.IncludeMotorContribution = Chk_IncMotors->isChecked();
  params.ApplyToSimpleModel = Chk_ApplyReacOpToSimpleModel->isChecked();
  params.Position = Ed_FaultPos->isEnabled() ? float(Ed_FaultPos->Value()) : 0;
  std::vector<std::pair<int, int>> elements;
  switch (Rg_UseFault->checkedId()) {
  case plKind:
    if (Cbo_ApplyFaultTo->currentIndex() >= 0)
      elements = FSurvey.ElementsOfKinds({Cbo_ApplyFaultTo->currentData().toInt()});
    break;
  case plPicked:
    for (int i = 0; i < FPicked.Count(); ++i)
      elements.emplace_back(FPicked.GetItem(i).Typecode, FPicked.GetItem(i).SeqNo);
    break;
  default:
    elements = FSurvey.ElementsOfKinds({std::begin(TFrm_StudyProtFaultSurvey::FaultKinds),
                                        std::end(TFrm_StudyProtFaultSurvey::FaultKinds)});
    break;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  FSurvey.AddFaults(elements, GetFaultType(), params);
  close();
}

void TFrm_ProtFaultAdd::closeEvent(QCloseEvent *AEvent) {
  FSurvey.setEnabled(true);
  QDialog::closeEvent(AEvent);
}
