#include "library/manager/NewNetworkWizard.h"

#include "components/ValidatedEdits.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/manager/CopyLibKeysWizard.h"
#include "library/manager/LibMan.h"
#include "library/manager/LibMan_AsChild.h"
#include "library/manager/LibSelectionForm.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/forms/DBLoadForm.h"
#include "netdb/forms/DBSelectionForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"
#include "shell/MainAppWin.h"
#include "shell/ShellDiagramWindow.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct TDatabaseOptionText {
  const char *Option;
  const char *Caption;
  const char *Text;
};
constexpr TDatabaseOptionText DatabaseOptions[] = {
    {"...store the new Network in the current Database?", "When should I use the current Database?",
     "It is often appropriate to use the current Database when you are creating a new network for your current "
     "project."},
    {"...store the new Network in a new Database?", "When should I create a new Database?",
     "It is often appropriate to create a new Database when a new project is undertaken."},
    {"...store the new Network in another Database?", "When should I use another Database?",
     "It is often appropriate to use another Database when you are creating a new network for a project you were "
     "previously working on."},
};

TqvGeneralFilterEdit *NameEdit(QWidget *owner, const char *name) {
  auto *edit = new TqvGeneralFilterEdit(owner);
  edit->setObjectName(QLatin1String(name));
  edit->SetFilter(QStringLiteral("'\""));
  edit->setMaxLength(40);
  return edit;
}

TqvIntegerEdit *NumberEdit(QWidget *owner, const char *name, int value) {
  auto *edit = new TqvIntegerEdit(owner);
  edit->setObjectName(QLatin1String(name));
  edit->SetValue(value);
  return edit;
}

QPushButton *Button(QWidget *owner, const char *name, const char *caption) {
  auto *button = new QPushButton(QLatin1String(caption), owner);
  button->setObjectName(QLatin1String(name));
  return button;
}

QLabel *ColouredLabel(QLabel *label, const QColor &colour, const QString &text) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setText(text);
  return label;
}

} // namespace

void WriteWizardNetworkRows(int networkId, const TWizardNetwork &values) {
  TTable nt(WorkingDatabase(), WorkingTableName(TNetworkTableKind::NT, networkId));
  nt.Open();
  TTransaction rows(nt);
  const auto set = [&nt](const char *field, const QVariant &value) { nt.FieldByName(QLatin1String(field)).SetValue(value); };
  if (nt.FindKey({networkId, 0, 1})) {
    nt.Edit();
    set("NAME", values.NetworkName);
    set("LIBRARY_1", values.LibraryPath);
    set("EXVAL4", 1);
    set("PSTATE", 0);
    nt.Post();
  }
  if (nt.FindKey({networkId, 0, 2})) {
    nt.Edit();
    const std::pair<const char *, QVariant> state[] = {
        {"NAME", values.StateName}, {"PSTATE", 0},      {"BASE", values.StudyBase}, {"FREQ", values.StudyFrequency},
        {"PMULT", 1.0},             {"QMULT", 1.0},     {"CONVTOL", 0.000005},     {"OLFLAG", 1.0},
        {"RATINGSEL", 2},           {"ITERCOUNT", 25},  {"BUSLV", 0.8},            {"BUSHV", 1.1},
        {"AUTOTAP", 0},             {"EXVAL1", 1},      {"EXVAL2", 1}};
    for (const auto &[field, value] : state)
      set(field, value);
    nt.Post();
  }
  rows.Commit();
}

