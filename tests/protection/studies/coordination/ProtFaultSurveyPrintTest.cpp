// The printed results of a fault survey: where its pages break (22 rows on the first page, 23
// on later ones), when the key of the active criteria starts a page of its own and when a page
// leaves the column headings out; highlighted cells in colour or in bold.

#include "protection/studies/coordination/Frm_ProtFaultSurveyResultPrint.h"

#include "office/qvTableGrid.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/ProtFaultFilterOptions.h"
#include "tests/support/ReportPageRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using O = TProtFaultFilterOptions;
using P = TProtSurveyPrintPages;

// The options with the first `active` criteria of the key's order on and the rest off.
O OptionsWithKeyEntries(int active) {
  O options;
  options.NotCleared = options.SaturatedCTs = options.FailedDirectional = options.Zone2OrHigher =
      options.NotInFaultPath = false;
  options.StudyDurationLimit = options.DiscriminationLimit = float(O::Unset);
  options.DisconnectedBusbarsLimit = options.CableWithstandLimit = O::Unset;
  for (int k = 0; k < active; ++k)
    switch (O::KeyOrder[size_t(k)]) {
    case O::cNotCleared: options.NotCleared = true; break;
    case O::cSaturatedCTs: options.SaturatedCTs = true; break;
    case O::cFailedDirectional: options.FailedDirectional = true; break;
    case O::cZone2OrHigher: options.Zone2OrHigher = true; break;
    case O::cNotInFaultPath: options.NotInFaultPath = true; break;
    case O::cStudyDuration: options.StudyDurationLimit = 2; break;
    case O::cDiscrimination: options.DiscriminationLimit = 0.2f; break;
    case O::cDisconnectedBusbars: options.DisconnectedBusbarsLimit = 0; break;
    default: options.CableWithstandLimit = 90; break;
    }
  return options;
}

// A results table of `faults` rows; the first row's cleared cell highlighted.
std::unique_ptr<TqvTableGrid> Table(int faults) {
  auto grid = std::make_unique<TqvTableGrid>(nullptr, TFrm_ProtFaultSurveyResult::GridConfig());
  grid->SetNumberOfRows(faults);
  for (int i = 0; i < faults; ++i) {
    const int row = grid->FixedRows() + i;
    grid->SetCellAsString(0, row, QStringLiteral("3 Phase"));
    grid->SetCellAsString(1, row, QStringLiteral("Busbars with ID BUS-%1").arg(i + 1));
    grid->SetCellAsString(2, row, i == 0 ? QStringLiteral("No") : QStringLiteral("Yes"));
    grid->SetCellAsString(12, row, QStringLiteral("Uncleared"));
    grid->SetCellAsString(TFrm_ProtFaultSurveyResult::IdCol, row, QString::number(i));
  }
  if (faults > 0)
    grid->SetCellColour(2, grid->FixedRows(), O().Colours[O::cNotCleared]);
  return grid;
}

struct TPrinted {
  int Pages = 0;
  std::vector<double> HeaderHeights; // one a page
};

TPrinted Print(TFrm_ProtFaultSurveyResultPrint &print, TqvTableGrid &grid, const O &options, bool colour = true) {
  print.Prepare(colour, &options, QStringLiteral("KAVRO Protection Analyser by Quarnel."));
  print.LoadReport(&grid);
  TPrinted printed;
  const auto header = print.Header()->BeforePrint;
  print.Header()->BeforePrint = [&](TQRBand &band, bool &printBand) {
    header(band, printBand);
    printed.HeaderHeights.push_back(band.Height);
  };
  print.QuickRep->Prepare();
  printed.Pages = print.QuickRep->QRPrinter()->PageCount();
  return printed;
}

} // namespace

// The key starts a page of its own when 465 - ((faults + 1) mod 23) x 20 is less than
// entries x 22 + 29, and a page begun after the rows is short when faults + 1 is a multiple of
// 23 or the key was forced.
TEST(ProtSurveyPrintPagesTest, TheKeyIsForcedByTheRowsLeftOnThePage) {
  struct TCase {
    int Faults, Entries;
    bool Forced, Short;
  };
  const TCase cases[] = {
      {5, 9, false, false},  // 465 - 6 x 20 = 345, not below 9 x 22 + 29 = 227
      {10, 5, false, false}, // 465 - 11 x 20 = 245, not below 5 x 22 + 29 = 139
      {16, 9, true, true},   // 465 - 17 x 20 = 125 < 227
      {17, 5, true, true},   // 465 - 18 x 20 = 105 < 139
      {21, 9, true, true},   // 465 - 22 x 20 = 25 < 227
      {21, 0, false, false}, // no key, nothing to force
      {22, 9, false, true},  // 23 mod 23 = 0: 465 is not below 227, and the rows fill their page
      {45, 1, false, true},  // 46 mod 23 = 0
  };
  for (const TCase &c : cases) {
    const bool forced = P::KeyOnNewPage(c.Faults, c.Entries);
    EXPECT_EQ(forced, c.Forced) << c.Faults << " faults, " << c.Entries << " entries";
    EXPECT_EQ(P::ShortHeaderAfterRows(c.Faults, forced), c.Short) << c.Faults << " faults";
  }
}

