#include "elementforms/ElementSynchronous.h"

#include "elementforms/ElementTransformer.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelMachine.h"
#include "libraryforms/LibKeySelOther.h"
#include "diagram/NetDiagWin.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/NetUtils.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr int MachineContext = 8006;
constexpr int MachineManualPage = 8;
// The change check sees INTVAL1 to INTVAL20: the controllers' links reach INTVAL20.
constexpr int SnapshotInts = 20;

QString MachineText(int number) { return GetMessageText(5, MachineContext, number); }

// The key's values shown on the pages, by label and data column.
struct TMachineValue {
  const char *Label;
  const char *Column;
  bool ParksData; // shown only for a key that holds the Park's-model data
};
constexpr TMachineValue MachineValues[] = {
    {"Label_MVA_Val", "REALVAL1", false},    {"Label_MW_Val", "REALVAL2", false},
    {"Label_kV_Val", "REALVAL3", false},     {"Label_Freq_Val", "REALVAL4", false},
    {"Label_Rp_Val", "REALVAL5", false},     {"Label_Xp_Val", "REALVAL6", false},
    {"Label_Rn_Val", "REALVAL7", false},     {"Label_Xn_Val", "REALVAL8", false},
    {"Label_Rz_Val", "REALVAL9", false},     {"Label_Xz_Val", "REALVAL10", false},
    {"Label_Rs_Val", "REALVAL11", true},     {"Label_Xs_Val", "REALVAL12", true},
    {"Label_Xpotier_Val", "REALVAL19", true}, {"Label_Xttd_Val", "REALVAL13", true},
    {"Label_Xtd_Val", "REALVAL14", true},    {"Label_Xsd_Val", "REALVAL15", true},
    {"Label_Tttd_Val", "REALVAL24", true},   {"Label_Ttd_Val", "REALVAL23", true},
    {"Label_Xttq_Val", "REALVAL16", true},   {"Label_Xtq_Val", "REALVAL17", true},
    {"Label_Xsq_Val", "REALVAL18", true},    {"Label_Tttq_Val", "REALVAL26", true},
    {"Label_Ttq_Val", "REALVAL25", true},    {"Label_I_field1_Val", "REALVAL20", true},
    {"Label_I_field2_Val", "REALVAL21", true}, {"Label_Inertia_Descr_Val", "REALVAL22", true}};

// The inertia value's least distance from its caption.
constexpr int InertiaValueGap = 8;

// The inertia units of the key, items 1 to 13 of the combo box.
constexpr int InertiaUnitCaptions[] = {55, 108, 109, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65};

constexpr TSetPointFields MotorSetPoints{12, "REALVAL3", 13, "REALVAL4", false, 111, 112};
constexpr TSetPointFields GeneratorSetPoints[] = {
    {11, "REALVAL1", 0, nullptr, true, 0, 0},
    {12, "REALVAL3", 11, "REALVAL1", true, 111, 0},
    {12, "REALVAL3", 13, "REALVAL4", false, 111, 112},
    {11, "REALVAL1", 14, "REALVAL2", true, 0, 0}};

QString KindWord(bool motor) { return GetMessageText(5, 8020, motor ? 142 : 143); }

} // namespace

int MachineNeutralMark(bool generatorNeutralsShown, bool earthed, double re, double xe) {
  if (!generatorNeutralsShown || !earthed)
    return 0;
  return re > 0 || xe > 0 ? 2 : 1;
}

const TSetPointFields &SetPointFields(bool motor, int generatorMode) {
  if (motor)
    return MotorSetPoints;
  return GeneratorSetPoints[std::clamp(generatorMode, 1, 4) - 1];
}

TElementSynchronousForm::TElementSynchronousForm(TNetDiagWin *owner)
    : TElementMachineForm(owner, CableTypecode, tcSynchronousMachine) {
  setObjectName(QStringLiteral("ElementSynchronousForm"));
  setWindowTitle(QStringLiteral("Synchronous"));
  FNeutral = std::make_unique<TNeutralEarth>(*this, QStringLiteral("Sync"), tcSynchronousMachine);
  FWindingNeutrals[0] = std::make_unique<TNeutralEarth>(*this, QStringLiteral("TW1"), StepUpWinding1);
  FWindingNeutrals[1] = std::make_unique<TNeutralEarth>(*this, QStringLiteral("TW2"), StepUpWinding2);
  BuildGeneralPage();
  BuildCablePage([this] { ShowChildPages(); });
  BuildStepUpPage();
  BuildMechanicalLoadPage();
  BuildNeutralPage();
  Chk_ShowAVRGovSymbol = new QCheckBox(QStringLiteral("AVR and/or Governor Symbol"), Gb_Appearance);
  Chk_ShowAVRGovSymbol->setObjectName(QStringLiteral("Chk_ShowAVRGovSymbol"));
  Gb_Appearance->layout()->addWidget(Chk_ShowAVRGovSymbol);
  connect(Chk_ShowAVRGovSymbol, &QCheckBox::clicked, this, [this] { MarkChanged(); });
  ConnectLibraryKeyPanel([this] { Button_SyncLibSelectClick(); }, [this] {
    UpdateSyncLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                            TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  });
}

TElementSynchronousForm::~TElementSynchronousForm() = default;

void TElementSynchronousForm::BuildGeneralPage() {
  QWidget *page = KindLayout()->parentWidget();
  TabSet1 = new QTabBar(page);
  TabSet1->setObjectName(QStringLiteral("TabSet1"));
  for (const QString &caption : {GetMessageText(5, 8001, 2), GetMessageText(5, 8001, 9), GetMessageText(5, 8001, 10),
                                 QStringLiteral("AVR"), QStringLiteral("Governor"), QStringLiteral("Synchronising Switch")})
    TabSet1->addTab(caption);
  KindLayout()->addWidget(TabSet1);
  Notebook1 = new QStackedWidget(page);
  Notebook1->setObjectName(QStringLiteral("Notebook1"));
  KindLayout()->addWidget(Notebook1);
  auto *data = new QWidget;
  Notebook1->addWidget(data);
  BuildDataPage(data);
  auto *sequence = new QWidget;
  Notebook1->addWidget(sequence);
  BuildLabelsPage(sequence, {{"Label_Rp", 23}, {"Label_Xp", 24}, {"Label_Rn", 25}, {"Label_Xn", 26}, {"Label_Rz", 27},
                             {"Label_Xz", 28}},
                  MachineContext);
  auto *model = new QWidget;
  Notebook1->addWidget(model);
  BuildModelPage(model);
  const std::pair<const char *, void (TElementSynchronousForm::*)(QWidget *)> controllers[] = {
      {"Page_AVR", &TElementSynchronousForm::BuildAvrPage},
      {"Page_Governor", &TElementSynchronousForm::BuildGovernorPage},
      {"Page_SynchSwitch", &TElementSynchronousForm::BuildSynchronisingPage}};
  for (const auto &[name, build] : controllers) {
    auto *controller = new QWidget;
    controller->setObjectName(QLatin1String(name));
    Notebook1->addWidget(controller);
    (this->*build)(controller);
  }
  connect(TabSet1, &QTabBar::currentChanged, this, [this](int tab) {
    if (!TabEnabled(tab)) {
      const QSignalBlocker quiet(TabSet1);
      TabSet1->setCurrentIndex(Notebook1->currentIndex());
      return;
    }
    Notebook1->setCurrentIndex(tab);
  });
}

