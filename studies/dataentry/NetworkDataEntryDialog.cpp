#include "studies/dataentry/NetworkDataEntryDialog.h"

#include "components/FormStatePersist.h"
#include "components/foundation/FontStyles.h"
#include "components/foundation/zrNavigationPane.h"
#include "components/qvFontDialog.h"
#include "components/viewers/ManualInterface.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultsInvalidation.h"
#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "library/check/ReselectorForm.h"
#include "library/manager/LibSelectionForm.h"
#include "libraryforms/DocListForm.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/forms/BusbarResize.h"
#include "network/forms/NetMemoForm.h"
#include "network/forms/UserDefinedFieldForm.h"
#include "network/forms/VoltageLevelsForm.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/EditNetworkData.h"
#include "shell/MainAppWin.h"
#include "studies/LoadFlowStudy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int CaptionContext = 8001;

QString Msg(int number) { return GetMessageText(5, CaptionContext, number); }

// Drops the quote characters from whatever reaches the edit, typed or pasted.
class TQuoteDropValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString &input, int &pos) const override {
    const int before = int(input.left(pos).count(QLatin1Char('\'')) + input.left(pos).count(QLatin1Char('"')));
    input.remove(QLatin1Char('\''));
    input.remove(QLatin1Char('"'));
    pos -= before;
    return Acceptable;
  }
};

// The element counts: the kind's type code and the catalogue number of its caption.
struct TCountRow {
  int Typecode;
  int Caption;
};
constexpr TCountRow CountRows[] = {
    {tcBusbar, 251},          {tcBusSection, 252},         {tcLine, 253},           {tcCable, 254},
    {tcSeriesElement, 255},   {tcTransformer, 256},        {tcTapChanger, 257},     {tcSwitch, 265},
    {tcInductionMachine, 258}, {tcSynchronousMachine, 260}, {tcShunt, 263},          {tcProtectionDevice, 264},
    {tcWindTurbineGenerator, 267},     {tcNeutralEarth, 266},
};

// The user-defined fields of grid infeeds, which are synchronous machines in the tables, are a
// group of their own.
constexpr int GridInfeedFieldGroup = 22;

// The user-defined field tabs and the kind each stands for.
struct TUdfTab {
  const char *Caption;
  int Typecode;
};
constexpr TUdfTab UdfTabs[] = {
    {"Busbar", tcBusbar},
    {"Line", tcLine},
    {"Cable", tcCable},
    {"Series Element", tcSeriesElement},
    {"Transformer", tcTransformer},
    {"Tap Changer", tcTapChanger},
    {"Switch", tcSwitch},
    {"Induction Machine", tcInductionMachine},
    {"Synchronous Machine", tcSynchronousMachine},
    {"Grid Infeed", GridInfeedFieldGroup},
    {"Wind Turbine Generator", tcWindTurbineGenerator},
    {"Shunt", tcShunt},
    {"Protection Device", tcProtectionDevice},
    {"Bus Section", tcBusSection},
};

// The study settings kept when the dialog opens: a change of any of them puts the state's
// results out of date. Reals compare by the program's relative equality, the rest exactly.
struct TStudySetting {
  const char *Column;
  bool NetworkRow;
  bool Relative;
  double NullValue;
};
constexpr TStudySetting StudySettings[] = {
    {"BASE", false, true, 0},      {"FREQ", false, true, 0},       {"PMULT", false, true, 0},
    {"QMULT", false, true, 0},     {"OLFLAG", false, true, 0},     {"CONVTOL", false, true, 0},
    {"BUSLV", false, true, 0},     {"BUSHV", false, true, 0},      {"ITERCOUNT", false, false, 0},
    {"RATINGSEL", false, false, 0}, {"AUTOTAP", false, false, 0},  {"EXVAL4", true, false, 0},
    {"EXVAL1", false, false, 0},
};
// The set-up window choice: null reads as shown.
constexpr TStudySetting SetupWindowSetting{"EXVAL2", false, false, 1};

// The load-flow settings of a new network's data state and of the Defaults button.
struct TDefaultValue {
  const char *Column;
  double Value;
};
constexpr TDefaultValue LoadflowDefaults[] = {
    {"PMULT", 1},    {"QMULT", 1},       {"CONVTOL", 5e-6}, {"OLFLAG", 1}, {"RATINGSEL", 2}, {"ITERCOUNT", 25},
    {"BUSLV", 0.8},  {"BUSHV", 1.1},     {"AUTOTAP", 0},    {"EXVAL1", 1}, {"EXVAL2", 1},
};
constexpr TDefaultValue NewNetworkDefaults[] = {{"BASE", 100}, {"FREQ", 50}};

// The automatic tap choices by their AUTOTAP value, and the line ratings by RATINGSEL.
constexpr const char *AutoTapRadios[] = {"Radio_Off", "Radio_On", "Radio_Study"};
constexpr const char *LineRatingRadios[] = {"Radio_Winter", "Radio_SpringAutumn", "Radio_Summer"};

double ReadSetting(TTable &row, const char *column, double nullValue) {
  const TField &field = row.FieldByName(QLatin1String(column));
  return field.IsNull() ? nullValue : field.AsFloat();
}

bool SettingsEqual(const TStudySetting &setting, double a, double b) {
  return setting.Relative ? FloatsEqual(a, b, 0) : a == b;
}

bool IsEditing(const TTable &row) {
  return row.State() == TDataSetState::dsEdit || row.State() == TDataSetState::dsInsert;
}

QString DateText(TTable &row, const char *column) {
  const TField &field = row.FieldByName(QLatin1String(column));
  return field.IsNull() ? QString() : QLocale().toString(field.AsDate(), QLocale::ShortFormat);
}

QString NetworkDatabaseName() { return QFileInfo(ProgramSettings.NetworkDBFile.Text()).fileName(); }

// A stored library name with its folder: a bare name lies in the network database's folder.
QString WithNetworkFolder(const QString &name) {
  if (name.isEmpty() || !LibraryPathPart(name).isEmpty())
    return name;
  return AddTrailingBackslash(ProgramSettings.NetDBPath) + name;
}

// Two library paths name the same library when their key tables are one file.
QString KeyTableIdentity(const QString &libraryPath) {
  const QFileInfo keys(QDir::fromNativeSeparators(WithNetworkFolder(libraryPath)) + QStringLiteral("_KT.DB"));
  const QString canonical = keys.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(keys.absoluteFilePath()) : canonical;
}

// A library for slot number of the network: any library when the data state's elements take
// no key from that slot, else one that holds every key they take.
bool ChooseLibraryForNetwork(const QString &elementTable, int number, bool newNetwork, QString &name, QString &folder) {
  TReselectorForm reselector;
  reselector.LoadKeys(QString(WorkingDBAlias), elementTable, number);
  if (reselector.Count() == 0)
    return SelectOrCreateLibrary(name, folder, newNetwork);
  if (reselector.exec() != QDialog::Accepted)
    return false;
  name = reselector.LibraryName();
  folder = reselector.LibraryFolder();
  return true;
}

QLabel *Label(QWidget *parent, const char *name, const QString &text = {}) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

QCheckBox *CheckBox(QWidget *parent, const char *name, const QString &caption) {
  auto *box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

QSpinBox *SpinEdit(QWidget *parent, const char *name, int low, int high) {
  auto *spin = new QSpinBox(parent);
  spin->setObjectName(QLatin1String(name));
  spin->setRange(low, high);
  return spin;
}

QVBoxLayout *PageLayout(QWidget *page) { return static_cast<QVBoxLayout *>(page->layout()); }

// Puts a control shared by two pages onto the page at the index, -1 above the closing stretch.
void MoveOntoPage(QWidget *control, QWidget *page, int index) {
  if (QWidget *holder = control->parentWidget(); holder && holder->layout())
    holder->layout()->removeWidget(control);
  QVBoxLayout *layout = PageLayout(page);
  layout->insertWidget(index < 0 ? layout->count() - 1 : index, control);
}

} // namespace

TNetworkDataEntryDialog::TNetworkDataEntryDialog(TNetDiagWin &window, int networkId, int stateId, bool newNetwork)
    : QDialog(&window, Qt::Dialog), FWindow(window), FNetworkId(networkId), FStateId(stateId),
      FNewNetwork(newNetwork), FUdfMgr(std::make_unique<TUserDefinedFieldMgr>()) {
  setObjectName(QStringLiteral("NetworkDataEntryDialog"));
  FormCreate();
}

TNetworkDataEntryDialog::~TNetworkDataEntryDialog() {
  // The controls bound to the rows go before the rows do.
  delete PageControl1;
}

QWidget *TNetworkDataEntryDialog::AddPage(const char *name, const QString &caption) {
  auto *page = new QWidget;
  page->setObjectName(QLatin1String(name));
  new QVBoxLayout(page);
  PageControl1->addTab(page, caption);
  return page;
}

TDBEdit *TNetworkDataEntryDialog::AddDBEdit(QWidget *page, const char *name, TDataSource &source, const char *field) {
  auto *edit = new TDBEdit(page);
  edit->setObjectName(QLatin1String(name));
  edit->SetDataSource(&source);
  edit->SetDataField(QLatin1String(field));
  return edit;
}

