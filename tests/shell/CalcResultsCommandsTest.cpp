#include "shell/MainAppWin.h"

#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RecordedCompanions.h"
#include "tests/support/RecordedShell.h"

#include <QAction>
#include <QDirIterator>
#include <QKeySequence>
#include <QMenu>
#include <QTemporaryDir>

#include <map>

namespace {

// The entries a later layer would install, each logging its call.
const char *const RecordedEntryNames[] = {
    "ShowLoadflowStudy",   "ShowFaultStudy",     "ShowMakeBreakStudy",  "ShowIEC909Study",
    "ShowInjectionStudy",  "ShowImpedanceStudy", "ShowProtectionStudy", "ShowProtFaultSurveyForm",
    "ShowTransientStudy",  "ShowG54Study",       "ShowArcFlashForm",    "ShowResultTree",
    "ShowElementData",     "ShowStudyListingForm", "ShowExportingForm", "ShowStudyResultForm",
    "ShowSequenceOfOperation", "ShowProtectionGraphManager", "ShowSelCurveNormal", "ShowSelCurveEditSetting",
    "ShowProtSettingForm"};

// Whether each item of a list is shown and enabled: "E" enabled, "D" shown disabled, "H" hidden.
QString ItemStates(const TMainAppWin &main, const QStringList &names) {
  QString states;
  for (const QString &name : names) {
    const QAction *item = main.Command(name);
    states += !item->isVisible() ? QLatin1Char('H') : item->isEnabled() ? QLatin1Char('E') : QLatin1Char('D');
  }
  return states;
}

} // namespace

class CalcResultsCommandsTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    for (const char *name : RecordedEntryNames)
      SetStudyEntryPoint(QLatin1String(name), [this, name](TShellDiagramWindow &w, int argument, int option) {
        Entries << QStringLiteral("%1(%2,%3,%4)").arg(QLatin1String(name)).arg(w.WindowIndex()).arg(argument).arg(option);
      });
  }
  void TearDown() override {
    for (const char *name : RecordedEntryNames)
      SetStudyEntryPoint(QLatin1String(name), nullptr);
    MainAppWinTest::TearDown();
  }
  void OpenMenu(const char *name) { Main->OpenMenuFrame(Main->findChild<QMenu *>(QLatin1String(name))); }
  // The stand-alone arc-flash calculator's product key naming its folder.
  void RegisterCalculator(const QString &folder) {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\Drevant");
    reg.WriteString("Main Directory", folder);
  }
  void MakeProgram(const QString &path, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(permissions);
  }
  // Network 7, state 1 in slot 1, the active window.
  TFakeDiagramWindow *OpenActive() {
    TFakeDiagramWindow *window = OpenState(7, 1);
    Main->SetActiveDiagramWindow(window);
    return window;
  }
  // The results of a load flow of network 7, state 1 with its CSV listings by number.
  void WriteStudyResults(const std::map<int, QByteArray> &listings, std::initializer_list<int> studyTypes = {1}) {
    const TDatabase working(WorkDir());
    working.CreateTable(WorkingTableName(TNetworkTableKind::SR, 7, 1), WorkingTableSchema(TNetworkTableKind::SR));
    TTable results(working, WorkingTableName(TNetworkTableKind::SR, 7, 1));
    results.Open();
    for (const int studyType : studyTypes) {
      results.Append();
      for (const char *key : {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "RECTYPE"})
        results.FieldByName(key).SetAsInteger(0);
      results.FieldByName("NETID").SetAsInteger(7);
      results.FieldByName("STATEID").SetAsInteger(1);
      results.FieldByName("STUDYTYPE").SetAsInteger(studyType);
      for (const auto &[number, text] : listings)
        results.FieldByName(QStringLiteral("CSVLIST_%1").arg(number)).SetAsBytes(text);
      results.Post();
    }
  }
  // A fresh main window, as the program makes one, reading the installation as it now is.
  void ReloadMainWindow() {
    Main = std::make_unique<TMainAppWin>();
    Main->LoadWindow();
  }

  QStringList Entries;
  TRecordedShell Shell;
};

