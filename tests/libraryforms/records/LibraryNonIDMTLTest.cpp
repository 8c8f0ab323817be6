/*
 * Works the protection device forms the way a user would: curves are added or edited through their
 * modal windows, entries are typed, and Accept saves. The forms share a curve list that holds each
 * curve under its rating, both as entered and converted for plotting. In storage a key has a head
 * row 0 for the device's own values and one row for each curve from row 1 on. The tests compare
 * the curve list, the stored rows and a reopened form, covering conversion choices, refused
 * entries, view mode, locale and a failing disk.
 */
#include "libraryforms/records/LibraryNonIDMTL.h"

#include "components/qvGrid.h"
#include "protection/models/MPCurveForm.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/CurveListClicks.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordFormFixture.h"
#include "tests/support/ScopedCLocale.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int Fuse = 11;
constexpr int Recloser = 13;
constexpr int Miniature = 16;
constexpr int LogarithmicPoints = 0; // positions of the conversion indicator's choices
constexpr int MultiplesOfRating = 1;

// Points stay in the order given, and there is no check on their number, so a caller must not pass
// more than the block's arrays hold.
TMpCurveBlock Points(std::initializer_list<std::pair<float, float>> points) {
  TMpCurveBlock block;
  for (const auto &[x, y] : points) {
    block.X[block.Count] = x;
    // Count goes up only here, after x has been stored, so both halves of a point land at the same
    // index.
    block.Y[block.Count++] = y;
  }
  return block;
}

// A fuse curve in amperes and seconds.
const TMpCurveBlock FuseCurve = Points({{200, 10}, {500, 1}, {2000, 0.01f}});

class LibraryNonIDMTLTest : public RecordFormTest {
protected:
  // An add form has no key yet, so keyId may be left at 0; edit and view need the id of a stored
  // key.
  template <class TForm> std::unique_ptr<TForm> Open(int subClass, int mode, int keyId = 0) {
    return Load<TForm>(tcProtectionDevice, subClass, mode, keyId);
  }
  static QStringList AddCurve(TLibraryNonIDMTLForm &form, const QString &rating, const TMpCurveBlock &points) {
    return AddCurveByHand(*form.MPList, *form.Button_Add, rating, points);
  }
  static void ChooseConversion(TLibraryNonIDMTLForm &form, int position) {
    form.Cbo_ConvInd->setCurrentIndex(position);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand for the form to react.
    emit form.Cbo_ConvInd->activated(position);
  }
  static std::vector<double> Ratings(TLibraryNonIDMTLForm &form) {
    std::vector<double> ratings;
    for (int i = 0; i < form.CurveRecords().GetCount(); ++i)
      ratings.push_back(form.CurveRecords().GetRecord(i)->Key);
    return ratings;
  }
  // Row 1 is the first curve, in order of rating; row 0 is the head row.
  TMpCurveBlock StoredCurve(int keyId, int version, int row) {
    return TMpCurveBlock::FromBytes(DataValue(keyId, version, "EXTRADATA1", row).toByteArray());
  }
};

