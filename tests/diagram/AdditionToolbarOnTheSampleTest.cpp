#include "diagram/NetDiagWin.h"

#include "foundation/ElementTypes.h"
#include "network/Network.h"
#include "shell/AdditionToolbar.h"
#include "shell/MainAppWin.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

// Elements dragged from the element-addition bar onto the shipped sample's diagram as a hand
// does it: the press on the bar's button, moves and the release all go to the pressed button
// (the window system keeps the mouse with it), and the main window carries the drag into the
// diagram window under the cursor. The element's data form is stood in for: it takes a name.
class AdditionToolbarOnTheSampleTest : public SampleProgramTest {
protected:
  void SetUp() override {
    SampleProgramTest::SetUp();
    Window = StartWithSample();
    ASSERT_NE(Window, nullptr);
    FSavedFormHook = DiagramWindowHooks().OpenElementForm;
    DiagramWindowHooks().OpenElementForm = [this](TNetDiagWin &, const TElementFormRequest &request,
                                                  TElementFormClosed closed) {
      Forms.push_back(request);
      Closed = std::move(closed);
      return true;
    };
    // The sample at full scale beside the bars at the desktop's left, on the desktop of the
    // offscreen platform (800 by 600); the main window out of the way below it.
    Main->move(0, 700);
    Window->setGeometry(80, 0, 720, 600);
    // The overview, which opens over the window's top right, is a window of its own.
    if (Window->OverviewOpen())
      Window->TogZoomClick();
    Window->show();
    Window->Zoom1to1Click();
    Window->SetScrollOrigin({0, 0});
    // The element bar shows from the first start; the button brings it when it does not.
    if (!TAdditionToolbar::Open())
      Main->SBut_ElementTbarClick();
    Toolbar = TAdditionToolbar::Open();
    ASSERT_NE(Toolbar, nullptr);
    Toolbar->move(0, 0);
    Toolbar->show();
  }
  void TearDown() override {
    DiagramWindowHooks().OpenElementForm = FSavedFormHook;
    SampleProgramTest::TearDown();
  }

