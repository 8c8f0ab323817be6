#include "elementforms/ElementIDMTL.h"

#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/core/RelayPhaseIndicator.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/LibKeySelRelayPD.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/Frm_MsControlPanel.h"
#include "protection/models/charts/MsNetGraphDevice.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/RelayEquation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <bit>
#include <cmath>

namespace {

constexpr int EarthBit = 8;
constexpr int MaxPhaseElements = 3;

QString YesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }
double Real(TDataSet &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsFloat(); }

// The halves-to-even rounding of the default floating-point environment.
int RoundedSteps(double steps) { return int(std::nearbyint(steps)); }

// Each element box, its bit of INTVAL5 and its place under the headings: the phase elements
// in two columns, the earth and zero-sequence elements in the third.
struct TElementBox {
  const char *Name;
  int Bit;
  int Caption;
  int Row, Column;
};
constexpr TElementBox ElementBoxes[] = {
    {"CheckBox_Red", 1, 121, 1, 0},   {"CheckBox_Yellow", 2, 123, 1, 1}, {"CheckBox_Blue", 4, 122, 2, 0},
    {"CheckBox_Earth", 8, 129, 1, 2}, {"CheckBox_Pos", 16, 124, 2, 1},   {"CheckBox_Neg", 32, 125, 3, 0},
    {"CheckBox_Zero", 64, 126, 2, 2}};
// The setting summaries start below the last row of boxes.
constexpr int FirstSummaryRow = 4;

// The subclass's page, its model text and which library values it shows.
struct TRelayPage {
  int Subclass;
  int ModelText;
};
constexpr TRelayPage RelayPages[] = {{4, 31}, {40, 267}, {400, 83}, {4000, 32}};

} // namespace

int SettingStepCount(double minimum, double maximum, double step) {
  if (!(step > 0) || !std::isfinite(step))
    return 1;
  return RoundedSteps((maximum - minimum) / step) + 1;
}

int SettingStepPosition(double value, double minimum, double step) {
  if (!(step > 0) || !std::isfinite(step))
    return 1;
  return RoundedSteps((value - minimum) / step) + 1;
}

const TRelaySettingColumns *RelaySettingColumns(int subclass) {
  static constexpr TRelaySettingColumns columns[] = {
      {4,
       {"REALVAL9", "REALVAL8", "REALVAL10"},
       {"REALVAL12", "REALVAL11", "REALVAL13"},
       {"REALVAL15", "REALVAL14", "REALVAL16"},
       {"REALVAL18", "REALVAL17", "REALVAL19"}},
      {400,
       {"REALVAL2", "REALVAL3", "REALVAL4"},
       {"REALVAL5", "REALVAL6", "REALVAL7"},
       {"REALVAL2", "REALVAL3", "REALVAL4"},
       {"REALVAL5", "REALVAL6", "REALVAL7"}},
      {4000,
       {"REALVAL1", "REALVAL2", "REALVAL3"},
       {"REALVAL6", "REALVAL7", "REALVAL8"},
       {"REALVAL1", "REALVAL2", "REALVAL3"},
       {"REALVAL6", "REALVAL7", "REALVAL8"}},
  };
  for (const TRelaySettingColumns &c : columns)
    if (c.Subclass == subclass)
      return &c;
  return nullptr;
}

QString RelayElementSelectionProblem(int bits, int modelElements) {
  const int all = bits & 127;
  if (all <= 0)
    return QStringLiteral("There must be at least one element selected.");
  if (std::popcount(unsigned(all)) > modelElements)
    return QStringLiteral("Too many elements have been selected. The library model for this relay allows just %1 "
                          "elements to be selected.")
        .arg(modelElements);
  if (std::popcount(unsigned(all & ~EarthBit)) > MaxPhaseElements)
    return QStringLiteral("There must be no more than three phase elements selected.");
  return QString();
}

void MultiStageElementsAllowed(bool hasPhase, bool hasEarth, bool phaseTicked, bool earthTicked, bool &phaseEnabled,
                               bool &earthEnabled) {
  phaseEnabled = hasPhase && !earthTicked;
  earthEnabled = hasEarth && !phaseTicked;
}

int DirectionalItemOfMode(int mode) { return mode == -1 ? 2 : mode == 1 ? 1 : 0; }
int DirectionalModeOfItem(int item) { return item == 2 ? -1 : item == 1 ? 1 : 0; }

// --- The form ---

TElementIDMTLForm::TElementIDMTLForm(TNetDiagWin *owner)
    : TElementProtectionDeviceForm(owner), FDevice(std::make_unique<TMsNetDevice_Relay>()),
      FGraphDevice(std::make_unique<TMsNetGraphDevice>(*FDevice)) {
  setObjectName(QStringLiteral("ElementIDMTLForm"));
  BuildPages();
  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); },
                         [this] {
                           UpdateIDMTLLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                                                    TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
                         });
}

TElementIDMTLForm::~TElementIDMTLForm() {
  FGraph->SetMsNetDevice(nullptr);
  delete FGraph;
}

QLabel *TElementIDMTLForm::AddValue(QWidget *page, const QString &name, const QString &caption, int row, int column) {
  auto *grid = static_cast<QGridLayout *>(page->layout());
  auto *label = new QLabel(caption, page);
  label->setObjectName(name);
  grid->addWidget(label, row, column);
  auto *value = new QLabel(page);
  value->setObjectName(name + QStringLiteral("_val"));
  grid->addWidget(value, row, column + 1);
  return value;
}

