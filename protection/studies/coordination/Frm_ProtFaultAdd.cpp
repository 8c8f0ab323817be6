#include "protection/studies/coordination/Frm_ProtFaultAdd.h"

#include "components/qvGrid.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtFaultSurveyRun.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr int AddTextContext = 8031;
constexpr int AddKindCaptionContext = 13100;
constexpr int PickedFlags = 2;

QString AddText(int number) { return GetMessageText(5, AddTextContext, number); }

} // namespace

TFrm_ProtFaultAdd::TFrm_ProtFaultAdd(TFrm_StudyProtFaultSurvey &ASurvey)
    : TFrm_ProtFault(ASurvey, ASurvey.DiagramWindow(), ProtFaultFormNetwork(ASurvey.DiagramWindow()), true),
      FSurvey(ASurvey) {
  setObjectName(QStringLiteral("Frm_ProtFaultAdd"));
  setWindowTitle(AddText(14));
  // The parameters go on the first page and the position on the last; the tabs are not shown.
  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  const auto page = [this](QWidget *&APage, const char *AName) {
    APage = new QWidget(PageControl1);
    APage->setObjectName(QLatin1String(AName));
    auto *layout = new QVBoxLayout(APage);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1->addWidget(APage);
    return layout;
  };
  QVBoxLayout *params = page(Tab_FaultParams, "Tab_FaultParams");
  QVBoxLayout *placement = page(Tab_FaultPlacement, "Tab_FaultPlacement");
  QVBoxLayout *location = page(Tab_FaultLoc, "Tab_FaultLoc");
  auto *frame = qobject_cast<QVBoxLayout *>(layout());
  frame->removeWidget(Gb_FaultParams);
  frame->removeWidget(Gb_FaultLocation);
  params->addWidget(Gb_FaultParams);
  params->addStretch(1);
  frame->insertWidget(0, PageControl1, 1);

  auto *placementBox = new QGroupBox(AddText(16), Tab_FaultPlacement);
  auto *placementLayout = new QVBoxLayout(placementBox);
  Rg_UseFault = new QButtonGroup(placementBox);
  for (int item = 0; item < 3; ++item) {
    auto *button = new QRadioButton(AddText(item < 2 ? 17 + item : 24), placementBox);
    button->setObjectName(QStringLiteral("Rg_UseFault_Item%1").arg(item));
    Rg_UseFault->addButton(button, item);
    placementLayout->addWidget(button);
  }
  Rg_UseFault->button(plKind)->setChecked(true);
  placement->addWidget(placementBox);
  placement->addStretch(1);

  auto *kindRow = new QHBoxLayout;
  Lab_ApplyFaultTo = new QLabel(AddText(13), Tab_FaultLoc);
  Lab_ApplyFaultTo->setObjectName(QStringLiteral("Lab_ApplyFaultTo"));
  kindRow->addWidget(Lab_ApplyFaultTo);
  Cbo_ApplyFaultTo = new QComboBox(Tab_FaultLoc);
  Cbo_ApplyFaultTo->setObjectName(QStringLiteral("Cbo_ApplyFaultTo"));
  kindRow->addWidget(Cbo_ApplyFaultTo, 1);
  But_Select = new QPushButton(AddText(11), Tab_FaultLoc);
  But_Select->setObjectName(QStringLiteral("But_Select"));
  kindRow->addWidget(But_Select);
  kindRow->addStretch(0);
  location->addLayout(kindRow);
  Pan_ElementList = new QWidget(Tab_FaultLoc);
  Pan_ElementList->setObjectName(QStringLiteral("Pan_ElementList"));
  auto *panel = new QVBoxLayout(Pan_ElementList);
  panel->setContentsMargins(0, 0, 0, 0);
  Sg_ElementList = new TqvGrid(Pan_ElementList);
  Sg_ElementList->setObjectName(QStringLiteral("Sg_ElementList"));
  Sg_ElementList->SetColCount(3);
  Sg_ElementList->SetEditable(false);
  Sg_ElementList->SetSearchable(false);
  Sg_ElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
  const char *titles[] = {"No.", "Element ID", "Type of Element"};
  for (int col = 0; col < 3; ++col)
    Sg_ElementList->SetCellText(col, 0, QLatin1String(titles[col]));
  Sg_ElementList->setColumnWidth(0, 30);
  Sg_ElementList->setColumnWidth(1, 75);
  Sg_ElementList->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  Sg_ElementList->setMinimumHeight(120);
  panel->addWidget(Sg_ElementList);
  location->addWidget(Pan_ElementList, 1);
  location->addWidget(Gb_FaultLocation);
  location->addStretch(0);

  But_Back = new QPushButton(QStringLiteral("< &Back"), this);
  But_Back->setObjectName(QStringLiteral("But_Back"));
  But_Back->setEnabled(false);
  if (auto *buttons = qobject_cast<QHBoxLayout *>(frame->itemAt(frame->count() - 1)->layout()))
    buttons->insertWidget(buttons->indexOf(But_OK), But_Back);
  But_OK->setText(QStringLiteral("&Next >"));
  PageControl1->setCurrentWidget(Tab_FaultParams);
  SetPositionEnabled(false);
  RefreshElementList();

  connect(Rg_UseFault, &QButtonGroup::idClicked, this, &TFrm_ProtFaultAdd::Rg_UseFaultClick);
  connect(Cbo_ApplyFaultTo, &QComboBox::currentIndexChanged, this, &TFrm_ProtFaultAdd::Cbo_ApplyFaultToChange);
  connect(But_Select, &QPushButton::clicked, this, &TFrm_ProtFaultAdd::But_SelectClick);
  connect(But_Back, &QPushButton::clicked, this, &TFrm_ProtFaultAdd::But_BackClick);
  connect(Sg_ElementList, &TqvGrid::DeleteKeyUp, this, &TFrm_ProtFaultAdd::Sg_ElementListDelete);
  FillKinds();
}

