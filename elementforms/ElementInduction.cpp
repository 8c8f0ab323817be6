/*
 * Builds, loads, checks and stores the form of an induction machine, a motor or a generator, with
 * its optional cable and, for a motor, the mechanical load it drives. The element's row holds two
 * library keys: KEY1 names the machine and KEY2 the load, and the rated values on show are read
 * from the library rows they point to. The chart page works from those displayed values, so a
 * machine key has to be shown before the chart can be computed. FLoading is raised while values
 * are loaded, which keeps page changes from starting that computation. On saving, the element's
 * row is stored first and the cable's rows follow.
 */
#include "elementforms/ElementInduction.h"

#include "diagram/NetDiagWin.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/controls/IMChartPanel.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelMachine.h"
#include "libraryforms/LibKeySelOther.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/NetUtils.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/core/MpCurveData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The caption numbers in the tables below are looked up in this context, apart from
// TorqueSpeedValues, whose numbers belong to MechanicalLoadContext.
constexpr int InductionContext = 8007;
constexpr int MechanicalLoadContext = 8008;
constexpr int InductionManualPage = 7;
// The two groups of value labels carry different tags so that UpdateMechLoadLibraryFields can
// empty the load's labels by tag and leave the machine's values standing.
constexpr int MachineValueTag = 100, MechLoadValueTag = 400;
// The model is INTVAL1 of the load's library row. Model 0 shows the torque-speed table and model 4
// the chart; 1 to 3 show only the inertia and the model's name.
constexpr int MultiPointLoadModel = 4;
// The models run from 0 to 4 and their names are messages 12 to 16, so a further model needs its
// message directly after those.
constexpr int MechLoadModels = 5;

QString InductionText(int number) { return GetMessageText(5, InductionContext, number); }
QString KindWord(bool motor) { return GetMessageText(5, 8020, motor ? 142 : 143); }

// The key's values shown, by label, data column and, for the impedances, their captions by
// conversion indicator item (0 per unit, 1 ohms).
struct TInductionValue {
  // This is the object name of the caption; the value beside it has the same name with _Val added.
  // Values are found again by that name, so it has to be unique within the form.
  const char *Label;
  const char *Column;
  int PerUnitCaption, OhmsCaption;
};
// The units of the ratings do not depend on the conversion indicator, hence the same caption
// twice. PageControl1Change takes entry 0 as the base MVA and entry 2 as the base kV, so the order
// must be kept.
constexpr TInductionValue RatingValues[] = {{"Label_MVA", "REALVAL1", 2, 2},
                                            {"Label_MW", "REALVAL2", 3, 3},
                                            {"Label_KV", "REALVAL3", 4, 4},
                                            {"Label_Freq", "REALVAL4", 5, 5}};
// PageControl1Change reads these by position as Rs, Xs and Xm. The per unit caption comes first
// although its number is the higher one: Label_Rs has 12 for per unit and 11 for ohms.
constexpr TInductionValue StatorValues[] = {
    {"Label_Rs", "REALVAL5", 12, 11}, {"Label_Xs", "REALVAL6", 14, 13}, {"Label_Xm", "REALVAL7", 16, 15}};
// The order counts here too: the chart takes the first two entries as the locked rotor's
// resistance and reactance and the last two as the running rotor's.
constexpr TInductionValue RotorValues[] = {{"Label_Rrs", "REALVAL8", 30, 31},
                                           {"Label_Xrs", "REALVAL9", 32, 33},
                                           {"Label_Rrr", "REALVAL10", 40, 41},
                                           {"Label_Xrr", "REALVAL11", 42, 43}};

// The inertia units of the key, items 1 to 13 of the combo box.
constexpr int InertiaUnitCaptions[] = {71, 103, 104, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81};

// The three-point torque-speed characteristic of a mechanical load: label, data column,
// caption (context 8008).
constexpr TInductionValue TorqueSpeedValues[] = {{"Label_T1", "REALVAL1", 20, 20},
                                                 {"Label_S1", "REALVAL4", 21, 21},
                                                 {"Label_T2", "REALVAL2", 22, 22},
                                                 {"Label_S2", "REALVAL5", 23, 23},
                                                 {"Label_T3", "REALVAL3", 24, 24}};

// Both the building of a label and the later searches for it go through this function, which keeps
// the two in step: Label_MVA gives Label_MVA_Val.
QString ValueLabelName(const TInductionValue &v) { return QLatin1String(v.Label) + QStringLiteral("_Val"); }

// A caption and its value label in a row of a grid; the value label carries the tag.
void AddValueRow(QGridLayout *grid, QWidget *parent, const TInductionValue &v, const QString &caption, int tag) {
  // The row count is one past the last row in use, so the pair is added below what the grid
  // already holds. On the machine page rows 0 to 3 are taken and the four ratings land in rows 4
  // to 7.
  const int row = grid->rowCount();
  auto *label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(v.Label));
  auto *value = new QLabel(parent);
  value->setObjectName(ValueLabelName(v));
  value->setProperty("Tag", tag);
  grid->addWidget(label, row, 0);
  grid->addWidget(value, row, 1);
}

} // namespace