void TNetworkDataEntryDialog::FormCreate() {
  setWindowTitle(Msg(200));
  Tbl_Network = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, FNetworkId));
  Tbl_State = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, FNetworkId));
  Src_Network = std::make_unique<TDataSource>(Tbl_Network.get());
  Src_State = std::make_unique<TDataSource>(Tbl_State.get());

  NavigationPane = new TzrNavigationPane(this);
  NavigationPane->setObjectName(QStringLiteral("NavigationPane"));
  NavigationPane->SetTitleCaption(QStringLiteral("Network Properties"));
  NavigationPane->setFixedWidth(200);
  HeaderPanel = new TzrHeaderPanel(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Finish = Button(this, "Finish", Msg(201));
  Finish->setDefault(true);
  CancelBtn = Button(this, "CancelBtn", Msg(202));

  BuildNetworkPage();
  BuildDataStatePage();
  BuildLoadflowPage();
  BuildElementCountPage();
  BuildLibrariesPage();
  Tab_DocList = AddPage("Tab_DocList", QStringLiteral("Documents"));
  BuildVoltageLevelsPage();
  BuildAppearancePage();
  BuildResultsPage();
  BuildUserDefinedFieldsPage();

  auto *right = new QVBoxLayout;
  right->addWidget(HeaderPanel);
  right->addWidget(PageControl1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Finish);
  buttons->addWidget(CancelBtn);
  right->addLayout(buttons);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(NavigationPane);
  layout->addLayout(right, 1);

  connect(Finish, &QPushButton::clicked, this, [this] { FinishClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Resize = false;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &persist) {
    FLastButtonSelected = persist.ReadValue(QStringLiteral("LastButtonSelected"), NetworkInformationButton);
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &persist) {
    persist.WriteValue(QStringLiteral("LastButtonSelected"), NavigationPane->SelectedIndex());
  };
  FormStatePersist1->Loaded();
  resize(820, 560);
}

void TNetworkDataEntryDialog::BuildNetworkPage() {
  Tab_Network = AddPage("Tab_Network", Msg(210));
  NetworkTitleDBEdit = AddDBEdit(Tab_Network, "NetworkTitleDBEdit", *Src_Network, "NAME");
  NetworkTitleDBEdit->setMaxLength(40);
  NetworkTitleDBEdit->setValidator(new TQuoteDropValidator(NetworkTitleDBEdit));
  Lab_DateNetCreated = Label(Tab_Network, "Lab_DateNetCreated");
  Lab_DateNetModified = Label(Tab_Network, "Lab_DateNetModified");
  NetworkMemoButton = Button(Tab_Network, "NetworkMemoButton", Msg(214));
  Cbo_TxBaseVoltage = new QComboBox(Tab_Network);
  Cbo_TxBaseVoltage->setObjectName(QStringLiteral("Cbo_TxBaseVoltage"));
  Cbo_TxBaseVoltage->addItems({QStringLiteral("Winding Rating"), QStringLiteral("Tapped Voltage")});
  auto *form = new QFormLayout;
  form->addRow(Msg(211), NetworkTitleDBEdit);
  form->addRow(Msg(212), Lab_DateNetCreated);
  form->addRow(Msg(213), Lab_DateNetModified);
  form->addRow(QString(), NetworkMemoButton);
  form->addRow(QStringLiteral("Voltage Base to be used for Transfomer Impedance:"), Cbo_TxBaseVoltage);
  auto *database = new QGroupBox(QStringLiteral("Your network is stored in the following database..."), Tab_Network);
  Lab_DatabaseName = Label(database, "Lab_DatabaseName");
  Lab_DatabasePath = Label(database, "Lab_DatabasePath");
  auto *databaseForm = new QFormLayout(database);
  databaseForm->addRow(QStringLiteral("Name:"), Lab_DatabaseName);
  databaseForm->addRow(QStringLiteral("Folder:"), Lab_DatabasePath);
  Gb_ArcFlashUnits = new QGroupBox(QStringLiteral("Arc Flash Units"), Tab_Network);
  Gb_ArcFlashUnits->setObjectName(QStringLiteral("Gb_ArcFlashUnits"));
  Cbo_ArcFlashUnits = new QComboBox(Gb_ArcFlashUnits);
  Cbo_ArcFlashUnits->setObjectName(QStringLiteral("Cbo_ArcFlashUnits"));
  Cbo_ArcFlashUnits->addItems({QStringLiteral("Metric"), QStringLiteral("Imperial")});
  (new QVBoxLayout(Gb_ArcFlashUnits))->addWidget(Cbo_ArcFlashUnits);
  PageLayout(Tab_Network)->addLayout(form);
  PageLayout(Tab_Network)->addWidget(database);
  PageLayout(Tab_Network)->addWidget(Gb_ArcFlashUnits);
  PageLayout(Tab_Network)->addStretch();
  connect(NetworkMemoButton, &QPushButton::clicked, this, [this] { NetworkMemoButtonClick(); });
  connect(Cbo_TxBaseVoltage, &QComboBox::activated, this, [this] { Cbo_TxBaseVoltageClick(); });
}

void TNetworkDataEntryDialog::BuildDataStatePage() {
  Tab_DataState = AddPage("Tab_DataState", Msg(220));
  DataTitleDBEdit = AddDBEdit(Tab_DataState, "DataTitleDBEdit", *Src_State, "NAME");
  DataTitleDBEdit->setMaxLength(40);
  DataTitleDBEdit->setValidator(new TQuoteDropValidator(DataTitleDBEdit));
  Lab_DateStateCreated = Label(Tab_DataState, "Lab_DateStateCreated");
  Lab_DateStateModified = Label(Tab_DataState, "Lab_DateStateModified");
  MVA_DBEdit = AddDBEdit(Tab_DataState, "MVA_DBEdit", *Src_State, "BASE");
  MVA_DBEdit->setValidator(new QDoubleValidator(0, 10000, 1, MVA_DBEdit));
  FreqDBEdit = AddDBEdit(Tab_DataState, "FreqDBEdit", *Src_State, "FREQ");
  FreqDBEdit->setValidator(new QDoubleValidator(0, 999, 2, FreqDBEdit));
  DSMemoButton = Button(Tab_DataState, "DSMemoButton", Msg(224));
  auto *form = new QFormLayout;
  form->addRow(Msg(221), DataTitleDBEdit);
  form->addRow(Msg(212), Lab_DateStateCreated);
  form->addRow(Msg(213), Lab_DateStateModified);
  form->addRow(Msg(222), MVA_DBEdit);
  form->addRow(Msg(223), FreqDBEdit);
  form->addRow(QString(), DSMemoButton);
  PageLayout(Tab_DataState)->addLayout(form);
  PageLayout(Tab_DataState)->addStretch();
  connect(DSMemoButton, &QPushButton::clicked, this, [this] { DSMemoButtonClick(); });
}

void TNetworkDataEntryDialog::BuildLoadflowPage() {
  Tab_Loadflow = AddPage("Tab_Loadflow", Msg(230));
  PMultiplierDBEdit = AddDBEdit(Tab_Loadflow, "PMultiplierDBEdit", *Src_State, "PMULT");
  QMultiplierDBEdit = AddDBEdit(Tab_Loadflow, "QMultiplierDBEdit", *Src_State, "QMULT");
  ConvTolDBEdit = AddDBEdit(Tab_Loadflow, "ConvTolDBEdit", *Src_State, "CONVTOL");
  OLFlagDBEdit = AddDBEdit(Tab_Loadflow, "OLFlagDBEdit", *Src_State, "OLFLAG");
  IterCountDBEdit = AddDBEdit(Tab_Loadflow, "IterCountDBEdit", *Src_State, "ITERCOUNT");
  BusLV_DBEdit = AddDBEdit(Tab_Loadflow, "BusLV_DBEdit", *Src_State, "BUSLV");
  BusHV_DBEdit = AddDBEdit(Tab_Loadflow, "BusHV_DBEdit", *Src_State, "BUSHV");
  for (TDBEdit *edit : {PMultiplierDBEdit, QMultiplierDBEdit})
    edit->setValidator(new QDoubleValidator(0, 999, 6, edit));
  ConvTolDBEdit->setValidator(new QDoubleValidator(0, 999, 6, ConvTolDBEdit));
  OLFlagDBEdit->setValidator(new QDoubleValidator(0, 1.5, 6, OLFlagDBEdit));
  IterCountDBEdit->setValidator(new QIntValidator(0, 999, IterCountDBEdit));
  for (TDBEdit *edit : {BusLV_DBEdit, BusHV_DBEdit})
    edit->setValidator(new QDoubleValidator(0, 10, 6, edit));
  RoundOnExit(PMultiplierDBEdit, 2);
  RoundOnExit(QMultiplierDBEdit, 2);
  RoundOnExit(OLFlagDBEdit, 3);
  RoundOnExit(BusLV_DBEdit, 3);
  RoundOnExit(BusHV_DBEdit, 3);
  auto *form = new QFormLayout;
  const std::pair<TDBEdit *, int> rows[] = {{PMultiplierDBEdit, 231}, {QMultiplierDBEdit, 232}, {ConvTolDBEdit, 233},
                                            {OLFlagDBEdit, 234},      {IterCountDBEdit, 235},   {BusLV_DBEdit, 236},
                                            {BusHV_DBEdit, 237}};
  for (const auto &[edit, caption] : rows) {
    auto *label = new QLabel(Msg(caption), Tab_Loadflow);
    label->setBuddy(edit);
    form->addRow(label, edit);
  }
  LineRatingRadioGroup = new QGroupBox(Msg(242), Tab_Loadflow);
  LineRatingRadioGroup->setObjectName(QStringLiteral("LineRatingRadioGroup"));
  auto *ratings = new QVBoxLayout(LineRatingRadioGroup);
  for (int i = 0; i < 3; ++i) {
    auto *radio = new QRadioButton(Msg(243 + i), LineRatingRadioGroup);
    radio->setObjectName(QLatin1String(LineRatingRadios[i]));
    ratings->addWidget(radio);
    connect(radio, &QRadioButton::clicked, this, [this, i] {
      EditState();
      Tbl_State->FieldByName(QStringLiteral("RATINGSEL")).SetAsInteger(i + 1);
    });
  }
  Radio_Winter = LineRatingRadioGroup->findChild<QRadioButton *>(QLatin1String(LineRatingRadios[0]));
  Radio_SpringAutumn = LineRatingRadioGroup->findChild<QRadioButton *>(QLatin1String(LineRatingRadios[1]));
  Radio_Summer = LineRatingRadioGroup->findChild<QRadioButton *>(QLatin1String(LineRatingRadios[2]));
  AutoTapGroupBox = new QGroupBox(Msg(238), Tab_Loadflow);
  AutoTapGroupBox->setObjectName(QStringLiteral("AutoTapGroupBox"));
  auto *taps = new QVBoxLayout(AutoTapGroupBox);
  for (int i = 0; i < 3; ++i) {
    auto *radio = new QRadioButton(Msg(239 + i), AutoTapGroupBox);
    radio->setObjectName(QLatin1String(AutoTapRadios[i]));
    taps->addWidget(radio);
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        AutoTap_RadioClick();
    });
  }
  Radio_Off = AutoTapGroupBox->findChild<QRadioButton *>(QLatin1String(AutoTapRadios[0]));
  Radio_On = AutoTapGroupBox->findChild<QRadioButton *>(QLatin1String(AutoTapRadios[1]));
  Radio_Study = AutoTapGroupBox->findChild<QRadioButton *>(QLatin1String(AutoTapRadios[2]));
  Chk_UsePVvoltForSlack = CheckBox(Tab_Loadflow, "Chk_UsePVvoltForSlack",
                                   QStringLiteral("When a PV generator is converted to a slack generator, set the slack "
                                                  "generator's target voltage equal to that of the PV generator."));
  Chk_DisplayLoadflowSetupPanel = CheckBox(Tab_Loadflow, "Chk_DisplayLoadflowSetupPanel",
                                           QStringLiteral("Display the study setup window each time Loadflow is run."));
  btnDefault = Button(Tab_Loadflow, "btnDefault", QStringLiteral("&Defaults"));
  But_Manual = Button(Tab_Loadflow, "But_Manual", QStringLiteral("&Manual"));
  But_Manual->setToolTip(QStringLiteral("View Manual Entry"));
  auto *groups = new QHBoxLayout;
  groups->addWidget(LineRatingRadioGroup);
  groups->addWidget(AutoTapGroupBox);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDefault);
  buttons->addWidget(But_Manual);
  QVBoxLayout *page = PageLayout(Tab_Loadflow);
  page->addLayout(form);
  page->addLayout(groups);
  page->addWidget(Chk_UsePVvoltForSlack);
  page->addWidget(Chk_DisplayLoadflowSetupPanel);
  page->addLayout(buttons);
  page->addStretch();
  connect(Chk_UsePVvoltForSlack, &QCheckBox::clicked, this, [this] { Chk_UsePVvoltForSlackClick(); });
  connect(Chk_DisplayLoadflowSetupPanel, &QCheckBox::clicked, this, [this] { Chk_DisplayLoadflowSetupPanelClick(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
  connect(But_Manual, &QPushButton::clicked, this, [this] { But_ManualClick(); });
}

void TNetworkDataEntryDialog::RoundOnExit(TDBEdit *edit, int decimals) {
  connect(edit, &QLineEdit::editingFinished, this, [this, edit, decimals] {
    if (!IsEditing(*Tbl_State))
      return;
    if (!edit->UpdateRecord())
      return;
    TField &field = Tbl_State->FieldByName(edit->DataField());
    if (field.IsNull())
      return;
    const double scale = std::pow(10.0, decimals);
    field.SetAsFloat(std::round(field.AsFloat() * scale) / scale);
    edit->DataLink().Reset();
  });
}

void TNetworkDataEntryDialog::BuildElementCountPage() {
  Tab_ElementCount = AddPage("Tab_ElementCount", Msg(250));
  auto *form = new QFormLayout;
  for (const TCountRow &row : CountRows) {
    auto *count = new QLabel(QStringLiteral("0"), Tab_ElementCount);
    count->setObjectName(QStringLiteral("Lab_Count%1").arg(row.Typecode));
    count->setProperty("Tag", row.Typecode);
    form->addRow(Msg(row.Caption), count);
  }
  PageLayout(Tab_ElementCount)->addLayout(form);
  PageLayout(Tab_ElementCount)->addStretch();
}

void TNetworkDataEntryDialog::BuildLibrariesPage() {
  Tab_Libraries = AddPage("Tab_Libraries", Msg(270));
  PublicGroupBox = new QGroupBox(Msg(271), Tab_Libraries);
  PublicGroupBox->setObjectName(QStringLiteral("PublicGroupBox"));
  Lab_PublicLibrary = Label(PublicGroupBox, "Lab_PublicLibrary");
  Lab_PublicLibrary->setWordWrap(true);
  NewPublicLibButton = Button(PublicGroupBox, "NewPublicLibButton", Msg(273));
  auto *publicLayout = new QHBoxLayout(PublicGroupBox);
  publicLayout->addWidget(Lab_PublicLibrary, 1);
  publicLayout->addWidget(NewPublicLibButton);
  PrivateGroupBox = new QGroupBox(Msg(272), Tab_Libraries);
  PrivateGroupBox->setObjectName(QStringLiteral("PrivateGroupBox"));
  Lab_PrivateLibrary = Label(PrivateGroupBox, "Lab_PrivateLibrary");
  Lab_PrivateLibrary->setWordWrap(true);
  NewPrivateLibButton = Button(PrivateGroupBox, "NewPrivateLibButton", Msg(273));
  But_DeselectLib2 = Button(PrivateGroupBox, "But_DeselectLib2", QStringLiteral("Deselect"));
  auto *privateLayout = new QHBoxLayout(PrivateGroupBox);
  privateLayout->addWidget(Lab_PrivateLibrary, 1);
  auto *privateButtons = new QVBoxLayout;
  privateButtons->addWidget(NewPrivateLibButton);
  privateButtons->addWidget(But_DeselectLib2);
  privateLayout->addLayout(privateButtons);
  PageLayout(Tab_Libraries)->addWidget(PublicGroupBox);
  PageLayout(Tab_Libraries)->addWidget(PrivateGroupBox);
  PageLayout(Tab_Libraries)->addStretch();
  connect(NewPublicLibButton, &QPushButton::clicked, this, [this] { NewPublicLibButtonClick(); });
  connect(NewPrivateLibButton, &QPushButton::clicked, this, [this] { NewPrivateLibButtonClick(); });
  connect(But_DeselectLib2, &QPushButton::clicked, this, [this] { But_DeselectLib2Click(); });
}

void TNetworkDataEntryDialog::BuildVoltageLevelsPage() {
  Tab_VoltageLevels = AddPage("Tab_VoltageLevels", QStringLiteral("Voltage Levels"));
  Pan_VoltageLevels = new QWidget(Tab_VoltageLevels);
  Pan_VoltageLevels->setObjectName(QStringLiteral("Pan_VoltageLevels"));
  new QVBoxLayout(Pan_VoltageLevels);
  PageLayout(Tab_VoltageLevels)->addWidget(Pan_VoltageLevels);
  PageLayout(Tab_VoltageLevels)->addStretch();
}

void TNetworkDataEntryDialog::BuildAppearancePage() {
  Tab_Appearance = AddPage("Tab_Appearance", QStringLiteral("Appearance"));
  auto *grid = new QGroupBox(QStringLiteral("Grid Spacing (pixels)..."), Tab_Appearance);
  Ed_GridXSpace = SpinEdit(grid, "Ed_GridXSpace", 4, 50);
  Ed_GridYSpace = SpinEdit(grid, "Ed_GridYSpace", 4, 50);
  auto *gridForm = new QFormLayout(grid);
  gridForm->addRow(QStringLiteral("Horizontal:"), Ed_GridXSpace);
  gridForm->addRow(QStringLiteral("Vertical:"), Ed_GridYSpace);
  auto *busbar = new QGroupBox(QStringLiteral("Default Busbar Size..."), Tab_Appearance);
  BusbarResize1 = new TBusbarResize(busbar);
  BusbarResize1->setObjectName(QStringLiteral("BusbarResize1"));
  Lab_BusSize = Label(busbar, "Lab_BusSize", QStringLiteral("(100 x 4 pixels)"));
  BusbarResize1->SetSizeLabel(Lab_BusSize);
  auto *busbarLayout = new QHBoxLayout(busbar);
  busbarLayout->addWidget(BusbarResize1, 1);
  busbarLayout->addWidget(Lab_BusSize);
  Chk_IsolatedAreas = CheckBox(Tab_Appearance, "Chk_IsolatedAreas", QStringLiteral("Highlight elements that are isolated."));
  Chk_CablesDashed = CheckBox(Tab_Appearance, "Chk_CablesDashed",
                              QStringLiteral("Draw cables (and elements with embedded cables) using a dashed pen."));
  Chk_ShowDirectionArrows = CheckBox(Tab_Appearance, "Chk_ShowDirectionArrows",
                                     QStringLiteral("Display direction arrows (positive sequence power)."));
  Chk_ShowProtDirectionArrows = CheckBox(Tab_Appearance, "Chk_ShowProtDirectionArrows",
                                         QStringLiteral("Display protection relay direction indicating arrows."));
  Chk_ShowProtDirectionIDs = CheckBox(Tab_Appearance, "Chk_ShowProtDirectionIDs",
                                      QStringLiteral("Display protection relay direction identifier in symbol."));
  Chk_VoltageLevelKey = CheckBox(Tab_Appearance, "Chk_VoltageLevelKey",
                                 QStringLiteral("Display a voltage level key on the diagram."));
  QVBoxLayout *page = PageLayout(Tab_Appearance);
  page->addWidget(grid);
  page->addWidget(busbar);
  for (QCheckBox *box : {Chk_IsolatedAreas, Chk_CablesDashed, Chk_ShowDirectionArrows, Chk_ShowProtDirectionArrows,
                         Chk_ShowProtDirectionIDs, Chk_VoltageLevelKey})
    page->addWidget(box);
  page->addStretch();
}

void TNetworkDataEntryDialog::BuildResultsPage() {
  Tab_ResultsOptions = AddPage("Tab_ResultsOptions", QStringLiteral("Results Options"));
  Ed_NumDecimalPlaces = SpinEdit(Tab_ResultsOptions, "Ed_NumDecimalPlaces", 0, 5);
  Chk_ShowSymbol = CheckBox(Tab_ResultsOptions, "Chk_ShowSymbol", QStringLiteral("Include Symbols"));
  Chk_ShowUnits = CheckBox(Tab_ResultsOptions, "Chk_ShowUnits", QStringLiteral("Include Units"));
  auto *font = new QGroupBox(QStringLiteral("Result Font"), Tab_ResultsOptions);
  Lab_ResFontName = Label(font, "Lab_ResFontName");
  Lab_ResFontSize = Label(font, "Lab_ResFontSize");
  Lab_ResFontStyle = Label(font, "Lab_ResFontStyle");
  But_SelResFont = Button(font, "But_SelResFont", QStringLiteral("Select..."));
  But_SelResFont->setToolTip(QStringLiteral("Select the Result Font"));
  auto *fontForm = new QFormLayout(font);
  fontForm->addRow(QStringLiteral("Name:"), Lab_ResFontName);
  fontForm->addRow(QStringLiteral("Size:"), Lab_ResFontSize);
  fontForm->addRow(QStringLiteral("Style:"), Lab_ResFontStyle);
  fontForm->addRow(QString(), But_SelResFont);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Decimal places:"), Ed_NumDecimalPlaces);
  form->addRow(Chk_ShowSymbol);
  form->addRow(Chk_ShowUnits);
  PageLayout(Tab_ResultsOptions)->addLayout(form);
  PageLayout(Tab_ResultsOptions)->addWidget(font);
  PageLayout(Tab_ResultsOptions)->addStretch();
  connect(But_SelResFont, &QPushButton::clicked, this, [this] { But_SelResFontClick(); });
}

void TNetworkDataEntryDialog::BuildUserDefinedFieldsPage() {
  Tab_UserDefinedFields = AddPage("Tab_UserDefinedFields", QStringLiteral("User Defined Fields"));
  auto *intro = new QLabel(
      QStringLiteral("Use these controls to specify up to 10 user-defined fields for each type of element."),
      Tab_UserDefinedFields);
  PageControl2 = new QTabWidget(Tab_UserDefinedFields);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  for (const TUdfTab &tab : UdfTabs) {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Tab_Udf%1").arg(tab.Typecode));
    page->setProperty("Tag", tab.Typecode);
    new QVBoxLayout(page);
    PageControl2->addTab(page, QLatin1String(tab.Caption));
  }
  Pan_Udef = new QWidget(PageControl2->widget(0));
  Pan_Udef->setObjectName(QStringLiteral("Pan_Udef"));
  Sg_Udef = new QTableWidget(0, 4, Pan_Udef);
  Sg_Udef->setObjectName(QStringLiteral("Sg_Udef"));
  Sg_Udef->setHorizontalHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Symbol"), QStringLiteral("Type"),
                                      QStringLiteral("Id")});
  Sg_Udef->setColumnWidth(1, 45);
  Sg_Udef->setColumnWidth(2, 125);
  Sg_Udef->setColumnHidden(3, true);
  Sg_Udef->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Sg_Udef->setSelectionBehavior(QAbstractItemView::SelectRows);
  Sg_Udef->setSelectionMode(QAbstractItemView::SingleSelection);
  Sg_Udef->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Sg_Udef->verticalHeader()->hide();
  But_UdefAdd = Button(Pan_Udef, "But_UdefAdd", QStringLiteral("&Add..."));
  But_UdefEdit = Button(Pan_Udef, "But_UdefEdit", QStringLiteral("&Edit..."));
  But_UdefRemove = Button(Pan_Udef, "But_UdefRemove", QStringLiteral("&Remove"));
  But_UdefClear = Button(Pan_Udef, "But_UdefClear", QStringLiteral("&Clear"));
  But_UdefView = Button(Pan_Udef, "But_UdefView", QStringLiteral("&View..."));
  But_UdefUp = Button(Pan_Udef, "But_UdefUp", QStringLiteral("Up"));
  But_UdefUp->setToolTip(QStringLiteral("Move up"));
  But_UdefDown = Button(Pan_Udef, "But_UdefDown", QStringLiteral("Down"));
  But_UdefDown->setToolTip(QStringLiteral("Move down"));
  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {But_UdefAdd, But_UdefEdit, But_UdefRemove, But_UdefClear, But_UdefView, But_UdefUp, But_UdefDown})
    buttons->addWidget(b);
  buttons->addStretch();
  auto *panel = new QHBoxLayout(Pan_Udef);
  panel->addWidget(Sg_Udef, 1);
  panel->addLayout(buttons);
  PageControl2->widget(0)->layout()->addWidget(Pan_Udef);
  Chk_ShowUdfValuesPage =
      CheckBox(Tab_UserDefinedFields, "Chk_ShowUdfValuesPage",
               QStringLiteral("Display the page that includes the user-defined fields in the data entry form of "
                              "elements that do not have any user-defined fields."));
  QVBoxLayout *page = PageLayout(Tab_UserDefinedFields);
  page->addWidget(intro);
  page->addWidget(PageControl2, 1);
  page->addWidget(Chk_ShowUdfValuesPage);
  connect(PageControl2, &QTabWidget::currentChanged, this, [this] { PageControl2Change(); });
  connect(But_UdefAdd, &QPushButton::clicked, this, [this] { But_UdefAddClick(); });
  connect(But_UdefEdit, &QPushButton::clicked, this, [this] { But_UdefEditClick(); });
  connect(But_UdefView, &QPushButton::clicked, this, [this] { But_UdefViewClick(); });
  connect(But_UdefRemove, &QPushButton::clicked, this, [this] { But_UdefRemoveClick(); });
  connect(But_UdefClear, &QPushButton::clicked, this, [this] { But_UdefClearClick(); });
  connect(But_UdefUp, &QPushButton::clicked, this, [this] { But_UdefUpClick(); });
  connect(But_UdefDown, &QPushButton::clicked, this, [this] { But_UdefDownClick(); });
  connect(Sg_Udef, &QTableWidget::cellDoubleClicked, this, [this] { Sg_UdefDblClick(); });
}