void TElementSynchronousForm::BuildDataPage(QWidget *page) {
  auto *layout = new QVBoxLayout(page);
  Group_Model = new QGroupBox(page);
  Group_Model->setObjectName(QStringLiteral("Group_Model"));
  auto *model = new QHBoxLayout(Group_Model);
  Radio_Voltage = new QRadioButton(MachineText(1), Group_Model);
  Radio_Voltage->setObjectName(QStringLiteral("Radio_Voltage"));
  Radio_Parks = new QRadioButton(MachineText(2), Group_Model);
  Radio_Parks->setObjectName(QStringLiteral("Radio_Parks"));
  model->addWidget(Radio_Voltage);
  model->addWidget(Radio_Parks);
  layout->addWidget(Group_Model);
  connect(Radio_Voltage, &QRadioButton::clicked, this, &TElementSynchronousForm::Radio_VoltageClick);
  connect(Radio_Parks, &QRadioButton::clicked, this, &TElementSynchronousForm::Radio_ParksClick);

  RadioGroup_gType = new QGroupBox(MachineText(3), page);
  RadioGroup_gType->setObjectName(QStringLiteral("RadioGroup_gType"));
  auto *modes = new QVBoxLayout(RadioGroup_gType);
  FModes = new QButtonGroup(this);
  for (int item = 0; item < 4; ++item) {
    auto *radio = new QRadioButton(MachineText(4 + item), RadioGroup_gType);
    radio->setObjectName(QStringLiteral("RadioButton_gType%1").arg(item + 1));
    modes->addWidget(radio);
    FModes->addButton(radio, item);
  }
  connect(FModes, &QButtonGroup::idClicked, this, &TElementSynchronousForm::RadioGroup_gTypeClick);
  layout->addWidget(RadioGroup_gType);

  SyncGenGroupBox = new QGroupBox(MachineText(94), page);
  SyncGenGroupBox->setObjectName(QStringLiteral("SyncGenGroupBox"));
  auto *values = new QGridLayout(SyncGenGroupBox);
  const auto edit = [&](const char *labelName, const char *editName, int row) {
    auto *label = new QLabel(SyncGenGroupBox);
    label->setObjectName(QLatin1String(labelName));
    auto *e = new TDBEdit(SyncGenGroupBox);
    e->setObjectName(QLatin1String(editName));
    e->SetDataSource(&DataSource1);
    label->setBuddy(e);
    values->addWidget(label, row, 0);
    values->addWidget(e, row, 1);
    return std::pair{label, e};
  };
  QLabel *circuits = nullptr;
  std::tie(circuits, DBEdit_NumCcts) = edit("Label_NumCcts", "DBEdit_NumCcts", 0);
  circuits->setText(MachineText(10));
  DBEdit_NumCcts->SetDataField(QStringLiteral("INTVAL2"));
  std::tie(Label_Desc1, DBEdit_Desc1) = edit("Label_Desc1", "DBEdit_Desc1", 1);
  std::tie(Label_Desc2, DBEdit_Desc2) = edit("Label_Desc2", "DBEdit_Desc2", 2);
  layout->addWidget(SyncGenGroupBox);

  auto *key = AddLibraryKeyPanel(page, QString());
  key->setTitle(MachineText(93));
  layout->addWidget(key);
  auto *ratings = new QGroupBox(page);
  auto *ratingGrid = new QGridLayout(ratings);
  int row = 0;
  for (const auto &[name, caption] : {std::pair{"Label_MVA", 15}, {"Label_MW", 16}, {"Label_kV", 17}, {"Label_Freq", 18}}) {
    auto *l = new QLabel(MachineText(caption), ratings);
    l->setObjectName(QLatin1String(name));
    auto *v = new QLabel(ratings);
    v->setObjectName(QLatin1String(name) + QStringLiteral("_Val"));
    v->setProperty("Tag", 100);
    ratingGrid->addWidget(l, row, 0);
    ratingGrid->addWidget(v, row++, 1);
  }
  layout->addWidget(ratings);

  GroupBox4 = new QGroupBox(page);
  GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
  auto *children = new QHBoxLayout(GroupBox4);
  children->addWidget(FCable->MakeCheckBox(GroupBox4));
  GroupBox4->findChild<QCheckBox *>(QStringLiteral("CheckBox_Cable_Cable"))->setObjectName(QStringLiteral("CableCheckBox"));
  TransCheckBox = new QCheckBox(GetMessageText(5, 8001, 7), GroupBox4);
  TransCheckBox->setObjectName(QStringLiteral("TransCheckBox"));
  NECheckBox = new QCheckBox(GetMessageText(5, 8001, 8), GroupBox4);
  NECheckBox->setObjectName(QStringLiteral("NECheckBox"));
  children->addWidget(TransCheckBox);
  children->addWidget(NECheckBox);
  connect(TransCheckBox, &QCheckBox::clicked, this, &TElementSynchronousForm::TransCheckBoxClick);
  connect(NECheckBox, &QCheckBox::clicked, this, &TElementSynchronousForm::NECheckBoxClick);
  layout->addWidget(GroupBox4);
  BuildVoltageControl(page);
  layout->addWidget(GroupBox_VoltageControl);
  layout->addStretch(1);
}

void TElementSynchronousForm::BuildLabelsPage(QWidget *page, const std::vector<std::pair<const char *, int>> &rows,
                                              int captionContext) {
  auto *grid = new QGridLayout(page);
  int row = 0;
  for (const auto &[name, caption] : rows) {
    auto *l = new QLabel(GetMessageText(5, captionContext, caption), page);
    l->setObjectName(QLatin1String(name));
    auto *v = new QLabel(page);
    v->setObjectName(QLatin1String(name) + QStringLiteral("_Val"));
    v->setProperty("Tag", 100);
    grid->addWidget(l, row, 0);
    grid->addWidget(v, row++, 1);
  }
}

