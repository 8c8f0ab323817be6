#include "library/manager/LibMan_Reporter.h"

#include "components/reports/FrmPdfSave.h"
#include "components/reports/qvQRPreviewForm.h"
#include "library/manager/LibPrinting.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/LibManFixture.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/WindowMnemonics.h"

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
                            TCaption{window->ButtonEdit, "All Li&brary"}, TCaption{window->ButtonDuplicate, "&Clear"}})
    EXPECT_EQ(c.Button->text(), c.Text);
  EXPECT_EQ(SharedMnemonics(*window), QStringList()) << "each button is pressed with Alt and a letter of its own";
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
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(ChooseNode(*window, 2, 0));
  for (QWidget *list : {static_cast<QWidget *>(window->ElemTree), static_cast<QWidget *>(window->Listview1)}) {
    window->Listview1->clearSelection();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    // The application takes Ctrl as held until its key is let go.
    QTest::keyRelease(list, Qt::Key_Control);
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

// A line, a shunt and a tap changer chosen in the report window, previewed, and saved as PDF
// from the preview: the shunts' section comes first, each section on a page of its own.
TEST_F(LibManTest, TheReportWindowsPreviewSavesAMixedSelectionAsPdfInTheReportsOrder) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  TRecordedShell shell;
  AddLineKey(2, "OHL100");
  AddKey(LibFolder(), "Lib", 3, "SHUNT1", 9, 1, 1);
  AddData(LibFolder(), "Lib", 3, 1, 0, 9, 1, {});
  AddLineKey(4, "TAP1", {}, 1, KeyStatusLive, 5);
  auto window = Window<TFrm_LibManReporter>();
  ASSERT_TRUE(window->LoadWindow());
  window->ButtonEdit->click();
  window->ButtonMemo->click();
  TFrm_qvQRPreview *preview = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<TFrm_qvQRPreview *>(w); p && p->isVisible())
      preview = p;
  ASSERT_NE(preview, nullptr);
  // The preview as its user sees it, to be looked at.
  preview->resize(700, 900);
  preview->show();
  QCoreApplication::processEvents();
  QDir().mkpath(sourcepaths::RenderDir());
  preview->grab().save(QString(sourcepaths::RenderDir()) + "/library_key_report_preview.png");
  const QString file = Root() + "/report.pdf";
  {
    TModalDialogAnswerer answerer([&file](QDialog &dialog) {
      if (auto *form = qobject_cast<TFrm_PdfSave *>(&dialog)) {
        form->Ed_FileName->setText(file);
        form->But_OK->click();
      }
    });
    preview->But_Pdf->click();
  }
  struct TPage {
    int Page;
    const char *Section, *Key;
  };
  for (const TPage &p : {TPage{1, "Shunt Load Data:", "SHUNT1"}, TPage{2, "Line Data:", "OHL100"},
                         TPage{3, "Tap Changer Data:", "TAP1"}}) {
    const QString text = PdfPageText(file, p.Page);
    EXPECT_TRUE(text.contains(p.Section)) << p.Page << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(p.Key)) << p.Page;
  }
  window->close();
}
