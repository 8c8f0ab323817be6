#include "companions/tabulon/ResultDefinition.h"

#include "companions/tabulon/KavroResult.h"
#include "companions/tabulon/Threshold.h"
#include "office/XmlToTableConfig.h"
#include "office/qvTableGrid.h"
#include "platform/registry/IniFile.h"
#include "tests/support/TabulonFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

class ResultDefinitionTest : public TabulonTest {
protected:
  std::unique_ptr<TTestResultsLayout> MakeLayout() {
    return TResultsLayout::Create<TTestResultsLayout>(Persist, QStringLiteral("LF"));
  }
  // The stored value, read from the settings file as it stands on disk.
  QString Stored(const QString &AName) const {
    return TIniFile(Persist->INIFileName()).ReadString(Persist->INISectionName(), AName, QStringLiteral("<none>"));
  }
  // The busbar table's grid, its keys given, with one row per (sequence number, voltage text).
  TqvTableGrid *BusbarGrid(TResultDefinition &ADefinition, const std::vector<std::pair<int, QString>> &ARows) {
    const auto config = TXmlToTableConfig::ParseText(TabulonTestLayoutFile(), 1);
    auto *grid = new TqvTableGrid(nullptr, *config, 96);
    ADefinition.SetGrid(grid);
    ADefinition.AddKeys(QStringLiteral("ID, TypeCode, SeqNum, Vpu, Angle"));
    grid->SetNumberOfRows(static_cast<int>(ARows.size()));
    int row = grid->FixedRows();
    for (const auto &[seq, vpu] : ARows) {
      grid->SetCellAsString(0, row, QStringLiteral("Bus%1").arg(seq));
      grid->SetCellAsInteger(2, row, seq);
      grid->SetCellAsString(3, row, vpu);
      grid->SetCellAsString(4, row, QStringLiteral("0"));
      ++row;
    }
    return grid;
  }
};

TEST_F(ResultDefinitionTest, ALayoutMakesTheTenTablesOfEveryStudy) {
  const auto layout = MakeLayout();
  const std::vector<TResultDefinition *> definitions = layout->Definitions();
  ASSERT_EQ(definitions.size(), 10u);
  const struct {
    qint32 TypeCode;
    const char *PageName;
    const char *ElemType;
    const char *WordTemplate;
  } expected[] = {{1, "Busbars", "Bus", "LFBusbars.dotx"},
                  {2, "Lines", "Line", "LFLines.dotx"},
                  {3, "Cables", "Cable", "LFCables.dotx"},
                  {14, "Series Elements", "Series", "LFSeriesElements.dotx"},
                  {41, "Transformers", "Transformer", "LFTransformers.dotx"},
                  {7, "Induction Machines", "Induction", "LFInductionMachines.dotx"},
                  {8, "Synchronous Generators", "Synchronous", "LFSynchronousMachines.dotx"},
                  {8, "Grid Infeeds", "Grid", "LFGridInfeeds.dotx"},
                  {9, "Shunts", "Shunt", "LFShunts.dotx"},
                  {15, "Wind Turbine Generators", "WTG", "LFWindTurbineGenerators.dotx"}};
  for (int i = 0; i < 10; ++i) {
    const TResultDefinition &definition = *definitions[i];
    EXPECT_EQ(definition.TypeCode(), expected[i].TypeCode) << i;
    EXPECT_EQ(definition.PageName(), expected[i].PageName) << i;
    EXPECT_EQ(definition.ElemType(), expected[i].ElemType) << i;
    EXPECT_EQ(definition.Prefix(), "LF");
    EXPECT_EQ(definition.ConfigIndex(), i + 1);
    EXPECT_EQ(definition.WordTemplate(), TemplateFolder() + expected[i].WordTemplate);
    EXPECT_EQ(definition.ConfigPath(), TemplateFolder() + "LFTableHeaderDefinitions.xml");
  }
  EXPECT_EQ(layout->GridInfeedResultDefinition(), definitions[7]);
  layout->SynchronousMachineResultDefinition()->SetLoaded(true);
  EXPECT_TRUE(layout->GridInfeedResultDefinition()->Loaded());
  layout->GridInfeedResultDefinition()->SetLoaded(false);
  EXPECT_FALSE(layout->SynchronousMachineResultDefinition()->Loaded());
  EXPECT_FALSE(layout->BusbarResultDefinition()->Loaded());
}