TEST_F(CalcResultsCommandsTest, CalculateMenuOffersTheChoicesTheInstallationHas) {
  QDir().mkpath(Root() + "/drevant");
  struct TCase {
    bool MakeAndBreak;
    bool Calculator;
    bool Window;
    QString States; // m_5_1, m_5_2, m_5_20, m_5_9, m_5_10, m_5_6
  };
  const TCase cases[] = {
      {false, false, true, "EEHEHE"}, {true, false, true, "EHEEHE"},  {false, true, true, "EEHHEE"},
      {true, true, true, "EHEHEE"},   {false, false, false, "DDHDHD"}, {true, true, false, "DHEHDD"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.MakeAndBreak << c.Calculator << c.Window);
    RegisterCalculator(c.Calculator ? Root() + "/drevant" : Root() + "/none");
    ReloadMainWindow();
    Main->MakeAndBreakEnabled = c.MakeAndBreak;
    if (c.Window)
      OpenActive();
    OpenMenu("m_5_0");
    EXPECT_EQ(ItemStates(*Main, {"m_5_1", "m_5_2", "m_5_20", "m_5_9", "m_5_10", "m_5_6"}), c.States);
    if (auto *w = Window(1))
      w->Close();
  }
}

// Alt and a letter reach one item of the Calculate menu: no two items shown share their
// underlined letter, and I is the IEC 909 study's.
TEST_F(CalcResultsCommandsTest, CalculateMenuItemsHaveLettersOfTheirOwn) {
  OpenActive();
  for (const bool makeAndBreak : {false, true}) {
    SCOPED_TRACE(makeAndBreak);
    Main->MakeAndBreakEnabled = makeAndBreak;
    OpenMenu("m_5_0");
    std::map<QString, QStringList> items;
    for (QAction *item : Main->findChild<QMenu *>(QStringLiteral("m_5_0"))->actions())
      if (item->isVisible() && !item->isSeparator())
        items[QKeySequence::mnemonic(item->text()).toString()] << item->objectName();
    for (const auto &[letter, names] : items)
      EXPECT_EQ(names.size(), 1) << letter.toStdString() << ": " << names.join(' ').toStdString();
    EXPECT_EQ(items[QStringLiteral("Alt+I")], QStringList{QStringLiteral("m_5_3")});
  }
}

TEST_F(CalcResultsCommandsTest, CommandsAndButtonsStartTheirEntriesForTheActiveWindow) {
  struct TCase {
    const char *Command;
    QString Entry;
  };
  const TCase cases[] = {
      {"m_5_1", "ShowLoadflowStudy(1,-12,0)"},        {"SBut_Loadflow", "ShowLoadflowStudy(1,-12,0)"},
      {"SBut_Fault", "ShowFaultStudy(1,-12,1)"},       {"m_5_202", "ShowMakeBreakStudy(1,-12,0)"},
      {"m_5_61", "ShowProtectionStudy(1,-12,1)"},      {"SBut_ProtStudy", "ShowProtectionStudy(1,-12,0)"},
      {"SBut_ProtAnalyser", "ShowProtFaultSurveyForm(1,-12,0)"},
      {"SBut_ArcFlash", "ShowArcFlashForm(1,-12,0)"}, {"SBut_SelectDataRes", "ShowResultTree(1,0,0)"},
      {"m_6_7", "ShowStudyListingForm(1,2,0)"},        {"m_6_81", "ShowExportingForm(1,2,0)"},
      {"m_6_82", "ShowExportingForm(1,1,0)"},          {"m_6_26", "ShowStudyResultForm(1,104,0)"},
  };
  // Without an active window nothing starts.
  for (const TCase &c : cases)
    Main->Command(QLatin1String(c.Command))->trigger();
  EXPECT_TRUE(Entries.isEmpty());

  OpenActive();
  for (const TCase &c : cases) {
    Entries.clear();
    Main->Command(QLatin1String(c.Command))->trigger();
    EXPECT_EQ(Entries, QStringList{c.Entry}) << c.Command;
  }

  // A button runs its command even when the menu last left the item disabled.
  Main->SetActiveDiagramWindow(nullptr);
  OpenMenu("m_5_0");
  Main->SetActiveDiagramWindow(Window(1));
  Entries.clear();
  Main->Command("SBut_Loadflow")->trigger();
  EXPECT_EQ(Entries, QStringList{"ShowLoadflowStudy(1,-12,0)"});

  // A study not built yet says so.
  SetStudyEntryPoint("ShowG54Study", nullptr);
  Main->Command("SBut_G54")->trigger();
  EXPECT_EQ(Boxes.Texts().back(), "The G5/4 assessment is not available in this version of KAVRO.");
}

