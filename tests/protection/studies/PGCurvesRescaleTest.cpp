#include "protection/studies/PGCurvesRescale.h"

#include "components/qvUpDown.h"
#include "tests/support/Controls.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Time from 10^-1 to 10^3 s, current from 10^1 to 10^5 A.
class PGCurvesRescaleTest : public ::testing::Test {
protected:
  void SetUp() override { Form.Setup(-1, 3, 1, 5); }
  QLineEdit &Edit(const char *name) { return *Control<QLineEdit>(Form, name); }
  TqvUpDown &UpDown(const char *name) { return *Control<TqvUpDown>(Form, name); }
  TFrm_PGCurvesRescale Form;
};

} // namespace

// What a person types is put right when the edit is left: below the up-down's lowest or
// above its highest value, and a minimum not below its maximum (or the other way round).
TEST_F(PGCurvesRescaleTest, LeavingAnEditPutsTheTypedExponentRight) {
  struct TCase {
    const char *Edit;
    const char *Typed;
    void (TFrm_PGCurvesRescale::*Exit)();
    const char *Result;
  };
  const TCase cases[] = {
      {"Edit_MinC", "7", &TFrm_PGCurvesRescale::Edit_MinCExit, "4"},   // the maximum is 5
      {"Edit_MaxC", "12", &TFrm_PGCurvesRescale::Edit_MaxCExit, "10"}, // the highest allowed
      {"Edit_MinT", "-9", &TFrm_PGCurvesRescale::Edit_MinTExit, "-4"},
      {"Edit_MaxT", "-3", &TFrm_PGCurvesRescale::Edit_MaxTExit, "0"}, // above the minimum -1
      {"Edit_MinT", "2", &TFrm_PGCurvesRescale::Edit_MinTExit, "2"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Edit);
    Form.Setup(-1, 3, 1, 5);
    Edit(c.Edit).setText(c.Typed);
    (Form.*c.Exit)();
    EXPECT_EQ(Edit(c.Edit).text(), c.Result);
  }
  Form.Setup(-1, 3, 1, 5);
  Edit("Edit_MinC").setText("7");
  Form.Edit_MinCExit();
  EXPECT_EQ(Form.MinCurrent(), 4);
  EXPECT_EQ(Form.MaxCurrent(), 5);
}

// A click on the upper or lower half of an up-down steps it from what its edit shows.
TEST_F(PGCurvesRescaleTest, UpDownsKeepEachMinimumBelowItsMaximum) {
  Form.show();
  const auto click = [this](const char *name, bool up) {
    TqvUpDown &upDown = UpDown(name);
    upDown.resize(16, 20);
    QTest::mouseClick(&upDown, Qt::LeftButton, {}, QPoint(8, up ? 4 : 16));
  };
  Form.Setup(2, 3, 4, 5);
  click("Ud_MinT", true);
  EXPECT_EQ(Form.MinTime(), 2);
  click("Ud_MaxT", false);
  EXPECT_EQ(Form.MaxTime(), 3);
  click("Ud_MaxT", true);
  EXPECT_EQ(Form.MaxTime(), 4);
  EXPECT_EQ(Edit("Edit_MaxT").text(), "4");
  Edit("Edit_MinC").setText("1");
  click("Ud_MinC", false);
  EXPECT_EQ(Form.MinCurrent(), 0);
  EXPECT_EQ(Edit("Edit_MinC").text(), "0");
}

TEST_F(PGCurvesRescaleTest, EditsTakeOnlyDigitsAndSigns) {
  QLineEdit &edit = Edit("Edit_MinT");
  edit.clear();
  QTest::keyClicks(&edit, "-2a.5+");
  EXPECT_EQ(edit.text(), "-25+");
}