// Gives the typecode under which a machine's cable rows are stored. The searches move the table's
// cursor, so a caller must have read the generator flag and the version from the machine's row
// beforehand, which is why they are passed as values.
int InductionCableTypecode(TTable &search, int seqNo, bool generator, double version) {
  using Form = TElementInductionForm;
  // The older typecode is the answer only for a generator saved before LegacyCableVersion that has
  // no row under the present typecode but has one under the older. A motor fails the first test
  // and causes no search. With no cable row at all the present typecode is returned.
  if (generator && version < Form::LegacyCableVersion && !search.FindKey({Form::CableTypecode, seqNo}) &&
      search.FindKey({Form::LegacyCableTypecode, seqNo}))
    return Form::LegacyCableTypecode;
  return Form::CableTypecode;
}

TElementInductionForm::TElementInductionForm(TNetDiagWin *owner)
    : TElementMachineForm(owner, CableTypecode, tcInductionMachine) {
  setObjectName(QStringLiteral("ElementInductionForm"));
  setWindowTitle(QStringLiteral("Induction"));
  FRotorResistance = std::make_unique<TMPCurveData>();
  FRotorReactance = std::make_unique<TMPCurveData>();
  QWidget *page = KindLayout()->parentWidget();
  TabSet1 = new QTabBar(page);
  TabSet1->setObjectName(QStringLiteral("TabSet1"));
  TabSet1->addTab(GetMessageText(5, 8001, 2));
  TabSet1->addTab(GetMessageText(5, 8001, 10));
  KindLayout()->addWidget(TabSet1);
  Notebook1 = new QStackedWidget(page);
  Notebook1->setObjectName(QStringLiteral("Notebook1"));
  KindLayout()->addWidget(Notebook1);
  auto *machine = new QWidget, *inertia = new QWidget;
  Notebook1->addWidget(machine);
  Notebook1->addWidget(inertia);
  BuildMachinePage(machine);
  BuildInertiaPage(inertia);
  // Tab and page are paired by index alone: the machine page was added first and the inertia page
  // second, in the same order as their tabs.
  connect(TabSet1, &QTabBar::currentChanged, Notebook1, &QStackedWidget::setCurrentIndex);
  BuildCablePage([this] { ShowCablePage(); });
  BuildMechLoadPage();
  TabSheet4 = new QWidget;
  TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
  PageControl1->insertTab(3, TabSheet4, InductionText(17));
  FChartPanel = std::make_unique<TIMChartPanel>(TabSheet4);
  // Connected once the pages and the chart panel exist, because the handler compares the current
  // page with TabSheet4 and hands its values to FChartPanel.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

  Chk_ShowMechLoadSymbol = new QCheckBox(QStringLiteral("Mechanical Load Symbol"), Gb_Appearance);
  Chk_ShowMechLoadSymbol->setObjectName(QStringLiteral("Chk_ShowMechLoadSymbol"));
  static_cast<QVBoxLayout *>(Gb_Appearance->layout())->addWidget(Chk_ShowMechLoadSymbol);
  // The clicked signal comes from the user's action and not from setChecked, so showing a stored
  // state does not mark the form as changed.
  connect(Chk_ShowMechLoadSymbol, &QCheckBox::clicked, this, &TElementMainForm::MarkChanged);

  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); }, [this] {
    // The key is read from the row when the callback runs, not when it is connected, so the values
    // shown follow whatever key the row holds at that moment.
    UpdateMotorLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  });
}

TElementInductionForm::~TElementInductionForm() = default;

