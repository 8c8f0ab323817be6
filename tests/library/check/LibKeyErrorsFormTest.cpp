/*
 * Puts key-check entries into the error form over a small network and reads back what the user
 * would see: grid rows, window and button texts, the printed report's bands, and the message after
 * a failed print. A test first adds its element rows, then calls Load, which fills the entry list,
 * opens the network window and the element table, and hands all of them to LoadErrors with the one
 * kind to show. The fixture keeps these objects as members, so they outlive the form that the test
 * body holds. Load appends to the list, so a second call in one test would add to the first call's
 * entries.
 */
#include "library/check/LibKeyErrorsForm.h"

#include "library/check/LibraryCheck.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/LibraryCheckFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>
#include <numeric>

namespace {

class LibKeyErrors : public LibraryCheckTest {
protected:
  void SetUp() override {
    LibraryCheckTest::SetUp();
    AddBusbars();
    Libraries = std::make_unique<TNetworkLibraryPair>();
  }
  // The form loaded with the entries as the check gives them.
  std::unique_ptr<TLibKeyErrorsForm> Load(const std::vector<TLibKeyCheckEntry> &entries, int kind) {
    for (const TLibKeyCheckEntry &e : entries)
      Entries.Add(e);
    Window = Open();
    EXPECT_NE(Window, nullptr);
    Elements = std::make_unique<TTable>(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, Net, State));
    Elements->SetIndexName(ElementIndexName);
    Elements->Open();
    auto form = std::make_unique<TLibKeyErrorsForm>();
    // A gtest ASSERT needs a function returning void, so a false result is recorded here and the
    // form is still returned.
    EXPECT_TRUE(form->LoadErrors(*Elements, Entries, *Window, *Libraries, kind));
    return form;
  }
  // A cell without an item gives a null QString, which Qt compares as equal to the "" in the
  // expected rows.
  static QStringList Row(const QTableWidget &grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid.columnCount(); ++c)
      cells << (grid.item(row, c) ? grid.item(row, c)->text() : QString());
    return cells;
  }
  TLibKeyCheckList Entries;
  std::unique_ptr<TNetworkLibraryPair> Libraries;
  std::unique_ptr<TTable> Elements;
  TNetDiagWin *Window = nullptr;
};