// The load flow's own form holds the main window's buttons while it runs; they are the
// active window's again once it returns.
TEST_F(CalcResultsCommandsTest, LoadflowGivesTheControlsBackToTheActiveWindow) {
  OpenActive();
  const QStringList controls = {"SBut_Loadflow", "SBut_Fault", "SBut_Protection", "SBut_SelectDataRes"};
  SetStudyEntryPoint("ShowLoadflowStudy", [&](TShellDiagramWindow &, int, int) {
    for (const QString &name : controls)
      Main->Command(name)->setEnabled(false);
  });
  Main->Command("m_5_1")->trigger();
  for (const QString &name : controls)
    EXPECT_TRUE(Main->Command(name)->isEnabled()) << name.toStdString();
}

TEST_F(CalcResultsCommandsTest, ButtonsWithChoicesPopTheirMenusUp) {
  QDir().mkpath(Root() + "/drevant");
  RegisterCalculator(Root() + "/drevant");
  ReloadMainWindow();
  Main->MakeAndBreakEnabled = true;
  OpenActive();
  for (const char *popup : {"PuMenu_FaultCalcs", "PuMenu_ProtCalcs", "PuMenu_ArcFlashCalcs"})
    Main->findChild<QMenu *>(QLatin1String(popup))->hide();
  Main->Command("SBut_Fault")->trigger();
  Main->Command("SBut_Protection")->trigger();
  Main->Command("SBut_ArcFlash")->trigger();
  EXPECT_TRUE(Entries.isEmpty());
  for (const char *popup : {"PuMenu_FaultCalcs", "PuMenu_ProtCalcs", "PuMenu_ArcFlashCalcs"})
    EXPECT_TRUE(Main->findChild<QMenu *>(QLatin1String(popup))->isVisible()) << popup;

  // The copies carry the items' captions and run their commands.
  QMenu *protection = Main->findChild<QMenu *>("PuMenu_ProtCalcs");
  ASSERT_EQ(protection->actions().size(), 4);
  EXPECT_EQ(protection->actions()[3]->objectName(), "puProtChar");
  EXPECT_EQ(protection->actions()[0]->text(), Main->Command("m_5_61")->text());
  protection->actions()[0]->trigger();
  EXPECT_EQ(Entries, QStringList{"ShowProtectionStudy(1,-12,1)"});
  for (const char *popup : {"PuMenu_FaultCalcs", "PuMenu_ProtCalcs", "PuMenu_ArcFlashCalcs"})
    Main->findChild<QMenu *>(QLatin1String(popup))->hide();
}