TFrm_NewNetworkWizard::TFrm_NewNetworkWizard(TMainAppWin &main, QWidget *parent)
    : TFrm_KavroWizardForm(parent), FMain(main) {
  setObjectName(QStringLiteral("Frm_NewNetworkWizard"));
  setWindowTitle(QStringLiteral("New Network Wizard"));
  Lab_Step1->setText(QStringLiteral("  Step 1: Enter New Network Name"));
  Lab_NavStep1->setText(QStringLiteral("Step 1: Enter New Network Name"));
  Lab_WelcomeTitle->setText(QStringLiteral("Welcome to the New Network Wizard"));
  Lab_WelcomeDescription->setText(QStringLiteral("This wizard will guide you through the creation of a new network."));
  Ed_NetworkName = NameEdit(Tab_Welcome, "Ed_NetworkName");
  Chk_ShowClassic = new QCheckBox(QStringLiteral("Do not use this wizard for new networks"), Tab_Welcome);
  Chk_ShowClassic->setObjectName(QStringLiteral("Chk_ShowClassic"));
  auto *welcome = static_cast<QVBoxLayout *>(Tab_Welcome->layout());
  welcome->insertWidget(3, new QLabel(QStringLiteral("Network Name:"), Tab_Welcome));
  welcome->insertWidget(4, Ed_NetworkName);
  welcome->addWidget(Chk_ShowClassic);

  Tab_DataState = AddStep(2, QStringLiteral("  Step 2: Enter Data State Information"),
                          QStringLiteral("Step 2: Enter Data State Information"));
  Tab_DataState->setObjectName(QStringLiteral("Tab_DataState"));
  Ed_DataStateName = NameEdit(Tab_DataState, "Ed_DataStateName");
  Ed_StudyBase = NumberEdit(Tab_DataState, "Ed_StudyBase", 100);
  Ed_StudyFrequency = NumberEdit(Tab_DataState, "Ed_StudyFrequency", 50);
  auto *state = new QFormLayout(Tab_DataState);
  state->addRow(QStringLiteral("Data State Name:"), Ed_DataStateName);
  state->addRow(QStringLiteral("Study Base (MVA):"), Ed_StudyBase);
  state->addRow(QStringLiteral("Study Frequency (Hz):"), Ed_StudyFrequency);

  Tab_LibrarySelection =
      AddStep(3, QStringLiteral("  Step 3: Select/Create Library"), QStringLiteral("Step 3: Select/Create Library"));
  Tab_LibrarySelection->setObjectName(QStringLiteral("Tab_LibrarySelection"));
  Lab_Library = new QLabel(Tab_LibrarySelection);
  Lab_Library->setObjectName(QStringLiteral("Lab_Library"));
  Lab_Library->setTextFormat(Qt::PlainText);
  Lab_LibraryDescription = new QLabel(Tab_LibrarySelection);
  Lab_LibraryDescription->setObjectName(QStringLiteral("Lab_LibraryDescription"));
  But_CreateLib = Button(Tab_LibrarySelection, "But_CreateLib", "Create New Library...");
  But_SelectLib = Button(Tab_LibrarySelection, "But_SelectLib", "Select Existing Library...");
  auto *library = new QVBoxLayout(Tab_LibrarySelection);
  for (QWidget *w : std::initializer_list<QWidget *>{Lab_Library, Lab_LibraryDescription, But_CreateLib, But_SelectLib})
    library->addWidget(w);
  library->addStretch();

  Tab_LibraryKeysSelection = AddStep(4, QStringLiteral("  Step 4: Copy Library Keys from the Kavro Reference Library"),
                                     QStringLiteral("Step 4: Copy Library Keys"));
  Tab_LibraryKeysSelection->setObjectName(QStringLiteral("Tab_LibraryKeysSelection"));
  Pan_LibManContainer = new QWidget(Tab_LibraryKeysSelection);
  Pan_LibManContainer->setObjectName(QStringLiteral("Pan_LibManContainer"));
  auto *keys = new QVBoxLayout(Tab_LibraryKeysSelection);
  keys->setContentsMargins(0, 0, 0, 0);
  keys->addWidget(Pan_LibManContainer);

  Tab_DatabaseSelection =
      AddStep(5, QStringLiteral("  Step 5: Select/Create Database"), QStringLiteral("Step 5: Select/Create Database"));
  Tab_DatabaseSelection->setObjectName(QStringLiteral("Tab_DatabaseSelection"));
  Rg_DBOptions = new QGroupBox(QStringLiteral("Would you like to..."), Tab_DatabaseSelection);
  Rg_DBOptions->setObjectName(QStringLiteral("Rg_DBOptions"));
  auto *options = new QVBoxLayout(Rg_DBOptions);
  for (int i = 0; i < 3; ++i) {
    Rb_DBOption[i] = new QRadioButton(QLatin1String(DatabaseOptions[i].Option), Rg_DBOptions);
    Rb_DBOption[i]->setObjectName(QStringLiteral("Rb_DBOption%1").arg(i));
    options->addWidget(Rb_DBOption[i]);
    connect(Rb_DBOption[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        Rg_DBOptionsClick();
    });
  }
  Lab_DBSelectCaption = new QLabel(Tab_DatabaseSelection);
  Lab_DBSelectCaption->setObjectName(QStringLiteral("Lab_DBSelectCaption"));
  Lab_DBSelectText = new QLabel(Tab_DatabaseSelection);
  Lab_DBSelectText->setObjectName(QStringLiteral("Lab_DBSelectText"));
  Lab_DBSelectText->setWordWrap(true);
  Lab_CurrentDatabase = new QLabel(Tab_DatabaseSelection);
  Lab_CurrentDatabase->setObjectName(QStringLiteral("Lab_CurrentDatabase"));
  auto *database = new QVBoxLayout(Tab_DatabaseSelection);
  for (QWidget *w : std::initializer_list<QWidget *>{Rg_DBOptions, Lab_CurrentDatabase, Lab_DBSelectCaption, Lab_DBSelectText})
    database->addWidget(w);
  database->addStretch();

  Tab_Summary = AddStep(6, QStringLiteral("  Step 6: Confirm Selections"), QStringLiteral("Step 6: Confirm Selections"));
  Tab_Summary->setObjectName(QStringLiteral("Tab_Summary"));
  Lab_Summary = new QLabel(Tab_Summary);
  Lab_Summary->setObjectName(QStringLiteral("Lab_Summary"));
  Lab_Summary->setTextFormat(Qt::PlainText);
  Gb_SelectedKeys = new QGroupBox(Tab_Summary);
  Gb_SelectedKeys->setObjectName(QStringLiteral("Gb_SelectedKeys"));
  LV_SelectedKeys = new QTreeWidget(Gb_SelectedKeys);
  LV_SelectedKeys->setObjectName(QStringLiteral("LV_SelectedKeys"));
  LV_SelectedKeys->setRootIsDecorated(false);
  LV_SelectedKeys->setHeaderLabels({QStringLiteral("Library Key Name"), QStringLiteral("Element Type")});
  LV_SelectedKeys->setColumnWidth(0, 150);
  LV_SelectedKeys->setAlternatingRowColors(true);
  QPalette rows = LV_SelectedKeys->palette();
  rows.setColor(QPalette::AlternateBase, rows.color(QPalette::ToolTipBase));
  LV_SelectedKeys->setPalette(rows);
  (new QVBoxLayout(Gb_SelectedKeys))->addWidget(LV_SelectedKeys);
  auto *summary = new QVBoxLayout(Tab_Summary);
  summary->addWidget(Lab_Summary);
  summary->addWidget(Gb_SelectedKeys, 1);

  ProgressBar1 = new QProgressBar(Pan_Footer);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->hide();
  static_cast<QHBoxLayout *>(Pan_Footer->layout())->insertWidget(0, ProgressBar1, 1);

  connect(But_CreateLib, &QPushButton::clicked, this, [this] { But_CreateLibClick(); });
  connect(But_SelectLib, &QPushButton::clicked, this, [this] { But_SelectLibClick(); });
  connect(PCon_Wizard, &QStackedWidget::currentChanged, this, [this](int page) {
    if (page == wpWelcome)
      Ed_NetworkName->setFocus();
    else if (page == wpDataState)
      Ed_DataStateName->setFocus();
    else if (page == wpLibrary)
      But_SelectLib->setFocus();
    else if (page == wpSummary)
      FillSummary();
  });

  ResetLibraryChoice();
  FChild = new TFrm_LibManAsChild(Pan_LibManContainer);
  const TLibraryPlace reference = PlaceOfPath(ReferenceLibraryPath());
  if (ReferenceLibraryExists())
    FChild->OpenLibrary(reference.Name, reference.Folder);
  Rb_DBOption[dbCurrent]->setChecked(true);
  Rg_DBOptionsClick();
  PCon_Wizard->setCurrentIndex(wpWelcome);
  UpdateButtons();
}