void TElementSynchronousForm::BuildModelPage(QWidget *page) {
  const auto caption = [](QWidget *parent, const char *name, int text) {
    auto *label = new QLabel(MachineText(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
  };
  const auto value = [](QWidget *parent, const char *name) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name) + QStringLiteral("_Val"));
    label->setProperty("Tag", 100);
    return label;
  };
  const auto group = [page](const char *name, int title) {
    auto *box = new QGroupBox(MachineText(title), page);
    box->setObjectName(QLatin1String(name));
    return std::pair{box, new QGridLayout(box)};
  };
  auto [stator, statorGrid] = group("GroupBox_Stator", 95);
  int row = 0;
  for (const auto &[name, text] : {std::pair{"Label_Rs", 30}, {"Label_Xs", 31}, {"Label_Xpotier", 32}}) {
    statorGrid->addWidget(caption(stator, name, text), row, 0);
    statorGrid->addWidget(value(stator, name), row++, 1);
  }
  // One row per quantity, its direct-axis value beside its quadrature-axis value.
  auto [axes, axisGrid] = group("GroupBox_Axis", 96);
  axisGrid->addWidget(caption(axes, "Label_Direct", 38), 0, 1);
  axisGrid->addWidget(caption(axes, "Label_Quadrature", 39), 0, 2);
  const struct {
    const char *Direct, *Quadrature;
    int Caption;
  } axisRows[] = {{"Label_Xttd", "Label_Xttq", 33}, {"Label_Xtd", "Label_Xtq", 34}, {"Label_Xsd", "Label_Xsq", 35},
                  {"Label_Tttd", "Label_Tttq", 36}, {"Label_Ttd", "Label_Ttq", 37}};
  row = 1;
  for (const auto &r : axisRows) {
    axisGrid->addWidget(caption(axes, r.Direct, r.Caption), row, 0);
    axisGrid->addWidget(value(axes, r.Direct), row, 1);
    axisGrid->addWidget(value(axes, r.Quadrature), row++, 2);
  }
  auto [saturation, saturationGrid] = group("GroupBox_Saturation", 50);
  row = 0;
  for (const auto &[name, text] : {std::pair{"Label_I_field1", 51}, {"Label_I_field2", 52}}) {
    saturationGrid->addWidget(caption(saturation, name, text), row, 0);
    saturationGrid->addWidget(value(saturation, name), row++, 1);
  }
  // The value sits under the units box, and right of its caption by at least the spacing,
  // whichever caption the units give it.
  auto [inertia, inertiaGrid] = group("GroupBox_In", 53);
  inertiaGrid->setHorizontalSpacing(InertiaValueGap);
  inertiaGrid->addWidget(caption(inertia, "Label_InertiaInd", 54), 0, 0);
  ComboBox_InertiaInd = new QComboBox(inertia);
  ComboBox_InertiaInd->setObjectName(QStringLiteral("ComboBox_InertiaInd"));
  for (int units : InertiaUnitCaptions)
    ComboBox_InertiaInd->addItem(MachineText(units));
  ComboBox_InertiaInd->setEnabled(false);
  inertiaGrid->addWidget(ComboBox_InertiaInd, 0, 1, Qt::AlignLeft);
  auto *inertiaCaption = new QLabel(GetMessageText(5, 8007, 88), inertia);
  inertiaCaption->setObjectName(QStringLiteral("Label_Inertia_Descr"));
  inertiaGrid->addWidget(inertiaCaption, 1, 0);
  inertiaGrid->addWidget(value(inertia, "Label_Inertia_Descr"), 1, 1);
  inertiaGrid->setColumnStretch(1, 1);
  RadioGroup_Rot = new QGroupBox(MachineText(80), page);
  RadioGroup_Rot->setObjectName(QStringLiteral("RadioGroup_Rot"));
  auto *rotor = new QHBoxLayout(RadioGroup_Rot);
  FRotor = new QButtonGroup(this);
  for (int item = 0; item < 2; ++item) {
    auto *radio = new QRadioButton(MachineText(81 + item), RadioGroup_Rot);
    rotor->addWidget(radio);
    FRotor->addButton(radio, item);
  }
  RadioGroup_Rot->setEnabled(false);
  auto *grid = new QGridLayout(page);
  grid->addWidget(stator, 0, 0);
  grid->addWidget(saturation, 1, 0);
  grid->addWidget(inertia, 2, 0);
  grid->addWidget(axes, 0, 1, 3, 1);
  grid->addWidget(RadioGroup_Rot, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
}