void TElementInductionForm::BuildMachinePage(QWidget *page) {
  auto *layout = new QGridLayout(page);
  auto *key = AddLibraryKeyPanel(page, QString());
  key->setObjectName(QStringLiteral("MotorLibKeyGroup"));
  key->setTitle(InductionText(83));
  layout->addWidget(key, 0, 0, 1, 2);

  MotGenGroupBox = new QGroupBox(InductionText(84), page);
  MotGenGroupBox->setObjectName(QStringLiteral("MotGenGroupBox"));
  auto *values = new QGridLayout(MotGenGroupBox);
  // Makes a caption and an edit bound to a field of the element's row through DataSource1. Both
  // are returned because the power needs its tooltip on the caption as well as on the edit; the
  // number of machines uses only the edit.
  const auto edit = [this](const char *labelName, const char *editName, const char *field, int caption, int row,
                           QGridLayout *grid) {
    int help = 0;
    auto *label = new QLabel(GetMessageTextAndHelp(5, InductionContext, caption, help), MotGenGroupBox);
    label->setObjectName(QLatin1String(labelName));
    auto *e = new TDBEdit(MotGenGroupBox);
    e->setObjectName(QLatin1String(editName));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    // The help number that came with the caption is kept as the edit's What's This text.
    e->setWhatsThis(QString::number(help));
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row, 1);
    return std::pair{label, e};
  };
  DBEdit_Num_Ccts = edit("Label_Num_Ccts", "DBEdit_Num_Ccts", "INTVAL2", 0, 0, values).second;
  QLabel *power = nullptr;
  std::tie(power, DBEdit_GAP) = edit("Label_GAP", "DBEdit_GAP", "REALVAL1", 1, 1, values);
  for (QWidget *w : {static_cast<QWidget *>(power), static_cast<QWidget *>(DBEdit_GAP)})
    w->setToolTip(InductionText(111));
  values->addWidget(new QLabel(InductionText(6), MotGenGroupBox), 2, 0);
  ComboBox_Convind = new QComboBox(MotGenGroupBox);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  ComboBox_Convind->addItems({InductionText(7), InductionText(8)});
  // The indicator belongs to the library key, so it is shown but cannot be picked here. Its item
  // still matters: the impedance captions and the chart's units are both taken from it.
  ComboBox_Convind->setEnabled(false);
  values->addWidget(ComboBox_Convind, 2, 1);
  values->addWidget(FCable->MakeCheckBox(MotGenGroupBox), 3, 0, 1, 2);
  // The cable object names its own check box, and this form gives it the name CheckBox_Cable. The
  // result of the search is used without a test, so the name looked for must stay the one that
  // MakeCheckBox sets.
  MotGenGroupBox->findChild<QCheckBox *>(QStringLiteral("CheckBox_Cable_Cable"))
      ->setObjectName(QStringLiteral("CheckBox_Cable"));
  for (const TInductionValue &v : RatingValues)
    AddValueRow(values, MotGenGroupBox, v, InductionText(v.PerUnitCaption), MachineValueTag);
  layout->addWidget(MotGenGroupBox, 1, 0, 2, 1);

  auto *stator = new QGroupBox(InductionText(10), page);
  stator->setObjectName(QStringLiteral("GroupBox_Stator"));
  auto *statorGrid = new QGridLayout(stator);
  // The per unit captions are only the starting state; ShowImpedanceCaptions replaces them when
  // the key's conversion indicator is ohms.
  for (const TInductionValue &v : StatorValues)
    AddValueRow(statorGrid, stator, v, InductionText(v.PerUnitCaption), MachineValueTag);
  layout->addWidget(stator, 1, 1);

  auto *rotor = new QGroupBox(InductionText(20), page);
  rotor->setObjectName(QStringLiteral("GroupBox_Rotor"));
  auto *rotorGrid = new QGridLayout(rotor);
  for (const TInductionValue &v : RotorValues)
    AddValueRow(rotorGrid, rotor, v, InductionText(v.PerUnitCaption), MachineValueTag);
  RadioGroup_Rotorind = new QGroupBox(InductionText(21), rotor);
  RadioGroup_Rotorind->setObjectName(QStringLiteral("RadioGroup_Rotorind"));
  auto *rotorItems = new QVBoxLayout(RadioGroup_Rotorind);
  FRotorind = new QButtonGroup(this);
  for (int item = 0; item < 2; ++item) {
    auto *radio = new QRadioButton(InductionText(22 + item), RadioGroup_Rotorind);
    radio->setObjectName(QStringLiteral("RadioButton_Rotorind%1").arg(item + 1));
    rotorItems->addWidget(radio);
    // The button ids 0 and 1 equal the values of INTVAL4 in the library row, which lets
    // UpdateMotorLibraryFields pick the button with the value itself.
    FRotorind->addButton(radio, item);
  }
  RadioGroup_Rotorind->setEnabled(false);
  rotorGrid->addWidget(RadioGroup_Rotorind, rotorGrid->rowCount(), 0, 1, 2);
  layout->addWidget(rotor, 2, 1);
  layout->setRowStretch(3, 1);
}

