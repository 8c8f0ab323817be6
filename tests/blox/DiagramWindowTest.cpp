#include "blox/DiagramWindow.h"

#include "blox/PelkEdit.h"
#include "foundation/ProgramSettings.h"
#include "tests/support/BloxLoopEdits.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The loop's blocks, as tests/data/blox/loop.txt places them: the gain at (150, 90), 50 wide
// and high; connection 2 runs 200,115 - 250,115 - 300,115 and its child 3 starts at the node
// (250, 115).
constexpr int GainSeqNo = 2;

class DiagramWindowTest : public BloxWindowTest {
protected:
  TfrmDiagramWindow &OpenLoop() {
    Start().FileOpen(LoopText());
    EXPECT_NE(Main->ActiveWindow(), nullptr);
    EXPECT_EQ(Window().Diagram()->Blocks.Count(), 4);
    // The tests' kinds keep no inputs in their text: their connections give them, as a real
    // kind's own text would.
    TDiagram &d = *Window().Diagram();
    for (const auto &c : d.Connections)
      d.Blocks.Find(c->EndBlock)->AssignConnection(c->StartBlock);
    d.SetupOutputCounts();
    return Window();
  }
  TConnection *ConnectionNo(int ASeqNo) const {
    for (const auto &c : Window().Diagram()->Connections)
      if (c->SeqNo == ASeqNo)
        return c.get();
    return nullptr;
  }
};

} // namespace

TEST(DiagramGeometryTest, SnappingRoundsHalvesToEvenAndNeverSnapsToZero) {
  const struct {
    int C, Snapped;
  } cases[] = {{7, 10}, {14, 10}, {16, 20}, {25, 20}, {35, 40}, {0, 10}, {-3, 10}, {45, 40}};
  for (const auto &c : cases)
    EXPECT_EQ(SnapCoordinate(c.C, 10), c.Snapped) << c.C;
}

TEST(DiagramGeometryTest, PointsConvertBothWaysAtAZoomAndTheGridStartsOneSpacingPastTheOrigin) {
  EXPECT_EQ(ModelToWindow({170, 110}, {0, 0}, 1.5625), (TIntPoint{266, 172})); // 265.625, 171.875
  EXPECT_EQ(WindowToModel({266, 172}, {0, 0}, 1.5625), (TIntPoint{170, 110}));
  EXPECT_EQ(ModelToWindow({125, 40}, {100, 20}, 2), (TIntPoint{50, 40}));
  EXPECT_EQ(WindowToModel({5, 5}, {100, 20}, 2), (TIntPoint{102, 22})); // 2.5 rounds to 2
  // Origin 13 with spacing 10: lines at model distances 7, 17, 27 → 14, 34, 54 at zoom 2.
  EXPECT_EQ(GridPositions(13, 10, 2, 60), (std::vector<int>{14, 34, 54}));
  // At the origin itself the first line is a whole spacing in.
  EXPECT_EQ(GridPositions(0, 10, 1.25, 40), (std::vector<int>{12, 25, 38})); // 12.5 → 12, 37.5 → 38
}

