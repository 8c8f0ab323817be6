/*
 * Checks which breakers are reported as users of a trip unit, and how the window and its printed
 * report present them. Each test writes breakers into a library on disk, then reads them back
 * through freshly opened tables as rows of key name and type text. The first test runs the query
 * and the modal entry point over a table of cases, rebuilding the library before each one. The
 * second feeds the same rows to a window directly and follows them into the grid, the report and
 * the print preview.
 */
#include "libraryforms/records/TripUnitAssociatedWithCircuitBreaker.h"

#include "components/reports/qvQRPreviewForm.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/LibraryFormFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ReportPreviews.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int TripUnit = 3; // also the pole count of a three-pole breaker's row 0
constexpr int OtherTripUnit = 4;

class TripUnitAssociatedWithCircuitBreakerTest : public LibraryFormTest {
protected:
  void SetUp() override {
    LibraryFormTest::SetUp();
    AddTripUnits();
  }
  // The library holds the two trip units and nothing else.
  void FreshLibrary() {
    // The cases reuse key id 10, so the old folder has to go before the next case writes its
    // breaker.
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddTripUnits();
  }
  void AddTripUnits() {
    for (int id : {TripUnit, OtherTripUnit})
      AddKey(LibFolder(), "Lib", id, QString("TU%1").arg(id), tcProtectionDevice, 17, 1);
  }
  // A three-pole breaker with shunt trip: row 0 holds 3 and 1 where combination rows hold
  // the trip units' ids.
  void AddBreaker(int keyId, const QString &name, int subClass, const std::vector<TBreakerCombination> &combinations) {
    TLibraryKeyTables library(TDatabase(LibFolder()), "Lib");
    const std::unique_ptr<TCbLibData> breaker = BreakerRecord(keyId, name, subClass);
    // With these two settings, row 0 holds the number 3, equal to TripUnit. A search that did not
    // leave row 0 out would list each breaker written here, even one whose combinations name only
    // unit 4.
    breaker->NumberOfPoles = 3;
    breaker->ShuntTripAllowed = true;
    AppendBreakerKey(library, *breaker, combinations);
  }
  QList<QStringList> Users(int tripUnit) {
    TLibDBTables library;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a list.
    EXPECT_TRUE(library.OpenLibraryTables("Lib", LibFolder(), false, true, false, false));
    return BreakersUsingTripUnit(library, tripUnit);
  }
};

