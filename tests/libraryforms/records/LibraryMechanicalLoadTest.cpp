/*
 * Seeds a mechanical load record straight into the library tables, opens the form on it and checks
 * what the form refuses, shows and writes back. AddLoad has to run before Load, because the form
 * is opened on key 2 and takes its values from that key's row. Accept applies the given entries
 * and tries to save. The outcome is then read from the message shown, from the stored row of a
 * given version, or from another form opened on the same key.
 */
#include "libraryforms/records/LibraryMechanicalLoad.h"

#include "protection/models/charts/MpChart.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/RecordFormFixture.h"

#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

class LibraryMechanicalLoadTest : public RecordFormTest {
protected:
  // Key 2 of the model with inertia 1.5; T1..T3 0.1/0.5/0.9 at S1 20 %, S2 60 %; with a curve
  // of points (0, 0.1), (50, 0.4), (100, 1) in EXTRADATA1 when asked.
  void AddLoad(int model, bool curve) {
    AddKey(LibFolder(), "Lib", 2, "ML", 18, 0, 1);
    TTable t(TDatabase(LibFolder()), "Lib_LD.DB");
    t.Open();
    t.Append();
    const TValues values = {{"KEYID", 2},         {"KEYVERSION", 1},     {"RECNUMBER", 0},     {"STATUS", 1},
                            {"TYPECODE", 18},     {"SUBCLASS", 0},       {"INTVAL1", model},   {"REALVAL6", 1.5},
                            {"REALVAL1", 0.1},    {"REALVAL2", 0.5},     {"REALVAL3", 0.9},    {"REALVAL4", 20.0},
                            {"REALVAL5", 60.0},   {"VERSION", 13.0}};
    for (const auto &[name, value] : values)
      t.FieldByName(name).SetValue(value);
    // The curve goes into the appended row before Post, so the values and the blob reach the table
    // together.
    if (curve) {
      TMpChartData_ML points;
      for (auto [x, y] : {std::pair{0.0, 0.1}, std::pair{50.0, 0.4}, std::pair{100.0, 1.0}})
        points.AddPoint(x, y);
      points.SaveToField(t, "EXTRADATA1");
    }
    t.Post();
  }
  // Gives an empty array both when that version has no row and when its blob is empty, so a caller
  // comparing two curves has to make sure first that the expected one is not empty.
  QByteArray Curve(int version) {
    TTable t(TDatabase(LibFolder()), "Lib_LD.DB");
    t.Open();
    return t.FindKey({2, version, 0}) ? t.FieldByName("EXTRADATA1").AsBytes() : QByteArray();
  }
  // The ampersand marks the shortcut letter in a label; the messages quote the caption without it.
  static QString Caption(int number) { return GetMessageText(5, 8008, number).remove('&'); }
};

TEST_F(LibraryMechanicalLoadTest, AThreePointCharacteristicNeedsRisingTorquesAndSpeeds) {
  const QString speeds = "Please ensure that Speed 2 is greater than Speed 1.";
  // An empty Message means the entries are accepted. Each entry is judged against the stored
  // values it leaves alone: T2 of 0.1 meets a stored T1 of 0.1 and is refused for being equal, and
  // T3 of 0.4 falls below the stored T2 of 0.5. S2 of 100 is refused too, so the upper limit
  // itself is out of range.
  const struct {
    const char *What;
    TEntries Entries;
    QString Message;
    const char *Focus;
  } cases[] = {
      {"as stored", {}, "", nullptr},
      {"negative inertia", {{"DBEdit1", "-1"}}, Message(8001, 17, {Caption(10), "0"}), "DBEdit1"},
      {"negative T1", {{"DBEdit2", "-0.1"}}, Message(8001, 19, {Caption(20), "0"}), "DBEdit2"},
      {"S1 = S2 = 50", {{"DBEdit3", "50"}, {"DBEdit5", "50"}}, speeds, "DBEdit3"},
      {"negative S1", {{"DBEdit3", "-5"}}, speeds, "DBEdit3"},
      {"T2 at T1", {{"DBEdit4", "0.1"}}, Message(8001, 17, {Caption(22), Caption(20)}), "DBEdit4"},
      {"S2 = 100", {{"DBEdit5", "100"}}, Message(8001, 18, {Caption(23), Caption(21), "100"}), "DBEdit5"},
      {"T3 below T2", {{"DBEdit6", "0.4"}}, Message(8001, 17, {Caption(24), Caption(22)}), "DBEdit6"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // The library is built anew for each case, so key 2 can be added again and nothing an earlier
    // case saved is left behind.
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddLoad(0, false);
    auto form = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Accept(*form, c.Entries), c.Message.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Message);
    if (c.Focus)
      EXPECT_EQ(form->focusWidget(), Control<QWidget>(*form, c.Focus));
  }
}