TEST_F(DiagramWindowTest, DragsStayUnderTheSnappedMouseAtAnyZoomAndEscapePutsThemBack) {
  OpenLoop();
  for (const double zoom : {2.0, 1.5625}) {
    SCOPED_TRACE(zoom);
    Window().SetZoom(zoom);
    ASSERT_EQ(Window().Origin(), (TIntPoint{0, 0}));
    QWidget *view = Window().viewport();
    TbMain &gain = Block(GainSeqNo);
    // The press snaps the block's centre (175, 115) to the grid point (180, 120).
    QTest::mouseMove(view, At(170, 110));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, At(170, 110));
    ASSERT_EQ(Main->FormMode(), FrmMode_Move);
    EXPECT_EQ(gain.X, 155);
    EXPECT_EQ(gain.Y, 95);
    QTest::mouseMove(view, At(180, 110));
    EXPECT_EQ(gain.X, 165) << "moved by the one grid step the mouse crossed";
    EXPECT_EQ(gain.Y, 95);
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_EQ(gain.X, 150);
    EXPECT_EQ(gain.Y, 90);
    EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, At(180, 110));

    // A connection's node and the child that starts on it.
    QTest::mouseMove(view, At(250, 115));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, At(250, 115));
    ASSERT_EQ(Main->FormMode(), FrmMode_MoveConn);
    QTest::mouseMove(view, At(262, 121));
    TConnPoint *node = ConnectionNo(2)->Points->GetPoint(1);
    EXPECT_EQ((TIntPoint{node->X, node->Y}), (TIntPoint{260, 120}));
    EXPECT_EQ((TIntPoint{ConnectionNo(3)->FirstPoint()->X, ConnectionNo(3)->FirstPoint()->Y}), (TIntPoint{260, 120}));
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_EQ((TIntPoint{node->X, node->Y}), (TIntPoint{250, 115}));
    EXPECT_EQ(ConnectionNo(3)->FirstPoint()->X, 250);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, At(262, 121));

    // The input signal's label.
    TbMain &input = Block(1);
    const int labelX = input.LabelX, left = input.X + input.LabelX + 10, top = input.Y + input.LabelY + 5;
    QTest::mouseMove(view, At(left, top));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, At(left, top));
    ASSERT_EQ(Main->FormMode(), FrmMode_MoveLabel);
    QTest::mouseMove(view, At(left + 20, top));
    EXPECT_EQ(input.LabelX, labelX + 20);
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_EQ(input.LabelX, labelX);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, At(left + 20, top));
  }
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DiagramWindowTest, ConnectionsStopAtNineSectionsNodesAtTenAndNodesAtThreeChildren) {
  OpenLoop();
  // From the gain, across empty space.
  Click(At(170, 110), Qt::RightButton);
  ASSERT_EQ(Window().PopupShown(), Window().BlockPopup());
  Window().BlockPopup()->hide();
  Window().BlockConnect();
  ASSERT_EQ(Main->FormMode(), FrmMode_ConnBlock);
  for (int i = 1; i <= 10; ++i)
    Click(At(400 + 20 * i, 300 + 10 * (i % 2)));
  ASSERT_NE(Window().ConnectionBeingDrawn(), nullptr);
  EXPECT_EQ(Window().ConnectionBeingDrawn()->NumSection(), 9);
  EXPECT_EQ(Texts(), std::vector<QString>{"The maximum number of sections has now been reached. Please connect to a block."});
  QTest::keyClick(&Window(), Qt::Key_Escape);
  EXPECT_EQ(Window().ConnectionBeingDrawn(), nullptr);
  EXPECT_EQ(Window().Diagram()->Connections.Count(), 3);
  Boxes.Clear();

  // A connection of ten sections takes no node.
  Window().Diagram()->ReadTextLine("Connection,LOOP1,4,1,4,0,10,0,-80808,40,400,60,400,80,400,100,400,120,400,140,400,"
                                   "160,400,180,400,200,400,220,400,240,400");
  ASSERT_EQ(ConnectionNo(4)->NumSection(), 10);
  Click(At(50, 400), Qt::RightButton);
  ASSERT_EQ(Window().PopupShown(), Window().LinePopup());
  Window().LinePopup()->hide();
  Window().LineInsertNode();
  EXPECT_EQ(ConnectionNo(4)->NumSection(), 10);
  EXPECT_EQ(Texts(), std::vector<QString>{"Too many nodes exist in this connection."});
  Boxes.Clear();

  // The node of connection 2 feeds connection 3 and two more.
  TConnPoint *node = ConnectionNo(2)->Points->GetPoint(1);
  node->Children[1] = 5;
  node->Children[2] = 6;
  Click(At(250, 115), Qt::RightButton);
  ASSERT_EQ(Window().PopupShown(), Window().NodePopup());
  Window().NodePopup()->hide();
  Window().NodeConnect();
  EXPECT_EQ(Texts(), std::vector<QString>{"Cannot connect more than 3 children to parent node"});
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
  EXPECT_EQ(Window().ConnectionBeingDrawn(), nullptr);
}