TEST_F(TripUnitAssociatedWithCircuitBreakerTest, BreakersUsingTheUnitInTheirCurrentVersionAreListed) {
  struct TCase {
    const char *What;
    // Runs against a fresh library; the last two numbers of each combination are the phase and
    // earth trip units, with 0 for none.
    std::function<void()> Write;
    QList<QStringList> Expected;
  };
  const TCase cases[] = {
      {"phase and earth users",
       [&] {
         AddBreaker(10, "ACB-P", 1, {{"P", "", TripUnit, 0}});
         AddBreaker(11, "VCB-E", 3, {{"E", "", OtherTripUnit, TripUnit}});
       },
       {{"ACB-P", "Air Circuit Breaker"}, {"VCB-E", "Vacuum Circuit Breaker"}}},
      {"a breaker naming it in two combinations is listed once",
       [&] { AddBreaker(10, "ACB", 1, {{"A", "", TripUnit, 0}, {"B", "", 0, TripUnit}}); },
       {{"ACB", "Air Circuit Breaker"}}},
      {"a ring-main unit",
       [&] { AddBreaker(10, "RMU", 6, {{"R", "", TripUnit, 0}}); },
       {{"RMU", ElementTypeName(tcSwitch, 6)}}},
      {"a three-pole breaker with shunt trip using another unit",
       [&] { AddBreaker(10, "ACB", 1, {{"O", "", OtherTripUnit, OtherTripUnit}}); },
       {}},
      {"a deleted breaker",
       [&] {
         AddBreaker(10, "ACB", 1, {{"P", "", TripUnit, 0}});
         TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
         keys.Open();
         keys.FindKey({10});
         keys.Edit();
         // Only the key's status changes. The combination naming unit 3 stays in the data table,
         // so the status alone must keep the breaker off the list.
         keys.FieldByName("KEYSTATUS").SetAsInteger(KeyStatusDeleted);
         keys.Post();
       },
       {}},
      {"an older version of a breaker",
       [&] {
         AddBreaker(10, "ACB", 1, {{"P", "", TripUnit, 0}});
         // Version 2 gets just a row 0, whose INTVAL1 of 3 is the pole count again. Once
         // CURRENT_VERSION is 2, the combination naming unit 3 belongs to version 1 and must not
         // count.
         AddData(LibFolder(), "Lib", 10, 2, 0, tcSwitch, 1, {{"INTVAL1", 3}});
         TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
         keys.Open();
         keys.FindKey({10});
         keys.Edit();
         keys.FieldByName("CURRENT_VERSION").SetAsInteger(2);
         keys.Post();
       },
       {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    FreshLibrary();
    c.Write();
    EXPECT_EQ(Users(TripUnit), c.Expected);
    TLibDBTables library;
    ASSERT_TRUE(library.OpenLibraryTables("Lib", LibFolder(), false, true, false, false));
    // Must exist before the call below, which opens a modal dialog when there are users and would
    // otherwise wait for input.
    TModalDialogAnswerer answerer;
    // The result tells whether there was anything to show: with no users it is false and no dialog
    // appears.
    EXPECT_EQ(ShowBreakersUsingTripUnit(library, TripUnit, "TU3", nullptr), !c.Expected.isEmpty());
    EXPECT_EQ(answerer.Seen.size(), c.Expected.isEmpty() ? 0 : 1);
  }
}

TEST_F(TripUnitAssociatedWithCircuitBreakerTest, TheWindowListsTheBreakersAndPreviewsTheirReport) {
  AddBreaker(10, "ACB-P", 1, {{"P", "", TripUnit, 0}});
  // Names the unit in the earth position only, so the second row also proves that such users reach
  // the grid.
  AddBreaker(11, "VCB-E", 3, {{"E", "", 0, TripUnit}});
  TFixturePrintSystem printers;
  printers.Names = {"Office"};
  printers.Default = "Office";
  TLibDBTables library;
  ASSERT_TRUE(library.OpenLibraryTables("Lib", LibFolder(), false, true, false, false));
  TFrm_TripUnitAssociatedWithCircuitBreaker window;
  window.SetBreakers("TU3", Users(TripUnit));
  QTableWidget *grid = window.CbGrid;
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Key Name");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Type");
  EXPECT_EQ(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance("XXXXXXXXXXXX") + 6);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(1, 0)->text(), "VCB-E");

  TFrm_TripUnitAssociatedWithCircuitBreakerReport &report = window.PrepareReport();
  EXPECT_EQ(report.RepTitle->Caption, "List of Circuit Breakers that use the trip unit called TU3");
  EXPECT_EQ(report.QRLabel_Key->Caption, "Key Name");
  // Runs through both records, so the captions checked below are those of the last one, VCB-E.
  report.QuickRep->Prepare();
  EXPECT_EQ(report.RecordCount, 2);
  EXPECT_EQ(report.QRKey->Caption, "VCB-E");
  EXPECT_EQ(report.QRType->Caption, "Vacuum Circuit Breaker");
  // A second call hands back the same report object instead of building another.
  EXPECT_EQ(&window.PrepareReport(), &report);

  const TShownPreview shown = ShownPreview([&window] { window.actPrintPreview->trigger(); });
  EXPECT_EQ(shown.Caption, "Print Preview - List of Circuit Breakers that use the trip unit called TU3");
  EXPECT_EQ(shown.Pages, 1);
}

} // namespace