void TElementInductionForm::BuildInertiaPage(QWidget *page) {
  auto *layout = new QVBoxLayout(page);
  auto *inertia = new QGroupBox(InductionText(85), page);
  inertia->setObjectName(QStringLiteral("InertiaGroupBox"));
  auto *grid = new QGridLayout(inertia);
  grid->addWidget(new QLabel(InductionText(86), inertia), 0, 0);
  ComboBox_Inertiaind = new QComboBox(inertia);
  ComboBox_Inertiaind->setObjectName(QStringLiteral("ComboBox_Inertiaind"));
  // Item i stands for unit number i + 1 of the key, so the order of InertiaUnitCaptions is tied to
  // the stored data: unit 4 is item 3, with caption 72.
  for (int units : InertiaUnitCaptions)
    ComboBox_Inertiaind->addItem(InductionText(units));
  ComboBox_Inertiaind->setEnabled(false);
  grid->addWidget(ComboBox_Inertiaind, 0, 1, Qt::AlignLeft);
  Label_Inertia_Value = new QLabel(InductionText(88), inertia);
  Label_Inertia_Value->setObjectName(QStringLiteral("Label_Inertia_Value"));
  Label_Inertia_Value_Val = new QLabel(inertia);
  Label_Inertia_Value_Val->setObjectName(QStringLiteral("Label_Inertia_Value_Val"));
  grid->addWidget(Label_Inertia_Value, 1, 0);
  grid->addWidget(Label_Inertia_Value_Val, 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addWidget(inertia);
  layout->addStretch(1);
}

void TElementInductionForm::BuildMechLoadPage() {
  TabSheet3 = InsertPage(2, "TabSheet3", 12);
  auto *layout = new QVBoxLayout(TabSheet3);
  auto *key = AddLibraryKeyPanel(TabSheet3, QStringLiteral("ML"));
  key->setObjectName(QStringLiteral("MLoadLibKeyGroup"));
  key->setTitle(InductionText(83));
  layout->addWidget(key);
  // The buttons are made by AddLibraryKeyPanel with the suffix ML in their names, so the panel has
  // to be added before they can be found and connected.
  const auto button = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name)); };
  connect(button("Button_LibSelectML"), &QPushButton::clicked, this, &TElementInductionForm::Button_LibSelectMLClick);
  connect(button("Button_LibDeselectML"), &QPushButton::clicked, this,
          &TElementInductionForm::Button_LibDeselectMLClick);
  connect(button("Button_LibCreateML"), &QPushButton::clicked, this, &TElementMainForm::LibCreateClick);
  connect(button("Button_LibViewML"), &QPushButton::clicked, this, [this] {
    // Qt does not support exceptions that leave a slot, so a failure to view the key is caught
    // here and shown as a message.
    try {
      // The suffix 2 picks the row's second library key, while ML is the suffix of the controls
      // that show it. The two are not interchangeable.
      ViewLibraryKey(QStringLiteral("2"));
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  });

  GroupBox_MLInertia = new QGroupBox(TabSheet3);
  GroupBox_MLInertia->setObjectName(QStringLiteral("GroupBox_MLInertia"));
  auto *inertia = new QGridLayout(GroupBox_MLInertia);
  AddValueRow(inertia, GroupBox_MLInertia, {"Label_MLInertia", "REALVAL6", 10, 10},
              GetMessageText(5, MechanicalLoadContext, 10), MechLoadValueTag);
  auto *model = new QLabel(GetMessageText(5, MechanicalLoadContext, 11), GroupBox_MLInertia);
  model->setObjectName(QStringLiteral("Label_MLConvind"));
  Cbo_MLConvind = new QComboBox(GroupBox_MLInertia);
  Cbo_MLConvind->setObjectName(QStringLiteral("Cbo_MLConvind"));
  for (int item = 0; item < MechLoadModels; ++item)
    Cbo_MLConvind->addItem(GetMessageText(5, MechanicalLoadContext, 12 + item));
  Cbo_MLConvind->setEnabled(false);
  const int modelRow = inertia->rowCount();
  inertia->addWidget(model, modelRow, 0);
  inertia->addWidget(Cbo_MLConvind, modelRow, 1);
  layout->addWidget(GroupBox_MLInertia);

  Grp_MLTorqueSpeed = new QGroupBox(GetMessageText(5, MechanicalLoadContext, 1), TabSheet3);
  Grp_MLTorqueSpeed->setObjectName(QStringLiteral("Grp_MLTorqueSpeed"));
  auto *points = new QGridLayout(Grp_MLTorqueSpeed);
  for (const TInductionValue &v : TorqueSpeedValues)
    AddValueRow(points, Grp_MLTorqueSpeed, v, GetMessageText(5, MechanicalLoadContext, v.PerUnitCaption),
                MechLoadValueTag);
  layout->addWidget(Grp_MLTorqueSpeed);

  Grp_MLMP = new QGroupBox(GetMessageText(5, 8001, 14), TabSheet3);
  Grp_MLMP->setObjectName(QStringLiteral("Grp_MLMP"));
  auto *panel = new QWidget(Grp_MLMP);
  panel->setObjectName(QStringLiteral("Panel4"));
  (new QVBoxLayout(Grp_MLMP))->addWidget(panel);
  auto *chartLayout = new QVBoxLayout(panel);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  FMechLoadChart = new TMpChart(panel, std::make_unique<TMpChartData_ML>());
  FMechLoadChart->setObjectName(QStringLiteral("MPChart"));
  FMechLoadChart->setMinimumHeight(220);
  chartLayout->addWidget(FMechLoadChart);
  layout->addWidget(Grp_MLMP, 1);
  layout->addStretch(0);
}