TEST_F(DiagramWindowTest, DeleteRemovesOnlyAConnectionThatWasClicked) {
  OpenLoop();
  Click(At(500, 500));
  QTest::keyClick(&Window(), Qt::Key_Delete);
  EXPECT_EQ(Window().Diagram()->Connections.Count(), 3);
  EXPECT_EQ(Window().Diagram()->Blocks.Count(), 4);
  Click(At(110, 115)); // the middle of connection 1
  ASSERT_EQ(Window().CurrentConnection(), ConnectionNo(1));
  QTest::keyClick(&Window(), Qt::Key_Delete);
  EXPECT_EQ(Window().Diagram()->Connections.Count(), 2);
  EXPECT_EQ(ConnectionNo(1), nullptr);
  // A connection with a child stays, with the warning.
  Click(At(225, 115));
  ASSERT_EQ(Window().CurrentConnection(), ConnectionNo(2));
  QTest::keyClick(&Window(), Qt::Key_Delete);
  EXPECT_EQ(Window().Diagram()->Connections.Count(), 2);
  EXPECT_EQ(Texts(), std::vector<QString>{"Cannot delete this connection as it has 1 child connections"});
}

TEST_F(DiagramWindowTest, AViewOnlyWindowSelectsNothingAndStartsNoMove) {
  Start({"BloxStandAlone", "2"}).FileOpen(LoopText());
  Click(At(170, 110));
  QTest::mousePress(Window().viewport(), Qt::LeftButton, Qt::NoModifier, At(170, 110));
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
  EXPECT_EQ(Window().GetSelectedBlock(), nullptr);
  QTest::mouseRelease(Window().viewport(), Qt::LeftButton, Qt::NoModifier, At(170, 110));
}

// Dragged out on empty canvas, an area opens its picture copy; the area is in diagram units at
// any zoom. Escape during the drag, or a plain click, copies nothing.
TEST_F(DiagramWindowTest, AnAreaDraggedOnEmptyCanvasIsCopiedAsAPicture) {
  OpenLoop();
  Window().SetZoom(2);
  QWidget *view = Window().viewport();
  QStringList seen;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    const auto label = [&](const char *name) { return dialog.findChild<QLabel *>(name)->text(); };
    seen << dialog.windowTitle() + " " + label("Lab_Width") + " x " + label("Lab_Height");
    dialog.reject();
  });
  QTest::mouseMove(view, At(100, 50));
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, At(100, 50));
  QTest::mouseMove(view, At(200, 100));
  QTest::mouseMove(view, At(300, 200));
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, At(300, 200));
  EXPECT_EQ(seen, QStringList{"Copy Selected Area 200 x 150"});

  seen.clear();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, At(100, 50));
  QTest::mouseMove(view, At(300, 200));
  QTest::keyClick(&Window(), Qt::Key_Escape);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, At(300, 200));
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, At(100, 50));
  EXPECT_TRUE(seen.isEmpty()) << seen.join('|').toStdString();
  EXPECT_EQ(Window().Diagram()->Blocks.Count(), 4);
}

