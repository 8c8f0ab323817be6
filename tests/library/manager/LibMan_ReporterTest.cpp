#include "library/manager/LibMan_Reporter.h"

#include "library/manager/LibPrinting.h"
#include "tests/support/LibManFixture.h"
#include "tests/support/SourcePaths.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

QList<QPointer<QWidget>> OpenPreviews() {
  QList<QPointer<QWidget>> windows;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "KAVRO Library Data")
      windows << w;
  return windows;
}

} // namespace

TEST_F(LibManTest, TheReportWindowsPrintWaitsForAKeyAndClearDisablesItAgain) {
  AddLineKey(2, "L1");
  AddLineKey(3, "L2");
  auto window = Window<TFrm_LibManReporter>();
  ASSERT_TRUE(window->LoadWindow());
  EXPECT_EQ(window->windowTitle(), "Library Key Report Facility");
  struct TCaption {
    QPushButton *Button;
    const char *Text;
  };
  for (const TCaption &c : {TCaption{window->ButtonMemo, "&Print"}, TCaption{window->ButtonFinish, "All &Element"},
                            TCaption{window->ButtonEdit, "All &Library"}, TCaption{window->ButtonDuplicate, "&Clear"}})
    EXPECT_EQ(c.Button->text(), c.Text);
  ASSERT_TRUE(ChooseNode(*window, 2, 0));
  EXPECT_FALSE(window->ButtonMemo->isEnabled());
  Choose(*window, "L2");
  EXPECT_TRUE(window->ButtonMemo->isEnabled());
  window->ButtonDuplicate->click();
  EXPECT_TRUE(Chosen(*window).isEmpty());
  EXPECT_FALSE(window->ButtonMemo->isEnabled());
  // "all library" chooses the keys of every kind, which enables "print" again.
  window->ButtonEdit->click();
  EXPECT_EQ(SharedKeySelection().Count(), 2);
  EXPECT_TRUE(window->ButtonMemo->isEnabled());
  window->show();
  QCoreApplication::processEvents();
  QDir().mkpath(sourcepaths::RenderDir());
  window->grab().save(QString(sourcepaths::RenderDir()) + "/library_key_report_window.png");
}

TEST_F(LibManTest, CtrlAInTheTreeOrTheListChoosesEveryListedKey) {
  AddLineKey(2, "L1");
  AddLineKey(3, "L2");
  auto window = Window<TFrm_LibManReporter>();
  ASSERT_TRUE(window->LoadWindow());
  window->show();
  ASSERT_TRUE(ChooseNode(*window, 2, 0));
  for (QWidget *list : {static_cast<QWidget *>(window->ElemTree), static_cast<QWidget *>(window->Listview1)}) {
    window->Listview1->clearSelection();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Chosen(*window), QStringList({"L1", "L2"})) << list->objectName().toStdString();
  }
}

TEST_F(LibManTest, TheReportWindowPreviewsTheChosenKeysAndClosesThePreviewWithItself) {
  AddLineKey(2, "L1");
  AddLineKey(3, "C1", {}, 1, KeyStatusLive, 3);
  {
    auto window = Window<TFrm_LibManReporter>();
    ASSERT_TRUE(window->LoadWindow());
    window->ButtonEdit->click();
    window->ButtonMemo->click();
    EXPECT_TRUE(window->isEnabled());
    ASSERT_EQ(OpenPreviews().size(), 1);
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(OpenPreviews().isEmpty());
  }
  EXPECT_EQ(SharedKeySelection().Count(), 0) << "the window empties the selection as it goes";
}