void TElementIDMTLForm::BuildPages() {
  PageControl1->setTabText(0, ProtectionDeviceText(6));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->insertWidget(0, AddLibraryKeyPanel(page, QString()));
  auto *grid = new QGridLayout;
  int row = 0;
  auto *model = new QLabel(ProtectionDeviceText(30), page);
  model->setObjectName(QStringLiteral("Label_Model"));
  grid->addWidget(model, row, 0);
  Label_Model_val = new QLabel(page);
  Label_Model_val->setObjectName(QStringLiteral("Label_Model_val"));
  grid->addWidget(Label_Model_val, row++, 1, 1, 3);
  const auto edit = [&](const char *name, const char *field, const char *labelName, int caption) {
    auto *label = new QLabel(ProtectionDeviceText(caption), page);
    label->setObjectName(QLatin1String(labelName));
    grid->addWidget(label, row, 0);
    auto *e = new TDBEdit(page);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    e->SetCaption(PlainCaption(ProtectionDeviceText(caption)));
    label->setBuddy(e);
    grid->addWidget(e, row++, 1);
    return e;
  };
  DBEdit1 = edit("DBEdit1", "REALVAL2", "Label_CTRat", 103);
  DBEdit2 = edit("DBEdit2", "REALVAL3", "Label_CTSat", 104);
  DBEdit3 = edit("DBEdit3", "REALVAL4", "Label_DisMarg", 105);
  grid->addWidget(RadioGroup_Status, 0, 4, 4, 1);
  KindLayout()->insertLayout(1, grid);

  GroupBox3 = new QGroupBox(ProtectionDeviceText(110), page);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  auto *direction = new QHBoxLayout(GroupBox3);
  RadioGroup_Dirind = new QGroupBox(ProtectionDeviceText(111), GroupBox3);
  RadioGroup_Dirind->setObjectName(QStringLiteral("RadioGroup_Dirind"));
  auto *items = new QVBoxLayout(RadioGroup_Dirind);
  FDirectionButtons = new QButtonGroup(RadioGroup_Dirind);
  for (int i = 0; i < 3; ++i) {
    auto *item = new QRadioButton(ProtectionDeviceText(112 + i), RadioGroup_Dirind);
    item->setObjectName(QStringLiteral("RadioGroup_Dirind_%1").arg(i));
    FDirectionButtons->addButton(item, i);
    items->addWidget(item);
  }
  direction->addWidget(RadioGroup_Dirind);
  auto *angle = new QLabel(ProtectionDeviceText(115), GroupBox3);
  angle->setObjectName(QStringLiteral("Label_DirAngle"));
  direction->addWidget(angle);
  DBEdit_DirAngle = new TDBEdit(GroupBox3);
  DBEdit_DirAngle->setObjectName(QStringLiteral("DBEdit_DirAngle"));
  DBEdit_DirAngle->SetDataSource(&DataSource1);
  DBEdit_DirAngle->SetDataField(QStringLiteral("REALVAL1"));
  DBEdit_DirAngle->SetCaption(PlainCaption(ProtectionDeviceText(115)));
  direction->addWidget(DBEdit_DirAngle);
  KindLayout()->insertWidget(2, GroupBox3);

  GroupBox15 = new QGroupBox(page);
  GroupBox15->setObjectName(QStringLiteral("GroupBox15"));
  auto *elements = new QGridLayout(GroupBox15);
  int summaryRow = 0;
  const auto summary = [&](const char *name, int caption, int column) {
    auto *label = new QLabel(ProtectionDeviceText(caption), GroupBox15);
    label->setObjectName(QLatin1String(name));
    elements->addWidget(label, FirstSummaryRow + summaryRow / 2, column);
    auto *value = new QLabel(GroupBox15);
    value->setObjectName(QLatin1String(name) + QStringLiteral("_val"));
    elements->addWidget(value, FirstSummaryRow + summaryRow++ / 2, column + 1);
    return value;
  };
  auto *phase = new QLabel(ProtectionDeviceText(120), GroupBox15);
  phase->setObjectName(QStringLiteral("Label_Phase"));
  elements->addWidget(phase, 0, 0);
  auto *earth = new QLabel(ProtectionDeviceText(129), GroupBox15);
  earth->setObjectName(QStringLiteral("Label_Earth"));
  elements->addWidget(earth, 0, 2);
  for (const TElementBox &e : ElementBoxes) {
    auto *check = new QCheckBox(ProtectionDeviceText(e.Caption), GroupBox15);
    check->setObjectName(QLatin1String(e.Name));
    elements->addWidget(check, e.Row, e.Column);
    const int bit = e.Bit;
    connect(check, &QCheckBox::clicked, this, [this, bit] { ToggleElement(bit); });
  }
  CheckBox_Red = findChild<QCheckBox *>(QStringLiteral("CheckBox_Red"));
  CheckBox_Yellow = findChild<QCheckBox *>(QStringLiteral("CheckBox_Yellow"));
  CheckBox_Blue = findChild<QCheckBox *>(QStringLiteral("CheckBox_Blue"));
  CheckBox_Earth = findChild<QCheckBox *>(QStringLiteral("CheckBox_Earth"));
  CheckBox_Pos = findChild<QCheckBox *>(QStringLiteral("CheckBox_Pos"));
  CheckBox_Neg = findChild<QCheckBox *>(QStringLiteral("CheckBox_Neg"));
  CheckBox_Zero = findChild<QCheckBox *>(QStringLiteral("CheckBox_Zero"));
  Label_PhPS_val = summary("Label_PhPS", 127, 0);
  Label_EthPS_val = summary("Label_EthPS", 127, 2);
  Label_PhTM_val = summary("Label_PhTM", 128, 0);
  Label_EthTM_val = summary("Label_EthTM", 128, 2);
  KindLayout()->insertWidget(3, GroupBox15);
  auto *buttons = new QHBoxLayout;
  Button_Change = new QPushButton(page);
  Button_Change->setObjectName(QStringLiteral("Button_Change"));
  But_EditSettings = new QPushButton(page);
  But_EditSettings->setObjectName(QStringLiteral("But_EditSettings"));
  for (QPushButton *b : {Button_Change, But_EditSettings}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  Ed_NumElms = new QSpinBox(page);
  Ed_NumElms->setObjectName(QStringLiteral("Ed_NumElms"));
  Ed_NumElms->hide();
  buttons->addWidget(Ed_NumElms);
  KindLayout()->insertLayout(4, buttons);

  // The library pages of the subclasses.
  const auto libraryPage = [this](const char *name, int caption, int at) {
    auto *sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    new QGridLayout(sheet);
    PageControl1->insertTab(at, sheet, caption ? ProtectionDeviceText(caption) : QStringLiteral("Graph && Settings"));
    return sheet;
  };
  TabSheet2 = libraryPage("TabSheet2", 7, 1);
  TabSheet3 = libraryPage("TabSheet3", 8, 2);
  TabSheet4 = libraryPage("TabSheet4", 83, 3);
  TabSheet5 = libraryPage("TabSheet5", 0, 4);
  const std::pair<const char *, int> curveValues[] = {{"Label_Rating", 20},  {"Label_CurveInd", 40},
                                                      {"Label_MinPSM", 50},  {"Label_MaxPSM", 51},
                                                      {"Label_ContPSM", 49}, {"Label_VoltPolar", 37}};
  int r = 0;
  for (const auto &[name, caption] : curveValues)
    AddValue(TabSheet2, QLatin1String(name), ProtectionDeviceText(caption), r++);
  const auto indicators = [this](QWidget *sheet, const QString &suffix, int first) {
    const std::pair<const char *, int> names[] = {
        {"Label_PhaseInd", 33}, {"Label_EarthInd", 34}, {"Label_DirecInd", 35}, {"Label_NumElems", 36}};
    int at = first;
    for (const auto &[name, caption] : names)
      AddValue(sheet, QLatin1String(name) + suffix, ProtectionDeviceText(caption), at++, 2);
  };
  indicators(TabSheet2, QString(), 0);
  // The phase and earth columns of the standard-curve page.
  const std::pair<const char *, int> columnRows[] = {{"K", 60},     {"n", 61},      {"MinPS", 62}, {"MaxPS", 63},
                                                     {"PSInt", 64}, {"MinTM", 65},  {"MaxTM", 66}, {"TMInt", 67}};
  r = 7;
  for (const auto &[part, caption] : columnRows) {
    AddValue(TabSheet2, QStringLiteral("Label_Ph_") + QLatin1String(part), ProtectionDeviceText(caption), r, 0);
    AddValue(TabSheet2, QStringLiteral("Label_Eth_") + QLatin1String(part), ProtectionDeviceText(caption), r++, 2);
  }
  AddValue(TabSheet3, QStringLiteral("Label_ConvInd"), ProtectionDeviceText(10), 0);
  AddValue(TabSheet3, QStringLiteral("Label_LogOff"), ProtectionDeviceText(11), 1);
  AddValue(TabSheet3, QStringLiteral("Label_MultTM"), ProtectionDeviceText(73), 2);
  indicators(TabSheet3, QStringLiteral("1"), 0);
  const char *multiPoint[] = {"Label_MinPS1", "Label_MaxPS1", "Label_PSInt1", "Label_MPMinTM", "Label_MPMaxTM", "Label_MPTMInt"};
  r = 4;
  for (int i = 0; i < 6; ++i)
    AddValue(TabSheet3, QLatin1String(multiPoint[i]), ProtectionDeviceText(62 + i), r++);
  AddValue(TabSheet4, QStringLiteral("Label_Formula"), ProtectionDeviceText(92), 0);
  indicators(TabSheet4, QStringLiteral("2"), 1);
  const char *equation[] = {"Label_MinPS2", "Label_MaxPS2", "Label_PSInt2", "Label_MinTM2", "Label_MaxTM2", "Label_TMInt2"};
  r = 6;
  for (int i = 0; i < 6; ++i)
    AddValue(TabSheet4, QLatin1String(equation[i]), ProtectionDeviceText(62 + i), r++);

  auto *graphPage = static_cast<QGridLayout *>(TabSheet5->layout());
  Gb_Setting = new QGroupBox(QStringLiteral("Settings"), TabSheet5);
  Gb_Setting->setObjectName(QStringLiteral("Gb_Setting"));
  auto *stages = new QVBoxLayout(Gb_Setting);
  for (int n = 0; n < 10; ++n) {
    auto *stage = new QLabel(Gb_Setting);
    stage->setObjectName(QStringLiteral("Lab_Stage%1").arg(n));
    stage->hide();
    stages->addWidget(stage);
  }
  Chk_ShowAllCurves = new QCheckBox(QStringLiteral("Show All Curves"), Gb_Setting);
  Chk_ShowAllCurves->setObjectName(QStringLiteral("Chk_ShowAllCurves"));
  Chk_ShowDirectional = new QCheckBox(QStringLiteral("Highlight Directional Stages"), Gb_Setting);
  Chk_ShowDirectional->setObjectName(QStringLiteral("Chk_ShowDirectional"));
  stages->addWidget(Chk_ShowAllCurves);
  stages->addWidget(Chk_ShowDirectional);
  graphPage->addWidget(Gb_Setting, 0, 0);
  Pan_Setting = new QWidget(TabSheet5);
  Pan_Setting->setObjectName(QStringLiteral("Pan_Setting"));
  Pan_Setting->setMinimumWidth(280);
  Pan_Setting->hide();
  graphPage->addWidget(Pan_Setting, 1, 0);
  Pan_DeviceGraph = new QWidget(TabSheet5);
  Pan_DeviceGraph->setObjectName(QStringLiteral("Pan_DeviceGraph"));
  Pan_DeviceGraph->setMinimumSize(360, 300);
  graphPage->addWidget(Pan_DeviceGraph, 0, 1, 2, 1);
  FGraph = TqvMPGraphBox::CreateWithAxes(Pan_DeviceGraph, ProtectionDeviceText(91), QStringLiteral("Current (A)"));
  for (QWidget *sheet : {TabSheet2, TabSheet3, TabSheet4, TabSheet5})
    PageControl1->setTabVisible(PageControl1->indexOf(sheet), false);

  connect(FDirectionButtons, &QButtonGroup::idClicked, this, &TElementIDMTLForm::RadioGroup_DirindClick);
  connect(Button_Change, &QPushButton::clicked, this, &TElementIDMTLForm::Button_ChangeClick);
  connect(But_EditSettings, &QPushButton::clicked, this, &TElementIDMTLForm::But_EditSettingsClick);
  connect(DBEdit1, &QLineEdit::editingFinished, this, &TElementIDMTLForm::DBEdit1Exit);
  connect(DBEdit_Id, &QLineEdit::editingFinished, this, [this] { FDevice->ElementName = DBEdit_Id->text(); });
  connect(Chk_ShowAllCurves, &QCheckBox::clicked, this, [this](bool on) {
    FDevice->SetShowAllCurves(on);
    FDevice->CalculateCharacteristic2();
    FGraph->Refresh();
  });
  connect(Chk_ShowDirectional, &QCheckBox::clicked, this, [this](bool on) {
    FDevice->DirectionalInBlack = on;
    FGraph->Refresh();
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) != TabSheet5)
      return;
    FDevice->FillStageLabels(QStringLiteral("Lab_Stage"), *this);
    Chk_ShowDirectional->setVisible(FDevice->Directional());
  });
}