// With the suite's grid shown, a scroll the user starts on a whole multiple of its spacing (20)
// goes one further; programmatic positions are left alone.
TEST_F(DiagramWindowTest, AUserScrollFromAGridMultipleGoesOneFurtherWhileTheSuiteGridShows) {
  OpenLoop();
  const int savedSpace = ProgramSettings.GridXSpace;
  const bool savedVisible = ProgramSettings.GridVisible;
  ProgramSettings.GridXSpace = 20;
  QScrollBar &bar = *Window().horizontalScrollBar();
  bar.setRange(0, 2000);
  const int step = bar.singleStep();
  ASSERT_GT(step, 0);
  const struct {
    bool Visible;
    int From, To;
  } cases[] = {{true, 40, 40 + step + 1}, {true, 45, 45 + step}, {true, 0, step}, {false, 40, 40 + step}};
  for (const auto &c : cases) {
    ProgramSettings.GridVisible = c.Visible;
    bar.setValue(c.From);
    EXPECT_EQ(bar.value(), c.From);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.value(), c.To) << c.Visible << " from " << c.From;
  }
  ProgramSettings.GridXSpace = savedSpace;
  ProgramSettings.GridVisible = savedVisible;
}

TEST_F(DiagramWindowTest, EscapeInAddFreesTheBlockNotYetPlaced) {
  OpenLoop();
  Main->SetFormMode(FrmMode_Add);
  Window().AddBlock(bGain);
  QTest::mouseMove(Window().viewport(), At(500, 300));
  ASSERT_NE(Window().NewBlock(), nullptr);
  EXPECT_EQ(Window().NewBlock()->X, 475) << "centred on the snapped mouse";
  QTest::keyClick(&Window(), Qt::Key_Escape);
  EXPECT_EQ(Window().NewBlock(), nullptr);
  EXPECT_EQ(Window().Diagram()->Blocks.Count(), 4);
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
}

TEST_F(DiagramWindowTest, ThePressAfterADoubleClickIsIgnored) {
  OpenLoop();
  {
    // On empty space: the simulation's properties, cancelled.
    TModalDialogAnswerer answerer;
    Window().FormDblClick();
    EXPECT_EQ(answerer.Seen, QStringList{"frmDiagramProperties"});
  }
  Window().FormMouseMove(At(170, 110));
  Window().FormMouseDown(Qt::LeftButton, At(170, 110));
  EXPECT_EQ(Main->FormMode(), FrmMode_Norm);
  EXPECT_EQ(Window().GetSelectedBlock(), nullptr);
  Window().FormMouseDown(Qt::LeftButton, At(170, 110));
  EXPECT_EQ(Main->FormMode(), FrmMode_Move) << "the next press is a press again";
  Window().FormMouseUp(Qt::LeftButton);
}

TEST_F(DiagramWindowTest, TheClipboardIsKeptAndCtrlCInABoxCopiesRatherThanCloses) {
  QGuiApplication::clipboard()->setText("the user's own");
  OpenLoop();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own");
  ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
  // A double click edits the gain: its label box has the focus with its text selected.
  QTest::mouseMove(Window().viewport(), At(170, 110));
  QTest::mouseDClick(Window().viewport(), Qt::LeftButton, Qt::NoModifier, At(170, 110));
  ASSERT_EQ(Main->FormMode(), FrmMode_Edit);
  auto *box = dynamic_cast<TPelkEdit *>(&Block(GainSeqNo).LabelEdit());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->hasFocus());
  for (const auto key : {Qt::Key_C, Qt::Key_A, Qt::Key_X}) {
    box->selectAll();
    QTest::keyClick(box, key, Qt::ControlModifier);
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Gain") << "Ctrl+X cut the text Ctrl+C had copied";
  EXPECT_EQ(Main->DiagramWindows().size(), 1) << "neither Close nor Exit ran";
  EXPECT_TRUE(Main->isVisible());
  EXPECT_TRUE(box->text().isEmpty());
}