TFrm_NewNetworkWizard::~TFrm_NewNetworkWizard() = default;

void TFrm_NewNetworkWizard::ResetLibraryChoice() {
  FLibraryName.clear();
  FLibraryFolder.clear();
  FLibraryDescription.clear();
  FCreateLibrary = false;
  Lab_CurrentDatabase->setText(NetworkTablePrefix());
  ColouredLabel(Lab_Library, QColor(128, 0, 0), QStringLiteral("Please create or select a library."));
  Lab_LibraryDescription->clear();
}

void TFrm_NewNetworkWizard::ShowLibraryChoice() {
  ColouredLabel(Lab_Library, Qt::blue, FLibraryFolder + FLibraryName);
  Lab_LibraryDescription->setText(FLibraryDescription);
  But_Next->setFocus();
}

int TFrm_NewNetworkWizard::DatabaseOption() const {
  for (int i = 0; i < 3; ++i)
    if (Rb_DBOption[i]->isChecked())
      return i;
  return dbCurrent;
}

void TFrm_NewNetworkWizard::Rg_DBOptionsClick() {
  const TDatabaseOptionText &text = DatabaseOptions[DatabaseOption()];
  Lab_DBSelectCaption->setText(QLatin1String(text.Caption));
  Lab_DBSelectText->setText(QLatin1String(text.Text));
}