TEST_F(LibraryNonIDMTLTest, AFuseWithTwoCurvesIsSavedAndReopenedUnchanged) {
  auto form = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emAdd);
  EXPECT_FALSE(form->Button_Delete->isEnabled());
  EXPECT_FALSE(form->Button_MPCurve->isEnabled());
  EXPECT_EQ(AddCurve(*form, "200", Points({{400, 10}, {1000, 1}, {4000, 0.01f}})),
            QStringList({"AddCurveForm", "MPCurveForm"}));
  AddCurve(*form, "100", FuseCurve);
  // The curve for 200 was added first, yet 100 comes first: the list is kept in order of rating,
  // and the rows are stored in that order.
  EXPECT_EQ(Ratings(*form), std::vector<double>({100, 200}));
  EXPECT_TRUE(form->Button_Delete->isEnabled());
  EXPECT_TRUE(Accept(*form, {{"DBEdit_KeyName", "FU-100"}, {"Ed_kV", "0.415"}}));
  EXPECT_EQ(OnlyMessage(), QString());
  const int keyId = NextKeyId;
  EXPECT_EQ(DataValue(keyId, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(DataValue(keyId, 1, "INTVAL2").toInt(), 3);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL2").toDouble(), 0.415);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL1", 1).toDouble(), 100);
  EXPECT_DOUBLE_EQ(DataValue(keyId, 1, "REALVAL1", 2).toDouble(), 200);
  EXPECT_EQ(StoredCurve(keyId, 1, 1).X[1], 500.0f);
  // 400 A belongs to the curve entered for 200, so each curve has stayed with its rating through
  // the sorting.
  EXPECT_EQ(StoredCurve(keyId, 1, 2).X[0], 400.0f);

  auto edit = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emEdit, keyId);
  EXPECT_EQ(edit->Ed_kV->text(), "0.415");
  EXPECT_EQ(edit->Cbo_ConvInd->currentIndex(), 2);
  EXPECT_EQ(edit->MPList->GetCellFloat(0, 1), 100);
  EXPECT_EQ(edit->MPList->GetCellFloat(0, 2), 200);
  EXPECT_FALSE(edit->RecordHasChanged());
  // Accepting a record without changes succeeds but stores nothing, so the current version stays 1
  // and there is no row of version 2.
  EXPECT_TRUE(Accept(*edit, {}));
  EXPECT_EQ(KeyValue(keyId, "CURRENT_VERSION").toInt(), 1);
  EXPECT_FALSE(DataValue(keyId, 2, "KEYID").isValid());
}

TEST_F(LibraryNonIDMTLTest, TheLogOffsetTypedIsTheOneCheckedAndSaved) {
  // In the second case the box is emptied after 20 was used for the curve. The refusal shows that
  // Accept checks the text now in the box and not the last offset that worked.
  const struct {
    const char *What;
    QString Typed;
    bool Saved;
  } cases[] = {{"20", "20", true}, {"nothing", "", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    auto form = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emAdd);
    ChooseConversion(*form, LogarithmicPoints);
    EXPECT_TRUE(form->Ed_LogOff->isVisibleTo(form.get()));
    Type(*form, "Ed_LogOff", "20");
    // Typing into the box does not finish the edit, so the signal is sent by hand to let the
    // offset take effect before the curve is converted.
    emit form->Ed_LogOff->editingFinished();
    // 40 and 60 at 20 to the decade: 100 and 1000 A.
    AddCurve(*form, "100", Points({{40, 10}, {60, 0.1f}}));
    // 60 divided by 20 is 3 decades, and ten to the third is 1000; 40 gives two decades, or 100.
    EXPECT_FLOAT_EQ(form->CurveRecords().GetRecord(0)->Converted.X[1], 1000);
    Type(*form, "Ed_LogOff", c.Typed);
    EXPECT_EQ(Accept(*form, {{"DBEdit_KeyName", "LOGFUSE"}}), c.Saved);
    EXPECT_EQ(OnlyMessage(), c.Saved ? QString() : Message(8001, 17, {GetMessageText(5, 8017, 11), "0"}));
    if (c.Saved)
      EXPECT_DOUBLE_EQ(DataValue(NextKeyId, 1, "REALVAL1").toDouble(), 20);
  }
}

TEST_F(LibraryNonIDMTLTest, TheNewCurveWindowRefusesARatingTakenOrNotAboveZero) {
  const struct {
    const char *What;
    QString Rating;
    QString Refusal;
  } cases[] = {
      {"a rating the fuse has", "100", "Value already exists. Please enter a unique value."},
      {"0", "0", Message(8001, 17, {GetMessageText(5, 8017, 20).chopped(1), "0"})},
      {"a new rating", "160", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    auto form = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emAdd);
    AddCurve(*form, "100", FuseCurve);
    // Drops anything shown while the first curve was added, so the message checked below belongs
    // to the second.
    Boxes.Clear();
    const QStringList seen = AddCurve(*form, c.Rating, FuseCurve);
    EXPECT_EQ(OnlyMessage(), c.Refusal);
    // A refused value keeps the window open until the user gives up: no editor opens.
    EXPECT_EQ(seen.size(), c.Refusal.isEmpty() ? 2 : 1);
    EXPECT_EQ(form->CurveRecords().GetCount(), c.Refusal.isEmpty() ? 2 : 1);
    form->CancelBtnClick();
  }
}

