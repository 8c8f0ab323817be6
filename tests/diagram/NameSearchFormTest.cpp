#include "diagram/NameSearchForm.h"

#include "components/qvLabels.h"
#include "foundation/ProgramSettings.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace {

// The fed fixture network (busbars BB1 and BB2, switch SW1, motor M1, line L1, device PD1 and
// grid infeed G1) with rows that test what the search lists, opened in its window; every run
// starts as a fresh program run does.
class NameSearchFormTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    NameSearchState() = {};
    FNatural = ProgramSettings.NaturalTextComparison;
    ProgramSettings.NaturalTextComparison = true;
    FedFixtureNetwork();
  }
  void TearDown() override {
    FinishElementSearch();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramSettings.NaturalTextComparison = FNatural;
    NameSearchState() = {};
    DiagramWindowTest::TearDown();
  }
  TNameSearchForm &Find() {
    if (!Window) {
      Window = Open();
      QStringList shown;
      for (const QString &text : Boxes.Texts())
        shown << text;
      EXPECT_NE(Window, nullptr) << shown.join(" | ").toStdString();
    }
    ShowNameSearch(*Window);
    TNameSearchForm *form = RunningNameSearch();
    EXPECT_NE(form, nullptr);
    return *form;
  }
  // The identifiers listed, top to bottom.
  // A busbar drawn below the others, as a loaded network needs every element drawn.
  void AddBusbar(int seqNo, const QString &name, const TValues &more = {}) {
    AddElement(tcBusbar, seqNo, name, more);
    AddGraphics(tcBusbar, seqNo, {100, 600 + 20 * seqNo}, {{100, 600 + 20 * seqNo}, {300, 600 + 20 * seqNo}});
  }
  static QStringList Listed(const TNameSearchForm &form) {
    QStringList ids;
    for (int row = 0; row < form.Model().rowCount(); ++row)
      ids << form.Model().Item(row)->Identifier;
    return ids;
  }
  static QStringList ListedSorted(const TNameSearchForm &form) {
    QStringList ids = Listed(form);
    ids.sort();
    return ids;
  }
  static void Type(TNameSearchForm &form, const QString &text) { form.Ed_SearchItem->setText(text); }

  TNetDiagWin *Window = nullptr;

private:
  bool FNatural = true;
};

TEST_F(NameSearchFormTest, AFreshRunListsBusbarsByIdentifierAscendingAndAHeaderClickReverses) {
  TNameSearchForm &form = Find();
  for (int entry = 1; entry <= TNameSearchForm::FilterEntryCount; ++entry)
    EXPECT_EQ(form.FilterBox(entry)->isChecked(), entry == 1) << entry;
  EXPECT_EQ(Listed(form), QStringList({"BB1", "BB2"}));
  QHeaderView *head = form.LV_Element->header();
  EXPECT_EQ(head->sortIndicatorSection(), 1);
  EXPECT_EQ(head->sortIndicatorOrder(), Qt::AscendingOrder);
  emit head->sectionClicked(1);
  EXPECT_EQ(Listed(form), QStringList({"BB2", "BB1"}));
  EXPECT_EQ(head->sortIndicatorOrder(), Qt::DescendingOrder);
}

// A grid infeed is listed under its own box with its own type name. Select All also ticks the
// hidden box of kinds 12 and 13, and Clear clears it.
TEST_F(NameSearchFormTest, FilterBoxesChooseTheKindsShown) {
  AddElement(tcSynchronousMachine, 2, "GEN2", {{"BUSBAR1", 1}, {"INTVAL4", 1}});
  AddGraphics(tcSynchronousMachine, 2, {300, 400}, {{310, 340}, {310, 360}});
  TNameSearchForm &form = Find();
  form.FilterBox(tcSynchronousMachine)->setChecked(true);
  EXPECT_EQ(Listed(form), QStringList({"BB1", "BB2", "GEN2"}));
  form.FilterBox(tcSynchronousMachine)->setChecked(false);
  form.FilterBox(22)->setChecked(true);
  EXPECT_EQ(Listed(form), QStringList({"BB1", "BB2", "G1"}));
  EXPECT_EQ(form.Model().Item(2)->TypeName, ElementTypeName(tcSynchronousMachine, GridInfeedVariant));
  EXPECT_FALSE(form.FilterBox(tcAvr)->isChecked());
  form.But_SelectAll->click();
  EXPECT_TRUE(form.FilterBox(tcAvr)->isChecked());
  EXPECT_TRUE(form.FilterBox(tcGovernor)->isChecked());
  EXPECT_EQ(ListedSorted(form), QStringList({"BB1", "BB2", "G1", "GEN2", "L1", "M1", "PD1", "SW1"}));
  form.But_Clear->click();
  EXPECT_FALSE(form.FilterBox(tcAvr)->isChecked());
  EXPECT_TRUE(Listed(form).isEmpty());
  EXPECT_FALSE(form.But_Edit->isEnabled());
}

