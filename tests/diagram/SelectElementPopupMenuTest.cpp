#include "diagram/SelectElementPopupMenu.h"

#include "network/core/ElementColl.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class SelectElementPopupMenuTest : public OpenDiagramWindowTest {
protected:
  void SetUp() override {
    OpenDiagramWindowTest::SetUp();
    FSavedOption = ProgramSettings.SelectElementsFromList;
    Button.resize(80, 24);
  }
  void TearDown() override {
    ProgramSettings.SelectElementsFromList = FSavedOption;
    OpenDiagramWindowTest::TearDown();
  }
  void Execute(TSelectElementPopupMenu &menu) {
    menu.Execute(
        &Button, [](int32_t, int32_t, bool) -> uint8_t { return 1; },
        [](TSelectElementPopupMenu &m) { m.AddElementItem(tcBusbar, 2); }, [this](QObject *) { ++Notified; }, {}, {}, 0,
        MakeKindSet({tcBusbar}), false, false);
  }

  QWidget Caller;
  QPushButton Button{&Caller};
  int Notified = 0;

private:
  bool FSavedOption = false;
};

TEST_F(SelectElementPopupMenuTest, WithoutTheListOptionPickingStartsAtOnce) {
  ProgramSettings.SelectElementsFromList = false;
  TSelectElementPopupMenu menu(&Caller, Window);
  Execute(menu);
  EXPECT_FALSE(menu.Menu()->isVisible());
  EXPECT_EQ(Notified, 1);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModePick);
  QTest::keyClick(Window, Qt::Key_Escape);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

TEST_F(SelectElementPopupMenuTest, WithTheListOptionTheMenuOffersBothWays) {
  ProgramSettings.SelectElementsFromList = true;
  TSelectElementPopupMenu menu(&Caller, Window);
  Execute(menu);
  EXPECT_TRUE(menu.Menu()->isVisible());
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  menu.Menu()->hide();

  // The list form starts from the caller's elements and goes when it is closed.
  int chosen = -1;
  QTimer::singleShot(0, [&] {
    if (TFrm_SelectElement *form = menu.ListForm()) {
      chosen = form->Chosen().Count() == 1 && form->Chosen().Contains(tcBusbar, 2) ? 1 : 0;
      form->But_Close->click();
    }
  });
  menu.Menu()->findChild<QAction *>(QStringLiteral("SelectFromList"))->trigger();
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(menu.ListForm(), nullptr);

  menu.Menu()->findChild<QAction *>(QStringLiteral("SelectFromDiagram"))->trigger();
  EXPECT_EQ(Notified, 1);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModePick);
  QTest::keyClick(Window, Qt::Key_Escape);
}

} // namespace