TEST_F(ResultDefinitionTest, AMissingTemplateOrLayoutFileIsNamed) {
  for (const char *name : {"LFShunts.dotx", "LFTableHeaderDefinitions.xml"}) {
    const QString path = TemplateFolder() + name;
    QFile::rename(path, path + ".away");
    EXPECT_EQ(ThrownMessage<ETabulon>([&] { MakeLayout(); }), "Unable to locate " + path);
    QFile::rename(path + ".away", path);
  }
}

TEST_F(ResultDefinitionTest, TheFirstKeyListMapsFieldsToColumns) {
  const auto layout = MakeLayout();
  TResultDefinition &lines = *layout->LineResultDefinition();
  lines.AddKeys(QStringLiteral(" ID, End1.P ,End2.P, P,Loading"));
  lines.AddKeys(QStringLiteral("End2.P, Q"));
  ASSERT_EQ(lines.Keys().size(), 2u);
  EXPECT_EQ(lines.Keys()[0], QStringList({"ID", "End1.P", "End2.P", "P", "Loading"}));
  const std::map<QString, std::vector<int>> columns{{"ID", {0}}, {"P", {1, 2, 3}}, {"Loading", {4}}};
  EXPECT_EQ(lines.Columns(), columns);
}

TEST_F(ResultDefinitionTest, HighlightableNamesNeedOneDescriptionEach) {
  const auto layout = MakeLayout();
  TResultDefinition &lines = *layout->LineResultDefinition();
  EXPECT_EQ(ThrownMessage<ETabulon>([&] { lines.AddThresholdKeys("P, Loading", "Active power"); }),
            "Line: Number of highlightable descriptions does not match number of highlightable options in the XML "
            "Configuration file");
  lines.AddThresholdKeys(" P , Loading", "Active power ,Loading %");
  EXPECT_EQ(lines.ThresholdKeys(), QStringList({"P", "Loading"}));
  EXPECT_EQ(lines.GetThresholdKeys(), QStringList({"P", "Loading"}));
  EXPECT_EQ(lines.KeyDescLookup()[1].second, "Loading %");
}

TEST_F(ResultDefinitionTest, RulesAreStoredPerResultAndPositionAndComeBack) {
  {
    const auto layout = MakeLayout();
    TResultDefinition &busbars = *layout->BusbarResultDefinition();
    busbars.AddThresholdKeys("Vpu, Angle", "Voltage (pu), Angle (deg)");
    busbars.AddThresholdToList("Vpu", "Voltage (pu)", "Less Than", 0.95, clRed);
    busbars.AddThresholdToList("Angle", "Angle (deg)", "Greater Than", 30, clLime);
    busbars.AddThresholdToList("Vpu", "Voltage (pu)", "Greater Than", 1.05, clYellow);
    busbars.AddThresholdToList("Vpu", "Voltage (pu)", "Not equal", 1, clBlue);
    busbars.ClearAll();
    EXPECT_TRUE(busbars.Thresholds().empty());
  }
  EXPECT_EQ(Stored("LFBus"), "-1");
  EXPECT_EQ(Stored("LFBusVpu0Value"), "0.95");
  EXPECT_EQ(Stored("LFBusVpu0Condition"), "Less Than");
  EXPECT_EQ(Stored("LFBusVpu0Color"), QString::number(clRed));
  EXPECT_EQ(Stored("LFBusVpu2Condition"), "Not equal");
  EXPECT_EQ(Stored("LFBusAngle0Value"), "30");

  const auto layout = MakeLayout();
  TResultDefinition &busbars = *layout->BusbarResultDefinition();
  busbars.AddThresholdKeys("Vpu, Angle", "Voltage (pu), Angle (deg)");
  const std::vector<TThreshold *> loaded = busbars.Thresholds();
  ASSERT_EQ(loaded.size(), 4u);
  // By result in the highlightable order, then by position.
  const struct {
    const char *Key, *Condition;
    double Value;
    TColor Colour;
  } expected[] = {{"Vpu", "Less Than", 0.95, clRed},
                  {"Vpu", "Greater Than", 1.05, clYellow},
                  {"Vpu", "Not equal", 1, clBlue},
                  {"Angle", "Greater Than", 30, clLime}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded[i]->Key(), expected[i].Key) << i;
    EXPECT_EQ(loaded[i]->Condition(), expected[i].Condition) << i;
    EXPECT_EQ(loaded[i]->ThresValue(), expected[i].Value) << i;
    EXPECT_EQ(loaded[i]->Color(), expected[i].Colour) << i;
  }
  EXPECT_EQ(loaded[3]->Description(), "Angle (deg)");

  // Reduced to one rule on Vpu: the two positions stored after it go from the file.
  busbars.DeleteThresholdFromList(2);
  busbars.DeleteThresholdFromList(1);
  busbars.ClearAll();
  EXPECT_EQ(Stored("LFBusVpu0Condition"), "Less Than");
  for (const char *gone : {"LFBusVpu1Value", "LFBusVpu1Condition", "LFBusVpu1Color", "LFBusVpu2Value",
                           "LFBusVpu2Condition", "LFBusVpu2Color"})
    EXPECT_EQ(Stored(gone), "<none>") << gone;
  EXPECT_EQ(Stored("LFBusAngle0Condition"), "Greater Than");
}