TEST_F(LibraryMechanicalLoadTest, ModelsOtherThanThreePointCheckOnlyTheInertia) {
  AddLoad(2, false);
  auto form = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  // A child of a hidden window reports itself as not visible, so without show the next two checks
  // would pass for every model.
  form->show();
  EXPECT_FALSE(form->GroupBox_TS->isVisible());
  EXPECT_FALSE(form->MPBtn->isVisible());
  EXPECT_TRUE(Accept(*form, {{"DBEdit3", "90"}})) << "S1 above S2 is not looked at";
}

// The tool bar carries the inertia-constant calculator of the machine forms, once.
TEST_F(LibraryMechanicalLoadTest, TheToolBarOffersTheInertiaCalculator) {
  AddLoad(2, false);
  auto form = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  int calculators = 0;
  for (const QToolButton *b : form->findChildren<QToolButton *>())
    calculators += b->toolTip() == "Inertia Constant Calculator";
  EXPECT_EQ(calculators, 1);
}

// The row goes through four versions here: the seeded one, a save as model 0, a save back as model
// 4 and a save of the curve alone.
TEST_F(LibraryMechanicalLoadTest, TheCurveIsWrittenOnlyWhenTheMultiPointModelIsSaved) {
  AddLoad(4, true);
  const QByteArray stored = Curve(1);
  ASSERT_FALSE(stored.isEmpty());
  {
    auto form = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    ASSERT_EQ(form->Chart()->ChartData().GetCount(), 3);
    form->show();
    EXPECT_TRUE(form->GroupBox_MP->isVisible());
    Combo(*form, "Cbo_Convind")->setCurrentIndex(0);
    EXPECT_TRUE(form->GroupBox_TS->isVisible());
    EXPECT_FALSE(form->GroupBox_MP->isVisible());
    // Makes the curve in the form differ from the stored one. Without the extra point, equal bytes
    // in version 2 would not show that model 0 left the blob alone.
    form->Chart()->ChartData().AddPoint(75, 0.7);
    ASSERT_TRUE(Accept(*form, {}));
  }
  EXPECT_EQ(DataValue(2, 2, "INTVAL1").toInt(), 0);
  EXPECT_EQ(Curve(2), stored) << "model 0 keeps the curve as it was";

  // An edit of the curve alone is a change, and model 4 writes it.
  auto form = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
  Combo(*form, "Cbo_Convind")->setCurrentIndex(4);
  ASSERT_TRUE(Accept(*form, {})) << "choosing the model back is a change of INTVAL1";
  auto curveOnly = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  curveOnly->Chart()->ChartData().AddPoint(75, 0.7);
  ASSERT_TRUE(Accept(*curveOnly, {}));
  // Version 1 was seeded, 2 holds model 0, 3 model 4 again and 4 the added point, so the curve
  // edit made a version of its own.
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 4);
  auto view = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emView, 2);
  // The three seeded points and the one added at 75; the point added under model 0 was never
  // stored.
  EXPECT_EQ(view->Chart()->ChartData().GetCount(), 4);
  EXPECT_FALSE(view->MPBtn->isEnabled());
}

TEST_F(LibraryMechanicalLoadTest, AnInvalidCurveIsRefusedWithItsOwnText) {
  AddLoad(4, false);
  auto form = Load<TLibraryMechanicalLoadForm>(18, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  // The row was seeded without a curve, so this is its only point.
  form->Chart()->ChartData().AddPoint(50, 0.5);
  EXPECT_FALSE(Accept(*form, {}));
  EXPECT_FALSE(OnlyMessage().isEmpty()) << "one point is fewer than a curve needs";
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
}
