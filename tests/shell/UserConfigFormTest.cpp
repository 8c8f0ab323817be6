#include "tests/support/SourcePaths.h"
#include "shell/UserConfigForm.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/foundation/FontStyles.h"
#include "foundation/Utils.h"
#include "library/shared/DocList.h"
#include "netdb/forms/FolderSelect.h"
#include "network/Network.h"
#include "network/VoltageLevels.h"

#include "components/foundation/qvHistoryList.h"
#include "foundation/ConfigTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/UserList.h"
#include "network/ElementDraw.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

const QString UserKey = "SOFTWARE\\Qel Technology Ltd\\KAVRO";

// The main window of a fresh installation: the settings as a first start reads them, and a
// configuration database holding the built-in users.
class UserConfigFormTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    // The user list's passwords are hashed at the least cost: these tests are not about it.
    SetLeastPasswordHashCost(true);
    StartSettings("Supervisor");
  }
  void TearDown() override {
    Form.reset();
    ElementDrawState().PrintUsingVectors = false;
    ProgramSettings = TProgramSettings();
    SetLeastPasswordHashCost(false);
    MainAppWinTest::TearDown();
  }
  void StartSettings(const QString &user) {
    LoadRegistryOptions();
    const QString folder = ProgramSettings.ConfigDBFolder;
    TDatabase database(folder);
    if (!database.TableExists(SystemTableName)) {
      database.CreateTable(SystemTableName, SystemTableSchema());
      database.CreateTable(UserTableName, UserTableSchema());
      TTable system(database, SystemTableName);
      system.Open();
      system.Append();
      system.FieldByName("Version").SetAsFloat(13);
      system.Post();
    }
    ProgramSettings.UserFolder = folder;
    ProgramSettings.UserName = user;
  }
  TUserConfigForm &Open() {
    Form = std::make_unique<TUserConfigForm>(*Main);
    Form->LoadOptions();
    return *Form;
  }
  // A diagram window of the network, made the main window's active one.
  TFakeDiagramWindow *OpenActive(int net) {
    TFakeDiagramWindow *window = OpenState(net, 1);
    if (window)
      Main->SetActiveDiagramWindow(window);
    return Main->ActiveWindow() == window ? window : nullptr;
  }
  template <class T> T *Ctl(const char *name) { return Control<T>(*Form, name); }
  const TOptionRow &Row(const char *control) { return *Form->FindRow(control); }

  std::unique_ptr<TUserConfigForm> Form;
};

} // namespace

TEST_F(UserConfigFormTest, FreshStartShowsEachSettingsDefault) {
  TUserConfigForm &form = Open();
  for (const TOptionRow &row : OptionRows())
    if (row.Place == opUserKey || row.Place == opMachineKey)
      EXPECT_EQ(form.ControlValue(row), row.Default) << row.Control;
  EXPECT_TRUE(Boxes.Requests().empty());
}

TEST_F(UserConfigFormTest, OutOfRangeValuesReadAsDefaultsAndGoBackSo) {
  const struct {
    const char *SubKey, *Name;
    int Stored;
    const char *Control;
    int Read;
  } cases[] = {{"Grid", "Style", 3, "Rg_GridStyle", 1},
               {"Grid", "X Space", 60, "Ed_GridX", 20},
               {"Grid", "Y Space", 3, "Ed_GridY", 20},
               {"Results", "Number Decimals", 6, "Ed_Decimals", 3},
               {"Graph", "LineWidth", 4, "Ed_LineWidth", 2},
               {"ProtGraph", "Other Line Width", 0, "Ed_OtherLineWidth", 2}};
  for (const auto &c : cases) {
    TUserRegistry reg(UserKey + "\\" + c.SubKey);
    reg.WriteInteger(c.Name, c.Stored);
  }
  StartSettings("Supervisor");
  TUserConfigForm &form = Open();
  for (const auto &c : cases)
    EXPECT_EQ(form.ControlValue(Row(c.Control)), c.Read) << c.Control;
  form.OKButtonClick();
  SaveRegistryOptions();
  for (const auto &c : cases) {
    TUserRegistry reg(UserKey + "\\" + c.SubKey);
    EXPECT_EQ(reg.ReadInteger(c.Name, -1), c.Read) << c.Name;
  }
}