double TElementIDMTLForm::RowReal(int n) const {
  return TableElementData->FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat();
}

int TElementIDMTLForm::ElementBits() const { return TableElementData->FieldByName(QStringLiteral("INTVAL5")).AsInteger(); }

bool TElementIDMTLForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_ProtectionDevice"));
  Toolbar()->SetManualPage(ProtectionManualPage);
  FLoading = true;
  const bool view = EditMode() == ModeView;
  const bool loaded = LoadKindData([&] {
    Button_Change->setText(view ? QStringLiteral("View..") : ProtectionDeviceText(144));
    But_EditSettings->setText(ProtectionDeviceText(144));
    But_EditSettings->setVisible(!view);
    for (TDBEdit *e : {DBEdit1, DBEdit2, DBEdit3, DBEdit_DirAngle})
      e->setReadOnly(view);
    RadioGroup_Dirind->setEnabled(!view);
    for (const TElementBox &e : ElementBoxes)
      findChild<QCheckBox *>(QLatin1String(e.Name))->setEnabled(!view);
    if (IsNewRecord())
      PlaceNewDevice();
    Button_Change->setEnabled(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger() > 0);
    But_EditSettings->setEnabled(Button_Change->isEnabled());
    ReadBusbarVoltage(TableElementData->FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
    FDirectionalAtLoad = FDirectional = TableElementData->FieldByName(QStringLiteral("INTVAL4")).AsInteger();
    FPhaseIndicator = true;
    FEarthIndicator = false;
    ShowElementSelection();
    ShowStatus();
    DataSource1.DataChanged();
  });
  bool opened = loaded && OpenLibrariesForLoading();
  if (opened) {
    UpdateIDMTLLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    if (EditMode() == ModeNew) {
      for (QWidget *w : std::initializer_list<QWidget *>{RadioGroup_Dirind, GroupBox3, GroupBox15})
        w->setEnabled(false);
      ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    }
  }
  UpdateElementCheckBoxes();
  FLoading = false;
  return opened;
}

