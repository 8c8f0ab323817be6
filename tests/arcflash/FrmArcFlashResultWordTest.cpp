#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFilterOptions.h"
#include "platform/officefiles/WordDocument.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/ArcFlashSingleCriterion.h"
#include "tests/support/RecordedShell.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// The results window over the shipped Word templates and symbols, its documents written into
// the work folder and handed to the recorded opener.
class ArcFlashResultWordTest : public ArcFlashFaultsTest {
protected:
  static QString Templates() { return QCoreApplication::applicationDirPath() + "/../data/templates/"; }
  std::unique_ptr<TListResultWindow> Window(int ALocations, float AFaultCurrent = 25) {
    for (int i = 0; i < ALocations; ++i)
      AddLowVoltageFault(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
    auto window = std::make_unique<TListResultWindow>(*List, Templates());
    KeepOnlyFaultCurrent(window->Options, AFaultCurrent);
    window->SetLabelTemplate(Templates() + "ArcFlashHazardLabels_European.dotx");
    window->BuildResultsGrid();
    window->FillResultsGrid();
    return window;
  }
  static std::unique_ptr<TWordDocument> Written(const QString &APath) {
    EXPECT_FALSE(APath.isEmpty());
    return APath.isEmpty() ? nullptr : TWordDocument::Open(APath);
  }
  TRecordedShell Shell;
};

} // namespace

// The report's table gets a row per location; its key table stays only with an exceeded
// criterion, and says which.
TEST_F(ArcFlashResultWordTest, ReportHasItsRowsAndAKeyOnlyWhenACriterionIsExceeded) {
  struct TCase {
    float FaultCurrent;
    int Tables;
  };
  for (const TCase c : {TCase{25, 2}, TCase{ArcFlashCriterionOff, 1}}) {
    List->Clear();
    const auto window = Window(2, c.FaultCurrent);
    const auto document = Written(window->PublishReportInWord());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->TableCount(), c.Tables) << c.FaultCurrent;
    const TWordTable table = document->Table(1);
    ASSERT_EQ(table.RowCount(), 4);
    EXPECT_EQ(table.CellText(3, 1), "B000");
    EXPECT_EQ(table.CellText(4, 1), "B001");
    EXPECT_TRUE(document->Text().contains("Study 1"));
    EXPECT_TRUE(document->Text().contains("Quarnel"));
    if (c.Tables == 2)
      EXPECT_EQ(document->Table(2).CellText(3, 2), "Fault current above 25 kA");
    EXPECT_EQ(Shell.Opened.value(Shell.Opened.size() - 1), document->FileName());
  }
}

// Labels fill the layout's cells down the left column, then down the right, two rows more for
// each four labels after the first four.
TEST_F(ArcFlashResultWordTest, LabelsFillTheLayoutInItsOrder) {
  struct TCase {
    int Locations, Rows;
  };
  for (const TCase c : {TCase{4, 2}, TCase{5, 4}}) {
    List->Clear();
    const auto window = Window(c.Locations);
    const auto document = Written(window->PublishLabelsInWord());
    ASSERT_NE(document, nullptr);
    const TWordTable page = document->Table(1);
    ASSERT_EQ(page.RowCount(), c.Rows) << c.Locations;
    ASSERT_EQ(document->TableCount(), 1 + c.Locations) << "a label nested in each cell";
    // Read row by row the cells hold the labels (1,1) 0, (1,2) 2, (2,1) 1, (2,2) 3, (3,1) 4.
    const int reading[] = {0, 2, 1, 3, 4};
    const QString text = document->Text();
    qsizetype previous = -1;
    for (int place = 0; place < c.Locations; ++place) {
      const int label = reading[place];
      const qsizetype at = text.indexOf(QStringLiteral("Equipment: B%1").arg(label, 3, 10, QLatin1Char('0')));
      EXPECT_GT(at, previous) << "label " << label;
      previous = at;
    }
  }
}

// Every field of one location in the fields page of its edition.
TEST_F(ArcFlashResultWordTest, AllFieldsOfTheEdition) {
  for (int edition : {1, 2}) {
    List->Clear();
    List->SetEdition(edition);
    const auto window = Window(1);
    const auto document = Written(window->PublishAllLabelFields(List->GetItem(0)));
    ASSERT_NE(document, nullptr);
    const QString text = document->Text();
    EXPECT_TRUE(text.contains("B000"));
    EXPECT_TRUE(text.contains("Quarnel"));
    EXPECT_EQ(text.contains("HazardRiskCategory"), edition == 1) << edition;
    EXPECT_TRUE(document->BookmarkNames().isEmpty()) << "every field filled";
  }
}