TEST(ProtSurveyPrintTest, RowsBreakAt22Then23AndAKeyOnItsOwnPageHasNoHeadings) {
  struct TCase {
    int Faults, Entries, Pages;
    double LastHeader;
  };
  // Page 1 holds 22 rows under the title line, later pages 23. The whole key (29 + 20 an
  // entry) fits below 5 rows (17 row heights of 16 left); below 10 rows 9 entries need 209 of
  // the 192 left, so the key goes to a short page of its own; 22 rows fill page 1.
  const TCase cases[] = {
      {0, 0, 1, P::HeaderHeight},          {5, 9, 1, P::HeaderHeight},
      {10, 9, 2, P::ShortHeaderHeight},    {22, 9, 2, P::ShortHeaderHeight},
      {22, 0, 1, P::HeaderHeight},         {23, 0, 2, P::HeaderHeight},
      {45, 9, 3, P::ShortHeaderHeight},    {46, 1, 3, P::HeaderHeight},
  };
  for (const TCase &c : cases) {
    auto grid = Table(c.Faults);
    TFrm_ProtFaultSurveyResultPrint print;
    const O options = OptionsWithKeyEntries(c.Entries);
    const TPrinted printed = Print(print, *grid, options);
    EXPECT_EQ(printed.Pages, c.Pages) << c.Faults << " faults, " << c.Entries << " key entries";
    ASSERT_EQ(printed.HeaderHeights.size(), size_t(printed.Pages));
    EXPECT_EQ(printed.HeaderHeights.back(), c.LastHeader) << c.Faults << " faults, " << c.Entries << " key entries";
    EXPECT_EQ(print.KeyTitleBand()->Enabled, c.Entries > 0);
    EXPECT_EQ(print.Heading(0)->Enabled, c.LastHeader == P::HeaderHeight) << "headings only on a full header";
  }
}

TEST(ProtSurveyPrintTest, AHighlightedCellIsColouredOnAColourPrinterAndBoldOtherwise) {
  auto grid = Table(2);
  const O options;
  for (bool colour : {true, false}) {
    TFrm_ProtFaultSurveyResultPrint print;
    Print(print, *grid, options, colour);
    EXPECT_EQ(print.KeyTitle()->Caption, colour ? QStringLiteral("KEY") : QStringLiteral("KEY FOR ITEMS IN BOLD"));
    EXPECT_EQ(print.KeyBox(O::cNotCleared)->Enabled, colour) << "boxes only in colour";
    EXPECT_EQ(print.KeyLabel(O::cNotCleared)->Geometry.left(), colour ? 63 : 4);
    EXPECT_EQ(print.KeyLabel(O::cCableWithstand)->Caption, QStringLiteral("Cable withstand exceeds 90%."));
    print.CurrentRecord = grid->FixedRows();
    print.FillRecord();
    EXPECT_EQ(print.ValueShape(2)->Enabled, colour);
    EXPECT_EQ(print.Value(2)->Font.bold(), !colour);
    EXPECT_EQ(print.Value(2)->Caption, QStringLiteral("No"));
    // The next row has no highlight: nothing carried over.
    print.CurrentRecord = grid->FixedRows() + 1;
    print.FillRecord();
    EXPECT_FALSE(print.ValueShape(2)->Enabled);
    EXPECT_FALSE(print.Value(2)->Font.bold());
    EXPECT_EQ(print.Value(12)->Caption, QStringLiteral("Uncleared"));
  }
  // The first page, as printed, left in build/renders.
  TFrm_ProtFaultSurveyResultPrint print;
  auto many = Table(30);
  Print(print, *many, options);
  EXPECT_TRUE(SaveReportPage(*print.QuickRep, 1, QStringLiteral("FaultSurveyResultsPrint.png")));
  EXPECT_TRUE(SaveReportPage(*print.QuickRep, 2, QStringLiteral("FaultSurveyResultsPrintKey.png")));
}