// --- Loading ---

void TNetworkDataEntryDialog::LoadElementCounts(TNetDiagWin &window) {
  for (QLabel *label : Tab_ElementCount->findChildren<QLabel *>()) {
    const int typecode = label->property("Tag").toInt();
    if (typecode == 0)
      continue;
    if (typecode != tcNeutralEarth) {
      label->setText(QString::number(window.CountElementsOfType(typecode)));
      continue;
    }
    // Neutral earths have no symbol of their own: the live rows of the element table count.
    TQuery query(WorkingDBAlias);
    query.SetSQL(QStringList{
        QStringLiteral("SELECT COUNT(SEQNO) AS NumNeut FROM %1").arg(SqlIdentifier(window.GetEDTableName())),
        QStringLiteral("WHERE (TYPECODE=:Typecode) AND SEQNO NOT IN"),
        QStringLiteral("(SELECT SEQNO FROM %1 WHERE (TYPECODE=:Typecode) AND (RECTYPE=-1))")
            .arg(SqlIdentifier(window.GetEDTableName()))});
    query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(tcNeutralEarth);
    query.Open();
    label->setText(QString::number(query.FieldByName(QStringLiteral("NumNeut")).AsInteger()));
  }
}

void TNetworkDataEntryDialog::OpenRows() {
  Tbl_Network->Open();
  Tbl_State->SetFilter(QStringLiteral("Rectype = 2"));
  Tbl_State->SetFiltered(true);
  Tbl_State->Open();
  // Both rows are written by one transaction over the table's file.
  Tbl_Network->SetCachedUpdates(true);
  Tbl_State->SetCachedUpdates(true);
  ShareCachedUpdates({Tbl_Network.get(), Tbl_State.get()});
}