  QPoint Global(QPoint diagram) const { return Window->mapToGlobal(Window->View().ToClient(diagram)); }
  static void Send(QWidget &target, QEvent::Type type, const QPoint &global) {
    QCursor::setPos(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, target.mapFromGlobal(global), global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
    // A drop is handled once the release has been delivered.
    if (type == QEvent::MouseButtonRelease)
      QCoreApplication::processEvents();
  }
  // Press on the button, move over the diagram in steps, let go at the diagram point.
  void DragOnto(QToolButton &button, QPoint diagram) {
    const QPoint from = button.mapToGlobal(QPoint(14, 14));
    const QPoint to = Global(diagram);
    Send(button, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 5; ++i)
      Send(button, QEvent::MouseMove, from + (to - from) * i / 5);
    Send(button, QEvent::MouseButtonRelease, to);
  }
  void ClickOnDiagram(QPoint diagram) {
    const QPoint client = Window->View().ToClient(diagram);
    QMouseEvent move(QEvent::MouseMove, client, Window->mapToGlobal(client), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(Window, &move);
    QTest::mousePress(Window, Qt::LeftButton, {}, client);
    QTest::mouseRelease(Window, Qt::LeftButton, {}, client);
  }
  const TDrawElementRec *Drawn(int32_t typecode, int32_t seqNo) const {
    return Window->Network()->DrawRecords->FindElement(typecode, seqNo);
  }
  TRecordedMessageBoxes Boxes;
  TNetDiagWin *Window = nullptr;
  TAdditionToolbar *Toolbar = nullptr;
  std::vector<TElementFormRequest> Forms;
  TElementFormClosed Closed;

private:
  decltype(TDiagramWindowHooks::OpenElementForm) FSavedFormHook;
};

// "BB" opens the busbar variants beside the bar; the bar stays open after the button is let go,
// and its first variant dragged onto an empty part of the diagram adds a horizontal busbar there.
TEST_F(AdditionToolbarOnTheSampleTest, ABusbarDraggedFromTheBusbarVariantsLandsWhereItIsLetGo) {
  QToolButton &busbars = *Toolbar->Button(101);
  const QPoint onBusbars = busbars.mapToGlobal(QPoint(14, 14));
  Send(busbars, QEvent::MouseButtonPress, onBusbars);
  // The window system hands the new bar the activation only after the click, if at all.
  ASSERT_NE(QApplication::activeWindow(), TAdditionToolbar::OpenVariantBar());
  Send(busbars, QEvent::MouseButtonRelease, onBusbars);
  TAdditionToolbar2 *variants = TAdditionToolbar::OpenVariantBar();
  ASSERT_NE(variants, nullptr) << "the variant bar closed when the button that opened it was let go";
  EXPECT_FALSE(Main->Adding());
  QToolButton *horizontal = variants->Button(101);
  ASSERT_TRUE(horizontal && horizontal->isVisible());

  DragOnto(*horizontal, {560, 200});
  ASSERT_EQ(Forms.size(), 1u) << "no data form was asked for: the busbar was not placed";
  EXPECT_EQ(Forms[0].Typecode, tcBusbar);
  EXPECT_EQ(Forms[0].Mode, 1);
  Closed(true, QStringLiteral("BB-NEW"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const TDrawElementRec *bar = Drawn(tcBusbar, Forms[0].SeqNo);
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(bar->Width, bar->Height) << "the first variant is horizontal";
  EXPECT_NEAR(bar->SymbolX, 560, 20);
  EXPECT_NEAR(bar->SymbolY, 200, 20);
  EXPECT_EQ(bar->Name, "BB-NEW");
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_FALSE(Main->Adding());
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts().empty() ? QString() : Boxes.Texts()[0]);
}

// Under a window manager the press that opens the variants activates the toolbar, and the
// new bar may be activated too, before or after it. In every order the variants stay open once
// the button is let go, until a button of another kind of element is pressed.
TEST_F(AdditionToolbarOnTheSampleTest, TheVariantsStayOpenWhicheverBarTheWindowSystemActivates) {
  enum TWhich { Bar, Variants };
  const struct Case {
    const char *Name;
    std::vector<TWhich> Activated;
  } cases[] = {{"nothing activated", {}},
               {"the toolbar", {Bar}},
               {"the variants, then the toolbar", {Variants, Bar}},
               {"the toolbar, then the variants", {Bar, Variants}}};
  QToolButton &busbars = *Toolbar->Button(101);
  QToolButton &line = *Toolbar->Button(103);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    QApplication::setActiveWindow(Main.get());
    Send(busbars, QEvent::MouseButtonPress, busbars.mapToGlobal(QPoint(14, 14)));
    for (TWhich which : c.Activated) {
      ASSERT_NE(TAdditionToolbar::OpenVariantBar(), nullptr);
      QApplication::setActiveWindow(which == Bar ? static_cast<QWidget *>(Toolbar) : TAdditionToolbar::OpenVariantBar());
    }
    Send(busbars, QEvent::MouseButtonRelease, busbars.mapToGlobal(QPoint(14, 14)));
    ASSERT_NE(TAdditionToolbar::OpenVariantBar(), nullptr) << "the variant bar closed";
    EXPECT_TRUE(TAdditionToolbar::OpenVariantBar()->isVisible());

    Send(line, QEvent::MouseButtonPress, line.mapToGlobal(QPoint(14, 14)));
    EXPECT_EQ(TAdditionToolbar::OpenVariantBar(), nullptr) << "the busbar variants stayed beside a line";
    Send(line, QEvent::MouseButtonRelease, line.mapToGlobal(QPoint(14, 14)));
    EXPECT_FALSE(Main->Adding());
  }
  EXPECT_TRUE(Forms.empty());
}

// A line dragged from "line" starts on the busbar it is let go over and takes its further
// points and its far end by clicks on the diagram, ending on a busbar of the same voltage.
TEST_F(AdditionToolbarOnTheSampleTest, ALineDraggedOntoABusbarIsFinishedByClicksOnTheDiagram) {
  QToolButton &line = *Toolbar->Button(103);
  DragOnto(line, {520, 123}); // on PRIMARY
  EXPECT_FALSE(Main->Adding());
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeAdd) << "the line follows the cursor from its first end";
  EXPECT_FALSE(line.isChecked());
  EXPECT_TRUE(Forms.empty());
  ClickOnDiagram({640, 220});
  ClickOnDiagram({640, 323}); // on SUB-B 11
  ASSERT_EQ(Forms.size(), 1u) << "the line was not placed";
  EXPECT_EQ(Forms[0].Typecode, tcLine);
  Closed(true, QStringLiteral("OHL-NEW"));

  const TDrawElementRec *placed = Drawn(tcLine, Forms[0].SeqNo);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->Busbar1, 1);
  EXPECT_EQ(placed->Busbar2, 3);
  EXPECT_EQ(placed->Name, "OHL-NEW");
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  EXPECT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts().empty() ? QString() : Boxes.Texts()[0]);
}

// Let go over the bar itself, or over no diagram window, nothing is added.
TEST_F(AdditionToolbarOnTheSampleTest, ADragLetGoOverNoDiagramAddsNothing) {
  QToolButton &line = *Toolbar->Button(103);
  const int elements = Window->Network()->DrawRecords->Count();
  for (const QPoint to : {line.mapToGlobal(QPoint(14, 14)), QPoint(50, 500)}) {
    Send(line, QEvent::MouseButtonPress, line.mapToGlobal(QPoint(14, 14)));
    Send(line, QEvent::MouseMove, Global({520, 123}));
    Send(line, QEvent::MouseMove, to);
    Send(line, QEvent::MouseButtonRelease, to);
    EXPECT_FALSE(Main->Adding());
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
    EXPECT_EQ(Window->Network()->DrawRecords->Count(), elements);
    EXPECT_TRUE(Forms.empty());
  }
}

} // namespace
