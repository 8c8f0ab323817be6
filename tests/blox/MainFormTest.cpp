#include "blox/MainForm.h"

#include "blox/Client.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

class MainFormTest : public BloxWindowTest {
protected:
  void SetUp() override {
    BloxWindowTest::SetUp();
    FKavro = TfrmMainForm::KavroRunning();
  }
  void TearDown() override {
    TfrmMainForm::KavroRunning() = FKavro;
    BloxWindowTest::TearDown();
  }
  // The texts of the File menu's items the user sees.
  QStringList VisibleFileItems() const {
    QStringList items;
    for (QAction *a : Main->menuBar()->actions()[0]->menu()->actions())
      if (a->isVisible() && !a->isSeparator())
        items << a->text().remove('&');
    return items;
  }
  std::function<bool()> FKavro;
};

} // namespace

TEST_F(MainFormTest, NewStopsAtFiveWindowsAndOpenDoesNot) {
  const TModalDialogAnswerer properties([](QDialog &ADialog) { ADialog.accept(); });
  Start();
  for (int i = 0; i < 5; ++i)
    Main->FileNew();
  ASSERT_EQ(Main->DiagramWindows().size(), 5);
  Boxes.Clear();
  Main->FileNew();
  EXPECT_EQ(Main->DiagramWindows().size(), 5);
  EXPECT_EQ(Texts(), std::vector<QString>{"You are trying to open too many windows. Close one or more and try again."});
  Main->FileOpen(LoopText());
  EXPECT_EQ(Main->DiagramWindows().size(), 6);
  EXPECT_EQ(UserOptions()->SavePath, LoopText());
}

TEST_F(MainFormTest, ConnectionModeKeepsNormalAsConnectionAndLeavesAddBlockEnabledWhenOff) {
  Start().FileOpen(LoopText());
  Main->ToggleConnectionMode();
  EXPECT_EQ(Main->FormMode(), FrmMode_Conn);
  EXPECT_EQ(Main->BaseMode(), FrmMode_Conn);
  EXPECT_FALSE(Main->Action("sbAddBlock")->isEnabled());
  EXPECT_FALSE(Main->Action("msiAddBlock")->isEnabled());
  Main->SetFormMode(FrmMode_ConnBlock);
  Main->SetFormMode(FrmMode_Norm);
  EXPECT_EQ(Main->FormMode(), FrmMode_Conn) << "normal falls back to connection mode";
  Main->ToggleConnectionMode();
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
  EXPECT_EQ(Main->BaseMode(), FrmMode_Norm);
  EXPECT_TRUE(Main->Action("sbAddBlock")->isEnabled());
  EXPECT_TRUE(Main->Action("msiAddBlock")->isEnabled());
  EXPECT_FALSE(Main->Action("sbConnectionMode")->isChecked());
  EXPECT_TRUE(Texts().empty()) << "hot spots shown and cleared once each";
}

