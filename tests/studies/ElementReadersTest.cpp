#include "studies/ElementReaders.h"

#include "foundation/ElementTypes.h"
#include "studies/LoadflowElements.h"
#include "tests/support/LoadflowFixture.h"

#include <map>
#include <utility>

class ElementReadersTest : public LoadflowTest {};

// A load flow's run keeps each element it read and passed in its typed network, with the key's
// values under their names: a line of key form 2 (ohm and µS per unit length) with its length.
TEST_F(ElementReadersTest, TheRunsNetworkHoldsEachElementPassedUnderItsNames) {
  const int32_t key = Key(4, "LINEKEY", tcLine,
                          {{"INTVAL1", 2}, {"REALVAL1", 0.4}, {"REALVAL4", 11.0}, {"REALVAL5", 0.3}, {"REALVAL6", 0.33},
                           {"REALVAL7", 3.5}, {"REALVAL8", 0.9}, {"REALVAL9", 1.1}, {"REALVAL10", 1.5}});
  Element(tcBusbar, 1, {{"ELEMENT_NAME", "PRIMARY"}, {"REALVAL1", 11.0}, {"REALVAL2", 50.0}});
  Element(tcBusbar, 2, {{"REALVAL1", 11.0}});
  Element(tcLine, 3, {{"ELEMENT_NAME", "OHL-A"}, {"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 2}, {"REALVAL1", 4.5},
                      {"KEY1LIB", Lib}, {"KEY1CODE", key}});
  ASSERT_TRUE(PassElementRecords(*Study));

  const TStudyNetwork &network = Study->Network;
  ASSERT_EQ(network.Busbars.size(), 2u);
  EXPECT_EQ(network.Busbars[0].Name, "PRIMARY");
  EXPECT_FLOAT_EQ(network.Busbars[0].Kv, 11.0f);
  EXPECT_FLOAT_EQ(network.Busbars[0].FrequencyHz, 50.0f);
  ASSERT_EQ(network.Lines.size(), 1u);
  const TStudyLineCable &line = network.Lines[0];
  EXPECT_EQ(line.Name, "OHL-A");
  EXPECT_EQ(line.Busbar1, 1);
  EXPECT_EQ(line.Busbar2, 2);
  EXPECT_EQ(line.InService1, 1);
  EXPECT_EQ(line.Circuits, 2);
  EXPECT_FLOAT_EQ(line.Length, 4.5f);
  EXPECT_EQ(line.Key.KeyName.trimmed(), "LINEKEY");
  EXPECT_EQ(line.Key.ImpedanceForm, 2);
  EXPECT_FLOAT_EQ(line.Key.RatingKa, 0.4f); // the winter rating, the data state's selection
  EXPECT_FLOAT_EQ(line.Key.RatedKv, 11.0f);
  EXPECT_FLOAT_EQ(line.Key.R, 0.3f);
  EXPECT_FLOAT_EQ(line.Key.X, 0.33f);
  EXPECT_FLOAT_EQ(line.Key.B, 3.5f);
  EXPECT_FLOAT_EQ(line.Key.R0, 0.9f);
  EXPECT_FLOAT_EQ(line.Key.X0, 1.1f);
  EXPECT_FLOAT_EQ(line.Key.B0, 1.5f);
  EXPECT_TRUE(network.Cables.empty());
}

// The impedance data level of an element, for the load flow's announcement and the fault
// study's capability check alike: a transformer's lowest winding record, a synchronous machine
// only when its key gives its sequence data (never a grid infeed), any other its key's record 0.
TEST_F(ElementReadersTest, TheImpedanceDataLevelOfEachKind) {
  constexpr int NotJudged = 3;
  const std::map<std::pair<int, std::string>, int> keyLevels = {
      {{0, "INTVAL2"}, 2}, {{1, "INTVAL2"}, 3}, {{2, "INTVAL2"}, 1}, {{0, "INTVAL3"}, 0}};
  const auto keyValue = [&](int record, const char *column) { return keyLevels.at({record, column}); };
  const struct {
    int TypeCode;
    TValues Row;
    int Level;
  } cases[] = {
      {tcLine, {}, 2},
      {tcCable, {}, 2},
      {tcTransformer, {{"INTVAL2", 2}}, 1},
      {tcTransformer, {{"INTVAL2", 1}}, 3},
      {tcSynchronousMachine, {{"INTVAL1", 2}, {"INTVAL4", 1}}, 0},
      {tcSynchronousMachine, {{"INTVAL1", 2}, {"INTVAL4", GridInfeedVariant}}, NotJudged},
      {tcSynchronousMachine, {{"INTVAL1", 1}, {"INTVAL4", 1}}, NotJudged},
  };
  int seqNo = 0;
  for (const auto &c : cases) {
    Element(c.TypeCode, ++seqNo, c.Row);
    EXPECT_EQ(ReadImpedanceDataLevel(Row(c.TypeCode, seqNo), c.TypeCode, keyValue, NotJudged), c.Level)
        << "case " << seqNo;
  }
}