TEST_F(UserConfigFormTest, GuestSeesReadOnlyDetailsWithoutPasswords) {
  const struct {
    const char *User;
    bool ReadOnly;
  } cases[] = {{"Guest", true}, {"Supervisor", false}};
  for (const auto &c : cases) {
    StartSettings(c.User);
    TUserConfigForm &form = Open();
    EXPECT_EQ(form.PWEditButton->isEnabled(), !c.ReadOnly) << c.User;
    EXPECT_EQ(form.FullNameEdit->isReadOnly(), c.ReadOnly) << c.User;
    EXPECT_EQ(form.FullNameEdit->text(), c.User) << c.User;
  }
  // What the guest sees is stored in the profile only.
  StartSettings("Guest");
  TUserConfigForm &form = Open();
  form.FullNameEdit->setText("Visitor");
  form.OKButtonClick();
  EXPECT_EQ(ProgramSettings.FullName.Text(), "Visitor");
  TUserList list;
  list.Load();
  EXPECT_EQ(list.FindByName("Guest")->FullName, "Guest");
}

TEST_F(UserConfigFormTest, ResultsDisplayChangedWithADiagramOpenAsks) {
  const struct {
    TMessageButton Answer;
    int WindowDecimals;
    bool Flagged;
  } cases[] = {{mbNo, 3, false}, {mbYes, 5, true}};
  for (const auto &c : cases) {
    TFakeDiagramWindow *window = OpenActive(1);
    ASSERT_NE(window, nullptr);
    window->Network()->ViewingOptions->DecimalPlaces = 3;
    window->ClearChangeFlags();
    TUserConfigForm &form = Open();
    form.SetControlValue(Row("Ed_Decimals"), 5);
    const size_t before = Boxes.Requests().size();
    Boxes.QueueAnswer(c.Answer);
    form.OKButtonClick();
    ASSERT_EQ(Boxes.Requests().size(), before + 1);
    EXPECT_EQ(Boxes.Requests().back().Text, GetMessageText(5, 18000, 110));
    EXPECT_EQ(ProgramSettings.ResultsNumberDecimals, 5);
    EXPECT_EQ(window->Network()->ViewingOptions->DecimalPlaces, c.WindowDecimals);
    EXPECT_EQ((window->ChangeFlags() & 2) != 0, c.Flagged);
    window->Close();
    ProgramSettings.ResultsNumberDecimals = 3;
  }
}