bool TNetworkDataEntryDialog::LoadWindow() {
  TNetwork &network = *FWindow.Network();
  try {
    if (network.UserDefinedFields)
      FUdfMgr->AssignFrom(*network.UserDefinedFields);
    Chk_ShowUdfValuesPage->setChecked(ProgramSettings.AlwaysShowUDFPage);
    if (network.VoltageLevels) {
      FSavedLevels = std::make_unique<TVoltageLevels>();
      FSavedLevels->Assign(*network.VoltageLevels);
      FVoltageLevelsForm = new TFrm_VoltageLevels(Pan_VoltageLevels, 1, *network.VoltageLevels);
    }
    ShowOptions();
    Lab_DatabaseName->setText(NetworkDatabaseName());
    Lab_DatabasePath->setText(QFileInfo(ProgramSettings.NetworkDBFile.Text()).path());
    OpenRows();
    const bool networkRow = Tbl_Network->FindKey({FNetworkId, 0, 1});
    const bool stateRow = Tbl_State->FindKey({FNetworkId, FStateId, 2});
    if (!networkRow || !stateRow) {
      ShowErrorMessage(QStringLiteral("Failed to find the network record"));
      setResult(QDialog::Rejected);
      return false;
    }
    if (FNewNetwork)
      WriteNewNetworkDefaults();
    KeepLoadedValues();
    Src_Network->DataChanged();
    Src_State->DataChanged();
    ShowLoadflowChoices();
    ShowLibraries();
    ShowDates();
    FDocList = new TFrm_DocList(Tab_DocList, false, *Tbl_Network);
    NavigationPane->SetHeaderPanel(HeaderPanel);
    NavigationPane->SetPageControl(PageControl1);
    RefreshUdefGrid();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetworkDataEntryDialog.LoadWindow"), QString(), MessageOf(e));
    setResult(QDialog::Rejected);
    return false;
  }
}

