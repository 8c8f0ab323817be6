/*
 * Drives the cable record form through its widgets and checks what the user sees and what reaches
 * the library tables. Tests of a new cable start from New(), fill in GoodCable through Accept and
 * look at the single message shown; tests of a stored cable first write key 2 with AddCable and
 * then load the form on it in view or edit mode. The withstand tests compare the page with values
 * worked out by hand, and the last test follows the key's version number over several saves.
 */
#include "libraryforms/records/LibraryCable.h"

#include "components/qvComboBox.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/RecordFormFixture.h"

#include <QCheckBox>
#include <QTabBar>
#include <cmath>

namespace {

// An 11 kV cable that passes the line's checks.
const RecordFormTest::TEntries GoodCable = {{"DBEdit_KeyName", "CAB"},  {"DBEdit_kV", "11"},  {"DBEdit_kA1", "0.3"},
                                            {"DBEdit_kA2", "0.25"},     {"DBEdit_kA3", "0.2"}, {"DBEdit_R", "0.1"},
                                            {"DBEdit_X", "0.08"}};

// Chooses an item of a message-lookup box by its text as a person would.
void Pick(QWidget &form, const char *box, const QString &text) {
  // setCurrentIndex alone does not emit activated, which Qt reserves for a choice made by the
  // user, so the signal is sent by hand to run handlers that listen for it. The ASSERT leaves Pick
  // only; the calling test goes on after a text that is not listed.
  auto *combo = Control<TqvMessagesLookupComboBox>(form, box);
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << box << " lists no " << text.toStdString();
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

} // namespace

// Loads the form as kind 3, subclass 0, and stores its sample key under the same kind.
class LibraryCableTest : public RecordFormTest {
protected:
  std::unique_ptr<TLibraryCableForm> New() {
    // The second item of ComboBox_Convind is selected here because GoodCable holds entries for
    // edits only.
    auto form = Load<TLibraryCableForm>(3, 0, TLibraryForm::emAdd);
    Combo(*form, "ComboBox_Convind")->setCurrentIndex(1);
    return form;
  }
  // A stored cable key 2 with complete construction data: 120 mm² copper, XLPE.
  void AddCable(double lowestRating = 0.2) {
    // REALVAL3 takes the lowest rating, so a test can pass 0 to leave the withstand characteristic
    // undefined. REALVAL11 and REALVAL12 are the cross section and its unit: 120 with unit 1 is
    // what the first test reads back after entering 120 mm².
    AddLineKey(2, "CAB", {{"REALVAL1", 0.3}, {"REALVAL2", 0.25}, {"REALVAL3", lowestRating}, {"REALVAL4", 11.0},
                          {"INTVAL1", 2}, {"REALVAL5", 0.1}, {"REALVAL6", 0.08}, {"REALVAL11", 120.0}, {"REALVAL12", 1.0},
                          {"REALVAL13", 2.0}, {"REALVAL18", 1.0}, {"REALVAL30", -290662.0}},
               1, KeyStatusLive, 3);
  }
};

TEST_F(LibraryCableTest, TheCrossSectionIsCheckedOnlyWhenGiven) {
  // A blank cross section passes with or without a unit, while an entered 0 is refused, so blank
  // must not be read as 0. The unit is asked for only once there is a number.
  const struct {
    const char *What;
    QString Csa;
    QString Unit; // empty: none chosen
    QString Refusal;
  } cases[] = {
      {"blank, no unit", "", "", ""},
      {"blank with a unit", "", "mm²", ""},
      {"zero", "0", "mm²", "Please ensure that the cross sectional area is greater than zero."},
      {"negative", "-95", "mm²", "Please ensure that the cross sectional area is greater than zero."},
      {"120 without a unit", "120", "", "Please select the units for the cross sectional area."},
      {"120 mm²", "120", "mm²", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // The library is built anew for each case; otherwise the name CAB saved by an accepted case
    // would already be taken in the next one, and the new key would not get id 2 again.
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    auto form = New();
    ASSERT_TRUE(Loaded);
    if (!c.Unit.isEmpty())
      Pick(*form, "Cbo_csaUnits", c.Unit);
    TEntries entries = GoodCable;
    if (!c.Csa.isEmpty())
      entries.push_back({"DBEdit_csa", c.Csa});
    EXPECT_EQ(Accept(*form, entries), c.Refusal.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Refusal);
    if (!c.Refusal.isEmpty())
      EXPECT_EQ(Shown(*form), form->Tab_GeneralInfo);
  }
  // Read after the loop, so this is the library of the last case, 120 mm². A case added below it
  // in the table would change what is read here.
  EXPECT_DOUBLE_EQ(DataValue(2, 1, "REALVAL11").toDouble(), 120.0);
  EXPECT_EQ(DataValue(2, 1, "REALVAL12").toInt(), 1);
}

// A conductor's R is never below 0, in either sequence: a negative one is refused by its label
// on its page; 0 is taken.
TEST_F(LibraryCableTest, ANegativeResistanceIsRefusedByItsLabel) {
  const struct {
    const char *Edit;
    const char *Label;
    const char *Page;
  } values[] = {{"DBEdit_R", "Label_R", "TabSheet1"}, {"DBEdit_Rz", "Label_Rz", "TabSheet2"}};
  for (const auto &v : values) {
    SCOPED_TRACE(v.Edit);
    auto form = New();
    ASSERT_TRUE(Loaded);
    TEntries entries = GoodCable;
    // For DBEdit_R the list now holds the edit twice, 0.1 from GoodCable and then -0.164. The
    // refusal depends on the later entry being the one left in the edit.
    entries.push_back({v.Edit, "-0.164"});
    EXPECT_FALSE(Accept(*form, entries));
    // The expected text is built from the caption the form itself shows and the limit 0, so it
    // follows a change of the label's wording.
    EXPECT_EQ(OnlyMessage(), Message(8001, 19, {LabelCaption(Control<QLabel>(*form, v.Label)), "0"}));
    EXPECT_EQ(Shown(*form)->objectName(), v.Page);
  }
  auto form = New();
  TEntries entries = GoodCable;
  entries.push_back({"DBEdit_Rz", "0"});
  EXPECT_TRUE(Accept(*form, entries)) << OnlyMessage().toStdString();
}

TEST_F(LibraryCableTest, LabelsAreTheCablesAndTheWithstandNeedsEveryValue) {
  // A lowest rating of 0 with all other construction data present shows that one missing value is
  // enough to leave the page without data.
  AddCable(0.0);
  auto form = Load<TLibraryCableForm>(3, 0, TLibraryForm::emView, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(LabelText(*form, "Label_kA3"), GetMessageText(5, 8010, 5));
  EXPECT_EQ(LabelText(*form, "Label_X"), GetMessageText(5, 8010, 21));
  EXPECT_EQ(LabelText(*form, "Label_csa"), GetMessageText(5, 8010, 86));
  EXPECT_EQ(Combo(*form, "Cbo_ConductorMaterial")->currentText(), "Copper");
  for (const char *box : {"Cbo_ConductorMaterial", "Cbo_csaUnits", "Cbo_Manufacturer", "Cbo_PuLength"})
    EXPECT_FALSE(Combo(*form, box)->isEnabled()) << box;
  // isVisible is false for every child of a hidden window or of a page that is not current.
  // Without show() and the page change the two checks for hidden controls would pass whatever the
  // form did.
  form->show();
  Control<QTabWidget>(*form, "PageControl1")->setCurrentWidget(form->Tab_Withstand);
  EXPECT_TRUE(form->Lab_NoData->isVisible()) << "a lowest rating of 0 leaves the characteristic undefined";
  EXPECT_FALSE(form->Ed_OneSecondIsqrT->isVisible());
  EXPECT_FALSE(form->Chk_ShowOneSecondIsqrT->isVisible());
}

// The cable's pages do not fit the form's width on one line: their tabs wrap into rows, each
// caption whole and every tab within the form, with nothing to scroll.
TEST_F(LibraryCableTest, ThePageTabsWrapIntoRowsInsteadOfScrolling) {
  AddCable();
  auto form = Load<TLibraryCableForm>(3, 0, TLibraryForm::emView, 2);
  ASSERT_TRUE(Loaded);
  form->show();
  // Lets the pending layout events run, so that the tab rectangles measured below are those of the
  // shown window.
  QCoreApplication::processEvents();
  auto *pages = Control<TPageControl>(*form, "PageControl1");
  ASSERT_TRUE(pages->MultiLine());
  EXPECT_FALSE(pages->tabBar()->usesScrollButtons());
  EXPECT_GT(pages->TabRows().size(), 1u);
  const QFontMetrics metrics(pages->tabBar()->font());
  // Hidden pages are skipped, as they take no place in the rows. A tab narrower than its text's
  // advance would mean a cut caption.
  for (int i = 0; i < pages->count(); ++i)
    if (pages->isTabVisible(i)) {
      const QRect tab = pages->TabRectangle(i);
      EXPECT_TRUE(pages->tabBar()->rect().contains(tab)) << pages->tabText(i).toStdString();
      EXPECT_GE(tab.width(), metrics.horizontalAdvance(pages->tabText(i))) << pages->tabText(i).toStdString();
    }
  EXPECT_LE(pages->tabBar()->width(), form->width());
}

// IEC 60949 adiabatic withstand: I²t = K² S² ln((θf + β) / (θi + β)), copper K = 226, β = 234.5,
// XLPE from 90 °C to 250 °C. 120 mm²: 226² × 120² × ln(484.5 / 324.5) = 2.948e8 A²s.
// 0.2 in² is 129.032 mm² (645.16 mm² per square inch): 3.410e8 A²s.
TEST_F(LibraryCableTest, TheWithstandPageShowsTheAdiabaticOneSecondValueOfTheRecordAsEntered) {
  AddCable();
  auto form = Load<TLibraryCableForm>(3, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  form->show();
  auto *pages = Control<QTabWidget>(*form, "PageControl1");
  pages->setCurrentWidget(form->Tab_Withstand);
  EXPECT_FALSE(form->Lab_NoData->isVisible());
  EXPECT_TRUE(form->Ed_OneSecondIsqrT->isVisible());
  const double mm2 = 226.0 * 226.0 * 120.0 * 120.0 * std::log(484.5 / 324.5);
  // The tolerance of 0.5 percent is about 1.5e6 A²s here, far below the step of about 4.6e7 to the
  // in² value checked later, so the two results cannot be confused.
  EXPECT_NEAR(form->Ed_OneSecondIsqrT->text().toDouble(), mm2, mm2 * 0.005);

  // Changed on another page, the characteristic follows when its page shows again.
  pages->setCurrentWidget(form->Tab_GeneralInfo);
  // Both the number and the unit have to reach the calculation: 0.2 taken as mm² would give only
  // about 819 A²s instead of 3.410e8.
  Type(*form, "DBEdit_csa", "0.2");
  Pick(*form, "Cbo_csaUnits", "in²");
  pages->setCurrentWidget(form->Tab_Withstand);
  const double in2 = 226.0 * 226.0 * 129.032 * 129.032 * std::log(484.5 / 324.5);
  EXPECT_NEAR(form->Ed_OneSecondIsqrT->text().toDouble(), in2, in2 * 0.005);
  form->Chk_ShowOneSecondIsqrT->click();
  EXPECT_FALSE(form->Withstand().ShowOneSecondLines);
}

TEST_F(LibraryCableTest, AManufacturerChangeAloneSavesANewVersion) {
  AddCable();
  {
    // The block destroys the first form before the key is opened for editing again.
    auto form = Load<TLibraryCableForm>(3, 0, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    ASSERT_TRUE(Accept(*form, {}));
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1) << "nothing changed, no new version";
  }
  auto form = Load<TLibraryCableForm>(3, 0, TLibraryForm::emEdit, 2);
  const int count = Combo(*form, "Cbo_Manufacturer")->count();
  // With at least two manufacturers offered, the choice below is one among several.
  ASSERT_GE(count, 2);
  Combo(*form, "Cbo_Manufacturer")->setCurrentText("Fenwold");
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
  auto again = Load<TLibraryCableForm>(3, 0, TLibraryForm::emView, 2);
  EXPECT_EQ(Combo(*again, "Cbo_Manufacturer")->currentText(), "Fenwold");

  // The same name in other letters is no change.
  auto same = Load<TLibraryCableForm>(3, 0, TLibraryForm::emEdit, 2);
  // The version must stay at the 2 written by the save above, so the comparison of manufacturers
  // has to ignore case.
  Combo(*same, "Cbo_Manufacturer")->setCurrentText("FENWOLD");
  ASSERT_TRUE(Accept(*same, {}));
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
}
