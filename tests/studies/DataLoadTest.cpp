#include "studies/DataLoad.h"

#include "foundation/ElementTypes.h"
#include "library/core/LibraryTables.h"
#include "network/UserDefinedFields.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/ResultsLoadingFixture.h"

#include <gtest/gtest.h>

namespace {

// The element data of network 17's base state with the library its row names; library reals
// hold their column number + 0.5, so a line names the column it read.
class DataLoadTest : public ResultsLoadingTest {
protected:
  void SetUp() override {
    ResultsLoadingTest::SetUp();
    CreateLib("RELAYS", NetDBFolder());
    WriteTestCatalogue(Root(), "12\t10\t3\tSwitchboard\n");
  }
  // Key id, version 1, its rows numbered from firstRec; a row's values are given over the
  // column-number reals.
  void Key(int id, int tc, int subclass, const std::vector<TValues> &rows, int firstRec = 0) {
    id += KeyBase;
    AddKey(NetDBFolder(), "RELAYS", id, QStringLiteral("K%1").arg(id), tc, subclass, 1);
    int rec = firstRec;
    for (const TValues &given : rows) {
      TValues values;
      for (int n = 1; n <= 30; ++n)
        values[QStringLiteral("REALVAL%1").arg(n)] = n + 0.5;
      for (const auto &[name, value] : given)
        values[name] = value;
      AddData(NetDBFolder(), "RELAYS", id, 1, rec++, tc, subclass, values);
    }
  }
  // Key ids of the tests are counted from past the library's header row.
  static constexpr int KeyBase = 10;
  static int Code(int id) { return TqvLibCode::Make(id + KeyBase, 1); }
  void SelectItems(const std::vector<std::pair<int, int>> &kindsAndLast) {
    std::vector<TResultItem> items;
    for (const auto &[kind, last] : kindsAndLast)
      for (int item = 1; item <= last; ++item)
        items.push_back({0, kind, item});
    Select(items);
  }
  const std::vector<TSentLabel> &LoadData() {
    Window.Sent.clear();
    const auto loader = MakeResultsLoad(stElementData, Window);
    TTable t(Working(), ElementTable());
    t.Open();
    t.First();
    loader->LoadResults(t);
    return Window.Sent;
  }
  const TSentLabel *Label(int tc, int seq, int index = 0) const {
    for (const TSentLabel &l : Window.Sent)
      if (l.TypeCode == tc && l.SeqNo == seq && l.Index() == index)
        return &l;
    return nullptr;
  }
};

TEST_F(DataLoadTest, EachKindShowsItsElementAndLibraryValues) {
  Window.Options.DecimalPlaces = 2;
  Key(1, tcLine, 0, {{}});
  Key(2, tcCable, 0, {{}});
  Key(3, tcTapChanger, 0, {{}});
  Key(4, tcInductionMachine, 1, {{}});
  Key(5, tcSynchronousMachine, 0, {{}});
  Key(6, tcSeriesElement, 0, {{}});
  const auto keyed = [](int id) { return TValues{{"KEY1LIB", 1}, {"KEY1CODE", Code(id)}}; };
  const auto with = [](TValues values, const TValues &more) {
    values.insert(more.begin(), more.end());
    return values;
  };
  Element(tcBusbar, 1, {{"REALVAL1", 11.0}, {"REALVAL2", 50.0}, {"REALVAL3", 250.0}, {"REALVAL4", 80.0},
                        {"INTVAL1", 3}, {"REALVAL5", 609.6}, {"REALVAL6", 25.0}});
  Element(tcLine, 1, with(keyed(1), {{"INTVAL1", 2}, {"REALVAL1", 3.5}}));
  Element(tcCable, 1, with(keyed(2), {{"INTVAL1", 1}, {"REALVAL1", 0.25}, {"INTVAL3", 2}}));
  Element(tcCable, 2, with(keyed(2), {{"INTVAL1", 1}, {"REALVAL1", 0.25}, {"INTVAL3", 4}}));
  Element(tcTapChanger, 1, with(keyed(3), {{"REALVAL1", 1.05}, {"REALVAL2", 0.95}, {"REALVAL3", 0.1}, {"REALVAL4", 0.2},
                                           {"INTVAL2", 2}}));
  Element(tcSwitch, 1, {{"INTVAL3", 0}, {"REALVAL1", 350.0}, {"REALVAL2", 200.0}, {"REALVAL3", 0.1}});
  Element(tcInductionMachine, 1, with(keyed(4), {{"INTVAL2", 3}}));
  Element(tcSynchronousMachine, 1, with(keyed(5), {{"INTVAL2", 2}, {"INTVAL4", 0}}));
  Element(tcSynchronousMachine, 2, {{"INTVAL4", 10}, {"REALVAL2", 500.0}, {"REALVAL3", 12.0}, {"REALVAL4", 300.0},
                                    {"REALVAL5", 9.0}});
  Element(tcShunt, 1, {{"INTVAL3", 2}, {"INTVAL1", 1}});
  Element(tcBusSection, 1, {{"REALVAL1", 1.5}, {"REALVAL2", 2.5}, {"REALVAL3", 3.5}});
  Element(tcSeriesElement, 1, with(keyed(6), {{"INTVAL1", 1}}));
  Element(tcWindTurbineGenerator, 1, {{"INTVAL1", 0}, {"INTVAL2", 4}, {"REALVAL1", 12.0}, {"REALVAL2", 2.5}, {"KEY1CODE", 0}});
  Element(tcLine, 2, with(keyed(9), {{"INTVAL1", 1}})); // its key is not in the library
  SelectItems({{1, 7}, {2, 12}, {3, 10}, {5, 9}, {6, 4}, {7, 11}, {8, 11}, {142, 5}, {9, 3}, {10, 4}, {14, 6}, {15, 5}});
  LoadData();

  struct Case {
    int TypeCode, SeqNo, Index;
    QStringList Lines;
  } cases[] = {
      {tcBusbar, 1, 0, {"11", "50", "250", "80", "Switchboard", "610 mm", "25 mm"}},
      {tcLine, 1, 0, {"E2_1", "2", "3.5", "1.5", "2.5", "3.5", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5"}},
      {tcLine, 1, 1, {"E2_1", "2", "3.5", "1.5", "2.5", "3.5", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5"}},
      {tcCable, 1, 0, {"E3_1", "1", "0.25", "2.5", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5"}},
      // A cable that names no rating of its key shows no rating.
      {tcCable, 2, 1, {"E3_2", "1", "0.25", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5"}},
      {tcTapChanger, 1, 0, {"0.95", "1.05", "1.5", "2.5", "3.5", "0.1", "0.2", "2", "E5_1"}},
      {tcSwitch, 1, 0, {"E6_1", "350", "200", "0.1"}},
      {tcInductionMachine, 1, 0, {"E7_1", "3", "1.5", "2.5", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5", "11.5"}},
      {tcSynchronousMachine, 1, 0, {"E8_1", "2", "1.5", "2.5", "3.5", "5.5", "6.5", "7.5", "8.5", "9.5", "10.5"}},
      {tcSynchronousMachine, 2, 0, {"E8_2", "500", "12", "300", "9"}},
      {tcShunt, 1, 0, {"E9_1", "2", "1"}},
      {tcBusSection, 1, 0, {"E10_1", "1.5", "2.5", "3.5"}},
      {tcSeriesElement, 1, 1, {"E14_1", "1", "1.5", "2.5", "3.5", "4.5"}},
      {tcWindTurbineGenerator, 1, 0, {"E15_1", "4", "2.5", "12", "DFIG"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type code " << c.TypeCode << " seq " << c.SeqNo << " label " << c.Index);
    const TSentLabel *label = Label(c.TypeCode, c.SeqNo, c.Index);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Lines, c.Lines);
    EXPECT_EQ(label->Flags(), 0);
  }
  EXPECT_EQ(Label(tcLine, 2), nullptr);
  // And the other ends of both cables and the series element.
  EXPECT_EQ(Window.Sent.size(), std::size(cases) + 3);
}

TEST_F(DataLoadTest, WorkingDistanceInMillimetresOrInches) {
  Element(tcBusbar, 1, {{"REALVAL5", 457.2}, {"REALVAL6", 32.0}});
  Select({{0, 1, 6}, {0, 1, 7}});
  LoadData();
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"457 mm", "32 mm"}));
  Window.Options.ArcFlashUnits = 1;
  LoadData();
  // 457.2 mm is 18 in.; 32 mm is 1.2598... in.
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"18 in.", "1.26 in."}));
}

// Windings 1 and 2 follow the key's first row; the next key's rows are never taken for a
// third winding the key lacks.
TEST_F(DataLoadTest, ClassicTransformerShowsOneLabelPerWindingOfItsKey) {
  Key(1, tcTransformer, 0, {{{"INTVAL4", 0}},
                            {{"REALVAL1", 30.0}, {"REALVAL2", 132.0}, {"INTVAL1", 3}},
                            {{"REALVAL1", 30.0}, {"REALVAL2", 33.0}, {"INTVAL1", 1}}});
  Key(2, tcTransformer, 0, {{}, {{"REALVAL1", 99.0}}, {{"REALVAL1", 98.0}}});
  Element(tcTransformer, 1, {{"KEY1LIB", 1}, {"KEY1CODE", Code(1)}, {"INTVAL1", 1}, {"INTVAL2", 3}});
  SelectItems({{4, 10}});
  LoadData();
  ASSERT_EQ(Window.Sent.size(), 3u);
  EXPECT_EQ(Window.Sent[0].TypeCode, tcTransformer);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"E4_1", "1"}));
  EXPECT_EQ(Window.Sent[1].TypeCode, 41);
  EXPECT_EQ(Window.Sent[1].Lines, (QStringList{"30", "132", "3", "3.5", "4.5", "5.5", "6.5", "7.5"}));
  EXPECT_EQ(Window.Sent[2].TypeCode, 42);
  EXPECT_EQ(Window.Sent[2].Lines.mid(0, 3), (QStringList{"30", "33", "1"}));
  for (const TSentLabel &l : Window.Sent)
    EXPECT_EQ(l.SeqNo, 1);

  // Nameplate items are another kind: the classic key shows none of them.
  Select({{0, 143, 1}});
  EXPECT_TRUE(LoadData().empty());
}

// A key entered from nameplate data: rating and voltages in MVA and kV from its windings,
// the no-load loss left blank shows its symbol alone.
TEST_F(DataLoadTest, NameplateTransformerShowsItsNameplateItems) {
  Key(1, tcTransformer, 2,
      {{{"INTVAL4", 1}, {"INTVAL5", 1}, {"REALVAL5", 6.0}, {"REALVAL6", 10.0}, {"REALVAL10", 5000.0},
        {"REALVAL11", QVariant()}},
       {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"INTVAL1", 1}, {"REALVAL3", 0.0}},
       {{"REALVAL1", 1.0}, {"REALVAL2", 0.433}, {"INTVAL1", 3}, {"REALVAL3", -30.0}}});
  Element(tcTransformer, 1, {{"KEY1LIB", 1}, {"KEY1CODE", Code(1)}, {"INTVAL1", 1}, {"INTVAL2", 2}});
  Window.Options.DecimalPlaces = 3;
  Window.Options.IncludeSymbols = true;
  WriteTestCatalogue(Root(), "60\t13000\t14312\tNLL\n60\t13000\t14304\tMVA\n");
  Select({{0, 143, 1}, {0, 143, 4}, {0, 143, 5}, {0, 143, 6}, {0, 143, 7}, {0, 143, 8}, {0, 143, 11}, {0, 143, 12}});
  LoadData();
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].TypeCode, tcTransformer);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"E4_1", "MVA: 1", "11", "0.433", "6", "10", "5000", "NLL: "}));

  // Classic items are another kind: the nameplate key shows none of them.
  SelectItems({{4, 10}});
  EXPECT_TRUE(LoadData().empty());
}