void TNetworkDataEntryDialog::WriteNewNetworkDefaults() {
  EditState();
  for (const TDefaultValue &value : NewNetworkDefaults)
    Tbl_State->FieldByName(QLatin1String(value.Column)).SetAsFloat(value.Value);
  for (const TDefaultValue &value : LoadflowDefaults)
    Tbl_State->FieldByName(QLatin1String(value.Column)).SetAsFloat(value.Value);
  EditNetwork();
  Tbl_Network->FieldByName(QStringLiteral("EXVAL4")).SetAsInteger(1);
}

void TNetworkDataEntryDialog::KeepLoadedValues() {
  for (const TStudySetting &setting : StudySettings)
    FKeptSettings[QLatin1String(setting.Column)] =
        ReadSetting(setting.NetworkRow ? *Tbl_Network : *Tbl_State, setting.Column, setting.NullValue);
  FKeptSettings[QLatin1String(SetupWindowSetting.Column)] =
      ReadSetting(*Tbl_State, SetupWindowSetting.Column, SetupWindowSetting.NullValue);
  FKeptNetworkName = Tbl_Network->FieldByName(QStringLiteral("NAME")).AsString();
  FKeptStateName = Tbl_State->FieldByName(QStringLiteral("NAME")).AsString();
  FKeptLibrary1 = Tbl_Network->FieldByName(QStringLiteral("LIBRARY_1")).AsString();
  FKeptLibrary2 = Tbl_Network->FieldByName(QStringLiteral("LIBRARY_2")).AsString();
}

void TNetworkDataEntryDialog::ShowLoadflowChoices() {
  Cbo_TxBaseVoltage->setCurrentIndex(ReadSetting(*Tbl_Network, "EXVAL4", 0) == 1 ? 1 : 0);
  Chk_UsePVvoltForSlack->setChecked(ReadSetting(*Tbl_State, "EXVAL1", 0) == 1);
  Chk_DisplayLoadflowSetupPanel->setChecked(ReadSetting(*Tbl_State, "EXVAL2", 1) == 1);
  const int rating = Tbl_State->FieldByName(QStringLiteral("RATINGSEL")).AsInteger();
  if (rating >= 1 && rating <= 3)
    Tab_Loadflow->findChild<QRadioButton *>(QLatin1String(LineRatingRadios[rating - 1]))->setChecked(true);
  // While loading, the radio buttons only show the field.
  FAutoTapLoading = true;
  const int autoTap = Tbl_State->FieldByName(QStringLiteral("AUTOTAP")).AsInteger();
  if (autoTap >= 0 && autoTap <= 2)
    AutoTapGroupBox->findChild<QRadioButton *>(QLatin1String(AutoTapRadios[autoTap]))->setChecked(true);
  SetupAutoTapOptions(*this, FNetworkId, FStateId);
  FAutoTapLoading = false;
}

void TNetworkDataEntryDialog::ShowLibraryLabel(QLabel *label, const QString &path) {
  label->setText(path);
  label->setStyleSheet(QStringLiteral("color: blue;"));
}

void TNetworkDataEntryDialog::ShowLibraries() {
  const QString library1 = Tbl_Network->FieldByName(QStringLiteral("LIBRARY_1")).AsString();
  const QString library2 = Tbl_Network->FieldByName(QStringLiteral("LIBRARY_2")).AsString();
  const QString maroon = QStringLiteral("color: maroon;");
  if (library1.isEmpty()) {
    Lab_PublicLibrary->setText(QStringLiteral("Please select ") + PublicGroupBox->title() + QStringLiteral("."));
    Lab_PublicLibrary->setStyleSheet(maroon);
  } else {
    ShowLibraryLabel(Lab_PublicLibrary, library1);
  }
  PrivateGroupBox->setVisible(!library1.isEmpty());
  if (library2.isEmpty()) {
    But_DeselectLib2->setVisible(false);
    Lab_PrivateLibrary->setText(QStringLiteral("It is not necessary that ") + PrivateGroupBox->title() +
                                QStringLiteral(" be employed. If you wish to use one click Select..."));
    Lab_PrivateLibrary->setStyleSheet(maroon);
  } else {
    ShowLibraryLabel(Lab_PrivateLibrary, library2);
    But_DeselectLib2->setVisible(true);
    But_DeselectLib2->setEnabled(Library2Free());
  }
}

void TNetworkDataEntryDialog::ShowOptions() {
  const TViewingOptions &options = *FWindow.Network()->ViewingOptions;
  Cbo_ArcFlashUnits->setCurrentIndex(options.ArcFlashUnits == 1 ? 1 : 0);
  Ed_NumDecimalPlaces->setValue(options.DecimalPlaces);
  Chk_ShowSymbol->setChecked(options.IncludeSymbols);
  Chk_ShowUnits->setChecked(options.IncludeUnits);
  Lab_ResFontName->setText(options.ResultFontName);
  Lab_ResFontSize->setText(QString::number(options.ResultFontSize));
  FResultFontStyle = options.ResultFontStyle;
  Lab_ResFontStyle->setText(FontStyleMaskToText(FResultFontStyle));
  Ed_GridXSpace->setValue(options.GridX);
  Ed_GridYSpace->setValue(options.GridY);
  BusbarResize1->SetThickness(options.DefBusThickness);
  BusbarResize1->SetLength(options.DefBusLength);
  Chk_IsolatedAreas->setChecked(FWindow.IsolatedAreasShown());
  Chk_CablesDashed->setChecked(options.CableStyle);
  Chk_ShowDirectionArrows->setChecked(options.DirectionArrows);
  Chk_ShowProtDirectionArrows->setChecked(options.ProtTextLines);
  Chk_ShowProtDirectionIDs->setChecked(options.ProtMarker);
  Chk_VoltageLevelKey->setChecked(FWindow.VoltageLevelKeyShown());
}

void TNetworkDataEntryDialog::ShowDates() {
  Lab_DateNetCreated->setText(DateText(*Tbl_Network, "STARTDATE"));
  Lab_DateNetModified->setText(DateText(*Tbl_Network, "RECDATE"));
  Lab_DateStateCreated->setText(DateText(*Tbl_State, "STARTDATE"));
  Lab_DateStateModified->setText(DateText(*Tbl_State, "RECDATE"));
}