// Returns false when the common part of the window or the libraries cannot be opened. The rest
// runs inside LoadKindData: the cable is fetched first, then both library keys are shown, then the
// pages are fitted to the mode, and the state for later comparison is recorded last.
bool TElementInductionForm::LoadWindow() {
  if (!LoadMachineWindow(InductionManualPage))
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_InductionMachine"));
  InitLibraryKeyPanel(QStringLiteral("ML"));
  FLoading = true;
  // The guard lowers the flag on each way out, including a failed opening of the libraries. Hiding
  // a tab can change the current page, and the flag keeps PageControl1Change from computing a
  // chart out of half-loaded values.
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    const bool motor = IsMotor();
    if (Subtype() != 1 && Subtype() != 2)
      ShowErrorMessage(QStringLiteral("Unrecognised SubClass in ElementInduction"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, motor ? 11 : 5));
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), motor);
    Chk_ShowMechLoadSymbol->setVisible(motor);
    if (IsNewRecord())
      InitNewMachineRow();
    // Cleared first because a new machine loads no cable and LoadCable leaves the object untouched
    // when it finds no row.
    FCable->Reset();
    // A pasted machine has no stored rows of its own yet, so its cable comes from the element that
    // was copied. If that cannot be read the loading is given up.
    if (EditMode() == ModePaste) {
      if (!CopySourceCable())
        Abort(2);
    } else if (!IsNewRecord()) {
      LoadCable();
    }
    FCable->SetBusbar(row.FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
    UpdateMotorLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    UpdateMechLoadLibraryFields(row.FieldByName(QStringLiteral("KEY2LIB")).AsInteger(),
                                row.FieldByName(QStringLiteral("KEY2CODE")).AsInteger());
    FCable->ShowKey();
    const bool view = EditMode() == ModeView;
    DBEdit_Num_Ccts->setReadOnly(view);
    DBEdit_GAP->setReadOnly(view);
    FCable->SetReadOnly(view);
    ShowCablePage();
    // Until a machine key is chosen there is nothing to rate, load or plot, so the machine's
    // values are disabled and two pages hidden. Button_LibSelectClick brings them back once a key
    // has been picked.
    if (EditMode() == ModeNew) {
      MotGenGroupBox->setEnabled(false);
      PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), false);
      PageControl1->setTabVisible(PageControl1->indexOf(TabSheet4), false);
      ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
    }
    DataSource1.DataChanged();
    // The same three numbers are given to SnapshotUnchanged in NoteChanges; the two calls have to
    // be changed together.
    FillLibraryFields(2, 1, 2);
    // Taken after the cable has been loaded or copied, so that NoteChanges sees only what was
    // altered in the form from here on.
    FCableSnapshot = FCable->Snapshot();
  });
}

// Reads the machine's stored cable through the search table. A machine without a stored row leaves
// the cable as it was, so both callers reset it first.
void TElementInductionForm::LoadCable() {
  TTable &search = *SearchTable();
  if (!search.FindKey({tcInductionMachine, SeqNo()}))
    return;
  // INTVAL1 and VERSION are read while the table still stands on the machine's row; the search for
  // the typecode in the next step moves it away.
  const bool generator = search.FieldByName(QStringLiteral("INTVAL1")).AsInteger() == 2;
  const double version = search.FieldByName(QStringLiteral("VERSION")).AsFloat();
  FCable->SetTypecode(InductionCableTypecode(search, SeqNo(), generator, version));
  FCable->Load(search, SeqNo());
}

// Copies the cable of the element being pasted, which may lie in another network or data state. A
// source without cable rows counts as success with nothing copied; false means that the source row
// was not found or that reading failed, and the user has been told.
bool TElementInductionForm::CopySourceCable() {
  const TElementCopySource source = ElementCopySource();
  // The search table is pointed at the source's data below, so the guard opens the form's own
  // table again whether the copy succeeds, finds nothing or throws.
  const auto back = qScopeGuard([this] { OpenSearchTable(TableElementData->TableName()); });
  try {
    OpenSearchTable(WorkingTableName(TNetworkTableKind::ED, source.NetId, source.StateId));
    TTable &from = *SearchTable();
    if (!from.FindKey({tcInductionMachine, source.SeqNo})) {
      BeepAndShowMessage(5, InductionContext, 101);
      return false;
    }
    const bool generator = from.FieldByName(QStringLiteral("INTVAL1")).AsInteger() == 2;
    const double version = from.FieldByName(QStringLiteral("VERSION")).AsFloat();
    const int typecode = InductionCableTypecode(from, source.SeqNo, generator, version);
    if (from.FindKey({typecode, source.SeqNo, 0, 0}))
      FCable->Copy(from, source.NetId);
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(5, InductionContext, 102, QString(), QString(), QLatin1Char(' ') + MessageOf(e));
    return false;
  }
}

// Runs after loading and whenever the cable page's callback fires. When the cable is absent its
// page is hidden, and the machine page comes forward if the cable page was the current one.
void TElementInductionForm::ShowCablePage() {
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), FCable->Present());
  if (!FCable->Present() && PageControl1->currentWidget() == TabSheet2)
    PageControl1->setCurrentWidget(TabSheet1);
}