TEST_F(UserConfigFormTest, GridSpacingWithNoDiagramOpenAsksNothing) {
  TUserConfigForm &form = Open();
  form.SetControlValue(Row("Ed_GridX"), 30);
  form.OKButtonClick();
  EXPECT_TRUE(Boxes.Requests().empty());
  EXPECT_EQ(ProgramSettings.GridXSpace, 30);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(UserConfigFormTest, UseVectorsTakesResultsTransparentAway) {
  ProgramSettings.ResultsTransparent = true;
  TUserConfigForm &form = Open();
  EXPECT_TRUE(form.Chk_ResultsTransparent->isEnabled());
  form.Chk_PrintUsingVectors->click();
  EXPECT_FALSE(form.Chk_ResultsTransparent->isChecked());
  EXPECT_FALSE(form.Chk_ResultsTransparent->isEnabled());
  form.Chk_PrintUsingVectors->click();
  EXPECT_TRUE(form.Chk_ResultsTransparent->isEnabled());
  // A program that prints with vectors opens the dialog with the box cleared and disabled.
  form.Chk_PrintUsingVectors->click();
  form.OKButtonClick();
  EXPECT_TRUE(ElementDrawState().PrintUsingVectors);
  EXPECT_FALSE(ProgramSettings.ResultsTransparent);
  TUserConfigForm &again = Open();
  EXPECT_FALSE(again.Chk_ResultsTransparent->isEnabled());
}

TEST_F(UserConfigFormTest, NamesTakeNoApostropheAndPhonesOnlyDialling) {
  TUserConfigForm &form = Open();
  form.FullNameEdit->clear();
  QTest::keyClicks(form.FullNameEdit, "Pat O'Neil");
  EXPECT_EQ(form.FullNameEdit->text(), "Pat ONeil");
  form.PhoneEdit->clear();
  QTest::keyClicks(form.PhoneEdit, "+44 (1x) 23");
  EXPECT_EQ(form.PhoneEdit->text(), "+44 (1) 23");
}

TEST_F(UserConfigFormTest, ClearListThenCancelLeavesTheDatabaseList) {
  TqvHistoryList &list = *Main->DBHistoryList();
  list.SetMaxEntries(5);
  list.AddEntry("/data/One_NT.DB");
  list.AddEntry("/data/Two_NT.DB");
  TUserConfigForm &form = Open();
  EXPECT_TRUE(form.Chk_DbList->isChecked());
  form.But_DbListClear->click();
  EXPECT_EQ(list.EntryCount(), 0);
  form.CancelButton->click();
  EXPECT_EQ(list.EntryCount(), 2);
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(UserConfigFormTest, InvalidEmailKeepsTheDialogOnTheUserPage) {
  TUserConfigForm &form = Open();
  form.PageControl1->setCurrentWidget(form.Tab_Grid);
  form.EMailEdit->setText("nobody-at-example");
  form.OKButtonClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.PageControl1->currentWidget(), form.Tab_UserDetails);
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_EQ(Boxes.Requests()[0].Text, "Please define a valid email address.");
}

TEST_F(UserConfigFormTest, GridDefaultsButtonSetsTheGridPage) {
  TUserConfigForm &form = Open();
  form.SetControlValue(Row("Ed_GridX"), 44);
  form.SetControlValue(Row("Chk_SnapText"), 1);
  form.SetControlValue(Row("Rg_GridStyle"), 2);
  form.But_GridDefaults->click();
  EXPECT_EQ(form.ControlValue(Row("Ed_GridX")), 20);
  EXPECT_EQ(form.ControlValue(Row("Chk_SnapText")), 0);
  EXPECT_EQ(form.ControlValue(Row("Rg_GridStyle")), 1);
  EXPECT_EQ(form.ControlValue(Row("Panel_GridColour")), 0xFCFAD8);
}

TEST_F(UserConfigFormTest, PagesStandInTheNavigationOrder) {
  TUserConfigForm &form = Open();
  const QStringList expected = {"User",     "Company Details",
                                "Security", "Colours",
                                "Graph",    "Documents",
                                GetMessageText(5, 18000, 4), "Grid",
                                "Printing", "Fonts",
                                "Results",  "Voltage Levels",
                                "General",  GetMessageText(5, 18000, 5),
                                "Ruler"};
  QStringList captions;
  for (int i = 0; i < form.PageControl1->count(); ++i)
    captions << form.PageControl1->tabText(i);
  EXPECT_EQ(captions, expected);
}

// Row 0 is the program's own folder: it neither moves nor goes; the user's folders reach
// the registry on OK only.
TEST_F(UserConfigFormTest, DocumentFoldersAreAddedMovedAndRemovedBelowTheProgramsOwn) {
  QTemporaryDir dir;
  const QStringList folders = {dir.path() + "/a/", dir.path() + "/b/", dir.path() + "/c/"};
  for (const QString &f : folders)
    QDir().mkpath(f);
  int next = 0;
  const auto chooser = FolderChooser();
  FolderChooser() = [&](const TFolderRequest &) { return folders[next++]; };
  TUserConfigForm &form = Open();
  for (int i = 0; i < 3; ++i)
    form.But_DocPathListAdd->click();
  ASSERT_EQ(form.DocPaths().Count(), 4);
  const QString own = form.DocPaths().GetItem(0).Path;
  form.Sg_DocPathList->setCurrentRow(1);
  form.But_DocPathListUp->click(); // row 1 never moves up into row 0
  EXPECT_EQ(form.DocPaths().GetItem(0).Path, own);
  form.But_DocPathListDown->click();
  EXPECT_EQ(form.Sg_DocPathList->currentRow(), 2);
  form.Sg_DocPathList->setCurrentRow(3);
  form.But_DocPathListRemove->click();
  EXPECT_FALSE(form.Sg_DocPathList->item(0)->flags() & Qt::ItemIsSelectable);
  form.OKButtonClick();
  TKavroRegistry reg;
  EXPECT_EQ(reg.ReadString("DocPathList", ""), folders[1] + ";" + folders[0]);
  FolderChooser() = chooser;
}

TEST_F(UserConfigFormTest, RulerDefaultsAndOkStoreTheRulerKey) {
  TUserConfigForm &form = Open();
  form.SetControlValue(Row("Chk_RulerVisible"), 1);
  form.SetControlValue(Row("Tb_RulerTransparency"), 75);
  form.SetControlValue(Row("Cbo_RulerUnits"), 3);
  form.But_RulerDefaults->click();
  EXPECT_EQ(form.ControlValue(Row("Cbo_RulerUnits")), 2); // Centimetres
  EXPECT_EQ(form.ControlValue(Row("Tb_RulerTransparency")), 40);
  EXPECT_EQ(form.ControlValue(Row("Chk_RulerVisible")), 0);
  EXPECT_EQ(form.ControlValue(Row("Pan_RulerColour")), 0xD3882C);
  form.SetControlValue(Row("Tb_RulerTransparency"), 10);
  form.SetControlValue(Row("Cbo_RulerUnits"), 1);
  form.OKButtonClick();
  TUserRegistry reg(UserKey + "\\Ruler");
  EXPECT_EQ(reg.ReadInteger("Transparency", -1), 10);
  EXPECT_EQ(reg.ReadInteger("Units", -1), 1);
}

TEST_F(UserConfigFormTest, UpdateScheduleFollowsItsBoxAndIsWrittenOnOk) {
  TUserConfigForm &form = Open();
  ASSERT_TRUE(form.Chk_UpdateCheckEnabled->isChecked());
  EXPECT_TRUE(form.Lab_DateLastChecked->text().isEmpty()); // never run
  form.Ed_UpdateCheckInterval->setValue(30);
  form.Chk_UpdateCheckEnabled->click();
  EXPECT_FALSE(form.Ed_UpdateCheckInterval->isEnabled());
  form.OKButtonClick();
  TUpdateCheck schedule;
  EXPECT_FALSE(schedule.Enabled());
  EXPECT_EQ(schedule.Interval(), 30);
}

// The label options window is the program's; here one that answers with new choices.
TEST_F(UserConfigFormTest, ArcFlashOptionsComeBackFromTheLabelOptionsWindow) {
  EnsureFolderExists(GetConfigurationFolder());
  WriteArcFlashCommonMessages(sourcepaths::ArcFlashMessagesTxt(),
                              GetConfigurationFolder() + QLatin1String(ArcFlashCommonMessagesTableName));
  ProgramSettings.ArcFlashLabelFormat = 2;
  TArcFlashLabelChoices given;
  ArcFlashOptionsEditor() = [&](QWidget *, TArcFlashLabelChoices &choices) {
    given = choices;
    choices = {0, "/labels/Ours.dotx", 1};
    return true;
  };
  TUserConfigForm &form = Open();
  form.But_ShowArcFlashOptions->click();
  EXPECT_EQ(given.Format, 2);
  EXPECT_EQ(form.Lab_ArcFlashUnits->text(), ArcFlashUnitsToText(true));
  EXPECT_EQ(form.Lab_ArcFlashLabelFormat->text(), ArcFlashLabelFormatToText(0));
  form.OKButtonClick();
  EXPECT_EQ(ProgramSettings.ArcFlashUnits, 1);
  EXPECT_EQ(ProgramSettings.ArcFlashLabelFormat, 0);
  EXPECT_EQ(ProgramSettings.ArcFlashLabelTemplate.Text(), "/labels/Ours.dotx");
  ArcFlashOptionsEditor() = nullptr;
  FreeArcFlashCommonMessages();
}

// The results font counts among the display settings that a diagram open is asked about;
// new default levels are asked about apart, and Yes gives the open network the levels.
TEST_F(UserConfigFormTest, ResultsFontAndVoltageLevelsChangedWithADiagramOpenAsk) {
  TFakeDiagramWindow *window = OpenActive(1);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Network()->VoltageLevels);
  const auto chooser = TUserConfigForm::FontChooser();
  TUserConfigForm::FontChooser() = [](QWidget *, TOptionFont &font, bool) {
    font = {"Courier", 11, fsBold | fsItalic, 0};
    return true;
  };
  TUserConfigForm &form = Open();
  form.SelResFontButton->click();
  EXPECT_EQ(form.Lab_ResFontStyle->text(), "Bold,Italic");
  form.VoltageLevels().SetLevelVoltage(0, 0.25);
  Boxes.QueueAnswer(mbYes);
  Boxes.QueueAnswer(mbYes);
  form.OKButtonClick();
  ASSERT_EQ(Boxes.Requests().size(), 2u);
  EXPECT_EQ(Boxes.Requests()[0].Text, GetMessageText(5, 18000, 111));
  EXPECT_EQ(Boxes.Requests()[1].Text, GetMessageText(5, 18000, 110));
  EXPECT_EQ(window->Network()->VoltageLevels->GetLevel(0).Voltage, 0.25);
  EXPECT_EQ(window->Network()->ViewingOptions->ResultFontName, "Courier");
  EXPECT_EQ(ProgramSettings.ResultsFontStyle, fsBold | fsItalic);
  TVoltageLevels stored;
  stored.LoadFromRegistry();
  EXPECT_EQ(stored.GetLevel(0).Voltage, 0.25);
  TUserConfigForm::FontChooser() = chooser;
}

// A new configuration database folder is for the next start: written to the machine key
// with a notice; the same folder in other letter case is no change.
TEST_F(UserConfigFormTest, ConfigurationDatabaseFolderIsWrittenForTheNextStart) {
  const struct {
    bool OtherCase;
    int Notices;
  } cases[] = {{true, 0}, {false, 1}};
  for (const auto &c : cases) {
    TUserConfigForm &form = Open();
    const QString loaded = form.Ed_ConfigDBFolder->text();
    const QString chosen = c.OtherCase ? loaded.toUpper() : loaded + "/elsewhere";
    form.Ed_ConfigDBFolder->setText(chosen);
    const size_t before = Boxes.Requests().size();
    form.OKButtonClick();
    EXPECT_EQ(Boxes.Requests().size(), before + c.Notices) << c.OtherCase;
    TKavroRegistry machine;
    EXPECT_EQ(machine.ReadString("ConfigDB Directory", "") == chosen, !c.OtherCase) << c.OtherCase;
  }
}