// A copy on a button's pop-up carries its item's caption and starts what the item starts;
// the protection pop-up's characteristics sub-menu holds Load, New, Edit and Report of the Edit
// menu's protection device characteristics.
TEST_F(CalcResultsCommandsTest, PopUpCopiesDoWhatTheirItemsDo) {
  QDir().mkpath(Root() + "/drevant");
  RegisterCalculator(Root() + "/drevant");
  ReloadMainWindow();
  OpenActive();
  const std::pair<const char *, const char *> copies[] = {
      {"puFaultCalc1", "m_5_201"},    {"puFaultCalc2", "m_5_202"}, {"puProtCalc1", "m_5_61"},
      {"puProtCalc2", "m_5_62"},      {"puProtCalc3", "m_5_63"},   {"puArcFlashCalc1", "m_5_101"},
      {"puProtChar1", "m_3_51"},      {"puProtChar2", "m_3_52"},   {"puProtChar3", "m_3_53"},
      {"puProtChar4", "m_3_54"}};
  for (const auto &[copy, item] : copies) {
    SCOPED_TRACE(copy);
    Entries.clear();
    Main->Command(item)->trigger();
    const QStringList started = Entries;
    ASSERT_EQ(started.size(), 1);
    Entries.clear();
    QAction *copied = Main->Command(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), Main->Command(item)->text());
    copied->trigger();
    EXPECT_EQ(Entries, started);
  }
  QStringList characteristics;
  for (const QAction *a : Main->Command("puProtChar")->menu()->actions())
    characteristics << a->objectName();
  EXPECT_EQ(characteristics, (QStringList{"puProtChar1", "puProtChar2", "puProtChar3", "puProtChar4"}));
  EXPECT_EQ(Main->Command("puProtChar")->text(), Main->Command("m_3_5")->text());
}

TEST_F(CalcResultsCommandsTest, ResultsMenuFollowsTheShownStudy) {
  const QStringList items = {"m_6_2", "m_6_3", "m_6_5", "m_6_6", "m_6_7", "m_6_8", "m_6_10", "m_6_900", "m_6_28", "m_6_11"};
  const QStringList studyItems = {"m_6_20", "m_6_21", "m_6_22", "m_6_23", "m_6_24", "m_6_25", "m_6_26", "m_6_27"};
  struct TCase {
    int StudyType; // -1: no active window
    bool TableSupports;
    QString States;
    QStringList StudyItemsShown;
  };
  const TCase cases[] = {
      {-1, false, "DDDDHDDHHH", {}},
      {0, false, "EDEDHDDHHH", {}},
      // A load flow without registered workbooks: the Excel reports are shown but not offered.
      {1, false, "EEEEHEEHHD", {}},
      {2, true, "EEEEHEEEHH", {}},
      {4, false, "EEEEHEEHHH", {"m_6_21", "m_6_25"}},
      {5, false, "DEHEEEEEEH", {}},
      {8, false, "EEEEHHHHHH", {}},
      {103, false, "EEEEHEEHHH", {"m_6_27"}},
  };
  TFakeDiagramWindow *window = OpenActive();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.StudyType);
    Main->SetActiveDiagramWindow(c.StudyType < 0 ? nullptr : window);
    window->StudyType = std::max(c.StudyType, 0);
    Main->ResultsTableSupports = [&c](int) { return c.TableSupports; };
    OpenMenu("m_6_0");
    EXPECT_EQ(ItemStates(*Main, items), c.States);
    QStringList shown;
    for (const QString &name : studyItems)
      if (Main->Command(name)->isVisible())
        shown << name;
    EXPECT_EQ(shown, c.StudyItemsShown);
  }

  // A protection study lists its devices; the other studies their data.
  window->StudyType = 5;
  OpenMenu("m_6_0");
  EXPECT_EQ(Main->Command("m_6_81")->text(), GetMessageText(7, 6, 800));
  EXPECT_EQ(Main->Command("m_6_101")->text(), GetMessageText(7, 6, 800));
  EXPECT_EQ(Main->Command("m_6_6")->text(), GetMessageText(7, 6, 600));
  window->StudyType = 2;
  OpenMenu("m_6_0");
  EXPECT_EQ(Main->Command("m_6_101")->text(), GetMessageText(7, 6, 81));
  EXPECT_EQ(Main->Command("m_6_6")->text(), GetMessageText(7, 6, 6));

  // A harmonic impedance study's graph is named by the window's survey report when it shows one.
  window->StudyType = 6;
  for (const QString &survey : {QString(), QStringLiteral("Harmonic Survey - BB3")}) {
    window->SurveyCaption = survey;
    OpenMenu("m_6_0");
    EXPECT_TRUE(Main->Command("m_6_22")->isVisible());
    EXPECT_EQ(Main->Command("m_6_22")->text(), survey.isEmpty() ? "Harmonic Impedance Graph" : survey);
  }
}

