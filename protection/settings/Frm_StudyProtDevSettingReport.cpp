#include "protection/settings/Frm_StudyProtDevSettingReport.h"

#include "components/qvGrid.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "network/Network.h"
#include "network/ProtDevList.h"
#include "network/core/DiagramCollections.h"
#include "platform/tables/Table.h"
#include "protection/settings/core/ProtDevSettingColl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int SettingReportTextContext = 8034;
// The diagram's mark of a listed device while the user picks.
constexpr int ListedDeviceFlags = 34;

QString SettingReportText(int number) {
  return GetMessageText(TStudyMainForm::StudyMessageType, SettingReportTextContext, number);
}

QPointer<TFrm_StudyProtDevSettingReport> &CurrentSettingReportForm() {
  static QPointer<TFrm_StudyProtDevSettingReport> form;
  return form;
}

} // namespace

TFrm_StudyProtDevSettingReport::TFrm_StudyProtDevSettingReport(QWidget *AOwner) : TFrm_StudyMain(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyProtDevSettingReport"));
  StudyType = SettingReportStudyType;
  setWindowTitle(SettingReportText(1));
  Chk_SelectFromList->hide();
  BuildDeviceList();
  resize(561, 446);
}

TFrm_StudyProtDevSettingReport::~TFrm_StudyProtDevSettingReport() = default;

void TFrm_StudyProtDevSettingReport::BuildDeviceList() {
  Gb_DeviceList = new QGroupBox(this);
  Gb_DeviceList->setObjectName(QStringLiteral("Gb_DeviceList"));
  Sg_DeviceList = new TqvGrid(Gb_DeviceList);
  Sg_DeviceList->setObjectName(QStringLiteral("Sg_DeviceList"));
  Sg_DeviceList->SetColCount(3);
  Sg_DeviceList->SetEditable(false);
  Sg_DeviceList->SetSearchable(false);
  Sg_DeviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
  const auto button = [this](QPushButton *&target, const char *name) {
    target = new QPushButton(Gb_DeviceList);
    target->setObjectName(QLatin1String(name));
  };
  button(But_AddAll, "But_AddAll");
  button(But_Add, "But_Add");
  button(But_Delete, "But_Delete");
  button(But_Clear, "But_Clear");
  Lab_NumDevicesCaption = new QLabel(QStringLiteral("Number of Protection Devices:"), Gb_DeviceList);
  Lab_NumDevicesCaption->setObjectName(QStringLiteral("Label1"));
  Lab_NumDevices = new QLabel(QStringLiteral("0"), Gb_DeviceList);
  Lab_NumDevices->setObjectName(QStringLiteral("Lab_NumDevices"));
  Lab_NumDevices->setStyleSheet(QStringLiteral("color: blue"));

  auto *side = new QVBoxLayout;
  for (QPushButton *b : {But_AddAll, But_Add, But_Delete, But_Clear})
    side->addWidget(b);
  side->addStretch(1);
  auto *count = new QHBoxLayout;
  count->addWidget(Lab_NumDevicesCaption);
  count->addWidget(Lab_NumDevices);
  count->addStretch(1);
  auto *list = new QVBoxLayout;
  list->addWidget(Sg_DeviceList, 1);
  list->addLayout(count);
  auto *listLayout = new QHBoxLayout(Gb_DeviceList);
  listLayout->addLayout(list, 1);
  listLayout->addLayout(side);
  // The frame lays out its title box, a stretch and its buttons: the list takes the stretch's
  // place and all the height it had.
  if (auto *frame = qobject_cast<QVBoxLayout *>(layout())) {
    frame->insertWidget(1, Gb_DeviceList, 1);
    if (QLayoutItem *stretch = frame->itemAt(2); stretch && stretch->spacerItem())
      delete frame->takeAt(2);
  }

  connect(But_AddAll, &QPushButton::clicked, this, &TFrm_StudyProtDevSettingReport::But_AddAllClick);
  connect(But_Add, &QPushButton::clicked, this, &TFrm_StudyProtDevSettingReport::But_AddClick);
  connect(But_Delete, &QPushButton::clicked, this, &TFrm_StudyProtDevSettingReport::But_DeleteClick);
  connect(But_Clear, &QPushButton::clicked, this, &TFrm_StudyProtDevSettingReport::But_ClearClick);
  connect(Sg_DeviceList, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyProtDevSettingReport::But_DeleteClick);
}

void TFrm_StudyProtDevSettingReport::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  // The base shows the stored set-up as it binds: the list is there to take it.
  FDevices = std::make_unique<TProtDevSettingColl>(ADiagramWindow.NetworkID(), 0, ADiagramWindow.DataStateID());
  TFrm_StudyMain::BindToDiagram(ADiagramWindow);
  const std::pair<QPushButton *, int> buttons[] = {
      {But_Run, 2}, {But_AddAll, 3}, {But_Add, 4}, {But_Delete, 5}, {But_Clear, 6}, {But_StudyMemo, 13}, {But_CopyStudy, 14}};
  for (const auto &[button, number] : buttons)
    button->setText(SettingReportText(number));
  for (int col = 0; col < 3; ++col)
    Sg_DeviceList->SetCellText(col, 0, SettingReportText(8 + col));
  Gb_DeviceList->setTitle(SettingReportText(11));
  Lab_StudyName->setText(SettingReportText(12));
  Sg_DeviceList->setColumnWidth(0, 100);
  Sg_DeviceList->setColumnWidth(2, 150);
  Sg_DeviceList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  RefreshList();
  SetSaveResults(true);
}