void TFrm_NewNetworkWizard::UpdateButtons() {
  TFrm_KavroWizardForm::UpdateButtons();
  if (PCon_Wizard->currentIndex() == wpSummary)
    But_Next->setText(QStringLiteral("&Finish"));
}

// The user picks or names a library until an acceptable one is chosen or the user cancels; a
// read-only existing library is refused and asked for again.
bool TFrm_NewNetworkWizard::ChooseLibrary(const QString &startFolder) {
  for (;;) {
    QString name, folder = startFolder;
    bool chosen = false;
    if (FCreateLibrary) {
      QString description;
      bool newLibrary = true;
      chosen = SelectNewLibrary(name, folder, description, newLibrary);
      FCreateLibrary = newLibrary;
      FLibraryDescription = description;
    } else {
      chosen = SelectOrCreateLibrary(name, folder, false);
    }
    if (!chosen)
      return false;
    folder = AddTrailingBackslash(folder);
    if (!FCreateLibrary) {
      bool readOnly = false;
      try {
        readOnly = TFrm_LibManAsChild::LibraryIsReadOnly(name, folder);
      } catch (const std::exception &e) {
        ShowErrorMessage(MessageOf(e));
        return false;
      }
      if (readOnly) {
        ShowInfoMessage(QStringLiteral("The library you selected is read-only. Please select another library."));
        FLibraryDescription.clear();
        continue;
      }
      WarnIfShippedLibrary(name, folder);
    }
    FLibraryName = name;
    FLibraryFolder = folder;
    return true;
  }
}

void TFrm_NewNetworkWizard::But_CreateLibClick() {
  FCreateLibrary = true;
  FLibraryFolder = AddTrailingBackslash(ProgramSettings.NetDBPath.Text());
  FLibraryName = ProgramSettings.NetworkDB.Text() + QStringLiteral("_Library");
  if (ChooseLibrary(FLibraryFolder))
    ShowLibraryChoice();
  else
    ResetLibraryChoice();
}