TEST_F(CalcResultsCommandsTest, ListingSubMenusOfferWhatTheStudyWrote) {
  struct TCase {
    int StudyType;
    QString Export; // m_6_81, m_6_82, m_6_83
    QString Open;   // m_6_101, m_6_102, m_6_103
  };
  const TCase cases[] = {{1, "EEH", "EEH"}, {2, "HEH", "HEH"}, {5, "EEE", "EEE"}};
  TFakeDiagramWindow *window = OpenActive();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.StudyType);
    window->StudyType = c.StudyType;
    emit Main->findChild<QMenu *>("m_6_8")->aboutToShow();
    emit Main->findChild<QMenu *>("m_6_10")->aboutToShow();
    EXPECT_EQ(ItemStates(*Main, {"m_6_81", "m_6_82", "m_6_83"}), c.Export);
    EXPECT_EQ(ItemStates(*Main, {"m_6_101", "m_6_102", "m_6_103"}), c.Open);
  }
}

// Open Data / Results Listing and its buttons write the listing they name and open it.
TEST_F(CalcResultsCommandsTest, OpenListingOpensTheListingItNames) {
  OpenActive()->StudyType = 1;
  Main->UpdateMenuState(true);
  WriteStudyResults({{1, "results"}, {2, "data"}, {3, "devices"}});
  const struct {
    const char *Command;
    QString File;
    QByteArray Text;
  } cases[] = {{"m_6_101", "StudyData.csv", "data"},       {"SBut_OpenData", "StudyData.csv", "data"},
               {"m_6_102", "StudyResults.csv", "results"}, {"SBut_OpenResults", "StudyResults.csv", "results"},
               {"m_6_103", "StudyDeviceResults.csv", "devices"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Command);
    Shell.Opened.clear();
    Main->Command(c.Command)->trigger();
    ASSERT_EQ(Shell.Opened.size(), 1);
    EXPECT_EQ(Shell.Opened[0], WorkDir() + "/" + c.File);
    QFile listing(WorkDir() + "/" + c.File);
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    EXPECT_EQ(listing.readAll(), c.Text);
  }
}

// With a protection study shown the Open Data button opens its settings listing.
TEST_F(CalcResultsCommandsTest, OpenDataOpensTheSettingsOfAProtectionStudy) {
  TFakeDiagramWindow *window = OpenActive();
  WriteStudyResults({{1, "results"}, {2, "data"}, {3, "settings"}}, {1, 5});
  const std::pair<int, const char *> cases[] = {{1, "StudyData.csv"}, {5, "StudyDeviceResults.csv"}};
  for (const auto &[type, file] : cases) {
    window->StudyType = type;
    Main->UpdateMenuState(true);
    Shell.Opened.clear();
    Main->Command("SBut_OpenData")->trigger();
    ASSERT_EQ(Shell.Opened.size(), 1) << type;
    EXPECT_EQ(Shell.Opened[0], WorkDir() + "/" + file) << type;
  }
}

TEST_F(CalcResultsCommandsTest, ShowAndHideResultsActOnTheShownStudy) {
  TFakeDiagramWindow *window = OpenActive();
  Main->Command("SBut_ShowResults")->trigger();
  window->StudyType = 2;
  window->StudySeq = 4;
  window->StudyStage = 1;
  Main->Command("m_6_3")->trigger();
  Main->Command("SBut_ClearDataRes")->trigger();
  EXPECT_EQ(window->Calls, (QStringList{"ShowResults(2,4,1)", "ClearDiagramResults"}));
}

