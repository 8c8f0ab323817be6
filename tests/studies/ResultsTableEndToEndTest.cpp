#include "diagram/NetDiagWin.h"
#include "diagram/ResultsLoader.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "office/MSWord.h"
#include "office/qvTableGrid.h"
#include "platform/officefiles/WordDocument.h"
#include "studies/LoadFlowStudy.h"
#include "studies/StudyCommands.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/SaveDialogAnswer.h"
#include "tests/support/SampleStudyProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

namespace {

// The program on its shipped sample, driven as a user would: a load flow from the Calculate
// menu, then the results table from the Results menu, a row picked in it, the page sent to
// Word, another diagram window taking over, and the table's exit.
using ResultsTableEndToEndTest = SampleStudyProgramTest;

TEST_F(ResultsTableEndToEndTest, LoadFlowThenTheResultsTableFollowsTheDiagram) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);

  Main->RunCommand(QStringLiteral("m_5_1"));
  // The sample asks for the set-up window before each run.
  TLoadFlowForm *form = TLoadFlowForm::Instance();
  ASSERT_NE(form, nullptr);
  form->But_RunClick();
  Settle();
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString() << "\n" << Traced.join('\n').toStdString();
  ASSERT_EQ(window->ShownStudyType(), stLoadflow);

  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  QPointer<QWidget> results = LoadflowResultsWindow();
  ASSERT_FALSE(results.isNull()) << BoxTexts(boxes);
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
  TqvTableGrid *grid = pages->currentWidget()->findChild<TqvTableGrid *>();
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

  // The page goes to a Word document made from the installation's template and handed to the
  // user; it holds the line's row.
  {
    TRecordedShell shell;
    const TSaveDialogAnswer where(Root() + "/Line results.docx");
    auto *toWord = results->findChild<QAction *>(QStringLiteral("ActOpenInWord"));
    ASSERT_NE(toWord, nullptr);
    toWord->trigger();
    Settle();
    ASSERT_EQ(shell.Opened, QStringList{Root() + "/Line results.docx"});
    // The user is told where the document went.
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_TRUE(boxes.Requests().back().Text.contains(shell.Opened[0]));
    TMSWord word;
    ASSERT_TRUE(word.OpenDoc(shell.Opened[0]));
    const TWordTable &table = word.ActiveDoc().Tables().Items(1)->Table();
    const QString lineName = grid->GetCellAsString(0, row);
    QStringList firstColumn;
    for (int r = 1; r <= table.RowCount(); ++r)
      firstColumn << table.CellText(r, 1);
    EXPECT_TRUE(firstColumn.contains(lineName)) << firstColumn.join(" | ").toStdString();
    word.ActiveDoc().CloseWithoutSavingChanges();
  }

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
    results = LoadflowResultsWindow();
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
    if (!box.Text.startsWith(QStringLiteral("The results were published")))
      ADD_FAILURE() << box.Text.toStdString();
}

// The load flow run again with its results table open reloads the table in place of closing it.
TEST_F(ResultsTableEndToEndTest, ALoadFlowRunAgainKeepsTheResultsTableOpen) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  const auto runLoadFlow = [&] {
    Main->RunCommand(QStringLiteral("m_5_1"));
    TLoadFlowForm *form = TLoadFlowForm::Instance();
    ASSERT_NE(form, nullptr);
    form->But_RunClick();
    Settle();
  };
  runLoadFlow();
  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  QPointer<QWidget> results = LoadflowResultsWindow();
  ASSERT_FALSE(results.isNull()) << BoxTexts(boxes);

  runLoadFlow();
  EXPECT_EQ(window->ShownStudyType(), stLoadflow);
  ASSERT_FALSE(results.isNull());
  EXPECT_TRUE(results->isVisible());
  EXPECT_EQ(LoadflowResultsWindow(), results.data());
  EXPECT_TRUE(boxes.Requests().empty()) << BoxTexts(boxes);
}

} // namespace