TEST_F(LibraryNonIDMTLTest, MultiplesOfTheRatingPlotInAmperes) {
  auto form = Open<TLibraryNonIDMTLForm_CB>(12, TLibraryForm::emAdd);
  ChooseConversion(*form, MultiplesOfRating);
  EXPECT_FALSE(form->Ed_LogOff->isVisibleTo(form.get()));
  AddCurve(*form, "100", Points({{2, 10}, {5, 1}, {10, 0.1f}}));
  // The entered multiples are multiplied by the rating of 100: 2, 5 and 10 become 200, 500 and
  // 1000.
  const TMpCurveBlock &plotted = form->CurveRecords().GetRecord(0)->Converted;
  EXPECT_EQ(std::vector<float>(plotted.X, plotted.X + plotted.Count), std::vector<float>({200, 500, 1000}));
  form->CancelBtnClick();
}

TEST_F(LibraryNonIDMTLTest, ACurveIsEditedDeletedAndOnlyViewedInViewMode) {
  auto form = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emAdd);
  AddCurve(*form, "100", FuseCurve);
  AddCurve(*form, "200", FuseCurve);
  // Grid row 0 is the heading, so the first curve is in grid row 1 while its record has index 0.
  form->MPList->MoveTo(0, 1);
  EXPECT_EQ(form->Button_Add->text(), GetMessageText(5, 8017, 76));
  EXPECT_EQ(EditCurveByHand(*form->Button_MPCurve, Points({{300, 5}, {3000, 0.05f}})),
            Message(8001, 102, {"100", "Fuse"}));
  EXPECT_EQ(form->CurveRecords().GetRecord(0)->Raw.X[0], 300.0f);
  form->MPList->MoveTo(0, 2);
  form->Button_Delete->click();
  EXPECT_EQ(Ratings(*form), std::vector<double>({100}));
  ASSERT_TRUE(Accept(*form, {{"DBEdit_KeyName", "EDITED"}}));
  const int keyId = NextKeyId;
  EXPECT_EQ(StoredCurve(keyId, 1, 1).X[0], 300.0f);
  // One curve is left after the deletion, so the key ends at row 1.
  EXPECT_FALSE(DataValue(keyId, 1, "KEYID", 2).isValid());

  auto view = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emView, keyId);
  EXPECT_FALSE(view->Button_Add->isEnabled());
  view->MPList->MoveTo(0, 1);
  EXPECT_FALSE(view->Button_Delete->isEnabled());
  EXPECT_EQ(view->Button_MPCurve->text(), GetMessageText(5, 8017, 72));
  bool readOnly = false;
  {
    // The click returns only once the modal window has closed. The answerer must therefore exist
    // before it, and the button has to be looked at while the window is open, as it would be
    // hidden afterwards in either case.
    TModalDialogAnswerer answerer([&readOnly](QDialog &dialog) {
      readOnly = !Control<QPushButton>(dialog, "But_OK")->isVisible();
    });
    view->Button_MPCurve->click();
  }
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(view->CurveRecords().GetRecord(0)->Raw.X[0], 300.0f);
}