TEST_F(CalcResultsCommandsTest, CompanionWindowsFollowTheActiveDiagramWindow) {
  auto tabulon = CreateRecordedTabulon();
  auto wexholt = CreateRecordedWexholt();
  auto *table = tabulon.get();
  auto *analyser = wexholt.get();
  Main->ReplaceCompanionWindowBindings(std::move(tabulon), std::move(wexholt));
  TRecordedCompanionWindow companion1{1}, companion2{2};
  TFakeDiagramWindow *window1 = OpenState(7, 1);
  window1->Companion = &companion1;
  TFakeDiagramWindow *window2 = OpenState(8, 1);
  window2->Companion = &companion2;
  Main->SetActiveDiagramWindow(window1);
  const QStringList setUpAndShow = {"CleanUp()", "Setup(1,1)", "LoadFromDatabase(10,20,3,0)", "Show()"};

  Main->Command("m_6_900")->trigger();
  EXPECT_EQ(table->Take(), setUpAndShow);
  Main->SetActiveDiagramWindow(window2);
  EXPECT_EQ(table->Take(), QStringList{"Hide()"});
  Main->SetActiveDiagramWindow(window1);
  EXPECT_EQ(table->Take(), setUpAndShow);
  EXPECT_TRUE(analyser->Take().isEmpty());
  Main->UpdateWindowMenu();
  QStringList listed;
  for (int i = 1; i <= 19; ++i)
    if (QAction *p = Main->Command(QStringLiteral("WindowPlaceholder%1").arg(i)); p->isVisible())
      listed << p->text();
  EXPECT_TRUE(listed.contains("Results &Table"));
  EXPECT_FALSE(listed.contains("&Make and Break Analyser Report"));

  // Leaving the results display, or closing the window, takes it out of the table.
  Main->Command("m_6_5")->trigger();
  EXPECT_EQ(table->Take(), QStringList{"CleanUp()"});
  EXPECT_FALSE(table->HasEntry(companion1));
  Main->Command("m_6_900")->trigger();
  table->Take();
  window1->Close();
  EXPECT_EQ(table->Take(), QStringList{"CleanUp()"});
  EXPECT_FALSE(table->HasEntry(companion1));

  // The analyser's own text reaches the user when it cannot set up.
  Main->SetActiveDiagramWindow(window2);
  analyser->FailNext("Setup", 2, "No make-and-break study can be analysed here");
  Main->Command("m_6_27")->trigger();
  EXPECT_EQ(Boxes.Texts().back(), "No make-and-break study can be analysed here");
}

TEST(StudyEntryPointFiles, OnlyAFileOfTheFolderIsResolved) {
  QTemporaryDir temp;
  const QString folder = temp.path() + "/reports";
  QDir().mkpath(folder + "/sub");
  for (const QString &name : {folder + "/LF.xlsm", temp.path() + "/outside.xlsm"}) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFile::link(temp.path() + "/outside.xlsm", folder + "/escape.xlsm");
  QFile::link(folder + "/LF.xlsm", folder + "/inside.xlsm");
  const struct {
    QString Name;
    bool Resolved;
  } cases[] = {{"LF.xlsm", true},       {"inside.xlsm", true}, {"../outside.xlsm", false}, {"escape.xlsm", false},
               {"sub", false},          {"sub/../LF.xlsm", false}, {"..", false},        {"", false},
               {"missing.xlsm", false}, {"C:\\Reports\\LF.xlsm", false}, {folder + "/LF.xlsm", false}};
  for (const auto &c : cases)
    EXPECT_EQ(!ResolveFileInFolder(folder, c.Name).isEmpty(), c.Resolved) << c.Name.toStdString();
  EXPECT_EQ(ResolveFileInFolder(folder + "/", "LF.xlsm"), QFileInfo(folder + "/LF.xlsm").canonicalFilePath());
}