TEST_F(LibKeyErrors, RowsNameTheOwningElementItsBusbarAndDescription) {
  // Transformer 1 reaches its first winding along its chain; transformer 2's chain breaks.
  AddElement(tcTransformer, 1, "T1", {{"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 4}, {"DESCRIPTION", "Unit one"}});
  AddBox(tcTransformer, 1);
  // The walk goes transformer 1, neutral earth 4, winding 1, whose BUSBAR1 of 2 gives the "BB2"
  // expected in the last row.
  AddElement(tcNeutralEarth, 4, "", {{"CHILDTC", tcWinding1}, {"CHILDSEQ", 1}});
  AddElement(tcWinding1, 1, "", {{"BUSBAR1", 2}});
  // The chain names winding row 7, which is not added, so T2's busbar cell is expected to be
  // blank.
  AddElement(tcTransformer, 2, "T2", {{"CHILDTC", tcWinding1}, {"CHILDSEQ", 7}, {"DESCRIPTION", "Unit two"}});
  AddBox(tcTransformer, 2);
  AddElement(10755, 1, "");
  AddKeyed(tcInductionMachine, 3, "M3", 0, {{"DESCRIPTION", "Pump"}});
  // Four entries go in and three rows come out, because the last one is lksDeleted and the form is
  // loaded for lksMissing.
  const auto form = Load({{tcTransformer, 2, 0, "", 0, 0, 0, lksMissing},
                          {10755, 1, Code(5, 1), "EMBCABLE", 1, tcCable, 0, lksMissing},
                          {tcInductionMachine, 3, 0, "", 0, 0, 0, lksMissing},
                          {tcCable, 8, Code(6, 1), "OTHER", 1, tcCable, 0, lksDeleted}},
                         lksMissing);
  ASSERT_EQ(form->LibGrid->rowCount(), 3);
  // In the entries' order: code 0 first, the later of two equal entries before the earlier.
  EXPECT_EQ(Row(*form->LibGrid, 0), (QStringList{"", "Induction Machine", "M3", "BB1", "Pump"}));
  EXPECT_EQ(Row(*form->LibGrid, 1), (QStringList{"", "Transformer", "T2", "", "Unit two"}));
  EXPECT_EQ(Row(*form->LibGrid, 2), (QStringList{"EMBCABLE", "Embedded Cable", "T1", "BB2", "Unit one"}));
  // The space after the 3 matters: without it a count such as 30 would also pass.
  EXPECT_TRUE(form->ErrorLabel->text().startsWith("3 ")) << form->ErrorLabel->text().toStdString();
}

TEST_F(LibKeyErrors, EachKindHasItsCaptionAndOnlyTheFirstOffersUpdateKeys) {
  struct TKindCase {
    int Kind;
    // Caption and Finish are message numbers, passed as the last argument of GetMessageText.
    int Caption;
    int Finish;
    bool Update;
  };
  const TKindCase cases[] = {{lksVersionDiffers, 13, 10, true},
                             {lksDeleted, 14, 12, false},
                             {lksMissing, 15, 12, false},
                             {lksWrongKind, 28, 12, false}};
  // Called for its side effect of setting Elements and Window, which the forms in the loop share.
  // It also shows that an empty list loads successfully.
  const auto first = Load({}, lksVersionDiffers);
  for (const TKindCase &c : cases) {
    TLibKeyErrorsForm form;
    form.LoadErrors(*Elements, Entries, *Window, *Libraries, c.Kind);
    EXPECT_EQ(form.windowTitle(), GetMessageText(2, 14000, c.Caption)) << c.Kind;
    EXPECT_EQ(form.FinishButton->text(), GetMessageText(2, 14000, c.Finish)) << c.Kind;
    // The form is not shown, so isVisible would be false for both cases; isHidden tells whether
    // the button itself was hidden.
    EXPECT_EQ(!form.UpdateButton->isHidden(), c.Update) << c.Kind;
  }
}

TEST_F(LibKeyErrors, TheReportTitlesEveryPageAndHeadsTheListOnce) {
  std::vector<TLibKeyCheckEntry> entries;
  for (int seqNo = 1; seqNo <= 120; ++seqNo)
    entries.push_back({tcCable, seqNo, Code(seqNo, 1), QString("K%1").arg(seqNo), 1, tcCable, 0, lksDeleted});
  const auto form = Load(entries, lksDeleted);
  ASSERT_EQ(form->LibGrid->rowCount(), 120);
  TFrm_LibKeyErrorsReport &report = form->PrepareReport();
  std::map<QString, std::vector<int>> pages;
  std::vector<QString> keys;
  // The handlers must be in place before Prepare runs the report. Each captures band by value,
  // since the loop variable is gone by then.
  for (TQRBand *band : report.findChildren<TQRBand *>())
    band->OnPrint = [&, band](QPainter &, const QRectF &) {
      // While a band prints, PageCount is still one short of the current page: 0 on page 1, hence
      // the added 1.
      pages[band->objectName()].push_back(report.QuickRep->QRPrinter()->PageCount() + 1);
      if (band->objectName() == "Detail")
        keys.push_back(report.findChild<TQRLabel *>("QRKey")->Caption);
    };
  report.QuickRep->Prepare();
  const int pageCount = report.QuickRep->QRPrinter()->PageCount();
  ASSERT_GE(pageCount, 2);
  std::vector<int> every(static_cast<size_t>(pageCount));
  std::iota(every.begin(), every.end(), 1);
  // Comparing with the full run, for example 1, 2, 3 for three pages, catches a title printed
  // twice as well as one left out.
  EXPECT_EQ(pages["Title"], every);
  EXPECT_EQ(pages["PageHeader"], std::vector<int>{1});
  EXPECT_EQ(pages["PageFooter"], every);
  ASSERT_EQ(keys.size(), 120u);
  // The list's order: the entries come by key code.
  EXPECT_EQ(keys.front(), "K1");
  // Sorting by key name as text would put K99 last, so K120 here shows the order is numeric.
  EXPECT_EQ(keys.back(), "K120");
  EXPECT_EQ(report.RepTitle->Caption, GetMessageText(2, 14000, 21).replace('*', Window->NetworkName()));
}

} // namespace

namespace {

TEST_F(LibKeyErrors, APrintThatFailsIsShownAndTheListStays) {
  const auto form = Load({{tcCable, 8, Code(6, 1), "OTHER", 1, tcCable, 0, lksDeleted}}, lksDeleted);
  // The test's installation has no printer.
  EXPECT_NO_THROW(form->actPrint->trigger());
  // Stops the test unless there is exactly one message, as the next line reads element 0.
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("printer")) << Boxes.Texts()[0].toStdString();
  EXPECT_EQ(form->LibGrid->rowCount(), 1);
}

} // namespace