void TFrm_NewNetworkWizard::But_SelectLibClick() {
  FCreateLibrary = false;
  QString start = LastLibraryFolder();
  try {
    TQuery query(NetworkDBAlias);
    query.SetSQL(QStringList{QStringLiteral("SELECT LIBRARY_1 FROM ") +
                                 SqlIdentifier(NetworkDatabaseTableName(TNetworkTableKind::NT)),
                             QStringLiteral("WHERE RECTYPE = 1")});
    query.Open();
    if (!query.Eof()) {
      const QString library = query.FieldByName(QStringLiteral("LIBRARY_1")).AsString();
      start = library.contains(QLatin1Char('/')) ? QFileInfo(library).path() : ProgramSettings.NetDBPath.Text();
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_NewNetworkWizard.But_SelectLibClick"),
                         QStringLiteral("Error retrieving Library of first Network"), MessageOf(e));
  }
  if (ChooseLibrary(start))
    ShowLibraryChoice();
  else
    ResetLibraryChoice();
}

bool TFrm_NewNetworkWizard::NextFromLibrary() {
  if (FLibraryFolder.isEmpty() || FLibraryName.isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please select/create a library to be associated with this new network"));
    return false;
  }
  // Keys are offered from the reference library only where it is installed.
  const bool copyKeys =
      FCreateLibrary && ReferenceLibraryExists() &&
      ConfirmYesNo(QStringLiteral("Would you like to copy library keys from the Kavro Reference Library into this library?"));
  PCon_Wizard->setCurrentIndex(copyKeys ? wpKeys : wpDatabase);
  if (copyKeys) {
    FChild->show();
    FChild->RefreshKeyList();
  }
  return true;
}

bool TFrm_NewNetworkWizard::NextFromKeys() {
  FChild->UpdateSharedKeySelection();
  FSelectedKeyCount = FChild->KeyColl().Count();
  if (FSelectedKeyCount == 0 &&
      !ConfirmYesNo(QStringLiteral("You have not selected any library keys to copy from the Kavro Reference Library.\r\n"
                                   "Do you wish to proceed without copying any library keys?")))
    return false;
  PCon_Wizard->setCurrentIndex(wpDatabase);
  return true;
}

bool TFrm_NewNetworkWizard::NextFromDatabase() {
  QString name, folder;
  switch (DatabaseOption()) {
  case dbCurrent:
    name = ProgramSettings.NetworkDB.Text();
    folder = ProgramSettings.NetDBPath.Text();
    if (name.isEmpty() || folder.isEmpty() || !FMain.ConfirmExampleDatabase(name, folder))
      return false;
    break;
  case dbNew:
    if (!SpecifyNewDatabaseDialog(name, folder))
      return false;
    break;
  default:
    if (!SelectExistingDatabaseDialog(name, folder) || !FMain.ConfirmExampleDatabase(name, folder))
      return false;
    break;
  }
  FDatabaseName = name;
  FDatabaseFolder = AddTrailingBackslash(folder);
  PCon_Wizard->setCurrentIndex(wpSummary);
  return true;
}

void TFrm_NewNetworkWizard::FillSummary() {
  Lab_Summary->setText(QStringLiteral("Database Name:\t%1\nDatabase Path:\t%2\nNetwork Name:\t%3\nData State Name:\t%4\n"
                                      "Study Base:\t%5\nStudy Frequency:\t%6\nLibrary:\t%7\nLibrary Description:\t%8")
                           .arg(FDatabaseName, FDatabaseFolder, Ed_NetworkName->text(), Ed_DataStateName->text())
                           .arg(Ed_StudyBase->Value())
                           .arg(Ed_StudyFrequency->Value())
                           .arg(FLibraryFolder + FLibraryName, FLibraryDescription));
  LV_SelectedKeys->clear();
  const TLibKeyColl &keys = FChild->KeyColl();
  for (int i = 0; i < FSelectedKeyCount && i < keys.Count(); ++i) {
    const TSelectedLibKey key = keys.GetItem(i);
    new QTreeWidgetItem(LV_SelectedKeys, {key.KeyName, ElementTypeName(key.TypeCode, key.SubClass)});
  }
  Gb_SelectedKeys->setTitle(FSelectedKeyCount == 1
                                ? QStringLiteral("1 library key selected for copying to chosen library...")
                                : QStringLiteral("%1 library keys selected for copying to chosen library...")
                                      .arg(FSelectedKeyCount));
}