TEST_F(MainFormTest, ModesThatEditMarkTheDiagramChangedAndTheirNamesAreShown) {
  Start().FileOpen(LoopText());
  const struct {
    int Mode;
    bool Unsaves;
    const char *Text;
  } cases[] = {{FrmMode_Add, true, "FormMode = Add"},     {FrmMode_ConnBlock, true, "FormMode = ConnBlock"},
               {FrmMode_Move, true, "FormMode = Move"},   {FrmMode_MoveLabel, true, "FormMode = MoveLabel"},
               {FrmMode_MoveConn, false, "FormMode = MoveConn"}, {FrmMode_Pan, false, "FormMode = Pan"},
               {FrmMode_Del, false, "FormMode = Del"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    Main->SetFormMode(FrmMode_Norm);
    Window().SetSaved(true);
    Main->SetFormMode(c.Mode);
    EXPECT_EQ(Main->GetFormModeText(), c.Text);
    EXPECT_EQ(Window().Saved(), !c.Unsaves);
  }
  EXPECT_EQ(FormModeText(9), "FormMode = Illegal value : 9");
}

// The memory read-out names the program's caption, what the program holds and the mode.
TEST_F(MainFormTest, TheMemoryReadOutShowsTheHeldBlocksAndBytesAndTheMode) {
  Start().FileOpen(LoopText());
  Main->SetFormMode(FrmMode_Pan);
  const QString caption = "Blox launched independant from KAVRO - Full editing allowed";
  EXPECT_EQ(Main->MemoryCaption(), caption + " (Blocks=0 Bytes=0) {FormMode = Pan}") << "nothing counted";
  TfrmMainForm::MemoryProbe() = [] { return TfrmMainForm::TMemoryUse{1234, 567890}; };
  EXPECT_EQ(Main->MemoryCaption(), caption + " (Blocks=1234 Bytes=567890) {FormMode = Pan}");
  TfrmMainForm::MemoryProbe() = nullptr;
}

TEST_F(MainFormTest, SocketModeShowsTheShortFileMenuAndANoToWaitingStillMakesTheClient) {
  TfrmMainForm::KavroRunning() = [] { return false; };
  Boxes.QueueAnswer(mbYes);
  Boxes.QueueAnswer(mbNo);
  Start({"UseSocket", "1"});
  EXPECT_EQ(Main->DiagramWindows().size(), 0) << "before the start timer's tick";
  Main->Timer1Timer();
  EXPECT_EQ(Texts(), (std::vector<QString>{"Kavro not launched do you want to wait?", "Kavro not launched do you want to wait?"}));
  ASSERT_NE(Main->Client(), nullptr);
  EXPECT_TRUE(Main->windowTitle().startsWith("Blox launched by KAVRO - Full editing allowed")) << "and the maximised window's";
  EXPECT_EQ(Main->DiagramWindows().size(), 1);
  EXPECT_EQ(VisibleFileItems(), (QStringList{"Save", "Page Setup...", "Print Preview", "Print...", "Exit"}));
  EXPECT_TRUE(Main->Action("msiSave")->isEnabled());
  EXPECT_FALSE(Main->Action("sbOpen")->isEnabled());
  EXPECT_TRUE(Main->Action("msiViewSimProperties")->isVisible());
  Main->Timer1Timer();
  EXPECT_EQ(Main->DiagramWindows().size(), 1) << "one diagram window for the whole run";
}

TEST_F(MainFormTest, ViewOnlySocketModeDisablesEditingAndSaving) {
  TfrmMainForm::KavroRunning() = [] { return true; };
  Start({"UseSocket", "2"}).Timer1Timer();
  EXPECT_TRUE(Texts().empty());
  for (const char *name : {"msiSave", "sbSave", "msiConnectionMode", "msiAddBlock", "sbAddBlock"})
    EXPECT_FALSE(Main->Action(name)->isEnabled()) << name;
  for (QAction *a : Window().EmptyPopup()->actions())
    if (a->isVisible() && a->isEnabled())
      EXPECT_TRUE(a->objectName() == "Print1" || a->objectName() == "CopyDiagramAsBitmap1") << a->objectName().toStdString();
}

TEST_F(MainFormTest, TheGridReachesTheRegistryOnlyWhenTheMainWindowCloses) {
  Start();
  UserOptions()->XSpace = 20;
  EXPECT_EQ(TUserOptions().XSpace, 10) << "an abnormal end here would lose the change";
  Main->close();
  EXPECT_EQ(TUserOptions().XSpace, 20);
}

TEST_F(MainFormTest, PanIsOfferedOnlyWhileTheDiagramIsLargerThanItsWindow) {
  Start().FileOpen(LoopText());
  Window().SetZoom(5);
  Main->TimGeneralTimer();
  EXPECT_TRUE(Main->Action("sbPan")->isEnabled());
  Window().SetZoom(1);
  Main->TimGeneralTimer();
  EXPECT_FALSE(Main->Action("sbPan")->isEnabled());
}

// The hand-written results of the loop, loaded as the user does and shown with Show Outputs;
// the picture is left in build/renders to be looked at.
TEST_F(MainFormTest, LoadResultsOffersTheModelsResultsFilesAndShowOutputsShowsThem) {
  const auto chooser = TfrmMainForm::ResultsFileChooser();
  QString filter;
  TfrmMainForm::ResultsFileChooser() = [&filter](QWidget *, const QString &, const QString &AFilter) {
    filter = AFilter;
    return QString(sourcepaths::BloxData()) + "/LOOP1_run.UFL";
  };
  // Kinds without a class of their own draw their frame, name and output.
  const QString model = LoopModelFile();
  for (uint8_t code : {bInputSignal, bOutput, bGain})
    RegisterBlockKind(code, {});
  Start().FileOpen(model);
  Main->Action("msiLoadResults")->trigger();
  TfrmMainForm::ResultsFileChooser() = chooser;
  EXPECT_EQ(filter, " Blox results : (LOOP1*.UFL)");
  EXPECT_TRUE(Texts().empty());
  EXPECT_DOUBLE_EQ(Block(2).Inputs[0].Value, 1.53);
  EXPECT_FALSE(Block(4).Inputs[0].Known);
  Main->Action("sbOutputs")->trigger();
  EXPECT_EQ(Main->Action("sbOutputs")->text(), "Hide Outputs");
  const QString folder = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(folder);
  EXPECT_TRUE(Main->grab().save(folder + "/blox_outputs.png"));
}
