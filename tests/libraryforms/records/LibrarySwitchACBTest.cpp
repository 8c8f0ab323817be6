#include "libraryforms/records/LibrarySwitchACB.h"

#include "libraryforms/records/Frm_CbTripUnit.h"
#include "protection/models/CbTripUnitGrid.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordFormFixture.h"

#include <QCheckBox>

namespace {

constexpr int PhaseUnit = 3;   // electronic, phase protection
constexpr int EarthUnit = 4;   // electronic, earth protection
constexpr int BreakerKey = 9;

const RecordFormTest::TEntries GoodBreaker = {
    {"DBEdit_KeyName", "ACB"}, {"Ed_RatedkV", "0.415"}, {"Ed_RatedCurrent", "630"}};

class LibrarySwitchACBTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    AddTripUnits();
  }
  // The library holds the two trip units and nothing else.
  void FreshLibrary() {
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddTripUnits();
  }
  void AddTripUnits() {
    TLibraryKeyTables library(TDatabase(LibFolder()), "Lib");
    for (const auto &[id, phase] : {std::pair{PhaseUnit, true}, std::pair{EarthUnit, false}}) {
      auto unit = MakeTripUnit(MsElectronicTripUnit);
      unit->PhaseElement = phase;
      unit->EarthElement = !phase;
      AppendTripUnitKey(library, *unit, id);
    }
  }
  // Breaker 9, 11 kV 630 A, with the combinations.
  void AddBreaker(const std::vector<TBreakerCombination> &combinations) {
    TLibraryKeyTables library(TDatabase(LibFolder()), "Lib");
    AppendBreakerKey(library, *BreakerRecord(BreakerKey, "ACB9"), combinations);
  }
  std::unique_ptr<TLibrarySwitchACBForm> Open(int mode, int keyId = 0) {
    return Load<TLibrarySwitchACBForm>(tcSwitch, 1, mode, keyId);
  }
  // The stored breaker at its current version.
  std::unique_ptr<TCbLibData> Stored(int keyId) {
    auto breaker = std::make_unique<TCbLibData>();
    breaker->LoadFromLibraryKey("Lib", LibFolder(), keyId, KeyValue(keyId, "CURRENT_VERSION").toInt());
    return breaker;
  }
  // Presses a button of the trip-unit page; the combination dialog it opens is handled.
  static void Combination(TLibrarySwitchACBForm &form, QPushButton *button,
                          const std::function<void(TFrm_CbTripUnit &)> &handle) {
    TModalDialogAnswerer answerer([&](QDialog &dialog) { handle(static_cast<TFrm_CbTripUnit &>(dialog)); });
    button->click();
    ASSERT_EQ(answerer.Seen, QStringList({"Frm_CbTripUnit"}));
  }
  static void ChooseCombination(TLibrarySwitchACBForm &form, int row) {
    form.TripUnitGrid->setCurrentCell(row - 1, 0);
  }
};

TEST_F(LibrarySwitchACBTest, ANewBreakerWithACombinationOfTwoTripUnitsIsSavedAndReopenedUnchanged) {
  auto form = Open(TLibraryForm::emAdd);
  for (const auto &[edit, text] : GoodBreaker)
    Type(*form, edit, text);
  Combination(*form, form->But_Add, [](TFrm_CbTripUnit &dialog) {
    dialog.ApplyKey(TFrm_CbTripUnit::sdPhase, PhaseUnit);
    dialog.ApplyKey(TFrm_CbTripUnit::sdEarth, EarthUnit);
    EXPECT_EQ(dialog.Ed_Name->text(), "TU3");
    EXPECT_TRUE(dialog.RatingControlsEnabled());
    dialog.But_OK->click();
  });
  EXPECT_EQ(form->TripUnitGrid->GetCellText(0, 1), "TU3");
  EXPECT_TRUE(Accept(*form, {}));
  EXPECT_EQ(OnlyMessage(), QString());
  const int keyId = NextKeyId;
  auto stored = Stored(keyId);
  ASSERT_EQ(stored->TripUnits.Count(), 1);
  const TCbTripUnit &saved = *stored->TripUnits.GetItem(0);
  EXPECT_EQ(saved.Phase.KeyId(), PhaseUnit);
  EXPECT_EQ(saved.Earth.KeyId(), EarthUnit);
  EXPECT_EQ(saved.RatingLabel, "Sensor Rating");
  ASSERT_EQ(saved.Ratings.Count(), 1);
  EXPECT_DOUBLE_EQ(saved.Ratings.GetValue(0), 630);
  EXPECT_DOUBLE_EQ(stored->RatedVoltage, 0.415);
  EXPECT_EQ(stored->NumberOfPoles, 3);

  auto edit = Open(TLibraryForm::emEdit, keyId);
  EXPECT_FALSE(edit->RecordHasChanged());
  EXPECT_TRUE(Accept(*edit, {}));
  EXPECT_EQ(KeyValue(keyId, "CURRENT_VERSION").toInt(), 1);
}