bool TFrm_NewNetworkWizard::Finish() {
  const int option = DatabaseOption();
  if (option != dbCurrent) {
    FMain.CloseAllDiagramWindows();
    if (option == dbNew && !CreateDatabaseFromTemplates(FDatabaseName, FDatabaseFolder, false))
      return false;
    if (!FMain.OpenNetworkDatabase(FDatabaseName, FDatabaseFolder))
      return false;
    FMain.ShowExplorer(1);
  }
  if (FCreateLibrary && !FLibraryFolder.isEmpty() && !FLibraryName.isEmpty()) {
    try {
      CreateLibraryDatabase(FLibraryName, FLibraryFolder, FLibraryDescription, CurrentDataVersion());
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("TFrm_NewNetworkWizard.Finish"), QStringLiteral("Error creating the library"),
                           MessageOf(e));
      return false;
    }
    if (!LibraryFilesExist(FLibraryFolder + FLibraryName))
      return false;
  }
  if (FSelectedKeyCount > 0)
    ShowInfoMessage(FChild->CopyKeysToLibrary(FLibraryName, FLibraryFolder, ProgressBar1)
                        ? QStringLiteral("Library keys successfully copied.")
                        : QStringLiteral("Library keys were not copied."));
  if (!CreateWizardNetwork())
    return false;
  ProgramSettings.UseNewNetworkWizard = !Chk_ShowClassic->isChecked();
  accept();
  return true;
}

bool TFrm_NewNetworkWizard::CreateWizardNetwork() {
  TDBLoadForm load(this);
  int networkId = 0;
  if (!load.LoadNetworkState(networkId, 0, 0, 0, 0))
    return false;
  const TWizardNetwork values{Ed_NetworkName->text().trimmed(), Ed_DataStateName->text().trimmed(),
                              Ed_StudyBase->Value(), Ed_StudyFrequency->Value(), FLibraryFolder + FLibraryName};
  try {
    WriteWizardNetworkRows(networkId, values);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_NewNetworkWizard.CreateWizardNetwork"), QString(), MessageOf(e));
    return false;
  }
  FMain.SetActiveDiagramWindow(FMain.Open(networkId, 0, values.NetworkName, values.StateName));
  FMain.UpdateDiagramCaptions();
  return true;
}

void TFrm_NewNetworkWizard::But_NextClick() {
  switch (PCon_Wizard->currentIndex()) {
  case wpWelcome:
    if (CheckFilterEditGiven(Ed_NetworkName, QStringLiteral("Please enter a Network Name")))
      PCon_Wizard->setCurrentIndex(wpDataState);
    break;
  case wpDataState:
    if (CheckFilterEditGiven(Ed_DataStateName, QStringLiteral("Please enter a Data State Name")) &&
        CheckPositiveValue(Ed_StudyBase, QStringLiteral("Please enter a value greater than zero for Study Base")) &&
        CheckPositiveValue(Ed_StudyFrequency,
                           QStringLiteral("Please enter a value greater than zero for Study Frequency")))
      PCon_Wizard->setCurrentIndex(wpLibrary);
    break;
  case wpLibrary:
    NextFromLibrary();
    break;
  case wpKeys:
    NextFromKeys();
    break;
  case wpDatabase:
    NextFromDatabase();
    break;
  case wpSummary:
    Finish();
    return;
  default:
    break;
  }
  UpdateButtons();
}

void ShowNewNetworkWizard(TMainAppWin &main) {
  TFrm_NewNetworkWizard wizard(main, &main);
  wizard.exec();
}