void TElementSynchronousForm::BuildStepUpPage() {
  TabSheet3 = InsertPage(2, "TabSheet3", 7);
  auto *layout = new QVBoxLayout(TabSheet3);
  auto *key = new QGroupBox(TabSheet3);
  auto *keyGrid = new QGridLayout(key);
  int row = 0;
  for (const auto &[part, caption] : {std::pair{"LibKey", 15}, {"LibDesc", 16}, {"LibSource", 275}}) {
    keyGrid->addWidget(new QLabel(GetMessageText(5, 8001, caption), key), row, 0);
    auto *value = new QLabel(key);
    value->setObjectName(QStringLiteral("Label_Trans%1_val").arg(QLatin1String(part)));
    keyGrid->addWidget(value, row++, 1);
  }
  auto *select = new QPushButton(GetMessageText(5, 8001, 25), key);
  select->setObjectName(QStringLiteral("TransLibSelectButton"));
  select->setAutoDefault(false);
  keyGrid->addWidget(select, row++, 0);
  TransLibSelectButton = select;
  connect(select, &QPushButton::clicked, this, &TElementSynchronousForm::TransLibSelectButtonClick);
  auto *circuits = new QLabel(GetMessageText(5, 8012, 1), key);
  circuits->setObjectName(QStringLiteral("Label_TransNumCcts"));
  DBEdit_TransNumCcts = new QLineEdit(key);
  DBEdit_TransNumCcts->setObjectName(QStringLiteral("DBEdit_TransNumCcts"));
  circuits->setBuddy(DBEdit_TransNumCcts);
  keyGrid->addWidget(circuits, row, 0);
  keyGrid->addWidget(DBEdit_TransNumCcts, row++, 1);
  connect(DBEdit_TransNumCcts, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
  auto *convind = new QComboBox(key);
  convind->setObjectName(QStringLiteral("ComboBox_TransConvind"));
  for (int item = 3; item <= 7; ++item)
    convind->addItem(GetMessageText(5, 8012, item));
  convind->setEnabled(false);
  keyGrid->addWidget(new QLabel(GetMessageText(5, 8012, 2), key), row, 0);
  keyGrid->addWidget(convind, row, 1);
  layout->addWidget(key);
  PageControl2 = new QTabBar(TabSheet3);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  WindingPages = new QStackedWidget(TabSheet3);
  WindingPages->setObjectName(QStringLiteral("WindingPages"));
  layout->addWidget(PageControl2);
  layout->addWidget(WindingPages);
  // The key's nameplate values come first, shown only for a key entered from a nameplate.
  PageControl2->addTab(QStringLiteral("General"));
  Tab_Nameplate = new QWidget;
  Tab_Nameplate->setObjectName(QStringLiteral("Tab_Nameplate"));
  BuildNameplatePage(Tab_Nameplate);
  WindingPages->addWidget(Tab_Nameplate);
  for (int n = 1; n <= 2; ++n) {
    PageControl2->addTab(GetMessageText(5, 8012, 39 + n));
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet%1").arg(5 + n));
    WindingPages->addWidget(sheet);
    auto *sheetLayout = new QVBoxLayout(sheet);
    auto *tabs = new QTabBar(sheet);
    tabs->setObjectName(QStringLiteral("TabSet_W%1").arg(n));
    for (int caption : {2, 9, 8})
      tabs->addTab(GetMessageText(5, 8001, caption));
    auto *pages = new QStackedWidget(sheet);
    sheetLayout->addWidget(tabs);
    sheetLayout->addWidget(pages);
    FWindingTabs[n - 1] = tabs;
    FWindingNotebooks[n - 1] = pages;
    const QString prefix = QStringLiteral("TW%1").arg(n);
    auto *data = new QWidget, *zero = new QWidget, *neutral = new QWidget;
    auto *dataGrid = new QGridLayout(data);
    auto *zeroGrid = new QGridLayout(zero);
    const auto value = [&](QWidget *p, QGridLayout *grid, const char *part, const QString &caption, int at) {
      grid->addWidget(new QLabel(caption, p), at, 0);
      auto *v = new QLabel(p);
      v->setObjectName(QStringLiteral("Label_%1_%2_val").arg(prefix, QLatin1String(part)));
      v->setProperty("Tag", 300);
      grid->addWidget(v, at, 1);
    };
    value(data, dataGrid, "TapPos", GetMessageText(5, 8012, 11), 0);
    value(data, dataGrid, "MVA", GetMessageText(5, 8012, 12), 1);
    value(data, dataGrid, "kV", GetMessageText(5, 8012, 13), 2);
    dataGrid->addWidget(new QLabel(GetMessageText(5, 8012, 14), data), 3, 0);
    auto *type = new QComboBox(data);
    type->setObjectName(QStringLiteral("ComboBox_%1_wType").arg(prefix));
    for (int caption : WindingConnectionCaptions)
      type->addItem(GetMessageText(5, 8012, caption));
    type->setEnabled(false);
    dataGrid->addWidget(type, 3, 1);
    dataGrid->addWidget(new QLabel(GetMessageText(5, 8012, 15), data), 4, 0);
    auto *angle = new QComboBox(data);
    angle->setObjectName(QStringLiteral("ComboBox_%1_Angle").arg(prefix));
    angle->setEnabled(false);
    dataGrid->addWidget(angle, 4, 1);
    value(data, dataGrid, "R", QStringLiteral("R"), 5);
    value(data, dataGrid, "X", QStringLiteral("X"), 6);
    dataGrid->setRowStretch(7, 1);
    value(zero, zeroGrid, "Rz", QStringLiteral("R0"), 0);
    value(zero, zeroGrid, "Xz", QStringLiteral("X0"), 1);
    zeroGrid->setRowStretch(2, 1);
    FWindingNeutrals[n - 1]->BuildPage(neutral);
    FWindingNeutrals[n - 1]->OnShowPage = [this, n] {
      PageControl1->setCurrentWidget(TabSheet3);
      PageControl2->setCurrentIndex(n);
      FWindingTabs[n - 1]->setCurrentIndex(2);
    };
    for (QWidget *p : {data, zero, neutral})
      pages->addWidget(p);
    connect(tabs, &QTabBar::currentChanged, this, [this, n](int tab) {
      // The neutral earthing page is the earthed winding's only.
      if (tab == 2 && !FWindingNeutrals[n - 1]->Earthed()) {
        const QSignalBlocker quiet(FWindingTabs[n - 1]);
        FWindingTabs[n - 1]->setCurrentIndex(FWindingNotebooks[n - 1]->currentIndex());
        return;
      }
      FWindingNotebooks[n - 1]->setCurrentIndex(tab);
    });
  }
  connect(PageControl2, &QTabBar::currentChanged, WindingPages, &QStackedWidget::setCurrentIndex);
  ShowStepUpNameplate(nullptr);
}

void TElementSynchronousForm::ShowStepUpNameplate(const TTwoWdgTransformerLibData *nameplate) {
  if (nameplate) {
    ShowNameplateValues(*Tab_Nameplate, *nameplate);
    PageControl2->setTabVisible(0, true);
    PageControl2->setCurrentIndex(0);
    return;
  }
  PageControl2->setCurrentIndex(1);
  PageControl2->setTabVisible(0, false);
}

void TElementSynchronousForm::BuildNeutralPage() {
  TabSheet5 = InsertPage(4, "TabSheet5", 8);
  FNeutral->BuildPage(TabSheet5);
  FNeutral->OnShowPage = [this] { PageControl1->setCurrentWidget(TabSheet5); };
}

bool TElementSynchronousForm::LoadWindow() {
  if (!LoadMachineWindow(MachineManualPage))
    return false;
  AddDocTable([this](TDocTableRow &row) {
    return ChildDocTableRow(row, StepUpTypecode, FStepUp.State, FStepUp.LibraryNo, FStepUp.KeyCode);
  }, StepUpTypecode);
  FLoading = true;
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    const bool motor = IsMotor();
    if (Subtype() != 1 && Subtype() != 2)
      ShowErrorMessage(QStringLiteral("Invalid subclass in TElementSynchronousForm.FormShow"));
    LoadControllers();
    Toolbar()->SetHelpTopic(motor ? QStringLiteral("Element_Data_SynchronousMotor")
                                  : QStringLiteral("Element_Data_SynchronousGenerator"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, motor ? 11 : 5));
    Group_Model->setTitle(MachineText(motor ? 98 : 0));
    RadioGroup_gType->setVisible(!motor);
    RadioGroup_Rot->setVisible(motor);
    if (IsNewRecord()) {
      TTable &edited = InitNewMachineRow();
      if (!motor && edited.FieldByName(QStringLiteral("INTVAL4")).AsInteger() < 1)
        edited.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(1);
    }
    if (!motor)
      if (QAbstractButton *mode = FModes->button(row.FieldByName(QStringLiteral("INTVAL4")).AsInteger() - 1))
        mode->setChecked(true);
    ShowGeneratorModeFields();
    (row.FieldByName(QStringLiteral("INTVAL6")).AsInteger() == VoltageBehindReactance ? Radio_Voltage : Radio_Parks)
        ->setChecked(true);
    FCable->Reset();
    FNeutral->Reset();
    for (auto &neutral : FWindingNeutrals)
      neutral->Reset();
    FStepUp = {};
    if (EditMode() == ModePaste) {
      if (!CopySourceChildren())
        Abort(2);
    } else if (!IsNewRecord()) {
      LoadChildren();
    }
    FCable->SetBusbar(row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
    UpdateSyncLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                            row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    FCable->ShowKey();
    UpdateTransLibraryFields();
    ShowControllers();
    const bool view = EditMode() == ModeView;
    FCable->SetReadOnly(view);
    FNeutral->SetReadOnly(view);
    for (auto &neutral : FWindingNeutrals)
      neutral->SetReadOnly(view);
    for (QWidget *w : {static_cast<QWidget *>(TransCheckBox), static_cast<QWidget *>(NECheckBox), TransLibSelectButton,
                       static_cast<QWidget *>(Group_Model), static_cast<QWidget *>(RadioGroup_gType)})
      w->setEnabled(!view);
    for (QLineEdit *e : {static_cast<QLineEdit *>(DBEdit_NumCcts), static_cast<QLineEdit *>(DBEdit_Desc1),
                         static_cast<QLineEdit *>(DBEdit_Desc2), DBEdit_TransNumCcts})
      e->setReadOnly(view);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet4), motor && EditMode() != ModeNew);
    if (EditMode() == ModeNew) {
      for (QWidget *w : {static_cast<QWidget *>(Radio_Parks), static_cast<QWidget *>(RadioGroup_gType),
                         static_cast<QWidget *>(SyncGenGroupBox), static_cast<QWidget *>(GroupBox4)})
        w->setEnabled(false);
      ShowLibKeySelFormLater([this] { Button_SyncLibSelectClick(); });
    }
    ShowChildPages();
    if (view)
      DisableButtonsForViewing();
    DataSource1.DataChanged();
    FillLibraryFields(SnapshotInts, 5, 4);
    FChildSnapshot = ChildSnapshot();
  });
}

void TElementSynchronousForm::DisableButtonsForViewing() {
  // Whatever a page holds, the controllers' select and deselect buttons among it; a key's
  // view button still shows the key, and the tab rows still scroll.
  for (QWidget *sheet : {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5})
    for (QAbstractButton *button : sheet->findChildren<QAbstractButton *>())
      if (!button->objectName().startsWith(QLatin1String("Button_LibView")) &&
          !qobject_cast<QTabBar *>(button->parentWidget()))
        button->setEnabled(false);
}