void TElementIDMTLForm::ShowElementSelection() {
  const int bits = ElementBits();
  for (const TElementBox &e : ElementBoxes) {
    auto *box = findChild<QCheckBox *>(QLatin1String(e.Name));
    const QSignalBlocker quiet(box);
    box->setChecked((bits & e.Bit) != 0);
  }
  UpdateElementCheckBoxes();
}

void TElementIDMTLForm::UpdateElementCheckBoxes() {
  if (FSubclass != 40 || EditMode() == ModeView)
    return;
  const bool phaseTicked = CheckBox_Red->isChecked() || CheckBox_Yellow->isChecked() || CheckBox_Blue->isChecked() ||
                           CheckBox_Pos->isChecked() || CheckBox_Neg->isChecked() || CheckBox_Zero->isChecked();
  bool phaseEnabled = false, earthEnabled = false;
  MultiStageElementsAllowed(FDevice->HasPhaseElement(), FDevice->HasEarthElement(), phaseTicked,
                            CheckBox_Earth->isChecked(), phaseEnabled, earthEnabled);
  for (QCheckBox *box : {CheckBox_Red, CheckBox_Yellow, CheckBox_Blue, CheckBox_Pos, CheckBox_Neg, CheckBox_Zero})
    box->setEnabled(phaseEnabled);
  CheckBox_Earth->setEnabled(earthEnabled);
}

void TElementIDMTLForm::ToggleElement(int bit) {
  if (FLoading)
    return;
  UpdateElementCheckBoxes();
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("INTVAL5")).SetAsInteger(ElementBits() ^ bit);
  DataSource1.Changed();
  bool any = false;
  for (const TElementBox &e : ElementBoxes)
    any = any || findChild<QCheckBox *>(QLatin1String(e.Name))->isChecked();
  Button_Change->setEnabled(any);
  But_EditSettings->setEnabled(any);
}

void TElementIDMTLForm::RadioGroup_DirindClick() {
  FDirectional = DirectionalModeOfItem(FDirectionButtons->checkedId());
  if (!FLoading) {
    EditElementRow().FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(FDirectional);
    DataSource1.Changed();
  }
  FDevice->SetDirectional(FDirectional != 0);
  DBEdit_DirAngle->setReadOnly(FDirectional == 0 || EditMode() == ModeView);
  DBEdit_DirAngle->setEnabled(FDirectional != 0);
}