void TNetworkDataEntryDialog::SelectStartButton(int button) {
  if (button >= 0)
    FStartButton = button;
}

void TNetworkDataEntryDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TNetworkDataEntryDialog::FormShow() {
  const int button = FStartButton >= 0 ? FStartButton : FLastButtonSelected;
  TzrNavigationButton *chosen = NavigationPane->GetButton(button);
  if (!chosen)
    chosen = NavigationPane->GetButton(NetworkInformationButton);
  if (chosen)
    NavigationPane->SelectButton(chosen);
  if (button == NetworkInformationButton) {
    NetworkTitleDBEdit->setFocus();
    // Showing a dialog gives its focused edit a tab's focus, which selects the text.
    QTimer::singleShot(0, NetworkTitleDBEdit, [edit = NetworkTitleDBEdit] { edit->deselect(); });
  }
}

// --- Handlers ---

void TNetworkDataEntryDialog::EditState() {
  if (!IsEditing(*Tbl_State))
    Tbl_State->Edit();
}

void TNetworkDataEntryDialog::EditNetwork() {
  if (!IsEditing(*Tbl_Network))
    Tbl_Network->Edit();
}

void TNetworkDataEntryDialog::AutoTap_RadioClick() {
  if (FAutoTapLoading)
    return;
  EditState();
  for (int value = 0; value < 3; ++value)
    if (AutoTapGroupBox->findChild<QRadioButton *>(QLatin1String(AutoTapRadios[value]))->isChecked())
      Tbl_State->FieldByName(QStringLiteral("AUTOTAP")).SetAsInteger(value);
}

void TNetworkDataEntryDialog::Chk_UsePVvoltForSlackClick() {
  EditState();
  Tbl_State->FieldByName(QStringLiteral("EXVAL1")).SetAsInteger(Chk_UsePVvoltForSlack->isChecked() ? 1 : 0);
}

void TNetworkDataEntryDialog::Chk_DisplayLoadflowSetupPanelClick() {
  EditState();
  Tbl_State->FieldByName(QStringLiteral("EXVAL2")).SetAsInteger(Chk_DisplayLoadflowSetupPanel->isChecked() ? 1 : 0);
}

void TNetworkDataEntryDialog::Cbo_TxBaseVoltageClick() {
  EditNetwork();
  Tbl_Network->FieldByName(QStringLiteral("EXVAL4")).SetAsInteger(Cbo_TxBaseVoltage->currentIndex());
}

void TNetworkDataEntryDialog::btnDefaultClick() {
  EditState();
  Src_State->UpdateRecord();
  for (const TDefaultValue &value : LoadflowDefaults)
    Tbl_State->FieldByName(QLatin1String(value.Column)).SetAsFloat(value.Value);
  Src_State->DataChanged();
  FAutoTapLoading = true;
  Radio_Off->setChecked(true);
  FAutoTapLoading = false;
  Radio_SpringAutumn->setChecked(true);
  Chk_UsePVvoltForSlack->setChecked(true);
  Chk_DisplayLoadflowSetupPanel->setChecked(true);
}

