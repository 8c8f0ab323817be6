#include "protection/studies/coordination/Frm_ProtFaultAdd.h"

#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"
#include "protection/studies/coordination/ProtFaultColl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int AddTextContext = 8031;
constexpr int AddKindCaptionContext = 13100;
constexpr int PickedFlags = 2;

QString AddText(int number) { return GetMessageText(5, AddTextContext, number); }

} // namespace

TFrm_ProtFaultAdd::TFrm_ProtFaultAdd(TFrm_StudyProtFaultSurvey &ASurvey) : TFrm_ProtFault(ASurvey, true) {
  setObjectName(QStringLiteral("Frm_ProtFaultAdd"));
  setWindowTitle(AddText(14));
  But_OK->setText(QStringLiteral("&Finish"));
  auto *placement = new QWidget(Gb_FaultLocation);
  auto *placementLayout = new QVBoxLayout(placement);
  placementLayout->setContentsMargins(0, 0, 0, 0);
  placementLayout->addWidget(new QLabel(AddText(16), placement));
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
  LocationLayout()->insertWidget(0, placement);
  connect(Rg_UseFault, &QButtonGroup::idClicked, this, &TFrm_ProtFaultAdd::Rg_UseFaultClick);
  connect(Cbo_ApplyFaultTo, &QComboBox::currentIndexChanged, this, &TFrm_ProtFaultAdd::Rg_UseFaultClick);
  connect(But_Select, &QPushButton::clicked, this, &TFrm_ProtFaultAdd::But_SelectClick);
  FillKinds();
}

TFrm_ProtFaultAdd::~TFrm_ProtFaultAdd() = default;

void TFrm_ProtFaultAdd::FillKinds() {
  TNetDiagWin *window = Survey().DiagramWindow();
  for (int kind : TFrm_StudyProtFaultSurvey::FaultKinds)
    if (window && window->CountElementsOfType(kind) > 0)
      Cbo_ApplyFaultTo->addItem(GetMessageText(6, AddKindCaptionContext, kind), kind);
  FHasLineOrCable = window && (window->CountElementsOfType(tcLine) > 0 || window->CountElementsOfType(tcCable) > 0);
  Rg_UseFaultClick();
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
  SetPositionEnabled(PositionApplies());
  Lab_Picked->setText(placement == plPicked ? QStringLiteral("%1 element(s) picked").arg(FPicked.Count()) : QString());
}

void TFrm_ProtFaultAdd::But_SelectClick() {
  TNetDiagWin *window = Survey().DiagramWindow();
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
  TNetDiagWin *window = Survey().DiagramWindow();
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
  std::vector<std::pair<int, int>> elements;
  switch (Rg_UseFault->checkedId()) {
  case plKind:
    if (Cbo_ApplyFaultTo->currentIndex() >= 0)
      elements = Survey().ElementsOfKinds({Cbo_ApplyFaultTo->currentData().toInt()});
    break;
  case plPicked:
    for (int i = 0; i < FPicked.Count(); ++i)
      elements.emplace_back(FPicked.GetItem(i).Typecode, FPicked.GetItem(i).SeqNo);
    break;
  default:
    elements = Survey().ElementsOfKinds({std::begin(TFrm_StudyProtFaultSurvey::FaultKinds),
                                         std::end(TFrm_StudyProtFaultSurvey::FaultKinds)});
    break;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  Survey().AddFaults(elements, GetFaultType(), ParamsFromControls());
  close();
}
