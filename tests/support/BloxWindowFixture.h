#pragma once

#include "blox/BloxStart.h"
#include "blox/DiagramWindow.h"
#include "blox/MainForm.h"
#include "blox/UserOptions.h"
#include "blox/core/laColls.h"
#include "blox/model/Diagram.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"

#include <QTest>

#include <memory>

// Blox as its user meets it, offscreen: the start-up's user options in a registry of the
// test's own, the main window started stand-alone (or as the test says), the tests' own
// input signal, output and gain kinds, and the small loop model of tests/data/blox.
class BloxWindowTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    CreateOrClearBloxRecCollection();
    ASSERT_TRUE(BloxStartUp(FStart, false));
    FSavedChooser = TfrmDiagramWindow::SaveFileNameChooser();
    TfrmDiagramWindow::SaveFileNameChooser() = [this](QWidget *, const QString &) { return SaveAnswer; };
  }
  void TearDown() override {
    Main.reset();
    TfrmDiagramWindow::SaveFileNameChooser() = FSavedChooser;
    TempEnvTest::TearDown();
  }
  // The main window started with the parameters, shown.
  TfrmMainForm &Start(const QStringList &AParameters = {"BloxStandAlone", "1"}) {
    Main = std::make_unique<TfrmMainForm>(AParameters);
    Main->resize(1000, 700);
    Main->show();
    return *Main;
  }
  static QString LoopText() { return QString(sourcepaths::BloxData()) + "/loop.txt"; }
  // The loop written as a model file in the test's folder.
  QString LoopModelFile() {
    TDiagram diagram;
    EXPECT_TRUE(diagram.ReadTextFile(LoopText()));
    const QString file = Root() + QStringLiteral("/loop%1.dta").arg(++FModelFiles);
    EXPECT_TRUE(diagram.WriteToModelFile(file));
    return file;
  }
  TfrmDiagramWindow &Window() const { return *Main->ActiveWindow(); }
  TbMain &Block(int ASeqNo) const { return *Window().Diagram()->Blocks.Find(ASeqNo); }
  // The window point of a model point in the active window.
  QPoint At(int AX, int AY) const {
    const TIntPoint p = ModelToWindow({AX, AY}, Window().Origin(), Window().Zoom());
    return {p.x, p.y};
  }
  // A press, moves and a release as the mouse gives them.
  void Drag(QPoint AFrom, QPoint ATo) const {
    QWidget *view = Window().viewport();
    QTest::mouseMove(view, AFrom);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, AFrom);
    QTest::mouseMove(view, ATo);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, ATo);
  }
  void Click(QPoint AAt, Qt::MouseButton AButton = Qt::LeftButton) const {
    QWidget *view = Window().viewport();
    QTest::mouseMove(view, AAt);
    QTest::mouseClick(view, AButton, Qt::NoModifier, AAt);
  }
  std::vector<QString> Texts() const { return Boxes.Texts(); }

  TBloxOptionsScope Options;
  TRecordedMessageBoxes Boxes;
  TScopedBlockKinds Kinds{{bInputSignal, 0}, {bOutput, 1}, {bGain, 1}};
  TBloxStart FStart;
  std::unique_ptr<TfrmMainForm> Main;
  QString SaveAnswer;

private:
  std::function<QString(QWidget *, const QString &)> FSavedChooser;
  int FModelFiles = 0;
};