TEST_F(CalcResultsCommandsTest, CalculatorStartsOnlyAsAProgramOfItsFolder) {
  const QString folder = Root() + "/drevant";
  QDir().mkpath(folder);
  MakeProgram(Root() + "/elsewhere", QFile::ReadOwner | QFile::ExeOwner);
  RegisterCalculator(folder);
  ReloadMainWindow();
  const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  struct TCase {
    const char *What;
    std::function<void()> Arrange;
    bool Started;
  };
  const TCase cases[] = {
      {"missing", [] {}, false},
      {"a folder", [&] { QDir().mkpath(folder + "/Drevant"); }, false},
      {"a link out of the folder",
       [&] {
         QDir(folder + "/Drevant").removeRecursively();
         QFile::link(Root() + "/elsewhere", folder + "/Drevant");
       },
       false},
      {"not executable",
       [&] {
         QFile::remove(folder + "/Drevant");
         MakeProgram(folder + "/Drevant", QFile::ReadOwner | QFile::WriteOwner);
       },
       false},
      {"a program", [&] { QFile::setPermissions(folder + "/Drevant", executable); }, true},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    c.Arrange();
    Shell.Commands.clear();
    Main->Command("m_5_102")->trigger();
    if (c.Started) {
      ASSERT_EQ(Shell.Commands.size(), 1u);
      EXPECT_EQ(Shell.Commands[0], QStringList{QFileInfo(folder + "/Drevant").canonicalFilePath()});
    } else {
      EXPECT_TRUE(Shell.Commands.empty());
      EXPECT_TRUE(Boxes.Texts().back().startsWith("The application does not exist: "));
    }
  }
}

class ExcelReportMenusTest : public CalcResultsCommandsTest {
protected:
  void SetUp() override {
    CalcResultsCommandsTest::SetUp();
    QDir().mkpath(Templates());
    ProgramSettings.TemplateFolder = Templates();
  }
  void TearDown() override {
    ProgramSettings.TemplateFolder = QString();
    CalcResultsCommandsTest::TearDown();
  }
  QString Templates() const { return DataDir() + "/Template/"; }
  void WriteRegister(const std::vector<std::tuple<int, QString, int, QString>> &rows) {
    TTableSchema schema;
    schema.Fields = {{"ID", TFieldType::ftInteger},
                     {"Description", TFieldType::ftString, 60},
                     {"Calc_ID", TFieldType::ftInteger},
                     {"Filename", TFieldType::ftString, 120}};
    schema.KeyFieldCount = 1;
    const TDatabase db(Templates());
    db.CreateTable("tblExcelTemplate.DB", schema, true);
    TTable table(db, "tblExcelTemplate.DB");
    table.Open();
    for (const auto &[id, description, calcId, fileName] : rows) {
      table.Append();
      table.FieldByName("ID").SetAsInteger(id);
      table.FieldByName("Description").SetAsString(description);
      table.FieldByName("Calc_ID").SetAsInteger(calcId);
      table.FieldByName("Filename").SetAsString(fileName);
      table.Post();
    }
  }
  QStringList Entries(const char *menu) const {
    QStringList entries;
    for (const QAction *a : Main->findChild<QMenu *>(QLatin1String(menu))->actions())
      entries << QStringLiteral("%1=%2").arg(a->text()).arg(a->data().toInt());
    return entries;
  }
};

TEST_F(ExcelReportMenusTest, SubMenusListTheRegisterByStudyKind) {
  WriteRegister({{1, "Voltage profile", 1, "LFVolts.xlsm"},
                 {2, "Branch loading", 1, "LFLoad.xlsm"},
                 {3, "Fault summary", 2, "Fault.xlsm"}});
  Main->FillExcelReportMenus();
  EXPECT_EQ(Entries("m_6_11"), (QStringList{"Branch loading=2", "Voltage profile=1"}));
  EXPECT_EQ(Entries("m_6_12"), QStringList{"Fault summary=3"});
  EXPECT_TRUE(Entries("m_6_13").isEmpty());
  EXPECT_TRUE(Main->Command("m_6_12")->isEnabled());
  EXPECT_FALSE(Main->Command("m_6_13")->isEnabled());

  // Only a load flow's reports are offered, and only for a load flow.
  TFakeDiagramWindow *window = OpenActive();
  for (const int type : {1, 2}) {
    window->StudyType = type;
    OpenMenu("m_6_0");
    EXPECT_EQ(ItemStates(*Main, {"N28", "m_6_11", "m_6_12"}), type == 1 ? "EEH" : "HHH") << type;
  }
}