TEST_F(ResultDefinitionTest, PositionsBeyondTwentyAreNeitherStoredNorRead) {
  {
    const auto layout = MakeLayout();
    TResultDefinition &busbars = *layout->BusbarResultDefinition();
    busbars.AddThresholdKeys("Vpu", "Voltage (pu)");
    for (int i = 0; i < 23; ++i)
      busbars.AddThresholdToList("Vpu", "Voltage (pu)", "Greater Than", i, clRed);
  }
  EXPECT_EQ(Stored("LFBusVpu20Value"), "20");
  EXPECT_EQ(Stored("LFBusVpu21Condition"), "<none>");
  Persist->WriteValue(QStringLiteral("LFBusVpu21Condition"), QStringLiteral("Less Than"));
  const auto layout = MakeLayout();
  TResultDefinition &busbars = *layout->BusbarResultDefinition();
  busbars.AddThresholdKeys("Vpu", "Voltage (pu)");
  EXPECT_EQ(busbars.Thresholds().size(), 21u);
}

TEST_F(ResultDefinitionTest, ThresholdsByPositionAndByKey) {
  const auto layout = MakeLayout();
  TResultDefinition &busbars = *layout->BusbarResultDefinition();
  TThreshold *threshold = nullptr;
  EXPECT_FALSE(busbars.GetThreshold(0, threshold, false));
  ASSERT_TRUE(busbars.GetThreshold(2, threshold, true));
  ASSERT_EQ(busbars.Thresholds().size(), 3u);
  for (const TThreshold *made : busbars.Thresholds()) {
    EXPECT_EQ(made->Key(), "");
    EXPECT_EQ(made->Condition(), "Less Than");
    EXPECT_EQ(made->ThresValue(), 0);
    EXPECT_EQ(made->Color(), clBlue);
  }
  EXPECT_EQ(threshold, busbars.Thresholds()[2]);

  busbars.AddThresholdKeys("Vpu, Angle", "Voltage (pu), Angle (deg)");
  // The description chooses the key, whatever its letter case.
  busbars.UpdateThreshold(busbars.Thresholds()[0], "voltage (PU)", clRed, 0.9, "Less Than");
  EXPECT_EQ(busbars.Thresholds()[0]->Key(), "Vpu");
  // A description no highlightable result has becomes the key itself.
  busbars.UpdateThreshold(busbars.Thresholds()[1], "Frequency", clRed, 50, "Equal");
  EXPECT_EQ(busbars.Thresholds()[1]->Key(), "Frequency");
  // Every rule's key is in the map, the blank ones made above too.
  EXPECT_EQ(busbars.GetThresholdKeys(), QStringList({"Vpu", "Angle", "", "Frequency"}));
  // Further rules are copies of the first.
  ASSERT_TRUE(busbars.GetThreshold(3, threshold, true));
  EXPECT_EQ(threshold->Key(), "Vpu");
  EXPECT_EQ(threshold->ThresValue(), 0.9);

  ASSERT_TRUE(busbars.GetThreshold(QStringLiteral("End1.VPU"), threshold));
  EXPECT_EQ(threshold, busbars.Thresholds()[3]);
  std::vector<TThreshold *> withKey;
  EXPECT_EQ(busbars.GetThresholdsWithKey("vpu", withKey), 2);
  EXPECT_FALSE(ThrownMessage<ETabulon>([&] { busbars.DeleteThresholdFromList(4); }).isEmpty());
}