void TNetworkDataEntryDialog::But_ManualClick() {
  try {
    TManualInterface(QLatin1String(TKavroRegistry::ProductKeyName)).ShowManualPage(24);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TNetworkDataEntryDialog::But_SelResFontClick() {
  TqvFontDialog dialog(this);
  QFont font(Lab_ResFontName->text(), Lab_ResFontSize->text().toInt());
  ApplyFontStyles(font, FResultFontStyle);
  dialog.SetFont(font);
  if (!dialog.Execute())
    return;
  const QFont chosen = dialog.Font();
  Lab_ResFontName->setText(chosen.family().left(32));
  Lab_ResFontSize->setText(QString::number(chosen.pointSize()));
  FResultFontStyle = int((chosen.bold() ? fsBold : 0u) | (chosen.italic() ? fsItalic : 0u) |
                         (chosen.underline() ? fsUnderline : 0u) | (chosen.strikeOut() ? fsStrikeOut : 0u));
  Lab_ResFontStyle->setText(FontStyleMaskToText(FResultFontStyle));
}

void TNetworkDataEntryDialog::PageControl1Change() {
  QWidget *page = PageControl1->currentWidget();
  // The shared controls follow the page shown: the key box under the levels' editor or in
  // its design place, the units above the page's closing stretch.
  if (page == Tab_VoltageLevels)
    MoveOntoPage(Chk_VoltageLevelKey, page, 1);
  else if (page == Tab_Appearance)
    MoveOntoPage(Chk_VoltageLevelKey, page, -1);
  else if (page == Tab_Network || page == Tab_ResultsOptions)
    MoveOntoPage(Gb_ArcFlashUnits, page, -1);
}

void TNetworkDataEntryDialog::NetworkMemoButtonClick() {
  Src_Network->UpdateRecord();
  ShowNetMemoForm(QStringLiteral("Memo for Network ") + Tbl_Network->FieldByName(QStringLiteral("NAME")).AsString(),
                  QStringLiteral("DESCRIPTION"), *Tbl_Network, false);
}

void TNetworkDataEntryDialog::DSMemoButtonClick() {
  Src_State->UpdateRecord();
  ShowNetMemoForm(QStringLiteral("Memo for Data State ") + Tbl_State->FieldByName(QStringLiteral("NAME")).AsString(),
                  QStringLiteral("DESCRIPTION"), *Tbl_State, false);
}

// --- Libraries ---

bool TNetworkDataEntryDialog::Library2Free() {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{
      QStringLiteral("SELECT COUNT( SEQNO ) AS Cnt FROM %1").arg(SqlIdentifier(FWindow.GetEDTableName())),
      QStringLiteral("WHERE ( KEY1LIB=:Lib) OR ( KEY2LIB=:Lib) OR ( KEY3LIB=:Lib) OR ( KEY4LIB=:Lib)")});
  query.ParamByName(QStringLiteral("Lib")).SetAsInteger(2);
  query.Open();
  return query.FieldByName(QStringLiteral("Cnt")).AsInteger() == 0;
}

void TNetworkDataEntryDialog::ChooseNetworkLibrary(int number) {
  QString name, folder;
  if (ChooseLibraryForNetwork(FWindow.GetEDTableName(), number, FNewNetwork, name, folder))
    TakeLibrary(number, name, folder);
}

bool TNetworkDataEntryDialog::TakeLibrary(int number, const QString &name, const QString &folder) {
  const QString path = AddTrailingBackslash(folder) + name;
  const QString otherPath = Tbl_Network->FieldByName(QLatin1String(number == 1 ? "LIBRARY_2" : "LIBRARY_1")).AsString();
  if (!otherPath.isEmpty() && KeyTableIdentity(path) == KeyTableIdentity(otherPath)) {
    ShowErrorMessage(Msg(280));
    return false;
  }
  if (path.size() > LibraryPathWidth) {
    ShowErrorMessage(QStringLiteral("The path of the library is longer than %1 characters: %2")
                         .arg(LibraryPathWidth)
                         .arg(path));
    return false;
  }
  EditNetwork();
  Tbl_Network->FieldByName(QLatin1String(number == 1 ? "LIBRARY_1" : "LIBRARY_2")).SetAsString(path);
  ShowLibraryLabel(number == 1 ? Lab_PublicLibrary : Lab_PrivateLibrary, path);
  if (number == 1) {
    PrivateGroupBox->setVisible(true);
  } else {
    But_DeselectLib2->setVisible(true);
    But_DeselectLib2->setEnabled(Library2Free());
  }
  WarnIfShippedLibrary(name, folder);
  return true;
}

void TNetworkDataEntryDialog::But_DeselectLib2Click() {
  EditNetwork();
  Tbl_Network->FieldByName(QStringLiteral("LIBRARY_2")).SetAsString(QString());
  Lab_PrivateLibrary->clear();
  But_DeselectLib2->setVisible(false);
  NewPrivateLibButton->setEnabled(true);
}

// --- OK and Cancel ---

bool TNetworkDataEntryDialog::Refuse(QWidget *page, QWidget *control, const QString &text) {
  for (int i = 0; i < NavigationPane->ButtonCount(); ++i)
    if (NavigationPane->GetButton(i)->Page() == page)
      NavigationPane->SelectButton(NavigationPane->GetButton(i));
  PageControl1->setCurrentWidget(page);
  ShowErrorMessage(text);
  if (control)
    control->setFocus();
  return false;
}

bool TNetworkDataEntryDialog::EntriesValidated() {
  if (FVoltageLevelsForm && !FVoltageLevelsForm->ValidateActiveEdit())
    return false;
  TTable &net = *Tbl_Network;
  TTable &state = *Tbl_State;
  const QString netName = net.FieldByName(QStringLiteral("NAME")).AsString();
  const QString stateName = state.FieldByName(QStringLiteral("NAME")).AsString();
  const auto real = [&state](const char *column) { return state.FieldByName(QLatin1String(column)).AsFloat(); };
  const QString database = NetworkDatabaseName();
  // In order: the first that fails is shown on its page.
  const struct {
    std::function<bool()> Fails;
    const char *Text;
    QWidget *Page;
    QWidget *Control;
  } checks[] = {
      {[&] { return netName.trimmed().isEmpty(); }, "A network title must be specified.", Tab_Network,
       NetworkTitleDBEdit},
      {[&] { return stateName.trimmed().isEmpty(); }, "A data state title must be specified.", Tab_DataState,
       DataTitleDBEdit},
      {[&] { return NetworkNameExists(FNetworkId, netName, QString(NetworkDBAlias), database); },
       "A network with this name already exists. Please change the title.", Tab_Network, NetworkTitleDBEdit},
      {[&] { return real("BUSLV") >= real("BUSHV"); },
       "Bus upper voltage limit must be greater than bus lower voltage limit.", Tab_Loadflow, BusHV_DBEdit},
      {[&] { return net.FieldByName(QStringLiteral("LIBRARY_1")).AsString().isEmpty(); }, "Library 1 must be defined",
       Tab_Libraries, nullptr},
      {[&] { return real("CONVTOL") <= 9.999e-7; }, "Convergence tolerance must be greater than 0.000001",
       Tab_Loadflow, ConvTolDBEdit},
      {[&] { return state.FieldByName(QStringLiteral("ITERCOUNT")).AsInteger() <= 1; },
       "Initial iteration count must be greater than 1", Tab_Loadflow, IterCountDBEdit},
      {[&] { return DataStateNameExists(FNetworkId, FStateId, stateName, QString(NetworkDBAlias), database); },
       "A data state with this name already exists. Please change the title.", Tab_DataState, DataTitleDBEdit},
      {[&] { return FloatsEqual(real("BASE"), 0, 0); }, "The study base MVA must be greater than zero.", Tab_DataState,
       MVA_DBEdit},
      {[&] { return FloatsEqual(real("FREQ"), 0, 0); }, "A study frequency must be greater than zero.", Tab_DataState,
       FreqDBEdit},
  };
  for (const auto &check : checks)
    if (check.Fails())
      return Refuse(check.Page, check.Control, QLatin1String(check.Text));
  return true;
}

bool TNetworkDataEntryDialog::StudySettingsChanged() const {
  for (const TStudySetting &setting : StudySettings) {
    const double now = ReadSetting(setting.NetworkRow ? *Tbl_Network : *Tbl_State, setting.Column, setting.NullValue);
    if (!SettingsEqual(setting, now, FKeptSettings.at(QLatin1String(setting.Column))))
      return true;
  }
  return false;
}

bool TNetworkDataEntryDialog::OnlySetupWindowChanged() const {
  const double now = ReadSetting(*Tbl_State, SetupWindowSetting.Column, SetupWindowSetting.NullValue);
  return !StudySettingsChanged() && now != FKeptSettings.at(QLatin1String(SetupWindowSetting.Column));
}

void TNetworkDataEntryDialog::StampRows() {
  const auto stamp = [](TTable &row) {
    row.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    row.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(ProgramSettings.UserName.Text());
  };
  if (IsEditing(*Tbl_State)) {
    stamp(*Tbl_State);
    EditNetwork();
  }
  if (IsEditing(*Tbl_Network))
    stamp(*Tbl_Network);
}

bool TNetworkDataEntryDialog::CommitRows() {
  try {
    if (IsEditing(*Tbl_Network))
      Tbl_Network->Post();
    if (IsEditing(*Tbl_State))
      Tbl_State->Post();
    ApplyUpdates({Tbl_Network.get(), Tbl_State.get()});
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetworkDataEntryDialog.FinishClick"), QString(), MessageOf(e));
    return false;
  }
}

void TNetworkDataEntryDialog::FinishClick() {
  if (!Src_Network->UpdateRecordOrSay() || !Src_State->UpdateRecordOrSay())
    return;
  for (TTable *row : {Tbl_Network.get(), Tbl_State.get()})
    if (IsEditing(*row))
      row->FieldByName(QStringLiteral("NAME")).SetAsString(row->FieldByName(QStringLiteral("NAME")).AsString().trimmed());
  if (!EntriesValidated())
    return;
  TNetwork &network = *FWindow.Network();
  if (FDocList->IsModified()) {
    EditNetwork();
    FDocList->SaveToRecord(*Tbl_Network);
  }
  const bool levelsModified = network.VoltageLevels && network.VoltageLevels->IsModified();
  if (levelsModified) {
    EditNetwork();
    Tbl_Network->FieldByName(QStringLiteral("NET_IMAGE")).SetAsBytes(network.VoltageLevels->SaveToNetworkBlob());
  }
  const bool keyChanged = Chk_VoltageLevelKey->isChecked() != FWindow.VoltageLevelKeyShown();
  if (keyChanged && network.VoltageLevelKey) {
    // The key's place is kept with the new visibility, written with the row.
    network.VoltageLevelKey->SetVisible(Chk_VoltageLevelKey->isChecked());
    network.VoltageLevelKey->SaveToRecord(*Tbl_Network);
    network.VoltageLevelKey->SetVisible(!Chk_VoltageLevelKey->isChecked());
  }
  const bool settingsChanged = IsEditing(*Tbl_State) && StudySettingsChanged();
  const bool setupWindowOnly = IsEditing(*Tbl_State) && OnlySetupWindowChanged();
  const bool stateRenamed =
      IsEditing(*Tbl_State) && Tbl_State->FieldByName(QStringLiteral("NAME")).AsString() != FKeptStateName;
  const bool networkEdited = IsEditing(*Tbl_Network);
  StampRows();
  // The rows go first: when they cannot be written, nothing else has changed.
  if (!CommitRows())
    return;
  if (networkEdited || stateRenamed)
    FChangeFlags |= ChangeFlagGraphics;
  if (settingsChanged || setupWindowOnly)
    FChangeFlags |= ChangeFlagStudies;
  // The rows are written: what follows them cannot take them back, so a failure is shown and
  // the dialog still closes with OK.
  try {
    if (keyChanged)
      FWindow.ToggleVoltageLevelKey();
    ApplyAfterCommit(settingsChanged);
    if (levelsModified)
      FWindow.RefreshVoltageLevels();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetworkDataEntryDialog.FinishClick"), QString(), MessageOf(e));
  }
  accept();
}

void TNetworkDataEntryDialog::ApplyAfterCommit(bool studySettingsChanged) {
  TNetwork &network = *FWindow.Network();
  if (Chk_IsolatedAreas->isChecked() != FWindow.IsolatedAreasShown())
    FWindow.ToggleIsolatedAreas();
  ApplyViewingOptions();
  if (network.UserDefinedFields && network.UserDefinedFields->SaveToNetworkBlob() != FUdfMgr->SaveToNetworkBlob()) {
    network.UserDefinedFields->AssignFrom(*FUdfMgr);
    FChangeFlags |= ChangeFlagGraphics;
  }
  if (ProgramSettings.AlwaysShowUDFPage != Chk_ShowUdfValuesPage->isChecked()) {
    ProgramSettings.AlwaysShowUDFPage = Chk_ShowUdfValuesPage->isChecked();
    SaveRegistryOptions();
  }
  if (studySettingsChanged)
    InvalidateAllStudyResults(FWindow);
  const QString networkName = Tbl_Network->FieldByName(QStringLiteral("NAME")).AsString().left(40);
  const QString stateName = Tbl_State->FieldByName(QStringLiteral("NAME")).AsString().left(40);
  network.NetworkName = networkName;
  FWindow.SetDataStateName(stateName);
  if (TKavroProperty *properties = FWindow.MainWindow().KavroProperty())
    properties->SetNetworkNames(networkName, stateName);
  if (FChangeFlags != 0)
    FWindow.SetChangeFlag(FWindow.ChangeFlags() | FChangeFlags);
  ApplyLibraryChanges();
  if (FWindow.ShownStudyType() > 0)
    FWindow.ShowResults(FWindow.ShownStudyType(), FWindow.ShownStudySeq(), FWindow.ShownStudyStage());
  else
    FWindow.RefreshDiagram();
  if (QWidget *overview = FWindow.OverviewWidget())
    overview->update();
}

void TNetworkDataEntryDialog::ApplyViewingOptions() {
  TNetwork &network = *FWindow.Network();
  TViewingOptions &options = *network.ViewingOptions;
  if (options.ArcFlashUnits != Cbo_ArcFlashUnits->currentIndex()) {
    options.ArcFlashUnits = uint8_t(Cbo_ArcFlashUnits->currentIndex());
    FChangeFlags |= ChangeFlagStudies;
  }
  const bool resultsChanged =
      options.IncludeSymbols != Chk_ShowSymbol->isChecked() || options.IncludeUnits != Chk_ShowUnits->isChecked() ||
      options.DecimalPlaces != Ed_NumDecimalPlaces->value() ||
      options.ResultFontName.compare(Lab_ResFontName->text(), Qt::CaseInsensitive) != 0 ||
      options.ResultFontStyle != FResultFontStyle || options.ResultFontSize != Lab_ResFontSize->text().toInt();
  if (resultsChanged) {
    FChangeFlags |= ChangeFlagStudies;
    options.IncludeSymbols = Chk_ShowSymbol->isChecked();
    options.IncludeUnits = Chk_ShowUnits->isChecked();
    options.DecimalPlaces = Ed_NumDecimalPlaces->value();
    options.ResultFontName = Lab_ResFontName->text();
    options.ResultFontStyle = FResultFontStyle;
    options.ResultFontSize = Lab_ResFontSize->text().toInt();
    network.SaveViewingOptions();
  }
  // The drawing options: each one changed marks the diagram changed.
  const auto store = [this](auto &option, auto value) {
    if (option == value)
      return;
    option = value;
    FChangeFlags |= ChangeFlagGraphics;
  };
  store(options.GridX, int32_t(Ed_GridXSpace->value()));
  store(options.GridY, int32_t(Ed_GridYSpace->value()));
  store(options.DefBusThickness, int32_t(BusbarResize1->GetThickness()));
  store(options.DefBusLength, int32_t(BusbarResize1->GetLength()));
  store(options.CableStyle, Chk_CablesDashed->isChecked());
  store(options.DirectionArrows, Chk_ShowDirectionArrows->isChecked());
  store(options.ProtTextLines, Chk_ShowProtDirectionArrows->isChecked());
  store(options.ProtMarker, Chk_ShowProtDirectionIDs->isChecked());
}

void TNetworkDataEntryDialog::ApplyLibraryChanges() {
  TMainAppWin &main = FWindow.MainWindow();
  bool changed = false;
  const std::pair<const QString *, const char *> libraries[] = {{&FKeptLibrary1, "LIBRARY_1"},
                                                                {&FKeptLibrary2, "LIBRARY_2"}};
  for (const auto &[kept, column] : libraries) {
    const QString now = Tbl_Network->FieldByName(QLatin1String(column)).AsString();
    if (now == *kept)
      continue;
    main.CloseDatabaseConnection(*kept);
    main.OpenDatabaseConnection(now);
    changed = true;
  }
  if (changed)
    FWindow.ReopenLibraries();
}

// The page shown and the place are kept however the dialog ends.
void TNetworkDataEntryDialog::done(int result) {
  FormStatePersist1->Save();
  QDialog::done(result);
}

void TNetworkDataEntryDialog::reject() {
  CancelBtnClick();
  QDialog::reject();
}

void TNetworkDataEntryDialog::CancelBtnClick() {
  TNetwork &network = *FWindow.Network();
  if (FSavedLevels && network.VoltageLevels)
    network.VoltageLevels->Assign(*FSavedLevels);
  for (TTable *row : {Tbl_Network.get(), Tbl_State.get()}) {
    if (!row->Active())
      continue;
    if (IsEditing(*row))
      row->Cancel();
    if (row->UpdatesPending())
      row->CancelUpdates();
  }
}

// --- User-defined fields ---

int TNetworkDataEntryDialog::ActiveUdefTypecode() const { return PageControl2->currentWidget()->property("Tag").toInt(); }

int TNetworkDataEntryDialog::CurrentUdefTabOrder() const {
  const int row = Sg_Udef->currentRow();
  const QTableWidgetItem *id = row >= 0 ? Sg_Udef->item(row, 3) : nullptr;
  return id ? id->text().toInt() : -1;
}

void TNetworkDataEntryDialog::RefreshUdefGrid() {
  const int keep = Sg_Udef->currentRow();
  TUserDefinedFieldColl &fields = FUdfMgr->GetFieldsOfType(ActiveUdefTypecode());
  Sg_Udef->setRowCount(fields.Count() + 1);
  for (int i = 0; i <= fields.Count(); ++i) {
    const TUserDefinedField *field = fields.GetItem(i);
    const QString texts[] = {field ? field->Caption : QString(), field ? field->Symbol : QString(),
                             field ? field->FieldTypeText() : QString(),
                             QString::number(field ? field->TabOrder : -1)};
    for (int column = 0; column < 4; ++column)
      Sg_Udef->setItem(i, column, new QTableWidgetItem(texts[column]));
  }
  Sg_Udef->setCurrentCell(std::clamp(keep, 0, fields.Count()), 0);
  But_UdefAdd->setEnabled(fields.Count() < MaxUserDefinedFields);
}

void TNetworkDataEntryDialog::PageControl2Change() {
  PageControl2->currentWidget()->layout()->addWidget(Pan_Udef);
  RefreshUdefGrid();
}

void TNetworkDataEntryDialog::But_UdefAddClick() {
  TFrm_UserDefinedFieldAddEdit form(this);
  if (form.Add(*FUdfMgr, ActiveUdefTypecode()))
    RefreshUdefGrid();
}

void TNetworkDataEntryDialog::But_UdefEditClick() {
  const int tabOrder = CurrentUdefTabOrder();
  if (tabOrder < 0)
    return;
  TFrm_UserDefinedFieldAddEdit form(this);
  if (form.Edit(*FUdfMgr, ActiveUdefTypecode(), tabOrder))
    RefreshUdefGrid();
}

void TNetworkDataEntryDialog::But_UdefViewClick() {
  const TUserDefinedField *field = FUdfMgr->FindByTabOrder(ActiveUdefTypecode(), CurrentUdefTabOrder());
  if (!field)
    return;
  TFrm_UserDefinedFieldView form(this);
  form.SetField(*field);
  form.exec();
}

void TNetworkDataEntryDialog::But_UdefRemoveClick() {
  const int tabOrder = CurrentUdefTabOrder();
  if (tabOrder < 0 || !ConfirmYesNo(QStringLiteral("Are you sure you want to delete this user-defined field?")))
    return;
  FUdfMgr->DeleteField(ActiveUdefTypecode(), tabOrder);
  RefreshUdefGrid();
}

void TNetworkDataEntryDialog::But_UdefClearClick() {
  if (FUdfMgr->GetFieldsOfType(ActiveUdefTypecode()).Count() == 0 ||
      !ConfirmYesNo(QStringLiteral("You are about to remove the user-defined fields currently shown in the list. "
                                   "Do you wish to continue?")))
    return;
  FUdfMgr->DeleteType(ActiveUdefTypecode());
  RefreshUdefGrid();
}

void TNetworkDataEntryDialog::But_UdefUpClick() {
  const int row = Sg_Udef->currentRow();
  const int tabOrder = CurrentUdefTabOrder();
  if (tabOrder < 0 || row == 0)
    return;
  FUdfMgr->MoveUp(ActiveUdefTypecode(), tabOrder);
  Sg_Udef->setCurrentCell(row - 1, 0);
  RefreshUdefGrid();
}

void TNetworkDataEntryDialog::But_UdefDownClick() {
  const int row = Sg_Udef->currentRow();
  const int tabOrder = CurrentUdefTabOrder();
  // The empty row closes the list: the last field stays where it is.
  if (tabOrder < 0 || row >= Sg_Udef->rowCount() - 2)
    return;
  FUdfMgr->MoveDown(ActiveUdefTypecode(), tabOrder);
  Sg_Udef->setCurrentCell(row + 1, 0);
  RefreshUdefGrid();
}

void TNetworkDataEntryDialog::Sg_UdefDblClick() {
  if (CurrentUdefTabOrder() >= 0)
    But_UdefEditClick();
  else if (But_UdefAdd->isEnabled())
    But_UdefAddClick();
}

// --- Showing ---

bool ShowNetworkDataEntry(int networkId, int stateId, bool newNetwork, int startButton, TNetDiagWin &window) {
  bool ok = false;
  try {
    TNetworkDataEntryDialog dialog(window, networkId, stateId, newNetwork);
    dialog.LoadElementCounts(window);
    if (dialog.LoadWindow()) {
      dialog.SelectStartButton(startButton);
      ok = dialog.exec() == QDialog::Accepted;
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowNetworkDataEntry"), QString(), MessageOf(e));
  }
  if (ok && (window.ChangeFlags() & ChangeFlagDataState) != 0)
    for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
      if (auto *other = dynamic_cast<TNetDiagWin *>(window.MainWindow().GetDiagramWindow(slot)); other && other != &window)
        other->SetNames(networkId, stateId, window.ChangeFlags(), window.DataStateName(), window.NetworkName());
  window.GiveFocus();
  return ok;
}

void InstallNetworkDataEntry(TMainAppWin &mainWindow) {
  DiagramWindowHooks().EditNetworkProperties = [](TNetDiagWin &window) {
    ShowNetworkDataEntry(window.NetworkID(), window.DataStateID(), false, -1, window);
  };
  SetEditNetworkDataHandler([](int networkId, int stateId, int flag, int pageIndex) {
    TMainAppWin *main = MainAppWindow();
    auto *window = main ? dynamic_cast<TNetDiagWin *>(main->ActiveWindow()) : nullptr;
    return window && ShowNetworkDataEntry(networkId, stateId, flag != 0, pageIndex, *window);
  });
  mainWindow.SetQueuedActionHandler(3, [](TMainAppWin &main) {
    if (auto *window = dynamic_cast<TNetDiagWin *>(main.ActiveWindow()))
      ShowNetworkDataEntry(window->NetworkID(), window->DataStateID(), false, UserDefinedFieldsButton, *window);
  });
}