TFrm_ProtFaultAdd::~TFrm_ProtFaultAdd() = default;

int TFrm_ProtFaultAdd::CurrentPage() const { return PageControl1->currentIndex(); }

void TFrm_ProtFaultAdd::FillKinds() {
  TNetDiagWin *window = DiagramWindow();
  for (int kind : TFrm_StudyProtFaultSurvey::FaultKinds)
    if (window && window->CountElementsOfType(kind) > 0)
      Cbo_ApplyFaultTo->addItem(GetMessageText(6, AddKindCaptionContext, kind), kind);
  FHasLineOrCable = window && (window->CountElementsOfType(tcLine) > 0 || window->CountElementsOfType(tcCable) > 0);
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
  // Faults on every element of all kinds need no further page when nothing has a position.
  const bool finish = Rg_UseFault->checkedId() == plAllKinds && !FHasLineOrCable;
  But_OK->setText(finish ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
}

void TFrm_ProtFaultAdd::Cbo_ApplyFaultToChange() {
  if (CurrentPage() == pgLocation)
    SetPositionEnabled(PositionApplies());
}

void TFrm_ProtFaultAdd::ShowLocationPage() {
  const int placement = Rg_UseFault->checkedId();
  Lab_ApplyFaultTo->setVisible(placement == plKind);
  Cbo_ApplyFaultTo->setVisible(placement == plKind);
  But_Select->setVisible(placement == plPicked);
  Pan_ElementList->setVisible(placement == plPicked);
  SetPositionEnabled(PositionApplies());
  PageControl1->setCurrentWidget(Tab_FaultLoc);
  But_OK->setText(QStringLiteral("&Finish"));
}

void TFrm_ProtFaultAdd::But_OKClick() {
  switch (CurrentPage()) {
  case pgParams:
    PageControl1->setCurrentWidget(Tab_FaultPlacement);
    But_Back->setEnabled(true);
    Rg_UseFaultClick();
    break;
  case pgPlacement:
    if (Rg_UseFault->checkedId() == plAllKinds && !FHasLineOrCable)
      AddFaultsAndClose();
    else
      ShowLocationPage();
    break;
  default: AddFaultsAndClose(); break;
  }
}

void TFrm_ProtFaultAdd::But_BackClick() {
  if (CurrentPage() == pgLocation) {
    SetPositionEnabled(false);
    PageControl1->setCurrentWidget(Tab_FaultPlacement);
    Rg_UseFaultClick();
  } else if (CurrentPage() == pgPlacement) {
    PageControl1->setCurrentWidget(Tab_FaultParams);
    But_Back->setEnabled(false);
    But_OK->setText(QStringLiteral("&Next >"));
  }
}

void TFrm_ProtFaultAdd::RefreshElementList() {
  const int count = FPicked.Count();
  Sg_ElementList->SetRowCount(std::max(2, count + 1));
  Sg_ElementList->ClearRow(1);
  if (count == 0)
    return;
  TNetDiagWin *window = DiagramWindow();
  const TFaultElementLookup lookup =
      window ? MakeFaultElementLookup(window->NetworkID(), window->DataStateID()) : TFaultElementLookup();
  for (int i = 0; i < count; ++i) {
    const TElementPair key = FPicked.GetItem(i);
    const TFaultElementInfo info = lookup ? lookup(key.Typecode, key.SeqNo) : TFaultElementInfo{};
    Sg_ElementList->SetCellText(0, i + 1, QString::number(i + 1));
    Sg_ElementList->SetCellText(1, i + 1, info.Name);
    Sg_ElementList->SetCellText(2, i + 1, info.KindText);
  }
}

void TFrm_ProtFaultAdd::Sg_ElementListDelete() {
  const int row = Sg_ElementList->Row();
  if (row < 1 || row > FPicked.Count())
    return;
  const TElementPair key = FPicked.GetItem(row - 1);
  FPicked.Remove(key.Typecode, key.SeqNo);
  RefreshElementList();
  SetPositionEnabled(PositionApplies());
}

void TFrm_ProtFaultAdd::But_SelectClick() {
  TNetDiagWin *window = DiagramWindow();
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
  TNetDiagWin *window = DiagramWindow();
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
  SetPositionEnabled(PositionApplies());
  RefreshElementList();
  setEnabled(true);
  return 1;
}

void TFrm_ProtFaultAdd::AddFaultsAndClose() {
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
  // The position reads as the location page shows it; without that page there is none.
  TProtFaultParams params = ParamsFromControls();
  FSurvey.AddFaults(elements, GetFaultType(), params);
  close();
}
