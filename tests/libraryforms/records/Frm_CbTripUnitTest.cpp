/*
 * Drives the dialog that pairs a phase and an earth trip unit for a circuit breaker, against a
 * small library written for each test. The fixture stores the units as keys and keeps one existing
 * combination for the name checks. Tests set up a dialog, choose units through ApplyKey or a
 * prepared combination, then press OK and compare the message shown, if there is one. Message
 * boxes and modal dialogs are answered by test helpers, whose answers must be in place before the
 * call that opens them.
 */
#include "libraryforms/records/Frm_CbTripUnit.h"

#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelRelayPD.h"
#include "protection/models/DynamicGrid.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/LibraryFormFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

// Trip units of the library "Lib": the release type, the sides offered and the ratings.
struct TUnitSpec {
  int KeyId;
  int Subclass;
  bool Phase, Earth;
  std::vector<double> Ratings;
};
// The units differ so that each refusal can be provoked alone. Units 4 and 6 agree in release type
// and ratings, 5 differs from 4 only in its second rating, and 7 only in its release type. Unit 3
// is the one that offers both sides.
const TUnitSpec Units[] = {
    {3, MsElectronicTripUnit, true, true, {}},
    {4, MsThermalMagneticTripUnit, true, false, {100, 160}},
    {5, MsThermalMagneticTripUnit, false, true, {100, 125}},
    {6, MsThermalMagneticTripUnit, false, true, {100, 160}},
    {7, MsMagneticTripUnit, false, true, {100, 160}},
    {8, MsElectronicTripUnit, true, false, {}},
};

// Holds the breaker's list of combinations and opens dialogs on it. The library is read back from
// LibFolder(), so a test can change the stored tables before it opens a dialog.
class Frm_CbTripUnitTest : public LibraryFormTest {
protected:
  void SetUp() override {
    // The base set-up runs first because the library tables are opened in its folder straight
    // after.
    LibraryFormTest::SetUp();
    TLibraryKeyTables library(TDatabase(LibFolder()), "Lib");
    for (const TUnitSpec &spec : Units) {
      auto unit = MakeTripUnit(spec.Subclass);
      unit->PhaseElement = spec.Phase;
      unit->EarthElement = spec.Earth;
      unit->Description = QString("Unit %1").arg(spec.KeyId);
      for (double rating : spec.Ratings)
        unit->Ratings.AddValue(rating);
      AppendTripUnitKey(library, *unit, spec.KeyId);
    }
    auto other = std::make_unique<TCbTripUnit>();
    other->SetName("OTHER");
    other->SetDescription("taken");
    other->Id = 1;
    // The list takes ownership here, so the fields are filled in before the move; the pointer is
    // empty afterwards.
    Combinations.AddCombination(std::move(other));
  }
  // The dialog on a new combination (or the one given) of the breaker's list.
  std::unique_ptr<TFrm_CbTripUnit> Dialog(TCbTripUnit *combination = nullptr) {
    // With a null combination the dialog starts on a new one.
    auto dialog = std::make_unique<TFrm_CbTripUnit>();
    dialog->Setup(combination, Combinations, LibFolder(), "Lib");
    return dialog;
  }
  // OK on the dialog: the message it showed, empty when it closed.
  QString Ok(TFrm_CbTripUnit &dialog) {
    // Earlier boxes, such as the question asked by ApplyKey, are dropped so that only what OK
    // shows is counted.
    Boxes.Clear();
    dialog.But_OK->click();
    const std::vector<QString> texts = Boxes.Texts();
    // Holds for each use of OK: either the dialog is accepted in silence, or it shows a message
    // and is not accepted.
    EXPECT_EQ(texts.empty(), dialog.result() == QDialog::Accepted);
    return texts.empty() ? QString() : texts.back();
  }
  static QString SideText(TFrm_CbTripUnit &dialog, const char *name) {
    // Labels are found by object name, so renaming one in the form breaks these tests at run time,
    // not at compile time.
    return dialog.findChild<QLabel *>(name)->text();
  }
  TCbTripUnitColl Combinations;
};