TEST_F(LibraryNonIDMTLTest, AnAutoRecloserNeedsAClosingTimeAndAClosure) {
  // Both limits are checked on their own, the other entry being valid each time. The time has to
  // remain above 0 after tiny values are taken as 0, and one closure is the least allowed.
  const struct {
    const char *What;
    QString Time;
    QString Closures;
    QString Refusal;
  } cases[] = {
      {"0.0000005 s counts as 0", "0.0000005", "1",
       Message(8001, 19, {GetMessageText(5, 8017, 135).chopped(1), "0"})},
      {"no closures", "0.5", "0", Message(8001, 19, {GetMessageText(5, 8017, 136).chopped(1), "1"})},
      {"0.5 s, one closure", "0.5", "1", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    auto form = Open<TLibraryNonIDMTLForm_ARC>(Recloser, TLibraryForm::emAdd);
    AddCurve(*form, "100", FuseCurve);
    EXPECT_EQ(Accept(*form, {{"DBEdit_KeyName", "ARC"}, {"DBEdit1", c.Time}, {"DBEdit2", c.Closures}}),
              c.Refusal.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Refusal);
    // A refusal also brings the page with the two entries to the front.
    if (!c.Refusal.isEmpty())
      EXPECT_EQ(Shown(*form), form->TabSheet1);
  }
}

TEST_F(LibraryNonIDMTLTest, TheMiniatureBreakerPowerFactorFollowsItsCapacityInAnyLocale) {
  TScopedCLocale restore;
  // German writes decimals with a comma, so a form that read or wrote numbers by the default
  // locale would fail on these texts.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // A limit belongs to the lower range: 6.0 still gives 0.7 and 6.01 already gives 0.5.
  const struct {
    QString Capacity;
    QString PowerFactor;
  } cases[] = {{"6.0", "0.7"}, {"6.01", "0.5"}, {"1.5", "0.98"}, {"25.0", "0.25"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Capacity.toStdString());
    auto form = Open<TLibraryNonIDMTLForm_MCB>(Miniature, TLibraryForm::emAdd);
    // Selecting the text first makes the typed capacity replace what is there instead of being
    // added to it.
    form->Cbo_SymRat->lineEdit()->selectAll();
    QTest::keyClicks(form->Cbo_SymRat->lineEdit(), c.Capacity);
    form->But_Default->click();
    EXPECT_EQ(form->DBEdit_PowerFactor->text(), c.PowerFactor);
    form->CancelBtnClick();
  }
  // The capacity typed is kept with the key and shown again.
  auto form = Open<TLibraryNonIDMTLForm_MCB>(Miniature, TLibraryForm::emAdd);
  AddCurve(*form, "6", FuseCurve);
  form->Cbo_SymRat->lineEdit()->selectAll();
  QTest::keyClicks(form->Cbo_SymRat->lineEdit(), "6.01");
  ASSERT_TRUE(Accept(*form, {{"DBEdit_KeyName", "MCB-B6"}}));
  EXPECT_DOUBLE_EQ(DataValue(NextKeyId, 1, "REALVAL3").toDouble(), 6.01);
  auto view = Open<TLibraryNonIDMTLForm_MCB>(Miniature, TLibraryForm::emView, NextKeyId);
  EXPECT_EQ(view->Cbo_SymRat->currentText(), "6.01");
}

TEST_F(LibraryNonIDMTLTest, ADiskFailingAtAcceptKeepsTheLibraryAndTheWindow) {
  TFailingTableWrites disk;
  auto form = Open<TLibraryNonIDMTLForm_Fuse>(Fuse, TLibraryForm::emAdd);
  AddCurve(*form, "100", FuseCurve);
  const int rows = StoredRows("LD");
  // Only writes to the data table fail, so a key row written before them would have to be taken
  // back. The checks below look at both tables for that reason.
  disk.Fail("Lib_LD.DB");
  EXPECT_FALSE(Accept(*form, {{"DBEdit_KeyName", "FAILS"}}));
  disk.Fail(QString());
  EXPECT_TRUE(OnlyMessage().contains("Error saving library data"));
  EXPECT_EQ(StoredRows("LD"), rows);
  EXPECT_FALSE(KeyValue(NextKeyId, "KEYNAME").isValid());
  // The entries are still there: the next Accept saves them.
  EXPECT_EQ(Ratings(*form), std::vector<double>({100}));
  // No entries are passed: the name typed before the failure and the curve are still in the form,
  // and that is enough to save.
  EXPECT_TRUE(Accept(*form, {}));
  EXPECT_DOUBLE_EQ(DataValue(NextKeyId, 1, "REALVAL1", 1).toDouble(), 100);
}

} // namespace