void TFrm_StudyProtDevSettingReport::RefreshList() {
  const int count = FDevices ? FDevices->Count() : 0;
  Sg_DeviceList->SetRowCount(std::max(2, count + 1));
  Sg_DeviceList->ClearRow(1);
  for (int i = 0; i < count; ++i) {
    const TProtDevSettingInfo &item = *FDevices->GetItem(i);
    Sg_DeviceList->SetCellText(0, i + 1, item.ElementName);
    Sg_DeviceList->SetCellText(1, i + 1, item.Description);
    Sg_DeviceList->SetCellText(2, i + 1, item.KindName);
  }
  for (QPushButton *button : {But_Run, But_Delete, But_Clear})
    button->setEnabled(count > 0);
  Lab_NumDevices->setText(QString::number(count));
}

void TFrm_StudyProtDevSettingReport::ShowProgress(int APosition, int ACount) {
  if (APosition < 0) {
    PBar->hide();
    return;
  }
  if (APosition == 0) {
    PBar->setRange(0, std::max(1, ACount));
    PBar->show();
  }
  PBar->setValue(APosition);
}

void TFrm_StudyProtDevSettingReport::LoadSetupToControls() {
  TFrm_StudyMain::LoadSetupToControls();
  if (!FDevices)
    return;
  // Only devices still in the data state are listed: Add finds the rest no more.
  FDevices->LoadFromSetup(StudySetupTable(), [this](int APosition, int ACount) { ShowProgress(APosition, ACount); });
  RefreshList();
}

void TFrm_StudyProtDevSettingReport::But_AddAllClick() {
  FDevices->AddAll([this](int APosition, int ACount) { ShowProgress(APosition, ACount); });
  RefreshList();
}

void TFrm_StudyProtDevSettingReport::MarkListedDevices(int AFlags) {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  for (int i = 0; i < FDevices->Count(); ++i)
    window->SetElementResults(FDevices->GetItem(i)->TypeCode, FDevices->GetItem(i)->SeqNo, nullptr, AFlags);
}

void TFrm_StudyProtDevSettingReport::But_AddClick() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  MarkListedDevices(ListedDeviceFlags);
  window->StartElementPick(
      this,
      [form = QPointer<TFrm_StudyProtDevSettingReport>(this)](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        return form ? form->ElementPicked(code, seqNo, picked) : 1;
      },
      false, false, MakeKindSet({tcBusbar, tcSwitch, tcProtectionDevice}));
}

void TFrm_StudyProtDevSettingReport::Toggle(int ATypeCode, int ASeqNo) {
  TNetDiagWin *window = DiagramWindow();
  int flags = 0;
  if (FDevices->Remove(ATypeCode, ASeqNo))
    flags = 0;
  else if (FDevices->Add(ATypeCode, ASeqNo))
    flags = ListedDeviceFlags;
  else
    return;
  if (window)
    window->SetElementResults(ATypeCode, ASeqNo, nullptr, flags);
}

uint8_t TFrm_StudyProtDevSettingReport::ElementPicked(int32_t ACode, int32_t ASeqNo, bool APicked) {
  TNetDiagWin *window = DiagramWindow();
  if (!APicked) {
    MarkListedDevices(0);
    RefreshList();
    return EndDiagramSelection() ? 1 : 0;
  }
  if (ACode == tcBusbar) {
    for (const auto &[typeCode, seqNo] : FDevices->DevicesAtBusbar(ASeqNo))
      Toggle(typeCode, seqNo);
  } else if (ACode == tcProtectionDevice && window && window->Network() && window->Network()->DrawRecords) {
    const auto place = TProtDevList::CreateForSeqNo(ASeqNo, window->Headers(), *window->Network()->DrawRecords);
    for (int i = 0; i < place->Count(); ++i)
      Toggle(tcProtectionDevice, place->GetItem(i).SeqNo);
  } else {
    Toggle(ACode, ASeqNo);
  }
  if (window)
    window->update();
  return 0;
}

void TFrm_StudyProtDevSettingReport::But_DeleteClick() {
  const int row = Sg_DeviceList->Row();
  if (row < 1 || row > FDevices->Count())
    return;
  FDevices->DeleteAt(row - 1);
  RefreshList();
}

void TFrm_StudyProtDevSettingReport::But_ClearClick() {
  FDevices->Clear();
  RefreshList();
}

void TFrm_StudyProtDevSettingReport::ValidateStudy() {
  TFrm_StudyMain::ValidateStudy();
  if (FDevices->Count() == 0)
    throw EStudyValidationError(QStringLiteral("Please select at least one protection device or circuit breaker."),
                                Sg_DeviceList);
}

void TFrm_StudyProtDevSettingReport::StoreSetupData() {
  TTable &ss = StudySetupTable();
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  FDevices->SaveToSetup(ss);
}

void TFrm_StudyProtDevSettingReport::RunCalculation() {
  // Nothing to compute: the summary row marks the study as run, in the run's own transaction.
  EditSummaryRow();
  SummaryTabulon().Post();
}

void ShowProtSettingForm(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  QPointer<TFrm_StudyProtDevSettingReport> &current = CurrentSettingReportForm();
  if (current) {
    current->raise();
    current->activateWindow();
    return;
  }
  auto *form = new TFrm_StudyProtDevSettingReport(&ADiagramWindow);
  current = form;
  ShowStudyForm(ADiagramWindow, AStudySeq, form);
}