void TElementIDMTLForm::DBEdit1Exit() {
  // Leaving the edit as the form closes finds the tables closed.
  if (EditMode() == ModeView || !TableElementData || !TableElementData->Active())
    return;
  // A text that is no number stays in the edit; Accept names it.
  if (!DBEdit1->UpdateRecord())
    return;
  if (!(RowReal(2) > 0)) {
    EditElementRow().FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(1.0);
    DataSource1.DataChanged();
  }
  FDevice->SetRating(float(RowReal(2)));
  if (FSubclass == 40) {
    FDevice->CalculateCharacteristic2();
    FGraph->Refresh();
  }
}

// --- The library key ---

void TElementIDMTLForm::UpdateIDMTLLibraryFields(int libraryIndex, int32_t code) {
  QWidget *active = PageControl1->currentWidget();
  for (QWidget *sheet : {TabSheet2, TabSheet3, TabSheet4, TabSheet5})
    PageControl1->setTabVisible(PageControl1->indexOf(sheet), false);
  for (QWidget *sheet : {TabSheet2, TabSheet3})
    for (QLabel *label : sheet->findChildren<QLabel *>(QRegularExpression(QStringLiteral("_val$"))))
      label->clear();
  for (QLabel *label : {Label_Model_val, Label_PhPS_val, Label_PhTM_val, Label_EthPS_val, Label_EthTM_val})
    label->clear();
  try {
    ShowLibraryKeyValues(
        QStringLiteral("TElementIDMTLForm.UpdateIDMTLLibraryFields"), libraryIndex, code, {},
        [&](TTable &data, const QColor &colour) {
          TLibDBTables &tables = *LibraryTables(libraryIndex);
          FSubclass = tables.KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
          Ed_NumElms->setValue(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger());
          const bool directionalModel = data.FieldByName(QStringLiteral("INTVAL4")).AsInteger() == 1;
          {
            const QSignalBlocker quiet(FDirectionButtons);
            if (directionalModel)
              FDirectionButtons->button(DirectionalItemOfMode(FDirectional))->setChecked(true);
            else
              FDirectionButtons->button(0)->setChecked(true);
          }
          RadioGroup_Dirind->setEnabled(directionalModel && EditMode() != ModeView);
          if (!directionalModel && FDirectional != 0)
            RadioGroup_DirindClick();
          DBEdit_DirAngle->setEnabled(directionalModel || FDirectional != 0);
          FPhaseIndicator = GetRelayPhaseIndicator(data, FSubclass);
          FEarthIndicator = data.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1;
          for (const TRelayPage &page : RelayPages)
            if (page.Subclass == FSubclass)
              ShowText(Label_Model_val, ProtectionDeviceText(page.ModelText), colour);
          switch (FSubclass) {
          case 4:
            ShowSubclass4(data, colour);
            break;
          case 40:
            ShowSubclass40(data, libraryIndex);
            break;
          case 400:
            ShowSubclass400(data, colour);
            break;
          case 4000:
            ShowSubclass4000(data, colour, libraryIndex, code);
            break;
          default:
            break;
          }
          if (EditMode() != ModeView) {
            for (QCheckBox *box : {CheckBox_Red, CheckBox_Yellow, CheckBox_Blue, CheckBox_Pos, CheckBox_Neg, CheckBox_Zero})
              box->setEnabled(FPhaseIndicator);
            CheckBox_Earth->setEnabled(FEarthIndicator);
          }
          const bool summaries = FSubclass != 40;
          for (const char *name : {"Label_PhPS", "Label_PhPS_val", "Label_PhTM", "Label_PhTM_val"})
            SetControlVisible(QLatin1String(name), summaries && FPhaseIndicator);
          for (const char *name : {"Label_EthPS", "Label_EthPS_val", "Label_EthTM", "Label_EthTM_val"})
            SetControlVisible(QLatin1String(name), summaries && FEarthIndicator);
          ComputeSettingPositions();
          ShowSettingSummaries();
        });
  } catch (const EMsNetStage &e) {
    ShowInfoMessage(e.Message());
    Button_Change->setEnabled(false);
  }
  UpdateElementCheckBoxes();
  if (PageControl1->isTabVisible(PageControl1->indexOf(active)))
    PageControl1->setCurrentWidget(active);
  else
    PageControl1->setCurrentWidget(TabSheet1);
}

void TElementIDMTLForm::ShowRanges(TTable &data, const QColor &colour, const QStringList &labels,
                                   const TRelaySettingColumns &columns) {
  const char *fields[] = {columns.PhasePS.Minimum, columns.PhasePS.Maximum, columns.PhasePS.Step,
                          columns.PhaseTM.Minimum, columns.PhaseTM.Maximum, columns.PhaseTM.Step};
  for (int i = 0; i < labels.size(); ++i)
    if (auto *label = findChild<QLabel *>(labels[i]))
      ShowValue(label, colour, Real(data, fields[i]));
}