TEST_F(Frm_CbTripUnitTest, AUnitOfferingBothSidesFillsBothWhenTheUserAgrees) {
  auto dialog = Dialog();
  // ApplyKey asks its question before it returns, so the answer has to be queued first.
  Boxes.QueueAnswer(mbYes);
  dialog->ApplyKey(TFrm_CbTripUnit::sdPhase, 3);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "The trip unit you have selected provides earth protection as well as phase. Would you "
                              "like to use it for earth protection as well?");
  EXPECT_EQ(dialog->TripUnit().Earth.KeyId(), 3);
  EXPECT_EQ(SideText(*dialog, "Lab_KeyNameEarth_val"), "TU3");
  EXPECT_EQ(SideText(*dialog, "Lab_DescriptionPhase_val"), "Unit 3");
  // The name and description of the new combination are taken from the chosen unit.
  EXPECT_EQ(dialog->Ed_Name->text(), "TU3");
  EXPECT_EQ(dialog->Ed_Description->text(), "Unit 3");
  EXPECT_TRUE(dialog->RatingControlsEnabled());
  EXPECT_TRUE(dialog->Ed_RatingLabel->isEnabled());
  // An electronic pair needs its own ratings.
  EXPECT_EQ(Ok(*dialog), "Please specify at least one rating for this trip unit combination.");
  // One rating is enough to lift the refusal. The label was never typed in, yet it reads "Rating"
  // once OK has passed.
  dialog->TripUnit().Ratings.AddValue(400);
  EXPECT_EQ(Ok(*dialog), QString());
  EXPECT_EQ(dialog->TripUnit().RatingLabel, "Rating");

  // The same question from the other side: unit 3 is chosen for earth, and No leaves phase without
  // a key, so there is nothing to view there.
  auto declined = Dialog();
  Boxes.QueueAnswer(mbNo);
  declined->ApplyKey(TFrm_CbTripUnit::sdEarth, 3);
  EXPECT_FALSE(declined->TripUnit().Phase.HasKey());
  EXPECT_FALSE(declined->But_ViewPhase->isEnabled());
}