void TElementSynchronousForm::FormShow() {
  TElementMainForm::FormShow();
  // Opened by a click on the machine's controller symbol: the model the controllers work on.
  const TDiagramItemRef *opener = OwnerWindow() ? OwnerWindow()->HitItem() : nullptr;
  if (opener && opener->Typecode == tcSynchronousMachine && opener->SeqNo == SeqNo() &&
      (opener->HotspotKind == hkAvrSymbol || opener->HotspotKind == hkGovernorSymbol)) {
    PageControl1->setCurrentWidget(TabSheet1);
    TabSet1->setCurrentIndex(PageModel);
  }
}

void TElementSynchronousForm::ShowGeneratorModeFields() {
  TTable &row = *TableElementData;
  const TSetPointFields &fields = SetPointFields(IsMotor(), row.FieldByName(QStringLiteral("INTVAL4")).AsInteger());
  const auto bind = [this](QLabel *label, TDBEdit *edit, int caption, const char *column, int hint) {
    label->setVisible(caption != 0);
    edit->setVisible(caption != 0);
    if (caption == 0)
      return;
    label->setText(MachineText(caption));
    edit->SetDataField(QLatin1String(column));
    const QString text = hint ? MachineText(hint) : QString();
    label->setToolTip(text);
    edit->setToolTip(text);
  };
  bind(Label_Desc1, DBEdit_Desc1, fields.Caption1, fields.Column1, fields.Hint1);
  bind(Label_Desc2, DBEdit_Desc2, fields.Caption2, fields.Column2, fields.Hint2);
  GroupBox_VoltageControl->setVisible(fields.VoltageControl);
}

void TElementSynchronousForm::RadioGroup_gTypeClick(int item) {
  if (FLoading)
    return;
  DataSource1.UpdateRecord();
  EditElementRow().FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(item + 1);
  DataSource1.Changed();
  ShowGeneratorModeFields();
}

void TElementSynchronousForm::Radio_VoltageClick() {
  if (FLoading)
    return;
  EditElementRow().FieldByName(QStringLiteral("INTVAL6")).SetAsInteger(VoltageBehindReactance);
  DataSource1.Changed();
  RefreshControllerTabs();
}

void TElementSynchronousForm::Radio_ParksClick() {
  if (FLoading)
    return;
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("INTVAL6")).SetAsInteger(ParksEquations);
  // An AVR needs the busbar it controls: one without is dropped. The busbar stays while the
  // load flow controls its voltage from this machine.
  if (row.FieldByName(QStringLiteral("KEY2CODE")).AsInteger() <= 0 ||
      row.FieldByName(QStringLiteral("INTVAL7")).AsInteger() == 0) {
    row.FieldByName(QStringLiteral("KEY2CODE")).SetAsInteger(0);
    row.FieldByName(QStringLiteral("LIBKEY2")).SetAsString(QString());
    if (row.FieldByName(QStringLiteral("INTVAL16")).AsInteger() != 1)
      row.FieldByName(QStringLiteral("INTVAL7")).SetAsInteger(0);
  }
  DataSource1.Changed();
  ShowAVRKey();
  ShowGovernorKey();
  ShowAVRControlBusbar();
  RefreshControllerTabs();
}

void TElementSynchronousForm::Button_SyncLibSelectClick() {
  SelectLibraryKeyClick(&LibKeySelClass<TFrm_LibKeySelMachine_Synchronous>, [this](int libraryNo, int32_t code) {
    for (QWidget *w : {static_cast<QWidget *>(RadioGroup_gType), static_cast<QWidget *>(SyncGenGroupBox),
                       static_cast<QWidget *>(GroupBox4)})
      w->setEnabled(true);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet4), IsMotor());
    UpdateSyncLibraryFields(libraryNo, code);
    TTable *record = LibraryKeyRecord(libraryNo, code, 0);
    if (!record)
      return;
    TTable &row = EditElementRow();
    row.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(record->FieldByName(QStringLiteral("INTVAL3")).AsInteger());
    const bool simple = record->FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1;
    row.FieldByName(QStringLiteral("INTVAL6")).SetAsInteger(simple ? VoltageBehindReactance : ParksEquations);
    (simple ? Radio_Voltage : Radio_Parks)->setChecked(true);
    if (simple)
      RefreshControllerTabs();
    else
      Radio_ParksClick();
  });
}

void TElementSynchronousForm::UpdateSyncLibraryFields(int libraryIndex, int32_t code) {
  ComboBox_InertiaInd->setCurrentIndex(0);
  ClearLabelsByTag(100);
  std::vector<TKeyValueLabel> values;
  for (const TMachineValue &v : MachineValues)
    if (!v.ParksData)
      values.push_back({findChild<QLabel *>(QLatin1String(v.Label)), v.Column});
  ShowLibraryKeyValues(QStringLiteral("TElementSynchronousForm.UpdateSyncLibraryFields"), libraryIndex, code, values,
                       [this](TTable &data, const QColor &colour) {
                         const bool simple = data.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1;
                         Radio_Parks->setEnabled(!simple && EditMode() != ModeView);
                         if (!simple) {
                           for (const TMachineValue &v : MachineValues)
                             if (v.ParksData)
                               ShowValue(findChild<QLabel *>(QLatin1String(v.Label)), colour,
                                         data.FieldByName(QLatin1String(v.Column)).AsFloat());
                           const int units = data.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
                           ComboBox_InertiaInd->setCurrentIndex(units >= 1 && units <= 13 ? units - 1 : 0);
                         }
                         if (!IsMotor())
                           return;
                         const int rotor = data.FieldByName(QStringLiteral("INTVAL4")).AsInteger();
                         if (rotor != 0 && rotor != 1)
                           ShowErrorMessage(QStringLiteral("Invalid rotor impedance value (RotorInd) in "
                                                           "TElementSynchronousForm.UpdateSyncLibraryFields"));
                         FRotor->button(rotor == 1 ? 1 : 0)->setChecked(true);
                       });
  SetControlText(QStringLiteral("Label_Inertia_Descr"),
                 GetMessageText(5, 8007, ComboBox_InertiaInd->currentIndex() == 0 ? 88 : 89));
}

// --- The children ---

void TElementSynchronousForm::LoadChildren() {
  TTable &search = *SearchTable();
  FCable->Load(search, SeqNo());
  FNeutral->Find(tcSynchronousMachine, SeqNo());
  LoadStepUp();
}

void TElementSynchronousForm::LoadStepUp() {
  TTable &search = *SearchTable();
  const bool live = search.FindKey({StepUpTypecode, SeqNo(), 0, 0});
  if (!live && !search.FindKey({StepUpTypecode, SeqNo()}))
    return;
  FStepUp.State = SavedChildState(live ? 0 : -1);
  FStepUp.Values.Read(search);
  FStepUp.LibraryNo = search.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  FStepUp.KeyCode = search.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  FStepUp.KeyName = search.FieldByName(QStringLiteral("LIBKEY1")).AsString();
  DBEdit_TransNumCcts->setText(QString::number(FStepUp.Values.IntValue(1)));
  for (int n = 1; n <= 2; ++n) {
    const int typecode = n == 1 ? StepUpWinding1 : StepUpWinding2;
    if (!search.FindKey({typecode, SeqNo(), 0, 0}) && !search.FindKey({typecode, SeqNo()})) {
      int count = 0;
      throw Exception(FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 40 + n)}, count));
    }
    TStepUpWinding &w = FStepUp.Windings[n - 1];
    w.Values.Read(search);
    w.Connection = w.Values.IntValue(1);
    w.SequenceData = w.Values.IntValue(2);
    FWindingNeutrals[n - 1]->Find(tcSynchronousMachine, SeqNo());
  }
}