TEST_F(ExcelReportMenusTest, ReportWritesTheStudyListingsInThePrivateFolderOnly) {
  WriteRegister({{1, "Voltage profile", 1, "LFVolts.xlsm"}, {2, "Escaping", 1, "../LFVolts.xlsm"}});
  QFile(Templates() + "LFVolts.xlsm").open(QIODevice::WriteOnly);
  QFile(DataDir() + "/LFVolts.xlsm").open(QIODevice::WriteOnly);
  OpenActive()->StudyType = 1;
  WriteStudyResults({{1, "Busbar,kV\nB1,11\n"}, {2, "Busbar,Load\nB1,2\n"}});
  Main->FillExcelReportMenus();
  const auto entry = [this](const QString &caption) {
    for (QAction *a : Main->findChild<QMenu *>("m_6_11")->actions())
      if (a->text() == caption)
        return a;
    return static_cast<QAction *>(nullptr);
  };

  // A declined check writes nothing.
  Boxes.QueueAnswer(mbNo);
  entry("Voltage profile")->trigger();
  EXPECT_FALSE(QFile::exists(WorkDir() + "/StudyResults.csv"));

  // A register row naming a file outside the template folder is refused before anything is written.
  Boxes.QueueAnswer(mbYes);
  entry("Escaping")->trigger();
  EXPECT_TRUE(Boxes.Texts().back().contains("is not a file of the template folder")) << Boxes.Texts().back().toStdString();
  EXPECT_FALSE(QFile::exists(WorkDir() + "/StudyResults.csv"));
  EXPECT_TRUE(Shell.Opened.isEmpty());

  // A link left under a listing's name is replaced, never written through.
  QFile planted(Root() + "/planted.csv");
  ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
  planted.write("kept");
  planted.close();
  ASSERT_TRUE(QFile::link(planted.fileName(), WorkDir() + "/StudyResults.csv"));

  Boxes.QueueAnswer(mbYes);
  Boxes.QueueAnswer(mbYes);
  entry("Voltage profile")->trigger();
  EXPECT_TRUE(Main->ExcelReportState);
  ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
  EXPECT_EQ(planted.readAll(), "kept");
  EXPECT_FALSE(QFileInfo(WorkDir() + "/StudyResults.csv").isSymLink());
  QFile resultsListing(WorkDir() + "/StudyResults.csv");
  ASSERT_TRUE(resultsListing.open(QIODevice::ReadOnly));
  EXPECT_EQ(resultsListing.readAll(), "Busbar,kV\nB1,11\n");
  EXPECT_EQ(QFileInfo(WorkDir()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            0);
  QFile data(WorkDir() + "/StudyData.csv");
  ASSERT_TRUE(data.open(QIODevice::ReadOnly));
  EXPECT_EQ(data.readAll(), "Busbar,Load\nB1,2\n");
  QFile handOver(WorkDir() + "/KavroCom.csv");
  ASSERT_TRUE(handOver.open(QIODevice::ReadOnly));
  EXPECT_EQ(handOver.readAll(),
            ("Loadflow, " + WorkDir() + "/StudyResults.csv," + WorkDir() + "/StudyData.csv\r\n").toUtf8());
  ASSERT_EQ(Shell.Opened.size(), 1);
  QStringList written;
  for (QDirIterator it(Root(), {"StudyResults.csv", "StudyData.csv"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    written << it.next();
  written.sort();
  EXPECT_EQ(written, (QStringList{WorkDir() + "/StudyData.csv", WorkDir() + "/StudyResults.csv"}));
}