void TElementInductionForm::FormShow() {
  TElementMainForm::FormShow();
  // Opened by a click on the motor's mechanical-load symbol: the load it drives.
  const TDiagramItemRef *opener = OwnerWindow() ? OwnerWindow()->HitItem() : nullptr;
  // The clicked item must be this very machine's load symbol, not another element's. The test on
  // the tab leaves generators and machines without a key on their usual page, since their load
  // page is hidden.
  if (opener && opener->Typecode == tcInductionMachine && opener->SeqNo == SeqNo() &&
      opener->HotspotKind == hkMechanicalLoadSymbol && PageControl1->isTabVisible(PageControl1->indexOf(TabSheet3)))
    PageControl1->setCurrentWidget(TabSheet3);
}

void TElementInductionForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(&LibKeySelClass<TFrm_LibKeySelMachine_Induction>, [this](int libraryNo, int32_t code) {
    MotGenGroupBox->setEnabled(true);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet4), true);
    // The motor test is repeated here so that choosing a key for a generator does not reveal the
    // load page.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), IsMotor());
    UpdateMotorLibraryFields(libraryNo, code);
  });
}

// Puts every control back to its first item and empties the curves before reading, so a missing
// key or an unknown indicator leaves defaults and not the previous machine's data. The callback
// then fills in what the plain list of labels and columns cannot express.
void TElementInductionForm::UpdateMotorLibraryFields(int libraryIndex, int32_t code) {
  for (QComboBox *box : {ComboBox_Convind, ComboBox_Inertiaind})
    box->setCurrentIndex(0);
  FRotorind->button(0)->setChecked(true);
  FRotorResistance->Clear();
  FRotorReactance->Clear();
  Label_Inertia_Value_Val->clear();
  std::vector<TKeyValueLabel> values;
  const auto add = [&](const auto &table) {
    for (const TInductionValue &v : table)
      values.push_back({findChild<QLabel *>(ValueLabelName(v)), v.Column});
  };
  add(RatingValues);
  add(StatorValues);
  add(RotorValues);
  ShowLibraryKeyValues(
      QStringLiteral("TElementInductionForm.UpdateMotorLibraryFields"), libraryIndex, code, values,
      [this](TTable &data, const QColor &colour) {
        const int convind = data.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
        // The stored indicator counts from 1 and the combo box from 0: 2, ohms, selects item 1.
        // Another value is reported and per unit stays selected.
        if (convind == 1 || convind == 2)
          ComboBox_Convind->setCurrentIndex(convind - 1);
        else
          ShowErrorMessage(QStringLiteral("Unrecognised data conversion indicator"));
        const int rotor = data.FieldByName(QStringLiteral("INTVAL4")).AsInteger();
        if (rotor == 0 || rotor == 1) {
          FRotorind->button(rotor)->setChecked(true);
          // Only indicator 1 brings resistance and reactance curves with it. For 0 both stay
          // empty, as cleared above, and the chart receives them empty.
          if (rotor == 1) {
            FRotorResistance->LoadFromField(data, QStringLiteral("EXTRADATA1"));
            FRotorReactance->LoadFromField(data, QStringLiteral("EXTRADATA2"));
          }
        } else {
          ShowErrorMessage(QStringLiteral("Unrecognised rotor impedance indicator"));
        }
        const int units = data.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
        if (units >= 1 && units <= 13)
          ComboBox_Inertiaind->setCurrentIndex(units - 1);
        else
          ShowErrorMessage(
              QStringLiteral("Invalid inertia units (InertiaInd) in TElementInductionForm.UpdateMotorLibraryFields"));
        ShowValue(Label_Inertia_Value_Val, colour, data.FieldByName(QStringLiteral("REALVAL13")).AsFloat());
      });
  // This must follow the reading of the key, because the captions are chosen by the combo box item
  // that the callback has just set.
  ShowImpedanceCaptions();
  Label_Inertia_Value->setText(InductionText(ComboBox_Inertiaind->currentIndex() == 0 ? 88 : 89));
  TabSet1->update();
}

// Switches the stator and rotor captions between per unit and ohms. With item 1 selected Label_Rs
// gets message 11, with item 0 message 12.
void TElementInductionForm::ShowImpedanceCaptions() {
  const bool ohms = ComboBox_Convind->currentIndex() == 1;
  const auto caption = [&](const TInductionValue &v) {
    SetControlText(QLatin1String(v.Label), InductionText(ohms ? v.OhmsCaption : v.PerUnitCaption));
  };
  for (const TInductionValue &v : StatorValues)
    caption(v);
  for (const TInductionValue &v : RotorValues)
    caption(v);
}