void TElementSynchronousForm::ShowChildPages() {
  const auto show = [this](QWidget *sheet, bool shown) { PageControl1->setTabVisible(PageControl1->indexOf(sheet), shown); };
  show(TabSheet2, FCable->Present());
  const bool stepUp = FStepUp.State == TChildState::New || FStepUp.State == TChildState::Live;
  show(TabSheet3, stepUp);
  show(TabSheet5, FNeutral->Earthed());
  const QSignalBlocker quietTrans(TransCheckBox), quietNeutral(NECheckBox);
  TransCheckBox->setChecked(stepUp);
  NECheckBox->setChecked(FNeutral->Earthed());
}

void TElementSynchronousForm::NECheckBoxClick() {
  if (FLoading)
    return;
  if (FNeutral->SetPresent(NECheckBox->isChecked()))
    MarkChanged();
  ShowChildPages();
  if (FNeutral->Earthed())
    PageControl1->setCurrentWidget(TabSheet5);
}

void TElementSynchronousForm::SetStepUpTransformer(bool present) {
  const TChildState before = FStepUp.State;
  FStepUp.State = ChildStateAfter(FStepUp.State, present);
  if (FStepUp.State == before)
    return;
  if (present) {
    FStepUp.Values = {};
    FStepUp.Values.Int[1] = 2;
    FStepUp.LibraryNo = 0;
    FStepUp.KeyCode = 0;
    FStepUp.KeyName.clear();
    for (TStepUpWinding &w : FStepUp.Windings)
      w = {};
  }
  MarkChanged();
}

void TElementSynchronousForm::TransCheckBoxClick() {
  if (FLoading)
    return;
  const bool present = TransCheckBox->isChecked();
  SetStepUpTransformer(present);
  if (!present)
    for (auto &neutral : FWindingNeutrals)
      neutral->SetPresent(false);
  ShowChildPages();
  UpdateTransLibraryFields();
  if (!present)
    return;
  PageControl1->setCurrentWidget(TabSheet3);
  if (DBEdit_TransNumCcts->text().toInt() == 0)
    DBEdit_TransNumCcts->setText(QStringLiteral("1"));
  TransLibSelectButtonClick();
}

void TElementSynchronousForm::TransLibSelectButtonClick() {
  try {
    TLibKeyRef key;
    if (!ChooseLibraryKey(&LibKeySelClass<TFrm_LibKeySelOther_Transformer2Wdg>, key))
      return;
    FStepUp.LibraryNo = key.LibraryNo;
    FStepUp.KeyCode = key.LibCode;
    FStepUp.KeyName = key.KeyName;
    MarkChanged();
    for (int n = 1; n <= 2; ++n) {
      TTable *record = LibraryKeyRecord(key.LibraryNo, key.LibCode, n);
      if (!record) {
        int count = 0;
        ShowErrorMessage(FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 4)}, count));
        return;
      }
      TStepUpWinding &w = FStepUp.Windings[n - 1];
      w.Connection = record->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
      w.SequenceData = record->FieldByName(QStringLiteral("INTVAL2")).AsInteger();
      if (w.Connection < WdgYN || w.Connection > WdgZN)
        ShowErrorMessage(QStringLiteral("Invalid wType in TElementSynchronousForm.TransLibSelectButtonClick"));
      else
        FWindingNeutrals[n - 1]->SetPresent(WindingEarthed(w.Connection));
    }
    UpdateTransLibraryFields();
    TransLibraryValidated();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TElementSynchronousForm::UpdateTransLibraryFields() {
  ClearLabelsByTag(300);
  for (const char *part : {"LibKey", "LibDesc", "LibSource"})
    SetControlText(QStringLiteral("Label_Trans%1_val").arg(QLatin1String(part)), QString());
  for (int n = 1; n <= 2; ++n)
    SetControlText(QStringLiteral("Label_TW%1_TapPos_val").arg(n), FormValueText(FStepUp.Windings[n - 1].Values.RealValue(1)));
  if (FStepUp.LibraryNo == 0 || FStepUp.KeyCode == 0) {
    ShowStepUpNameplate(nullptr);
    SetControlText(QStringLiteral("Label_TransLibKey_val"), GetMessageText(5, 8001, 38));
    for (const char *combo : {"ComboBox_TW1_wType", "ComboBox_TW2_wType", "ComboBox_TW1_Angle", "ComboBox_TW2_Angle"})
      if (auto *box = findChild<QComboBox *>(QLatin1String(combo)))
        box->setCurrentIndex(0);
    return;
  }
  try {
    TLibDBTables &tables = LocateLibraryKey(FStepUp.LibraryNo, FStepUp.KeyCode);
    SetControlText(QStringLiteral("Label_TransLibSource_val"), tables.LibraryName());
    SetControlText(QStringLiteral("Label_TransLibKey_val"), tables.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString());
    SetControlText(QStringLiteral("Label_TransLibDesc_val"),
                   tables.KeyTable().FieldByName(QStringLiteral("DESCRIPTION")).AsString());
    findChild<QComboBox *>(QStringLiteral("ComboBox_TransConvind"))
        ->setCurrentIndex(tables.DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger() - 1);
    for (int n = 1; n <= 2; ++n)
      if (TTable *record = LibraryKeyRecord(FStepUp.LibraryNo, FStepUp.KeyCode, n))
        ShowWindingLibraryValues(QStringLiteral("TW%1").arg(n), *record, palette().color(QPalette::WindowText));
    TTable *main = LibraryKeyRecord(FStepUp.LibraryNo, FStepUp.KeyCode, 0);
    const std::unique_ptr<TTwoWdgTransformerLibData> nameplate =
        main ? LoadTwoWdgTransformerLibData(tables.KeyTable(), *main, main->TableName()) : nullptr;
    ShowStepUpNameplate(nameplate.get());
  } catch (const std::exception &) {
    ShowStepUpNameplate(nullptr);
    int count = 0;
    ShowErrorMessage(FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 4)}, count));
  }
}

bool TElementSynchronousForm::RefuseOnSheet(QWidget *sheet, QWidget *control, const QString &message) {
  return RefuseOnPage(sheet, control, message);
}


bool TElementSynchronousForm::TransLibraryValidated() {
  int count = 0;
  const auto refuse = [&](int winding, const QString &message) {
    PageControl1->setCurrentWidget(TabSheet3);
    if (winding > 0)
      PageControl2->setCurrentIndex(winding);
    return RefuseOnSheet(TabSheet3, TransLibSelectButton, message);
  };
  const QString missing = FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 4)}, count);
  TTable *main = LibraryKeyRecord(FStepUp.LibraryNo, FStepUp.KeyCode, 0);
  if (!main)
    return refuse(0, missing);
  const int convind = main->FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  for (int n = 1; n <= 2; ++n) {
    TTable *record = LibraryKeyRecord(FStepUp.LibraryNo, FStepUp.KeyCode, n);
    if (!record)
      return refuse(n, missing);
    const double mva = record->FieldByName(QStringLiteral("REALVAL1")).AsFloat();
    const double kv = record->FieldByName(QStringLiteral("REALVAL2")).AsFloat();
    const double r = record->FieldByName(QStringLiteral("REALVAL4")).AsFloat();
    const double x = record->FieldByName(QStringLiteral("REALVAL5")).AsFloat();
    if (n == 1) {
      double busbarKV = 0, frequency = 0;
      if (!FindBusbar(busbarKV, frequency))
        return refuse(n, FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
      if (!WindingVoltageFits(kv, busbarKV))
        return refuse(n, GetMessageText(5, 8012, 94));
    }
    if (!ImpedanceOkay(convind, r, x, kv, BaseMVA(), mva))
      return refuse(n, FormatMessageText(5, 8001, 39, {FormValueText(NegligibleImpedance)}, count));
  }
  return true;
}

