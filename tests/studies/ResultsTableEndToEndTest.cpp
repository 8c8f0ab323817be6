#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "office/qvTableGrid.h"
#include "studies/LoadFlowStudy.h"
#include "studies/StudyCommands.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

namespace {

// The program on its shipped sample, driven as a user would: a load flow from the Calculate
// menu, then the results table from the Results menu, a row picked in it, and the window's
// exit.
class ResultsTableEndToEndTest : public SampleProgramTest {
protected:
  void SetUp() override {
    SampleProgramTest::SetUp();
    InstallStudyCommands();
  }

  // The results window the companion library opened, found by its name as any top-level window.
  static QWidget *ResultsWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("Frm_LoadflowResults"))
        return w;
    return nullptr;
  }

  // The table grid of a page. The grid lives in the companion library, which has its own copy
  // of the class: it is found by its class name, not by a cast of this program's type.
  static TqvTableGrid *GridOf(QWidget *page) {
    for (QObject *child : page->findChildren<QObject *>())
      if (QLatin1String(child->metaObject()->className()) == QLatin1String("TqvTableGrid"))
        return static_cast<TqvTableGrid *>(child);
    return nullptr;
  }

  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

TEST_F(ResultsTableEndToEndTest, LoadFlowThenTheResultsTableFollowsTheDiagram) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);

  Main->RunCommand(QStringLiteral("m_5_1"));
  if (TLoadFlowForm *form = TLoadFlowForm::Instance())
    form->But_RunClick();
  Settle();
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString() << "\n" << Traced.join('\n').toStdString();
  ASSERT_EQ(window->ShownStudyType(), 1);

  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  QPointer<QWidget> results = ResultsWindow();
  ASSERT_FALSE(results.isNull());
  EXPECT_TRUE(results->isVisible());
  auto *pages = results->findChild<QTabWidget *>(QStringLiteral("PageControl"));
  ASSERT_NE(pages, nullptr);
  QStringList titles;
  for (int i = 0; i < pages->count(); ++i)
    titles << pages->tabText(i);
  // A page for each kind of element the sample has.
  EXPECT_EQ(titles, QStringList({"Busbars", "Lines", "Cables", "Transformers", "Synchronous Generators",
                                 "Grid Infeeds", "Shunts", "Bus Sections"}));

  // Picking the line's row focuses the line on the diagram.
  pages->setCurrentIndex(int(titles.indexOf("Lines")));
  Settle();
  TqvTableGrid *grid = GridOf(pages->currentWidget());
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(grid->NumberOfRows(), 1);
  const int headings = grid->FirstConfiguredHeadingRow() + 1;
  int seqColumn = -1;
  for (int col = 0; col < grid->ColCount(); ++col)
    if (grid->GetCellAsString(col, headings).compare("sequencenumber", Qt::CaseInsensitive) == 0)
      seqColumn = col;
  ASSERT_GE(seqColumn, 0);
  const int row = grid->FixedRows();
  const int lineSeq = grid->GetCellAsString(seqColumn, row).toInt();
  // Clicked in its first shown cell (the key columns are there but have no width).
  QRect cell;
  for (int col = 0; col < grid->ColCount() && cell.isEmpty(); ++col)
    cell = grid->CellRect(col, row);
  ASSERT_FALSE(cell.isEmpty());
  const auto pickRow = [&] {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
  };
  pickRow();
  EXPECT_EQ(window->FocusedTypeCode(), tcLine);
  EXPECT_EQ(window->FocusedSeqNo(), lineSeq);

  // With the move-aside box ticked, a window lying over the line moves clear of it.
  auto *moveAside = results->findChild<QCheckBox *>(QStringLiteral("Chk_MoveWindowAside"));
  ASSERT_NE(moveAside, nullptr);
  moveAside->setChecked(true);
  const QPoint linePoint = window->GetFocusedElementPoint();
  results->move(linePoint - QPoint(results->width() / 2, results->height() / 2));
  ASSERT_TRUE(results->frameGeometry().contains(linePoint));
  pickRow();
  EXPECT_FALSE(results->frameGeometry().contains(linePoint));

  // Another diagram window taking over hides the table; coming back shows it again.
  auto *other = static_cast<TNetDiagWin *>(Main->Open(window->NetworkID(), window->DataStateID(), "Eastfield",
                                                      "Normal running"));
  ASSERT_NE(other, nullptr);
  ASSERT_FALSE(results.isNull()) << "opening a second window";
  if (other != window) {
    Main->SetActiveDiagramWindow(other);
    Settle();
    ASSERT_FALSE(results.isNull());
    EXPECT_FALSE(results->isVisible());
    // The table is set up afresh for the window that comes back.
    Main->SetActiveDiagramWindow(window);
    Settle();
    results = ResultsWindow();
    ASSERT_FALSE(results.isNull());
    EXPECT_TRUE(results->isVisible());
  } else {
    ADD_FAILURE() << "the same network state opened in the window that shows it";
  }

  // The window's exit leaves the results display and closes the table.
  auto *exit = results->findChild<QAction *>(QStringLiteral("ActExit"));
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  Settle();
  EXPECT_EQ(window->ShownStudyType(), 0);
  EXPECT_TRUE(results.isNull());
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString();
}

} // namespace
