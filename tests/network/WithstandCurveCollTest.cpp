#include "protection/models/core/WithstandCurve.h"

#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

// The cables of a data state get their withstand characteristics through the network's
// library: a 240 mm2 copper cable of two circuits between an 11 kV board and a mill.
class WithstandCurveCollTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    const int32_t key = AddLibraryRecord(7, 3, 0,
                                         {{"REALVAL1", 0.5},
                                          {"REALVAL2", 0.45},
                                          {"REALVAL3", 0.6},
                                          {"REALVAL11", 240},
                                          {"REALVAL12", 1},
                                          {"REALVAL13", 2},
                                          {"REALVAL18", 1},
                                          {"REALVAL15", 2}});
    AppendEd(1, 1, "Main 11kV", 0, 0, {{"REALVAL1", 11}});
    AppendEd(1, 2, "Mill", 0, 0, {{"REALVAL1", 11}});
    AppendEd(2, 4, "Overhead", 1, 2);
    AppendEd(3, 5, "C1", 1, 2, {}, {{"INTVAL1", 2}, {"INTVAL3", 2}, {"KEY1LIB", 1}, {"KEY1CODE", key}});
  }
  TTable &Row(int typecode, int seqNo) {
    EXPECT_TRUE(ed->Locate("TYPECODE;SEQNO", {typecode, seqNo}));
    return *ed;
  }
};

TEST_F(WithstandCurveCollTest, CableIsListedOnceWithItsLibraryAndBusbarData) {
  TWithstandCurveColl curves(Net);
  TWithstandCurve *cable = curves.Add(Row(3, 5));
  ASSERT_NE(cable, nullptr);
  EXPECT_TRUE(cable->Defined);
  EXPECT_EQ(cable->Name, "C1");
  EXPECT_EQ(cable->BusbarName, "Main 11kV");
  EXPECT_DOUBLE_EQ(cable->Voltage, 11);
  EXPECT_EQ(static_cast<TWithstandCurve_Cable *>(cable)->FarBusbarName, "Mill");
  EXPECT_EQ(cable->NumberInParallel, 2);
  EXPECT_DOUBLE_EQ(cable->GetRatingCurrent(), 900);
  EXPECT_EQ(cable->GetParallelText(), "Number in Parallel: 2");

  EXPECT_EQ(curves.Add(Row(3, 5)), cable);
  EXPECT_EQ(curves.Count(), 1);
  EXPECT_EQ(curves.Find(3, 5), cable);
  EXPECT_EQ(ExceptionText([&] { curves.Add(Row(2, 4)); }), "TWithstandCurveColl.Add: Typecode (2) not implemented.");
  curves.Remove(3, 5);
  EXPECT_EQ(curves.Count(), 0);
  EXPECT_EQ(curves.Find(3, 5), nullptr);
}