bool TElementSynchronousForm::SyncLibraryValidated() {
  TTable &row = *TableElementData;
  const QString kind = KindWord(IsMotor());
  int count = 0;
  const auto refuse = [&](const QString &message) {
    return Refuse(PageData, findChild<QWidget *>(QStringLiteral("Button_LibSelect")), message);
  };
  TTable *data = LibraryKeyRecord(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                                  row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger(), 0);
  if (!data)
    return refuse(FormatMessageText(5, 8001, 37, {kind}, count));
  const int model = row.FieldByName(QStringLiteral("INTVAL6")).AsInteger();
  if (data->FieldByName(QStringLiteral("INTVAL5")).AsInteger() < (model == ParksEquations ? 2 : 1))
    return refuse(MachineText(103));
  const double ratedKV = data->FieldByName(QStringLiteral("REALVAL3")).AsFloat();
  const double ratedHz = data->FieldByName(QStringLiteral("REALVAL4")).AsFloat();
  const bool stepUp = TransCheckBox->isChecked();
  // A step-up transformer without its key is refused by its own check.
  if (stepUp && FStepUp.KeyCode == 0)
    return true;
  double kV = 0, frequency = 0;
  if (!FindBusbar(kV, frequency))
    return refuse(FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
  if (stepUp) {
    TTable *winding = LibraryKeyRecord(FStepUp.LibraryNo, FStepUp.KeyCode, 2);
    if (!winding)
      return refuse(FormatMessageText(5, 8001, 37, {GetMessageText(5, 8020, 4)}, count));
    kV = winding->FieldByName(QStringLiteral("REALVAL2")).AsFloat();
  }
  if (!FloatGreaterOrEqual(ratedKV, kV))
    return refuse(stepUp ? FormatMessageText(5, MachineContext, 101, {kind}, count)
                         : FormatMessageText(5, 8001, 31, {kind}, count));
  if (!FloatsEqual(ratedHz, frequency, 0))
    return refuse(QStringLiteral(
        "Please ensure that the rated frequency of the machine is the same as that of the busbar it is connected to."));
  if (!FloatLessOrEqual(ratedKV, 1.2 * kV))
    ShowInfoMessage(FormatMessageText(5, MachineContext, stepUp ? 102 : 100, {kind}, count));
  return true;
}

bool TElementSynchronousForm::SpecificDataOkay() {
  DataSource1.UpdateRecord();
  TTable &row = *TableElementData;
  int count = 0;
  const auto bounds = [&](const QString &caption, const QString &low, const QString &high) {
    return FormatMessageText(5, 8001, 18, {StripAmpersands(caption), low, high}, count);
  };
  if (TransCheckBox->isChecked()) {
    bool readable = false;
    const int circuits = DBEdit_TransNumCcts->text().toInt(&readable);
    if (!readable || circuits < 1 || circuits > 999)
      return RefuseOnSheet(TabSheet3, DBEdit_TransNumCcts,
                           bounds(GetMessageText(5, 8012, 1), QStringLiteral("0"), QStringLiteral("1000")));
    if (FStepUp.KeyCode == 0 || FStepUp.KeyName.trimmed().isEmpty())
      return RefuseOnSheet(TabSheet3, TransLibSelectButton,
                           FormatMessageText(5, 8001, 30, {GetMessageText(5, 8020, 4)}, count));
    if (!TransLibraryValidated())
      return false;
  }
  const int machines = row.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  if (machines < 1 || machines > 999)
    return Refuse(PageData, DBEdit_NumCcts, bounds(MachineText(10), QStringLiteral("0"), QStringLiteral("1000")));
  const int mode = row.FieldByName(QStringLiteral("INTVAL4")).AsInteger();
  if (!IsMotor() && mode != 3) {
    const double voltage = row.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
    if (!(voltage > 0 && voltage < 10))
      return Refuse(PageData, mode == 2 ? DBEdit_Desc2 : DBEdit_Desc1,
                    bounds(MachineText(11), QStringLiteral("0"), QStringLiteral("10")));
  }
  if (!IsMotor() && mode == 4) {
    const double angle = row.FieldByName(QStringLiteral("REALVAL2")).AsFloat();
    const auto inside = [angle](double bound, bool below) {
      return (below ? angle < bound : angle > bound) || FloatsEqual(angle, bound, 0);
    };
    if (!inside(360, true) || !inside(-360, false))
      return Refuse(PageData, DBEdit_Desc2, bounds(MachineText(14), QStringLiteral("-360"), QStringLiteral("360")));
  }
  if (!HasLibraryKey(row))
    return Refuse(PageData, findChild<QWidget *>(QStringLiteral("Button_LibSelect")),
                  FormatMessageText(5, 8001, 30, {GetMessageText(5, 8020, 8)}, count));
  if (!SyncLibraryValidated() || !ControllersValidated())
    return false;
  if (FCable->Present() && !FCable->Validated())
    return false;
  if (FNeutral->Earthed() && !FNeutral->Validated())
    return false;
  if (TransCheckBox->isChecked())
    for (auto &neutral : FWindingNeutrals)
      if (neutral->Earthed() && !neutral->Validated())
        return false;
  if (row.FieldByName(QStringLiteral("INTVAL16")).AsInteger() == 1 &&
      !SearchTable()->FindKey({tcBusbar, row.FieldByName(QStringLiteral("INTVAL7")).AsInteger()}))
    return Refuse(
        PageData, nullptr,
        QStringLiteral("You have chosen to control voltage a remote busbar. Please choose the remote busbar."));
  UpdateControllerFlags();
  // The row keeps one set of model parameters: the governor's when its model has any, else the
  // AVR's. Without the controllers' model the parameters stay as they are.
  if (row.FieldByName(QStringLiteral("INTVAL6")).AsInteger() == ParksEquations)
    (FGovernor->HasParameters() ? FGovernor : FAvr)->SaveParameters();
  return true;
}

std::vector<double> TElementSynchronousForm::ChildSnapshot() const {
  std::vector<double> values = FCable->Snapshot();
  values.insert(values.end(), {double(FStepUp.State), double(FStepUp.KeyCode), DBEdit_TransNumCcts->text().toDouble()});
  for (const std::vector<double> &child : {FNeutral->Snapshot(), FWindingNeutrals[0]->Snapshot(),
                                           FWindingNeutrals[1]->Snapshot()})
    values.insert(values.end(), child.begin(), child.end());
  return values;
}

bool TElementSynchronousForm::NoteChanges() {
  const bool changed = !SnapshotUnchanged(SnapshotInts, 5, 4) || ChildSnapshot() != FChildSnapshot ||
                       FAvr->HasChanged() || FGovernor->HasChanged();
  return NoteMachineChanges(changed);
}

void TElementSynchronousForm::StoreFormValues() {
  TElementMainForm::StoreFormValues();
  WriteChildRows([this](TTable &table, std::vector<std::pair<int, int>> &newRows) {
    WriteStepUp(newRows);
    FCable->Write(table, SeqNo(), newRows);
    FNeutral->Write(table, SeqNo(), newRows);
    for (auto &neutral : FWindingNeutrals)
      neutral->Write(table, SeqNo(), newRows);
  });
}

void TElementSynchronousForm::WriteStepUp(std::vector<std::pair<int, int>> &newRows) {
  if (!ChildHasRow(FStepUp.State))
    return;
  TTable &table = *TableElementData;
  const auto row = [&](int typecode, int parent, const TChildValues &values) {
    if (table.FindKey({typecode, SeqNo(), 0, 0}) || table.FindKey({typecode, SeqNo()})) {
      table.Edit();
    } else {
      table.Append();
      InitNewRecord(table, typecode, SeqNo());
      table.FieldByName(QStringLiteral("PARENTTC")).SetAsInteger(parent);
      table.FieldByName(QStringLiteral("PARENTSEQ")).SetAsInteger(SeqNo());
      newRows.emplace_back(typecode, SeqNo());
    }
    values.Write(table);
    table.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(ChildRecType(FStepUp.State));
    table.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  };
  FStepUp.Values.Int[0] = DBEdit_TransNumCcts->text().toInt();
  FStepUp.Values.Int[1] = 2;
  row(StepUpTypecode, tcSynchronousMachine, FStepUp.Values);
  table.FieldByName(QStringLiteral("LIBKEY1")).SetAsString(FStepUp.KeyName);
  table.FieldByName(QStringLiteral("KEY1LIB")).SetAsInteger(FStepUp.LibraryNo);
  table.FieldByName(QStringLiteral("KEY1CODE")).SetAsInteger(FStepUp.KeyCode);
  table.Post();
  for (int n = 1; n <= 2; ++n) {
    TStepUpWinding &w = FStepUp.Windings[n - 1];
    w.Values.Int[0] = w.Connection;
    w.Values.Int[1] = w.SequenceData;
    w.Values.Int[2] = WindingEarthed(w.Connection) ? FWindingNeutrals[n - 1]->SeqNo() : 0;
    row(n == 1 ? StepUpWinding1 : StepUpWinding2, StepUpTypecode, w.Values);
    table.Post();
  }
}

void TElementSynchronousForm::StoreAppearance(bool &changed) {
  TElementMainForm::StoreAppearance(changed);
  const uint8_t symbols = Chk_ShowAVRGovSymbol->isChecked() ? 1 : 0;
  if (TElementHeaderRec *header = HeaderRecord(); header && header->AdditionalSymbolsShown != symbols) {
    header->AdditionalSymbolsShown = symbols;
    changed = true;
  }
  SetDashedConnectionInWindows(NetworkId(), DataStateId(), tcSynchronousMachine, SeqNo(), FCable->Present());
  ShowNeutralMark();
}

void TElementSynchronousForm::ShowNeutralMark() {
  const int mark =
      MachineNeutralMark(ProgramSettings.ShowGeneratorNeutrals, FNeutral->Earthed(), FNeutral->Re(), FNeutral->Xe());
  UpdateHeaderInWindows(NetworkId(), DataStateId(), tcSynchronousMachine, SeqNo(),
                        [mark](TElementHeaderRec &header) { header.NeutralEarthing = mark; });
}

void TElementSynchronousForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  FLoading = true;
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  TTable &row = *TableElementData;
  (row.FieldByName(QStringLiteral("INTVAL6")).AsInteger() == VoltageBehindReactance ? Radio_Voltage : Radio_Parks)
      ->setChecked(true);
  if (QAbstractButton *mode = FModes->button(row.FieldByName(QStringLiteral("INTVAL4")).AsInteger() - 1))
    mode->setChecked(true);
  ShowGeneratorModeFields();
  UpdateSyncLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                          row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  if (EditMode() == ModeView || EditMode() == ModeEdit) {
    FCable->Reset();
    FNeutral->Reset();
    for (auto &neutral : FWindingNeutrals)
      neutral->Reset();
    FStepUp = {};
    LoadChildren();
    FCable->ShowKey();
    UpdateTransLibraryFields();
  }
  ShowChildPages();
  const int page = TabSet1->currentIndex();
  ShowControllers();
  TabSet1->setCurrentIndex(TabEnabled(page) ? page : PageData);
  SetDataChanged(false);
}