TEST_F(DataLoadTest, WindTurbineItemsFromItsKeysOrItsOwnRow) {
  Key(1, tcInductionMachine, 2, {{{"REALVAL1", 3.6}}});
  Element(tcWindTurbineGenerator, 1, {{"INTVAL1", 1}, {"INTVAL2", 2}, {"KEY3LIB", 1}, {"KEY3CODE", Code(1)}, {"REALVAL1", 11.0}});
  Element(tcWindTurbineGenerator, 2, {{"INTVAL1", 2}, {"KEY3LIB", 1}, {"KEY3CODE", Code(7)}, {"REALVAL1", 9.0}});
  SelectItems({{15, 5}});
  LoadData();
  ASSERT_EQ(Window.Sent.size(), 2u);
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"E15_1", "2", "3.6", "11", "Ind"}));
  // A generator key not in the library leaves its rated power out.
  EXPECT_EQ(Window.Sent[1].Lines, (QStringList{"E15_2", "0", "9", "Sync"}));
}

// User-defined fields follow the kind's items, their symbols whole however long; a
// breaker's fields are those of switches.
TEST_F(DataLoadTest, UserDefinedFieldLinesFollowTheItems) {
  TUserDefinedField owner, rating;
  owner.Typecode = tcBusbar;
  owner.Caption = QStringLiteral("Owner");
  owner.FieldType = ftUdfString;
  owner.MaxChars = 20;
  owner.Symbol = QStringLiteral("OwnerSymbol"); // 11 characters
  owner.TabOrder = Window.Fields.NextTabOrder(tcBusbar);
  Window.Fields.AddField(owner);
  rating.Typecode = tcBusbar;
  rating.Caption = QStringLiteral("Panel");
  rating.FieldType = ftUdfString;
  rating.MaxChars = 20;
  rating.Symbol = QStringLiteral("P");
  rating.TabOrder = Window.Fields.NextTabOrder(tcBusbar);
  Window.Fields.AddField(rating);
  TUserDefinedFieldColl &fields = Window.Fields.GetFieldsOfType(tcBusbar);
  ASSERT_EQ(fields.Count(), 2);
  const int ownerItem = 500 + fields.GetItem(0)->Number();
  fields.GetItem(0)->SetValueText(QStringLiteral("North Grid"));
  fields.GetItem(1)->SetValueText(QStringLiteral("B"));
  Element(tcBusbar, 1, {{"REALVAL1", 11.0}, {"UDFVALUES", fields.SaveValuesToBlob()}});
  Window.Options.IncludeSymbols = true;
  // Only the field chosen: the kind is shown though none of its items is.
  Select({{0, 1, ownerItem}});
  LoadData();
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].Lines, QStringList{"OwnerSymbol: North Grid"});
  Window.Options.IncludeSymbols = false;
  Select({{0, 1, 1}, {0, 1, ownerItem}});
  LoadData();
  EXPECT_EQ(Window.Sent[0].Lines, (QStringList{"11", "North Grid"}));
}

