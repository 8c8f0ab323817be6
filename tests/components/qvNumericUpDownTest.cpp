#include "components/qvNumericUpDown.h"

#include "components/qvUpDown.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A field as the page setup builds one, counting the changes it reports.
template <class T> struct Field {
  QWidget Parent;
  QLabel *Leading = new QLabel(QStringLiteral("Top:"), &Parent);
  T UpDown;
  int Changes = 0;
  explicit Field(const QString &AUnits) : UpDown(&Parent, QStringLiteral("Box"), AUnits, 40, 0, Leading) {
    UpDown.SetOnChange([this](numeric::TqvUpDown *) { ++Changes; });
  }
  void Type(const QString &AText) {
    UpDown.Edit()->setText(AText);
    emit UpDown.Edit()->editingFinished();
  }
};

TEST(NumericUpDown, RealStepsRoundAndStopAtTheLimit) {
  Field<numeric::TqvRealUpDown> border(QStringLiteral("cm"));
  ASSERT_EQ(border.UpDown.Max(), 10);
  border.UpDown.SetValue(9.95);
  border.UpDown.Arrows()->StepOnce(btNext);
  EXPECT_DOUBLE_EQ(border.UpDown.Value(), 10.0);
  border.Changes = 0;
  border.UpDown.Arrows()->StepOnce(btNext);
  EXPECT_DOUBLE_EQ(border.UpDown.Value(), 10.0);
  EXPECT_EQ(border.Changes, 1) << "the value written is reported, no change of value";
  border.UpDown.Arrows()->StepOnce(btPrev);
  EXPECT_DOUBLE_EQ(border.UpDown.Value(), 9.9);
  EXPECT_EQ(border.UpDown.Arrows()->Position(), 0) << "the arrows' own position never moves";
}

TEST(NumericUpDown, TypedValuesTakeTheLimits) {
  Field<numeric::TqvRealUpDown> border(QStringLiteral("cm"));
  border.UpDown.SetPrecision(1);
  border.Type(QStringLiteral("12.34"));
  EXPECT_DOUBLE_EQ(border.UpDown.Value(), 10.0);
  EXPECT_GE(border.Changes, 1);
  border.Type(QStringLiteral("1.234"));
  EXPECT_DOUBLE_EQ(border.UpDown.Value(), 1.23);

  Field<numeric::TqvIntegerUpDown> sheets(QStringLiteral("Sheet(s) across"));
  sheets.UpDown.SetMax(5);
  sheets.Type(QStringLiteral("0"));
  EXPECT_EQ(sheets.UpDown.Value(), 1);
  EXPECT_EQ(sheets.Changes, 1);
  sheets.Type(QStringLiteral("7"));
  EXPECT_EQ(sheets.UpDown.Value(), 5);
  EXPECT_EQ(sheets.UpDown.Arrows()->Position(), 5);
  sheets.Changes = 0;
  sheets.UpDown.Arrows()->StepOnce(btNext);
  EXPECT_EQ(sheets.UpDown.Value(), 5) << "a step past the maximum is refused";
  EXPECT_EQ(sheets.Changes, 0);
  sheets.UpDown.Arrows()->StepOnce(btPrev);
  EXPECT_EQ(sheets.UpDown.Value(), 4);
  EXPECT_EQ(sheets.Changes, 1);
}

TEST(NumericUpDown, UnitsLabelAndEnabledState) {
  Field<numeric::TqvIntegerUpDown> copies(QStringLiteral("  "));
  EXPECT_FALSE(copies.UpDown.UnitsLabel()->isVisibleTo(&copies.Parent));
  Field<numeric::TqvRealUpDown> border(QStringLiteral("cm"));
  EXPECT_TRUE(border.UpDown.UnitsLabel()->isVisibleTo(&border.Parent));
  EXPECT_EQ(border.UpDown.Edit()->objectName(), QStringLiteral("Ed_Box"));
  EXPECT_EQ(border.UpDown.Arrows()->objectName(), QStringLiteral("Ud_Box"));
  EXPECT_EQ(border.UpDown.UnitsLabel()->objectName(), QStringLiteral("Lab__Box"));
  border.UpDown.SetEnabled(false);
  for (QWidget *part : std::initializer_list<QWidget *>{border.UpDown.Edit(), border.UpDown.Arrows(),
                                                        border.UpDown.UnitsLabel(), border.Leading})
    EXPECT_FALSE(part->isEnabled()) << part->objectName();
}

} // namespace