void TElementIDMTLForm::ShowSubclass4(TTable &data, const QColor &colour) {
  const TRelaySettingColumns &c = *RelaySettingColumns(4);
  FPhaseIndicator = FPhaseIndicator && Real(data, c.PhasePS.Step) > 0 && Real(data, c.PhaseTM.Step) > 0;
  FEarthIndicator = FEarthIndicator && Real(data, c.EarthPS.Step) > 0 && Real(data, c.EarthTM.Step) > 0;
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), true);
  const auto show = [&](const char *name, double value) { ShowValue(findChild<QLabel *>(QLatin1String(name)), colour, value); };
  show("Label_Rating_val", Real(data, "REALVAL1"));
  ShowText(findChild<QLabel *>(QStringLiteral("Label_CurveInd_val")),
           ProtectionDeviceText(41 + data.FieldByName(QStringLiteral("INTVAL2")).AsInteger()), colour);
  show("Label_MinPSM_val", Real(data, "REALVAL7"));
  show("Label_MaxPSM_val", Real(data, "REALVAL6"));
  show("Label_ContPSM_val", Real(data, "REALVAL21"));
  show("Label_VoltPolar_val", Real(data, "REALVAL20"));
  const auto text = [&](const char *name, const QString &value) { ShowText(findChild<QLabel *>(QLatin1String(name)), value, colour); };
  text("Label_EarthInd_val", YesNo(data.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1));
  text("Label_PhaseInd_val", YesNo(FPhaseIndicator));
  text("Label_DirecInd_val", YesNo(data.FieldByName(QStringLiteral("INTVAL4")).AsInteger() != 0));
  text("Label_NumElems_val", QString::number(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger()));
  const auto column = [&](const QString &prefix, bool shown, const char *k, const char *n, const TRelaySettingRange &ps,
                          const TRelaySettingRange &tm, TSteps &psSteps, TSteps &tmSteps) {
    const std::pair<const char *, const char *> values[] = {{"K", k},           {"n", n},
                                                            {"MinPS", ps.Minimum}, {"MaxPS", ps.Maximum},
                                                            {"PSInt", ps.Step},    {"MinTM", tm.Minimum},
                                                            {"MaxTM", tm.Maximum}, {"TMInt", tm.Step}};
    for (const auto &[part, field] : values) {
      SetControlVisible(prefix + QLatin1String(part), shown);
      SetControlVisible(prefix + QLatin1String(part) + QStringLiteral("_val"), shown);
      if (shown)
        ShowValue(findChild<QLabel *>(prefix + QLatin1String(part) + QStringLiteral("_val")), colour, Real(data, field));
    }
    if (shown) {
      psSteps.Count = SettingStepCount(Real(data, ps.Minimum), Real(data, ps.Maximum), Real(data, ps.Step));
      tmSteps.Count = SettingStepCount(Real(data, tm.Minimum), Real(data, tm.Maximum), Real(data, tm.Step));
    }
  };
  column(QStringLiteral("Label_Ph_"), FPhaseIndicator, "REALVAL2", "REALVAL3", c.PhasePS, c.PhaseTM, FPhasePS, FPhaseTM);
  column(QStringLiteral("Label_Eth_"), FEarthIndicator, "REALVAL4", "REALVAL5", c.EarthPS, c.EarthTM, FEarthPS, FEarthTM);
  // A setting of 0 is no setting: the library's minimum takes its place.
  if (FPhaseIndicator && EditMode() != ModeView) {
    if (RowReal(5) == 0)
      EditElementRow().FieldByName(QStringLiteral("REALVAL5")).SetAsFloat(Real(data, c.PhasePS.Minimum));
    if (RowReal(6) == 0)
      EditElementRow().FieldByName(QStringLiteral("REALVAL6")).SetAsFloat(Real(data, c.PhaseTM.Minimum));
  }
}

void TElementIDMTLForm::ShowSubclass40(TTable &data, int libraryIndex) {
  TLibDBTables &tables = *LibraryTables(libraryIndex);
  FDevice->LoadFromRecords(*TableElementData, tables.KeyTable(), data);
  FDevice->SetRating(float(RowReal(2)));
  FDevice->CalculateCharacteristic2();
  FDevice->FillStageLabels(QStringLiteral("Lab_Stage"), *this);
  const bool several = FDevice->StageCount() > 1;
  Chk_ShowAllCurves->setVisible(several);
  Chk_ShowDirectional->setVisible(several);
  FGraph->SetMsNetDevice(FGraphDevice.get());
  FGraph->Refresh();
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet5), true);
}

void TElementIDMTLForm::ShowSubclass400(TTable &data, const QColor &colour) {
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet4), true);
  const auto text = [&](const char *name, const QString &value) { ShowText(findChild<QLabel *>(QLatin1String(name)), value, colour); };
  text("Label_EarthInd2_val", YesNo(data.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1));
  text("Label_PhaseInd2_val", YesNo(FPhaseIndicator));
  text("Label_DirecInd2_val", YesNo(data.FieldByName(QStringLiteral("INTVAL4")).AsInteger() != 0));
  text("Label_NumElems2_val", QString::number(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger()));
  auto *formula = findChild<QLabel *>(QStringLiteral("Label_Formula_val"));
  const QString equation = TRelayEquation::ReadEquationFromBlob(data);
  text("Label_Formula_val", formula->fontMetrics().elidedText(equation, Qt::ElideRight, std::max(formula->width(), 200)));
  formula->setToolTip(equation);
  const TRelaySettingColumns &c = *RelaySettingColumns(400);
  ShowRanges(data, colour,
             {QStringLiteral("Label_MinPS2_val"), QStringLiteral("Label_MaxPS2_val"), QStringLiteral("Label_PSInt2_val"),
              QStringLiteral("Label_MinTM2_val"), QStringLiteral("Label_MaxTM2_val"), QStringLiteral("Label_TMInt2_val")},
             c);
  FPhasePS.Count = FEarthPS.Count = SettingStepCount(Real(data, c.PhasePS.Minimum), Real(data, c.PhasePS.Maximum),
                                                     Real(data, c.PhasePS.Step));
  FPhaseTM.Count = FEarthTM.Count = SettingStepCount(Real(data, c.PhaseTM.Minimum), Real(data, c.PhaseTM.Maximum),
                                                     Real(data, c.PhaseTM.Step));
}

