#include "blox/core/BloxSignal.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

TEST(BloxSignal, EachCategoryHoldsItsSignalsSortedByDescriptionThenNumber) {
  struct Case {
    const TBloxSignal *List;
    int Count;
    QString First, Second;
  } cases[] = {
      {&InputSignals(), 75, "AVR Control Bus Voltage (pu)", "Branch Current Angle (deg)"},
      {&OutputSignals(), 10, "Controller Reactive Error", "Controller Real Error"},
      {&TargetSignals(), 9, "Controller gain - development purposes only", "Target Capacitance (pu on shunt rating)"},
      {&ControlInputSignals(), 2, "Reactive Control Input", "Real Control Input"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(c.List->Count(), c.Count);
    EXPECT_EQ(c.List->GetItem(0).Description, c.First);
    EXPECT_EQ(c.List->GetItem(1).Description, c.Second);
    for (int i = 1; i < c.List->Count(); ++i) {
      const TBloxSignalEntry &a = c.List->GetItem(i - 1), &b = c.List->GetItem(i);
      const int order = a.Description.compare(b.Description, Qt::CaseInsensitive);
      EXPECT_TRUE(order < 0 || (order == 0 && a.Number < b.Number)) << b.Description;
      EXPECT_EQ(b.Category, c.List->Category());
    }
  }
}

TEST(BloxSignal, LookUpsByNumberGiveTheEntryOrTheEmptyDefault) {
  EXPECT_EQ(InputSignals().GetCode(57), "SP");
  EXPECT_EQ(InputSignals().GetShortName(57), "Gen Speed");
  EXPECT_TRUE(InputSignals().GetLabelEditable(57));
  EXPECT_FALSE(InputSignals().GetCodeEditable(57));
  EXPECT_EQ(InputSignals().GetCode(NoSignalChosen), "");
  EXPECT_EQ(InputSignals().GetCode(1), "") << "1 is an output signal, not an input";
  EXPECT_EQ(InputSignals().FindEntry(NoSignalChosen).Number, 0);
  EXPECT_EQ(OutputSignals().FindEntry(999).Category, scOutputSignal);
  EXPECT_FALSE(ControlInputSignals().GetLabelEditable(10));
  EXPECT_EQ(InputSignals().GetItem(InputSignals().IndexOfNumber(51)).Number, 51);
  EXPECT_EQ(InputSignals().IndexOfNumber(4711), -1);
}

TEST(BloxSignal, MachineVoltageAngleCodesHoldTheirAccentedLetters) {
  EXPECT_EQ(InputSignals().GetCode(125), QString::fromUtf8("M\u00e4"));
  EXPECT_EQ(InputSignals().GetCode(124), QString::fromUtf8("M\u00c4"));
}

TEST(BloxSignal, CountsPerModelType) {
  EXPECT_EQ(TargetSignals().CountForSimType(3), 8);
  EXPECT_EQ(ControlInputSignals().CountForSimType(2), 2);
  EXPECT_EQ(OutputSignals().CountForSimType(4), 1);
  EXPECT_EQ(InputSignals().CountForSimType(4), 0);
  EXPECT_EQ(InputSignals().CountForSimType(8), 0);
  EXPECT_EQ(InputSignals().CountForSimType(255), 0);
}

TEST(BloxSignal, IndexesOutsideTheListAreRefusedWithTheirRange) {
  EXPECT_EQ(ThrownMessage<EBloxSignal>([&] { ControlInputSignals().GetItem(10); }),
            "GetItem: Invalid index (10). Value must be between or equal to 0 and 1");
  EXPECT_THROW(InputSignals().GetItem(-1), EBloxSignal);
}

TEST(BloxSignal, DescriptionsByCategoryAndNumber) {
  EXPECT_EQ(SignalDescription(scTarget, 1), "Target Inductance (pu on shunt rating)");
  EXPECT_EQ(SignalDescription(scOutputSignal, 1), "Mechanical Power");
  EXPECT_EQ(SignalDescription(scInputSignal, 1), "");
}