bool TElementSynchronousForm::CopySourceChildren() {
  const TElementCopySource source = ElementCopySource();
  const auto failed = [this](int number) {
    BeepAndShowMessage(5, MachineContext, number);
    OpenSearchTable(TableElementData->TableName());
    return false;
  };
  try {
    OpenSearchTable(WorkingTableName(TNetworkTableKind::ED, source.NetId, source.StateId));
    TTable &from = *SearchTable();
    if (!from.FindKey({tcSynchronousMachine, source.SeqNo}))
      return failed(104);
    // A source that controlled its own busbar has the copy control its own; any other
    // controlled busbar lies in the source's network and is dropped.
    const bool ownBusbar = from.FieldByName(QStringLiteral("INTVAL7")).AsInteger() ==
                           from.FieldByName(QStringLiteral("BUSBAR1")).AsInteger();
    TTable &row = EditElementRow();
    row.FieldByName(QStringLiteral("INTVAL7"))
        .SetAsInteger(ownBusbar ? row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger() : 0);
    // A chain that comes back on itself is broken: it is followed once round.
    std::set<std::pair<int, int>> visited;
    while (from.FieldByName(QStringLiteral("CHILDTC")).AsInteger() != 0) {
      const int childTc = from.FieldByName(QStringLiteral("CHILDTC")).AsInteger();
      const int childSeq = from.FieldByName(QStringLiteral("CHILDSEQ")).AsInteger();
      if (!visited.insert({childTc, childSeq}).second || !from.FindKey({childTc, childSeq}))
        return failed(105);
      if (from.FieldByName(QStringLiteral("RECTYPE")).AsInteger() != 0)
        continue;
      const int parent = from.FieldByName(QStringLiteral("PARENTTC")).AsInteger();
      switch (childTc) {
      case tcNeutralEarth:
        if (parent == tcSynchronousMachine)
          FNeutral->Copy(from);
        else if (parent == StepUpWinding1 || parent == StepUpWinding2)
          FWindingNeutrals[parent - StepUpWinding1]->Copy(from);
        break;
      case CableTypecode:
        FCable->Copy(from, source.NetId);
        break;
      case StepUpTypecode: {
        SetStepUpTransformer(true);
        FStepUp.Values.Read(from);
        TLibKeyRef key;
        if (TransferLibraryKey(from, 1, source.NetId, key)) {
          FStepUp.LibraryNo = key.LibraryNo;
          FStepUp.KeyCode = key.LibCode;
          FStepUp.KeyName = key.KeyName;
        }
        DBEdit_TransNumCcts->setText(QString::number(FStepUp.Values.IntValue(1)));
        break;
      }
      case StepUpWinding1:
      case StepUpWinding2: {
        TStepUpWinding &w = FStepUp.Windings[childTc - StepUpWinding1];
        w.Values.Read(from);
        w.Connection = w.Values.IntValue(1);
        w.SequenceData = w.Values.IntValue(2);
        break;
      }
      default:
        break;
      }
    }
    OpenSearchTable(TableElementData->TableName());
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(5, 8007, 107, QString(), QString(), QLatin1Char(' ') + MessageOf(e));
    OpenSearchTable(TableElementData->TableName());
    return false;
  }
}