void TElementIDMTLForm::ShowSubclass4000(TTable &data, const QColor &colour, int libraryIndex, int32_t code) {
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), true);
  const auto text = [&](const char *name, const QString &value) { ShowText(findChild<QLabel *>(QLatin1String(name)), value, colour); };
  const int conversion = data.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  text("Label_ConvInd_val", ProtectionDeviceText(10 + conversion));
  SetControlVisible(QStringLiteral("Label_LogOff"), conversion == 1);
  SetControlVisible(QStringLiteral("Label_LogOff_val"), conversion == 1);
  ShowValue(findChild<QLabel *>(QStringLiteral("Label_LogOff_val")), colour, Real(data, "REALVAL4"));
  text("Label_EarthInd1_val", YesNo(data.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1));
  text("Label_PhaseInd1_val", YesNo(FPhaseIndicator));
  text("Label_DirecInd1_val", YesNo(data.FieldByName(QStringLiteral("INTVAL4")).AsInteger() != 0));
  text("Label_NumElems1_val", QString::number(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger()));
  const TRelaySettingColumns &c = *RelaySettingColumns(4000);
  FMultiCurve = IsMultiTmRelayRecord(data);
  const int curves = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  ShowRanges(data, colour,
             {QStringLiteral("Label_MinPS1_val"), QStringLiteral("Label_MaxPS1_val"), QStringLiteral("Label_PSInt1_val"),
              QStringLiteral("Label_MPMinTM_val"), QStringLiteral("Label_MPMaxTM_val"), QStringLiteral("Label_MPTMInt_val")},
             c);
  FPhasePS.Count = FEarthPS.Count = SettingStepCount(Real(data, c.PhasePS.Minimum), Real(data, c.PhasePS.Maximum),
                                                     Real(data, c.PhasePS.Step));
  text("Label_MultTM_val", YesNo(FMultiCurve));
  for (const char *name : {"Label_MPMinTM", "Label_MPMaxTM", "Label_MPTMInt"}) {
    SetControlVisible(QLatin1String(name), !FMultiCurve);
    SetControlVisible(QLatin1String(name) + QStringLiteral("_val"), !FMultiCurve);
  }
  FPhaseTM.Count = FEarthTM.Count =
      FMultiCurve ? curves
                  : SettingStepCount(Real(data, c.PhaseTM.Minimum), Real(data, c.PhaseTM.Maximum), Real(data, c.PhaseTM.Step));
  LibraryKeyRecord(libraryIndex, code, 0);
}

int TElementIDMTLForm::MultiCurvePosition(int libraryIndex, int32_t code, double value) {
  int k = 1;
  for (; TTable *row = LibraryKeyRecord(libraryIndex, code, k); ++k)
    if (FloatsEqual(Real(*row, "REALVAL1"), value, 0))
      break;
  return k;
}

void TElementIDMTLForm::ComputeSettingPositions() {
  const TRelaySettingColumns *c = RelaySettingColumns(FSubclass);
  TTable &row = *TableElementData;
  const int libraryIndex = row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  const int32_t code = row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  TTable *data = c ? LibraryKeyRecord(libraryIndex, code, 0) : nullptr;
  if (!data)
    return;
  const auto position = [&](int value, const TRelaySettingRange &range) {
    return SettingStepPosition(RowReal(value), Real(*data, range.Minimum), Real(*data, range.Step));
  };
  if (FPhaseIndicator)
    FPhasePS.Position = position(5, c->PhasePS);
  if (FEarthIndicator)
    FEarthPS.Position = position(7, c->EarthPS);
  if (FSubclass == 4000 && FMultiCurve) {
    if (FPhaseIndicator)
      FPhaseTM.Position = MultiCurvePosition(libraryIndex, code, RowReal(6));
    if (FEarthIndicator)
      FEarthTM.Position = MultiCurvePosition(libraryIndex, code, RowReal(8));
    LibraryKeyRecord(libraryIndex, code, 0);
    return;
  }
  if (FPhaseIndicator)
    FPhaseTM.Position = position(6, c->PhaseTM);
  if (FEarthIndicator)
    FEarthTM.Position = position(8, c->EarthTM);
}

void TElementIDMTLForm::ShowSettingSummaries() {
  const auto summary = [this](QLabel *label, int value, const TSteps &steps) {
    label->setText(FormValueText(RowReal(value)) + QStringLiteral(" (%1 of %2)").arg(steps.Position).arg(steps.Count));
  };
  summary(Label_PhPS_val, 5, FPhasePS);
  summary(Label_PhTM_val, 6, FPhaseTM);
  summary(Label_EthPS_val, 7, FEarthPS);
  summary(Label_EthTM_val, 8, FEarthTM);
}

void TElementIDMTLForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(&LibKeySelClass<TFrm_LibKeySelRelayPD>, [this](int libraryNo, int32_t code) {
    for (QWidget *w : std::initializer_list<QWidget *>{RadioGroup_Dirind, GroupBox3, GroupBox15})
      w->setEnabled(true);
    TLibDBTables &tables = LocateLibraryKey(libraryNo, code);
    FSubclass = tables.KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
    TTable &row = EditElementRow();
    row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(FSubclass);
    for (const TElementBox &e : ElementBoxes) {
      auto *box = findChild<QCheckBox *>(QLatin1String(e.Name));
      if (box->isChecked()) {
        box->setChecked(false);
        ToggleElement(e.Bit);
      }
    }
    Button_Change->setEnabled(false);
    But_EditSettings->setEnabled(false);
    StartingSettings(tables.DataTable(), libraryNo, code);
    UpdateIDMTLLibraryFields(libraryNo, code);
  });
}

void TElementIDMTLForm::StartingSettings(TTable &data, int libraryIndex, int32_t code) {
  const bool phase = GetRelayPhaseIndicator(data, FSubclass);
  TTable &row = EditElementRow();
  const auto set = [&row](int n, double value) { row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(value); };
  if (FSubclass == 40) {
    FDevice->LoadFromRecords(row, LibraryTables(libraryIndex)->KeyTable(), data);
    FDevice->ClearStages();
    FDevice->WriteElementData(row);
    LocateLibraryKey(libraryIndex, code);
    return;
  }
  const TRelaySettingColumns *c = RelaySettingColumns(FSubclass);
  if (!c)
    return;
  // With a phase element the earth element starts one step above its minimum.
  const double earthStart = Real(data, c->EarthPS.Minimum) + (phase ? Real(data, c->EarthPS.Step) : 0.0);
  set(5, Real(data, c->PhasePS.Minimum));
  set(7, earthStart);
  if (FSubclass == 4000 && IsMultiTmRelayRecord(data)) {
    TTable *first = LibraryKeyRecord(libraryIndex, code, 1);
    const double curve = first ? Real(*first, "REALVAL1") : 0.0;
    set(6, curve);
    set(8, curve);
    LocateLibraryKey(libraryIndex, code);
    return;
  }
  set(6, Real(data, c->PhaseTM.Minimum));
  set(8, Real(data, c->EarthTM.Minimum));
}