TEST_F(DiagramWindowTest, AnEmptyOrFailedSaveStaysUnsaved) {
  const TModalDialogAnswerer properties([](QDialog &ADialog) { ADialog.accept(); });
  Start().FileNew();
  Boxes.Clear();
  SaveAnswer = Root() + "/empty.dta";
  Window().SaveDiagram();
  EXPECT_FALSE(Window().Saved());
  EXPECT_FALSE(QFile::exists(SaveAnswer));
  EXPECT_EQ(Texts(), std::vector<QString>{"Cannot write an empty diagram to BloxCollection: "});

  Main->FileOpen(LoopText());
  Window().SetSaved(false);
  SaveAnswer = Root() + "/no such folder/loop.dta";
  Boxes.Clear();
  Window().SaveDiagramAs();
  EXPECT_FALSE(Window().Saved());
  EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(DiagramWindowTest, YesAtTheSavePromptSavesAndClosesStandAlone) {
  OpenLoop();
  Drag(At(170, 110), At(180, 110));
  ASSERT_FALSE(Window().Saved());
  SaveAnswer = Root() + "/closing.dta";
  Boxes.QueueAnswer(mbYes);
  Main->FileClose();
  QTest::qWait(0);
  EXPECT_EQ(Texts(), std::vector<QString>{"Do you wish to save changes?"});
  EXPECT_TRUE(QFile::exists(SaveAnswer));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Main->DiagramWindows().isEmpty(); }));
  EXPECT_FALSE(Main->Action("msiSave")->isEnabled()) << "the last window took the diagram commands with it";
}

// Opened, a block moved by (10, 0), saved, and opened again: the model is the one edited,
// from a model file by Save and Save As, and from a model text by its first Save. Snapping is
// off, so the block moves by the mouse's own step.
TEST_F(DiagramWindowTest, AModelOpenedEditedAndSavedReopensAsEdited) {
  const struct {
    const char *What;
    bool FromText, SaveAs;
  } cases[] = {{"model file, Save", false, false}, {"model file, Save As", false, true}, {"text, Save", true, false}};
  Start().ToggleSnap();
  ASSERT_FALSE(BloxOptions().SnapToGridOn);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const QString opened = c.FromText ? LoopText() : LoopModelFile();
    // What the edit should give, by hand: the loop as a model file holds it, with the gain 10
    // to the right and the end of connection 1 and the start of connection 2 with it.
    QStringList expected = TDiagram::CreateFromFile(nullptr, LoopModelFile())->TextLines();
    ASSERT_EQ(expected.size(), 8);
    ASSERT_EQ(MoveLoopGainBy10(expected), 3);
    Main->FileOpen(opened);
    ASSERT_EQ(Window().Diagram()->Blocks.Count(), 4);
    Drag(At(170, 110), At(180, 110));
    ASSERT_EQ(Block(GainSeqNo).X, 160);
    SaveAnswer = Root() + "/saved-" + QString::number(&c - cases) + ".dta";
    if (c.SaveAs)
      Main->FileSaveAs();
    else
      Main->FileSave();
    ASSERT_TRUE(Window().Saved());
    const QString written = c.SaveAs || c.FromText ? SaveAnswer : opened;
    Main->FileOpen(written);
    EXPECT_EQ(Window().Diagram()->TextLines(), expected);
    EXPECT_EQ(Window().Diagram()->Mode, ModelModeEdit);
    Main->CloseAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->DiagramWindows().isEmpty(); }));
  }
  EXPECT_TRUE(Texts().empty());
}

// The loop in the main window at zoom 1.25 with the gain in edit mode, left in build/renders
// to be looked at, with the model file it shows for trying the program on.
TEST_F(DiagramWindowTest, RendersTheLoopInTheMainWindow) {
  const QString folder = QString::fromUtf8(sourcepaths::RenderDir());
  QDir().mkpath(folder);
  const QString model = folder + "/blox_loop.dta";
  QFile::remove(model);
  ASSERT_TRUE(QFile::copy(LoopModelFile(), model));
  Start().FileOpen(model);
  Window().SetZoom(1.25);
  Click(At(170, 110));
  Window().FormDblClick();
  ASSERT_EQ(Main->FormMode(), FrmMode_Edit);
  QTest::mouseMove(Window().viewport(), At(260, 160));
  EXPECT_TRUE(Main->grab().save(folder + "/blox_main_window.png"));
}