TEST_F(Frm_CbTripUnitTest, APairMustShareItsReleaseTypeAndRatings) {
  // Key 0 stands for no unit on that side. In the fifth row 100 matches 100 but 160 does not match
  // 125, so agreement on the first rating is not enough. The last row shows that two different
  // keys may be paired when release type and ratings agree.
  const struct {
    const char *What;
    int Phase, Earth;
    QString Refusal;
  } cases[] = {
      {"nothing selected", 0, 0, "Please select a trip unit to be used for phase or earth protection."},
      {"an earth-only unit for phase", 5, 0,
       "The trip unit you have selected for phase protection does not provide this facility. Please select another."},
      {"a phase-only unit for earth", 0, 8,
       "The trip unit you have selected for earth protection does not provide this facility. Please select another."},
      {"thermal-magnetic with magnetic", 4, 7,
       "Please ensure that the type of release for the phase and earth trip units is the same"},
      {"100, 160 A against 100, 125 A", 4, 5,
       "The ratings associated with the phase and earth trip units are not the same. Please select devices whose "
       "ratings are the same."},
      {"100, 160 A twice", 4, 6, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TCbTripUnit pair;
    pair.SetLibrary("Lib", LibFolder());
    pair.Phase.SetKeyId(c.Phase);
    pair.Earth.SetKeyId(c.Earth);
    auto dialog = Dialog(&pair);
    // A blank name is refused as well, so one is filled in to leave the units as the only possible
    // cause.
    dialog->Ed_Name->setText("PAIR");
    EXPECT_EQ(Ok(*dialog), c.Refusal);
  }
}

TEST_F(Frm_CbTripUnitTest, ANameAndDescriptionOfAnotherCombinationIsRefused) {
  // Shares its description with the combination already in the list, which leaves the name to
  // decide. MINE passes, so an equal description alone is no clash, while "other" matches OTHER
  // because case is ignored. A name of blanks counts as none.
  TCbTripUnit own;
  own.SetName("MINE");
  own.SetDescription("taken");
  own.Id = 2;
  own.Phase.SetLibrary("Lib", LibFolder());
  own.Phase.SetKeyId(4);
  const struct {
    const char *What;
    QString Name;
    QString Refusal;
  } cases[] = {
      {"its own name", "MINE", ""},
      {"another's, in other case", "other",
       "A trip unit combination with this name and description has already been associated with the circuit breaker. "
       "Please specify a different name and/or description."},
      {"no name", "  ", "Please specify a name for this trip unit combination."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto dialog = Dialog(&own);
    dialog->Ed_Name->setText(c.Name);
    EXPECT_EQ(Ok(*dialog), c.Refusal);
  }
  // A thermal-magnetic pair takes its ratings from its units and has none of its own.
  auto dialog = Dialog(&own);
  // The rating goes straight into the combination because the grid is disabled for this release
  // type. OK must then discard 630 and clear the label.
  dialog->TripUnit().Ratings.AddValue(630);
  EXPECT_FALSE(dialog->RatingGrid->isEnabled());
  EXPECT_EQ(Ok(*dialog), QString());
  EXPECT_EQ(dialog->TripUnit().Ratings.Count(), 0);
  EXPECT_TRUE(dialog->TripUnit().RatingLabel.isEmpty());
}

TEST_F(Frm_CbTripUnitTest, ADeletedUnitShowsRedAndCannotBeViewed) {
  {
    // The inner scope ends the table's life before the dialog reads the same library.
    TTable keys(TDatabase(LibFolder()), "Lib_KT.DB");
    keys.Open();
    ASSERT_TRUE(keys.FindKey({4}));
    keys.Edit();
    // The key's row stays in the table and only its status changes, so the dialog can still find
    // the key and show it in red.
    keys.FieldByName("KEYSTATUS").SetAsInteger(KeyStatusDeleted);
    keys.Post();
  }
  TCbTripUnit combination;
  combination.SetName("OLD");
  combination.Phase.SetLibrary("Lib", LibFolder());
  combination.Phase.SetKeyId(4);
  auto dialog = Dialog(&combination);
  EXPECT_TRUE(dialog->findChild<QLabel *>("Lab_KeyNamePhase_val")->styleSheet().contains("red"));
  EXPECT_TRUE(dialog->findChild<QLabel *>("Lab_KeyNameEarth_val")->text().isEmpty());
  EXPECT_FALSE(dialog->But_ViewEarth->isEnabled());
  bool viewed = false;
  // The calls are shared by the whole program, so the old set is kept and put back after the
  // click; otherwise later tests would run with a lambda that refers to a dead local variable.
  const TLibraryKeyCalls saved = LibraryKeyCalls();
  // Starting from a copy leaves the other calls as they were and replaces only the viewer.
  TLibraryKeyCalls calls = saved;
  calls.ViewLibraryKeyData = [&viewed](int, int, TLibDBTables &) { viewed = true; };
  SetLibraryKeyCalls(calls);
  dialog->But_ViewPhase->click();
  SetLibraryKeyCalls(saved);
  EXPECT_FALSE(viewed);
  EXPECT_EQ(Boxes.Texts().back(), "This trip unit has been deleted from the library and it is therefore not possible "
                                  "to view its data.");
}

TEST_F(Frm_CbTripUnitTest, TheReleaseMenuListsOnlyUnitsOfferingTheSide) {
  auto dialog = Dialog();
  dialog->But_SelectEarth->click();
  EXPECT_TRUE(dialog->puReleaseType->isVisible());
  QStringList listed;
  // Must exist before the menu action is triggered, because the action opens a modal dialog that
  // would otherwise wait for a user.
  TModalDialogAnswerer answerer([&listed](QDialog &dialog) {
    auto &selection = static_cast<TFrm_LibKeySelTripUnitPD &>(dialog);
    listed << selection.RequiredPositiveColumn() << QString::number(selection.Subclass());
  });
  // The action is triggered directly, so the open menu is closed first.
  dialog->puReleaseType->hide();
  dialog->miReleaseThermalMagnetic->trigger();
  EXPECT_EQ(answerer.Seen, QStringList({"Frm_LibKeySel"}));
  // The earth side asks for a positive INTVAL5, and 18 is the subclass passed for the
  // thermal-magnetic choice.
  EXPECT_EQ(listed, QStringList({"INTVAL5", "18"}));
}

} // namespace