// Hides all three groups first and then shows those that the load's model needs, so a cleared key,
// or one that fails before a group is shown, leaves no values of the former load in view.
void TElementInductionForm::UpdateMechLoadLibraryFields(int libraryIndex, int32_t code) {
  ClearLabelsByTag(MechLoadValueTag);
  Cbo_MLConvind->setCurrentIndex(0);
  for (QWidget *w : {static_cast<QWidget *>(Grp_MLTorqueSpeed), static_cast<QWidget *>(Grp_MLMP),
                     static_cast<QWidget *>(GroupBox_MLInertia)})
    w->setVisible(false);
  try {
    QColor colour;
    ShowLibraryKey(QStringLiteral("ML"), libraryIndex, colour, libraryIndex != 0 ? code : 0);
    // The return comes after ShowLibraryKey so that the key panel is brought up to date for an
    // empty key too, while the groups stay hidden.
    if (libraryIndex == 0 || code == 0)
      return;
    // No search is made here: the fields are read from the row on which ShowLibraryKey left the
    // library's data table.
    TTable &data = LibraryTables(libraryIndex)->DataTable();
    GroupBox_MLInertia->setVisible(true);
    ShowValue(findChild<QLabel *>(QStringLiteral("Label_MLInertia_Val")), colour,
              data.FieldByName(QStringLiteral("REALVAL6")).AsFloat());
    const int model = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    if (model >= 0 && model < MechLoadModels)
      Cbo_MLConvind->setCurrentIndex(model);
    if (model == MultiPointLoadModel) {
      FMechLoadChart->LoadFromDataSet(data, QStringLiteral("EXTRADATA1"));
      Grp_MLMP->setVisible(true);
    } else if (model == 0) {
      for (const TInductionValue &v : TorqueSpeedValues)
        ShowValue(findChild<QLabel *>(ValueLabelName(v)), colour, data.FieldByName(QLatin1String(v.Column)).AsFloat());
      Grp_MLTorqueSpeed->setVisible(true);
    }
  } catch (const ELibraryKeyMissing &) {
    ShowInfoMessage(GetMessageText(5, 8001, 35));
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TElementInductionForm::Button_LibSelectMLClick() {
  SelectLibraryKeyClick(
      &LibKeySelClass<TFrm_LibKeySelOther_MechanicalLoad>,
      [this](int libraryNo, int32_t code) { UpdateMechLoadLibraryFields(libraryNo, code); }, QStringLiteral("2"));
}

// The key is cleared before the display is renewed with zeros, which empties the key panel and
// hides the load's groups.
void TElementInductionForm::Button_LibDeselectMLClick() {
  ClearLibraryKey(QStringLiteral("2"));
  MarkChanged();
  UpdateMechLoadLibraryFields(0, 0);
}

// Computes the chart each time its page is opened. The key is chosen on another page, so coming
// back here picks up the new values.
void TElementInductionForm::PageControl1Change() {
  if (FLoading || PageControl1->currentWidget() != TabSheet4)
    return;
  try {
    const auto shown = [this](const TInductionValue &v) {
      // The circuit is built from the label texts, not from the library row, so it has the digits
      // as displayed. An empty label counts as 0.
      const auto *label = findChild<QLabel *>(ValueLabelName(v));
      return StrToFloatOrZero(label ? label->text() : QString());
    };
    TIMEquivalentCircuit circuit;
    circuit.BaseMVA = shown(RatingValues[0]);
    circuit.BaseKV = shown(RatingValues[2]);
    circuit.Rs = shown(StatorValues[0]);
    circuit.Xs = shown(StatorValues[1]);
    circuit.Xm = shown(StatorValues[2]);
    circuit.R2Locked = shown(RotorValues[0]);
    circuit.X2Locked = shown(RotorValues[1]);
    circuit.R2Running = shown(RotorValues[2]);
    circuit.X2Running = shown(RotorValues[3]);
    // Turns the combo box item back into the stored indicator: item 0 gives 1 for per unit and
    // item 1 gives 2 for ohms.
    circuit.Units = ComboBox_Convind->currentIndex() + 1;
    FChartPanel->UpdateProfiles(FRotorResistance.get(), FRotorReactance.get(), TComplex(1, 0), circuit);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// Checks the row before it is saved and stops at the first refusal, naming the page and the
// control concerned. The tests on voltage and frequency come last because they need both the
// library row and the busbar.
bool TElementInductionForm::SpecificDataOkay() {
  // Moves what is still in the edits into the row, since the checks below read the row and not the
  // controls.
  DataSource1.UpdateRecord();
  TTable &row = *TableElementData;
  const QString kind = KindWord(IsMotor());
  QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelect"));
  int count = 0;
  const int machines = row.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  // From 1 to 999 machines are allowed; the message quotes the limits 0 and 1000, which are
  // themselves excluded.
  if (machines < 1 || machines > 999)
    return Refuse(PageMachine, DBEdit_Num_Ccts, FormatMessageText(5, 8001, 18,
                                                     {StripAmpersands(InductionText(0)), QStringLiteral("0"),
                                                      QStringLiteral("1000")},
                                                     count));
  const double power = row.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  // A value slightly below zero that FloatsEqual takes as zero is let through.
  if (power < 0 && !FloatsEqual(power, 0, 0))
    return Refuse(PageMachine, DBEdit_GAP,
                  FormatMessageText(5, 8001, 19, {StripAmpersands(InductionText(1)), QStringLiteral("0")}, count));
  if (!HasLibraryKey(row))
    return Refuse(PageMachine, select, FormatMessageText(5, 8001, 30, {kind}, count));
  TTable *data = LibraryKeyRecord(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                                  row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger(), 0);
  if (!data)
    return Refuse(PageMachine, select, GetMessageText(5, 8001, 35));
  const double ratedKV = data->FieldByName(QStringLiteral("REALVAL3")).AsFloat();
  const double ratedHz = data->FieldByName(QStringLiteral("REALVAL4")).AsFloat();
  double kV = 0, frequency = 0;
  if (!FindBusbar(kV, frequency))
    return Refuse(PageMachine, select, FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
  // A rated voltage below the busbar's is refused, while one above 1.2 times it only brings a
  // notice further down and can be saved. On an 11 kV busbar 10 kV is refused, 13 kV passes
  // quietly and 13.8 kV is above the limit of 13.2 and gives the notice.
  if (!FloatGreaterOrEqual(ratedKV, kV))
    return Refuse(PageMachine, select, GetMessageText(5, 8001, 32) + QStringLiteral("  ") +
                              FormatMessageText(5, 8001, 31, {kind}, count));
  if (!FloatsEqual(ratedHz, frequency, 0))
    return Refuse(PageMachine, select, QStringLiteral("Please ensure that the rated frequency of the machine is the same as that "
                                         "of the busbar it is connected to."));
  if (!FloatLessOrEqual(ratedKV, 1.2 * kV))
    ShowInfoMessage(InductionText(IsMotor() ? 90 : 91));
  return !FCable->Present() || FCable->Validated();
}

bool TElementInductionForm::NoteChanges() {
  // The cable is compared separately because its data lie in rows of their own, outside the
  // element's fields covered by SnapshotUnchanged.
  return NoteMachineChanges(!SnapshotUnchanged(2, 1, 2) || FCable->Snapshot() != FCableSnapshot);
}

void TElementInductionForm::StoreFormValues() {
  TElementMainForm::StoreFormValues();
  WriteChildRows([this](TTable &table, std::vector<std::pair<int, int>> &newRows) {
    FCable->Write(table, SeqNo(), newRows);
  });
}

void TElementInductionForm::ShowAppearance() {
  TElementMainForm::ShowAppearance();
  // The state is set by the program here, so the box's signals are held back until the method
  // ends.
  const QSignalBlocker quiet(Chk_ShowMechLoadSymbol);
  const TElementHeaderRec *header = HeaderRecord();
  // A machine not yet drawn shows its symbols, as its graphics row will.
  Chk_ShowMechLoadSymbol->setChecked(!header || header->AdditionalSymbolsShown != 0);
}

// The parameter gathers changes: a true from the base class or an earlier step is kept, and each
// step can only add to it. A record that does not exist yet is skipped.
void TElementInductionForm::StoreAppearance(bool &changed) {
  TElementMainForm::StoreAppearance(changed);
  if (TElementHeaderRec *header = HeaderRecord()) {
    const uint8_t shown = Chk_ShowMechLoadSymbol->isChecked() ? 1 : 0;
    changed = changed || header->AdditionalSymbolsShown != shown;
    header->AdditionalSymbolsShown = shown;
  }
  // The mechanical-load symbol is drawn beside a machine that has a load key, once it is saved.
  if (TDrawElementRec *rec = DrawnRecord()) {
    // A load key is present when its code is above zero, so clearing the load turns the symbol's
    // flag off at the next store.
    const uint8_t load = TableElementData->FieldByName(QStringLiteral("KEY2CODE")).AsInteger() > 0 ? 1 : 0;
    changed = changed || rec->AvrFlag != load;
    rec->AvrFlag = load;
  }
  SetDashedConnectionInWindows(NetworkId(), DataStateId(), tcInductionMachine, SeqNo(), FCable->Present());
}

void TElementInductionForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  FLoading = true;
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  // Only a machine that is being viewed or edited is read again; in the other modes the form keeps
  // what it holds.
  if (EditMode() == ModeView || EditMode() == ModeEdit) {
    TTable &row = *TableElementData;
    FCable->Reset();
    LoadCable();
    FCable->ShowKey();
    UpdateMotorLibraryFields(row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                             row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
    UpdateMechLoadLibraryFields(row.FieldByName(QStringLiteral("KEY2LIB")).AsInteger(),
                                row.FieldByName(QStringLiteral("KEY2CODE")).AsInteger());
  }
  ShowCablePage();
  // Comes last, so that nothing done while refilling the controls leaves the form marked as
  // changed.
  SetDataChanged(false);
}