TEST_F(ResultDefinitionTest, RowsOfOneElementShareTheirBand) {
  const auto layout = MakeLayout();
  TResultDefinition &busbars = *layout->BusbarResultDefinition();
  // Sequence numbers 1, 1, 2, 3, 3, 3, 4; the second row's angle is empty.
  TqvTableGrid *grid = BusbarGrid(busbars, {{1, "1"}, {1, "1"}, {2, "1"}, {3, "1"}, {3, "1"}, {3, "1"}, {4, "1"}});
  const int first = grid->FixedRows();
  grid->SetCellAsString(4, first + 1, QString());
  busbars.RefreshColours();
  const TColor bands[] = {clWhite, clWhite, clSilver, clWhite, clWhite, clWhite, clSilver};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(busbars.RowRepresentsSameAsLast(first + i), i == 1 || i == 4 || i == 5) << i;
    EXPECT_EQ(grid->GetCellColour(3, first + i), bands[i]) << i;
  }
  EXPECT_EQ(grid->GetCellColour(4, first + 1), TResultDefinition::EmptyCellColour);
  EXPECT_EQ(grid->GetCellColour(1, first), TResultDefinition::EmptyCellColour);
}

TEST_F(ResultDefinitionTest, RulesColourTheCellsTheyMeet) {
  const struct {
    const char *Name;
    std::vector<std::tuple<const char *, const char *, double, TColor>> Rules; // key, condition, value, colour
    std::vector<TColor> Colours; // of the cells 0.90, 1.00, 1.10, 1.0504, "", ##.###
  } cases[] = {
      {"a band of one colour colours only between",
       {{"Vpu", "Greater Than", 0.95, clRed}, {"Vpu", "Less Than", 1.05, clRed}},
       {clWhite, clRed, clWhite, clSilver, TResultDefinition::EmptyCellColour, clSilver}},
      {"two colours: each its own side, the later one between",
       {{"Vpu", "Greater Than", 0.95, clRed}, {"Vpu", "Less Than", 1.05, clLime}},
       {clLime, clLime, clRed, clRed, TResultDefinition::EmptyCellColour, clLime}},
      {"a rule on a result without a column is passed over",
       {{"Frequency", "Less Than", 100, clYellow}, {"Vpu", "Equal", 1, clLime}, {" Vpu ", "Greater Than", 1.05, clRed}},
       {clWhite, clLime, clRed, clSilver, TResultDefinition::EmptyCellColour, clSilver}},
  };
  for (const auto &c : cases) {
    const auto layout = MakeLayout();
    TResultDefinition &busbars = *layout->BusbarResultDefinition();
    // 1.0504 shows as 1.05 with the table's three decimal places and is not above 1.05.
    TqvTableGrid *grid = BusbarGrid(busbars, {{1, "0.9"}, {2, "1"}, {3, "1.1"}, {4, ""}, {5, ""}, {6, ""}});
    const int first = grid->FixedRows();
    grid->SetCellAsFloat(3, first + 3, 1.0504);
    grid->SetCellAsFloat(3, first + 5, -7031987.0);
    for (const auto &[key, condition, value, colour] : c.Rules)
      busbars.AddThresholdToList(key, key, condition, value, colour);
    busbars.RefreshColours();
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(grid->GetCellColour(3, first + i), c.Colours[i]) << c.Name << ", row " << i;
  }
}

} // namespace