// A breaker with a phase trip unit and none for earth faults: its label ends at the phase
// settings.
TEST_F(DataLoadTest, BreakerWithoutAnEarthTripUnitHasNoItemSix) {
  {
    TLibraryKeyTables library(TDatabase(NetDBFolder()), "RELAYS");
    AppendTripUnitKey(library, *MakeTripUnit(MsThermalMagneticTripUnit, 1.0f), 20);
    const std::unique_ptr<TCbLibData> breaker = BreakerRecord(21, "ACB21");
    AppendBreakerKey(library, *breaker, {{"A", "", 20, 0, {100}}});
  }
  Element(tcBusbar, 3, {{"REALVAL1", 0.4}}, false);
  Element(tcSwitch, 1, {{"INTVAL3", 1}, {"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(21, 1)}, {"INTVAL5", 1},
                        {"REALVAL1", 630.0}, {"BUSBAR1", 3}});
  Element(tcProtectionDevice, 2,
          {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 1}, {"INTVAL1", MsThermalMagneticTripUnit}, {"INTVAL4", 0},
           {"INTVAL2", 1}, {"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(20, 1)}, {"REALVAL2", 100.0}, {"BUSBAR1", 3}},
          false);
  SelectItems({{141, 6}});
  LoadData();
  ASSERT_EQ(Window.Sent.size(), 1u);
  EXPECT_EQ(Window.Sent[0].TypeCode, tcSwitch);
  const QStringList &lines = Window.Sent[0].Lines;
  ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
  EXPECT_EQ(lines[0], "E6_1");
  EXPECT_EQ(lines[3], "630");
  EXPECT_FALSE(lines[4].isEmpty());
}

TEST_F(DataLoadTest, ALibraryThatCannotBeOpenedShowsNothing) {
  AddNetwork(Net, NetDBFolder() + "/MISSING");
  Element(tcBusbar, 1, {{"REALVAL1", 11.0}});
  Select({{0, 1, 1}});
  EXPECT_TRUE(LoadData().empty());
}

} // namespace

#include "diagram/NetDiagWin.h"
#include "network/Network.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QDir>

namespace {

// Show Data on the shipped sample: the 11 kV cable's name and length from its row, its
// resistance from its library key (0.164 ohm/km, the sample's 185 mm2 aluminium core).
class SampleElementDataTest : public SampleLoadFlowTest {};

TEST_F(SampleElementDataTest, ShowDataLabelsTheSampleCable) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  SelectResultItems({{stElementData, tcCable, 1}, {stElementData, tcCable, 3}, {stElementData, tcCable, 5}});
  TViewingOptions &options = *window->Network()->ViewingOptions;
  options.IncludeSymbols = false;
  options.IncludeUnits = false;
  options.DecimalPlaces = 3;
  window->ShowElementData();
  EXPECT_TRUE(window->ElementDataShown());
  const TElementHeaderRec *cable = window->Headers().FindElement(tcCable, 1);
  ASSERT_NE(cable, nullptr);
  for (const auto &label : {cable->ResultTexts[0], cable->ResultTexts[1]}) {
    ASSERT_TRUE(label) << BoxTexts(Boxes);
    EXPECT_EQ(*label, (QStringList{"CAB-B", "2.2", "0.164"}));
  }
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(window->grab().save(QDir(sourcepaths::RenderDir()).filePath("ElementDataLabels.png")));
}

} // namespace