// The search looks in the column sorted by, in any case; a text of blanks shows everything and
// a leading blank must be matched. Texts longer than the list's are cut, also for the search.
TEST_F(NameSearchFormTest, TheSearchTextNarrowsTheSortColumn) {
  AddBusbar(3, "ABCDEFGHIJKLM", {{"DESCRIPTION", "North Substation"}});
  AddBusbar(4, "BB 4", {{"DESCRIPTION", QString(40, QLatin1Char('x')) + "Y"}});
  TNameSearchForm &form = Find();
  struct {
    const char *Text;
    QStringList Shown;
  } cases[] = {
      {"", {"ABCDEFGHIJKL", "BB 4", "BB1", "BB2"}},   {"   ", {"ABCDEFGHIJKL", "BB 4", "BB1", "BB2"}},
      {"bb", {"BB 4", "BB1", "BB2"}},                 {" 4", {"BB 4"}},
      {"M", {}},                                      {"abcdefghijkl", {"ABCDEFGHIJKL"}},
  };
  for (const auto &c : cases) {
    Type(form, c.Text);
    EXPECT_EQ(ListedSorted(form), c.Shown) << c.Text;
  }
  form.Cbo_SearchItem->setCurrentIndex(2);
  Type(form, "SUBSTATION");
  EXPECT_EQ(Listed(form), QStringList({"ABCDEFGHIJKL"}));
  EXPECT_EQ(form.LV_Element->header()->sortIndicatorSection(), 2);
  Type(form, "Y");
  EXPECT_TRUE(Listed(form).isEmpty()) << "the 41st character is cut";
}

// "Bus 2" comes before "Bus 10" in natural order only; the pop-up menu's item turns the
// program-wide setting round and sorts again.
TEST_F(NameSearchFormTest, NaturalComparisonOrdersNumbersByValue) {
  AddBusbar(3, "Bus 10");
  AddBusbar(4, "Bus 2");
  AddBusbar(5, "Bus 3");
  TNameSearchForm &form = Find();
  Type(form, "bus");
  EXPECT_EQ(Listed(form), QStringList({"Bus 2", "Bus 3", "Bus 10"}));
  form.miNaturalTextComparison->trigger();
  EXPECT_FALSE(ProgramSettings.NaturalTextComparison);
  EXPECT_EQ(Listed(form), QStringList({"Bus 10", "Bus 2", "Bus 3"}));
}

// Selecting a row takes the diagram to its element; asking for the search again, from any
// window, only brings the running one forward.
TEST_F(NameSearchFormTest, ASelectedRowFocusesItsElementAndOneSearchRuns) {
  TNameSearchForm &form = Find();
  Type(form, "bb2");
  ASSERT_EQ(Listed(form), QStringList({"BB2"}));
  form.LV_Element->selectionModel()->select(form.Model().index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(Window->FocusedTypeCode(), tcBusbar);
  EXPECT_EQ(Window->FocusedSeqNo(), 2);
  EXPECT_TRUE(QRect(Window->ScrollOrigin(), Window->ClientSize()).contains(QPoint(1400, 1100)));
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  ShowNameSearch(*second);
  EXPECT_EQ(RunningNameSearch(), &form);
  EXPECT_EQ(form.Window(), Window);
  form.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(RunningNameSearch(), nullptr);
  EXPECT_EQ(Window->FocusedSeqNo(), 0);
}

// Closing and opening again in the same run keeps the ticked kinds, the column and direction.
TEST_F(NameSearchFormTest, TheChoicesOutliveTheFormForTheRun) {
  TNameSearchForm &form = Find();
  form.FilterBox(tcLine)->setChecked(true);
  emit form.LV_Element->header()->sectionClicked(0);
  emit form.LV_Element->header()->sectionClicked(0);
  form.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TNameSearchForm &again = Find();
  EXPECT_TRUE(again.FilterBox(tcLine)->isChecked());
  EXPECT_EQ(again.Cbo_SearchItem->currentIndex(), 0);
  EXPECT_EQ(again.LV_Element->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(NameSearchState().SortDirection, -1);
}

TEST_F(NameSearchFormTest, HighlightOddRowsColoursTheFirstRow) {
  TNameSearchForm &form = Find();
  form.miHighlightOddRows->trigger();
  const QModelIndex first = form.Model().index(0, 0);
  const QModelIndex second = form.Model().index(1, 0);
  EXPECT_EQ(form.Model().data(first, Qt::BackgroundRole).value<QBrush>().color(),
            QGuiApplication::palette().color(QPalette::ToolTipBase));
  EXPECT_EQ(form.Model().data(second, Qt::BackgroundRole).value<QBrush>().color(),
            QGuiApplication::palette().color(QPalette::Base));
}

// While the search is open only it, the diagram window and its overview take input.
TEST_F(NameSearchFormTest, ShowingDisablesTheOtherFormsUntilClosed) {
  TNameSearchForm &form = Find();
  EXPECT_FALSE(Main->isEnabled());
  EXPECT_TRUE(Window->isEnabled());
  EXPECT_TRUE(form.FinishButton->isEnabled());
  form.FinishButton->click();
  EXPECT_TRUE(Main->isEnabled());
}

// A load that fails leaves no gauge behind and no running search; the next Find works.
TEST_F(NameSearchFormTest, ALoadFailureLeavesNothingBehindAndTheNextFindWorks) {
  Window = Open();
  ASSERT_NE(Window, nullptr);
  const QString ed = Folder() + "/" + WorkingTableName(TNetworkTableKind::ED, Net, State);
  ASSERT_TRUE(QFile::rename(ed, ed + ".away"));
  {
    TNameSearchForm probe(Window);
    EXPECT_ANY_THROW(probe.Prepare(*Window));
    EXPECT_TRUE(probe.LoadingGauge->isHidden());
    EXPECT_TRUE(probe.Lab_Loading->isHidden());
    EXPECT_FALSE(probe.Chk_MoveWindow->isHidden());
  }
  EXPECT_ANY_THROW(ShowNameSearch(*Window));
  EXPECT_EQ(RunningNameSearch(), nullptr);
  ASSERT_TRUE(QFile::rename(ed + ".away", ed));
  TNameSearchForm &form = Find();
  EXPECT_EQ(Listed(form), QStringList({"BB1", "BB2"}));
  EXPECT_FALSE(form.LoadingGauge->isVisible());
}

} // namespace