TEST_F(LibrarySwitchACBTest, TheRatingsAreCheckedAsTheStudiesReadThem) {
  const struct {
    const char *What;
    TEntries Entries;
    bool ShuntTrip;
    QString Refusal;
  } cases[] = {
      {"shunt trip not allowed, no operate time", {{"Ed_ShuntTripOpTime", "0"}}, false, ""},
      {"shunt trip allowed, no operate time",
       {{"Ed_ShuntTripOpTime", "0"}},
       true,
       "Please ensure that the shunt trip operate time is greater than zero."},
      {"shunt trip allowed with its time", {{"Ed_ShuntTripOpTime", "50"}}, true, ""},
      {"no rated voltage", {{"Ed_RatedkV", "0"}}, false, "Please ensure that the rated voltage is greater than zero."},
      // Below the smallest 4-byte real: zero as the studies read it.
      {"a rated current that is zero in single precision",
       {{"Ed_RatedCurrent", "1e-50"}},
       false,
       "Please ensure that the rated current is greater than zero."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    FreshLibrary();
    auto form = Open(TLibraryForm::emAdd);
    TEntries entries = GoodBreaker;
    entries.insert(entries.end(), c.Entries.begin(), c.Entries.end());
    if (c.ShuntTrip)
      form->Chk_ShuntTripAllowed->click();
    EXPECT_EQ(form->Ed_ShuntTripOpTime->isEnabled(), c.ShuntTrip);
    EXPECT_EQ(Accept(*form, entries), c.Refusal.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Refusal);
    if (!c.Refusal.isEmpty())
      EXPECT_EQ(Shown(*form), form->TabSheet1);
  }
}

TEST_F(LibrarySwitchACBTest, ABreakerWithoutTheOpeningTimeFlagIncludesIt) {
  AddBreaker({});
  {
    TTable data(TDatabase(LibFolder()), "Lib_LD.DB");
    data.Open();
    ASSERT_TRUE(data.FindKey({BreakerKey, 1, 0}));
    data.Edit();
    data.FieldByName("INTVAL3").Clear();
    data.Post();
  }
  auto form = Open(TLibraryForm::emView, BreakerKey);
  EXPECT_TRUE(form->Chk_TripUnitCurveIncludesCbOpTime->isChecked());
  EXPECT_FALSE(form->But_Add->isEnabled());
}

TEST_F(LibrarySwitchACBTest, OnlyAChangeWritesANewVersion) {
  const struct {
    const char *What;
    std::function<void(TLibrarySwitchACBForm &)> Change;
    int Version;
  } cases[] = {
      {"nothing changed", [](TLibrarySwitchACBForm &) {}, 1},
      {"a combination's rating",
       [](TLibrarySwitchACBForm &form) {
         ChooseCombination(form, 1);
         Combination(form, form.But_Edit, [](TFrm_CbTripUnit &dialog) {
           dialog.TripUnit().Ratings.SetValue(0, 150);
           dialog.But_OK->click();
         });
       },
       2},
      {"a combination removed",
       [](TLibrarySwitchACBForm &form) {
         ChooseCombination(form, 1);
         form.But_Remove->click();
       },
       2},
      {"the rated current", [](TLibrarySwitchACBForm &form) { Type(form, "Ed_RatedCurrent", "800"); }, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    FreshLibrary();
    AddBreaker({{"Set", "", PhaseUnit, EarthUnit, {100, 200}}});
    auto form = Open(TLibraryForm::emEdit, BreakerKey);
    c.Change(*form);
    EXPECT_TRUE(Accept(*form, {}));
    EXPECT_EQ(KeyValue(BreakerKey, "CURRENT_VERSION").toInt(), c.Version);
  }
  EXPECT_DOUBLE_EQ(Stored(BreakerKey)->RatedCurrent, 800);
}

TEST_F(LibrarySwitchACBTest, ADuplicateKeepsTheCombinationsAndTheirIds) {
  AddBreaker({{"A", "", PhaseUnit, 0, {100}, 4}, {"B", "", 0, EarthUnit, {200}, 7}});
  auto form = Open(TLibraryForm::emDuplicate, BreakerKey);
  EXPECT_TRUE(Accept(*form, {{"DBEdit_KeyName", "ACB-COPY"}}));
  const int copy = NextKeyId;
  for (const auto &[rec, id, phase, earth] :
       {std::tuple{1, 4, PhaseUnit, 0}, std::tuple{2, 7, 0, EarthUnit}}) {
    EXPECT_EQ(DataValue(copy, 1, "INTVAL3", rec).toInt(), id);
    EXPECT_EQ(DataValue(copy, 1, "INTVAL1", rec).toInt(), phase);
    EXPECT_EQ(DataValue(copy, 1, "INTVAL2", rec).toInt(), earth);
  }
  EXPECT_EQ(KeyValue(copy, "KEYNAME").toString(), "ACB-COPY");
}

// Another writer adds a key under the id the window was given while it is open.
TEST_F(LibrarySwitchACBTest, ANewKeyWhoseIdWasTakenMovesOn) {
  for (const bool withCombination : {false, true}) {
    SCOPED_TRACE(withCombination ? "with a combination" : "without combinations");
    FreshLibrary();
    auto form = Open(TLibraryForm::emAdd);
    const int given = NextKeyId;
    for (const auto &[edit, text] : GoodBreaker)
      Type(*form, edit, text);
    if (withCombination)
      Combination(*form, form->But_Add, [](TFrm_CbTripUnit &dialog) {
        dialog.ApplyKey(TFrm_CbTripUnit::sdPhase, PhaseUnit);
        dialog.But_OK->click();
      });
    AddLineKey(given, "OTHER");
    EXPECT_TRUE(Accept(*form, {}));
    EXPECT_EQ(OnlyMessage(), QString());
    EXPECT_EQ(KeyValue(given, "KEYNAME").toString(), "OTHER");
    EXPECT_EQ(KeyValue(given + 1, "KEYNAME").toString(), "ACB");
    EXPECT_EQ(DataValue(given + 1, 1, "TYPECODE").toInt(), tcSwitch);
    EXPECT_EQ(DataValue(given + 1, 1, "INTVAL1", 1).toInt(), withCombination ? PhaseUnit : 0);
    EXPECT_EQ(TqvLibCode::GetKeyId(form->LibCode), given + 1);
  }
}

TEST_F(LibrarySwitchACBTest, ADiskFailingAtAcceptLeavesTheLibraryAndTheFormAsTheyWere) {
  AddBreaker({{"Set", "", PhaseUnit, EarthUnit, {100}}});
  const int keys = StoredRows("KT");
  const int rows = StoredRows("LD");
  auto form = Open(TLibraryForm::emEdit, BreakerKey);
  Type(*form, "Ed_RatedCurrent", "800");
  {
    TFailingTableWrites disk;
    disk.Fail("Lib_LD.DB");
    Click(*form, "OKBtn");
    disk.Fail(QString());
  }
  EXPECT_FALSE(form->Saved());
  EXPECT_EQ(StoredRows("KT"), keys);
  EXPECT_EQ(StoredRows("LD"), rows);
  EXPECT_EQ(KeyValue(BreakerKey, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(form->Ed_RatedCurrent->text(), "800");
  Boxes.Clear();
  Click(*form, "OKBtn");
  EXPECT_TRUE(form->Saved());
  EXPECT_EQ(KeyValue(BreakerKey, "CURRENT_VERSION").toInt(), 2);
  EXPECT_EQ(Stored(BreakerKey)->TripUnits.Count(), 1);
}

} // namespace