// --- Settings ---

void TElementIDMTLForm::Button_ChangeClick() {
  TTable &row = *TableElementData;
  if (!DataSource1.UpdateRecordOrSay())
    return;
  if (!(RowReal(2) > 0)) {
    int count = 0;
    ShowInfoMessage(FormatMessageText(5, ProtectionDeviceContext, 139, {PlainCaption(ProtectionDeviceText(103))}, count));
    DBEdit1->setFocus();
    return;
  }
  if (row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger() == 0) {
    ShowInfoMessage(QStringLiteral("Please select a library key."));
    PageControl1->setCurrentWidget(TabSheet1);
    return;
  }
  if (FSubclass == 40) {
    PageControl1->setCurrentWidget(TabSheet5);
    if (EditMode() != ModeView)
      But_EditSettingsClick();
    return;
  }
  std::array<double, 40> settings{};
  const bool ok = EditSettingsOnGraph(FSubclass, settings);
  if (EditMode() == ModeView)
    return;
  if (ok) {
    const auto differs = [this, &settings](int first) {
      return !FloatsEqual(RowReal(first), settings[size_t(first - 5)], 0) ||
             !FloatsEqual(RowReal(first + 1), settings[size_t(first - 4)], 0);
    };
    const bool phaseTicked = CheckBox_Red->isChecked() || CheckBox_Yellow->isChecked() || CheckBox_Blue->isChecked() ||
                             CheckBox_Pos->isChecked() || CheckBox_Neg->isChecked() || CheckBox_Zero->isChecked();
    for (const auto &[ticked, first] : {std::pair{phaseTicked, 5}, std::pair{CheckBox_Earth->isChecked(), 7}})
      if (ticked && differs(first)) {
        TTable &edited = EditElementRow();
        edited.FieldByName(QStringLiteral("REALVAL%1").arg(first)).SetAsFloat(settings[size_t(first - 5)]);
        edited.FieldByName(QStringLiteral("REALVAL%1").arg(first + 1)).SetAsFloat(settings[size_t(first - 4)]);
        DataSource1.Changed();
      }
  }
  ComputeSettingPositions();
  ShowSettingSummaries();
}

void TElementIDMTLForm::But_EditSettingsClick() {
  PageControl1->setCurrentWidget(TabSheet5);
  Gb_Setting->hide();
  for (QWidget *page : {Tab_Appearance, TabSheet1})
    PageControl1->setTabVisible(PageControl1->indexOf(page), false);
  for (QWidget *button : {Button_Accept, Button_Cancel, Button_Finish})
    button->hide();
  Toolbar()->setEnabled(false);
  Pan_Setting->show();
  ShowSettingsPanel(*FDevice, Pan_Setting, false, [this] { EndSettingsEdit(); },
                    [this] {
                      FDevice->CalculateCharacteristic2();
                      FGraph->Refresh();
                    });
}

void TElementIDMTLForm::EndSettingsEdit() {
  Pan_Setting->hide();
  Gb_Setting->show();
  for (QWidget *page : {Tab_Appearance, TabSheet1})
    PageControl1->setTabVisible(PageControl1->indexOf(page), true);
  for (QWidget *button : {Button_Accept, Button_Cancel, Button_Finish})
    button->show();
  Toolbar()->setEnabled(true);
  SetDataChanged(Button_Accept->isEnabled() || FDevice->SettingsChanged());
  FDevice->FillStageLabels(QStringLiteral("Lab_Stage"), *this);
  const QSignalBlocker all(Chk_ShowAllCurves), directional(Chk_ShowDirectional);
  Chk_ShowAllCurves->setChecked(FDevice->ShowAllCurves());
  Chk_ShowDirectional->setChecked(FDevice->DirectionalInBlack);
}

// --- Checking, reverting, the diagram ---

bool TElementIDMTLForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  if (!HasLibraryKey(row))
    return RefuseOnPage(TabSheet1, findChild<QWidget *>(QStringLiteral("Button_LibSelect")), GetMessageText(5, 8001, 34));
  const std::pair<TDBEdit *, int> positives[] = {{DBEdit1, 2}, {DBEdit2, 3}, {DBEdit3, 4}};
  for (const auto &[edit, n] : positives)
    if (!(RowReal(n) > 0)) {
      int count = 0;
      return RefuseOnPage(TabSheet1, edit, FormatMessageText(5, 8001, 17, {edit->Caption(), QStringLiteral("0")}, count));
    }
  const QString problem = RelayElementSelectionProblem(ElementBits(), Ed_NumElms->value());
  if (!problem.isEmpty())
    return RefuseOnPage(TabSheet1, nullptr, problem);
  TTable &edited = EditElementRow();
  edited.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(1);
  edited.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(FSubclass);
  if (FSubclass == 40)
    FDevice->WriteElementData(edited);
  return true;
}

void TElementIDMTLForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  FDirectional = TableElementData->FieldByName(QStringLiteral("INTVAL4")).AsInteger();
  UpdateIDMTLLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                           TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  FLoading = true;
  ShowElementSelection();
  ShowStatus();
  FLoading = false;
}

void TElementIDMTLForm::StoreAppearance(bool &changed) {
  FForceRename = FDirectional != FDirectionalAtLoad;
  TElementProtectionDeviceForm::StoreAppearance(changed);
  FDirectionalAtLoad = FDirectional;
}
