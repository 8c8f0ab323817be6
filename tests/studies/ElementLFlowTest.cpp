/*
 * Checks how load-flow adapters turn stored rows into the records the engine module receives. A
 * test stores element rows and library keys through the fixture, has the adapter for a type code
 * build a record and pass it, then reads back the recorded call. Branch elements also depend on
 * the chain of switches hanging from their row, which decides whether each end is in service. The
 * failure tests look instead at the message boxes, the focused element and the calls made.
 */
#include "studies/ElementLFlow.h"

#include "foundation/ElementTypes.h"
#include "tests/support/LoadflowFixture.h"

// A switch belongs to a branch only through CHILDTC and CHILDSEQ in the branch's row, so a test
// that stores switches has to link the first one there itself.
class ElementLFlowTest : public LoadflowTest {
protected:
  // A line or cable key whose record 0 holds REALVALn = n + 0.25 and INTVAL1 = 7.
  int32_t BranchKey(int id, int typecode) {
    // Each column gets a value of its own, so a record field filled from the wrong column shows
    // up: REALVAL4 gives 4.25, REALVAL5 gives 5.25.
    TValues values{{"INTVAL1", 7}};
    for (int n = 1; n <= 10; ++n)
      values[QStringLiteral("REALVAL%1").arg(n)] = n + 0.25;
    return Key(id, QStringLiteral("KEY%1").arg(id), typecode, values);
  }
  void Branch(int tc, int seq, int32_t key, TValues more = {}) {
    TValues values{{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", key}};
    // A range insert keeps entries already present, so the extra values can add columns but cannot
    // replace the busbars or the key set above.
    values.insert(more.begin(), more.end());
    Element(tc, seq, values);
  }
  // A childSeq of 0 writes a CHILDTC of 0 as well, which ends the chain at this switch.
  void Switch(int seq, int busbar, bool closed, int childSeq = 0) {
    Element(tcSwitch, seq,
            {{"BUSBAR1", busbar}, {"INTVAL1", closed ? 1 : 0}, {"CHILDTC", childSeq ? tcSwitch : 0}, {"CHILDSEQ", childSeq}});
  }
};

TEST_F(ElementLFlowTest, BusbarAndBusSectionRecordsTakeTheirRowValues) {
  Element(tcBusbar, 5, {{"ELEMENT_NAME", "BUS A"}, {"REALVAL1", 11.0}, {"REALVAL2", 50.0}, {"REALVAL3", 1.02}, {"REALVAL4", 0.5}});
  const auto bus = Pass(tcBusbar, 5).As<TLfBusbarData>();
  EXPECT_EQ(Module->Calls().back().Entry, "LoadBusbarData");
  EXPECT_EQ(bus.Seqno, 5);
  EXPECT_EQ(bus.TypeCode, tcBusbar);
  // Names fill a fixed width of 12 characters, padded with spaces; a longer one is cut, as the bus
  // section's name below shows.
  EXPECT_EQ(Text(bus.Name, 12), "BUS A       ");
  EXPECT_FLOAT_EQ(bus.RealVal1, 11.0f);
  EXPECT_FLOAT_EQ(bus.RealVal2, 50.0f);
  EXPECT_FLOAT_EQ(bus.RealVal3, 1.02f);
  EXPECT_FLOAT_EQ(bus.RealVal4, 0.5f);

  Element(tcBusSection, 3, {{"ELEMENT_NAME", "A NAME LONGER THAN TWELVE"}, {"BUSBAR1", 5}, {"BUSBAR2", 6},
                            {"INTVAL1", 1}, {"REALVAL1", 2.5}, {"REALVAL2", 0.01}});
  const auto section = Pass(tcBusSection, 3).As<TLfBusSectionData>();
  EXPECT_EQ(Module->Calls().back().Entry, "LoadBusSectionData");
  EXPECT_EQ(section.Seqno, 3);
  EXPECT_EQ(section.TypeCode, tcBusSection);
  EXPECT_EQ(section.Busbar1, 5);
  EXPECT_EQ(section.Busbar2, 6);
  EXPECT_EQ(section.IntVal1, 1);
  EXPECT_EQ(Text(section.Name, 12), "A NAME LONGE");
  EXPECT_FLOAT_EQ(section.RealVal1, 2.5f);
  EXPECT_FLOAT_EQ(section.RealVal2, 0.01f);
}

TEST_F(ElementLFlowTest, LineRecordTakesRowAndLibraryValues) {
  const int32_t key = BranchKey(4, tcLine);
  Branch(tcLine, 8, key, {{"ELEMENT_NAME", "L8"}, {"INTVAL1", 3}, {"REALVAL1", 2.75}});
  const auto line = Pass(tcLine, 8).As<TLfLineCableData>();
  EXPECT_EQ(Module->Calls().back().Entry, "LoadLineData");
  EXPECT_EQ(line.Seqno, 8);
  EXPECT_EQ(line.TypeCode, tcLine);
  EXPECT_EQ(line.Busbar1, 1);
  EXPECT_EQ(line.Busbar2, 2);
  EXPECT_EQ(line.InService1, 1);
  EXPECT_EQ(line.InService2, 1);
  EXPECT_EQ(Text(line.Name, 12), "L8          ");
  EXPECT_EQ(line.IntVal1, 3);
  EXPECT_FLOAT_EQ(line.RealVal1, 2.75f);
  EXPECT_EQ(Text(line.KeyName, 12), "KEY4        ");
  EXPECT_FLOAT_EQ(line.LibRealVal4, 4.25f);
  EXPECT_EQ(line.LibIntVal1, 7);
  const float tail[] = {line.LibRealVal5, line.LibRealVal6, line.LibRealVal7,
                        line.LibRealVal8, line.LibRealVal9, line.LibRealVal10};
  // The six fields run on from REALVAL5, so index 0 expects 5.25 and index 5 expects 10.25.
  for (int i = 0; i < 6; ++i)
    EXPECT_FLOAT_EQ(tail[i], 5.25f + float(i)) << i;
}

// Lines follow the data state's rating selection, every other kind its own row's INTVAL3; a
// selection outside 1 to 3 takes the winter rating.
TEST_F(ElementLFlowTest, RatingFollowsTheSelectionOfItsKind) {
  const int32_t lineKey = BranchKey(4, tcLine);
  const int32_t cableKey = BranchKey(5, tcCable);
  Branch(tcLine, 1, lineKey);
  // The row's own 3 picks REALVAL3, so the cable must stay at 3.25 while the study's selection
  // changes from 1 to 2.
  Branch(tcCable, 1, cableKey, {{"INTVAL3", 3}});
  const struct {
    int TypeCode;
    int RatingSel;
    float Rating;
  } cases[] = {{tcLine, 1, 1.25f}, {tcLine, 2, 2.25f}, {tcLine, 3, 3.25f}, {tcLine, 0, 1.25f},
               {tcLine, 4, 1.25f}, {tcCable, 1, 3.25f}, {tcCable, 2, 3.25f}};
  for (const auto &c : cases) {
    // The selection is shared study state, so it has to be set before the adapter builds the
    // record.
    Study->RatingSel = c.RatingSel;
    const auto record = Pass(c.TypeCode, 1).As<TLfLineCableData>();
    EXPECT_FLOAT_EQ(record.Rating, c.Rating) << c.TypeCode << " selection " << c.RatingSel;
  }
  // The last case is a cable, so the latest call must be the cable entry although both kinds share
  // one record type.
  EXPECT_EQ(Module->Calls().back().Entry, "LoadCableData");
}

TEST_F(ElementLFlowTest, AnOpenSwitchAtBusbarTwoTakesEndTwoOut) {
  Branch(tcLine, 1, BranchKey(4, tcLine), {{"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  // The open switch comes first and a closed one follows, so the walk must keep end two out after
  // meeting the second switch.
  Switch(1, 2, false, 2); // open, at Busbar2
  Switch(2, 1, true);     // closed, at Busbar1
  const auto line = Pass(tcLine, 1).As<TLfLineCableData>();
  EXPECT_EQ(line.InService1, 1);
  EXPECT_EQ(line.InService2, 0);
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ElementLFlowTest, SwitchesThatAreDeletedOrAtNeitherEndLeaveTheLineIn) {
  Branch(tcLine, 1, BranchKey(4, tcLine), {{"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  // This switch is open at Busbar1 and would take end one out if it counted; CONTROL -1 marks it
  // deleted. Switch 2 is open too, but busbar 9 is neither end of the line.
  Element(tcSwitch, 1, {{"BUSBAR1", 1}, {"INTVAL1", 0}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 2}, {"CONTROL", -1}});
  Switch(2, 9, false);
  const auto line = Pass(tcLine, 1).As<TLfLineCableData>();
  EXPECT_EQ(line.InService1, 1);
  EXPECT_EQ(line.InService2, 1);
}

// A damaged chain of child elements hides which switches the element has: it is reported and
// the element is not built on the switches found so far. A chain leading back to a switch
// already passed would otherwise be followed for ever.
TEST_F(ElementLFlowTest, ADamagedChildChainIsReportedAndFailsTheBuild) {
  struct TCase {
    const char *What;
    int Line, FirstChild;
    std::vector<std::tuple<int, int, bool, int>> Switches; // number, busbar, closed, child
  };
  // The first chain runs from switch 1 to 2 and back to 1. The second points at switch 4, which is
  // never stored, and the third reaches switch 6, whose child 5 is not there. Rows stay from case
  // to case, so the numbers differ to keep an earlier case from supplying a missing switch.
  const TCase cases[] = {
      {"back to a switch passed", 1, 1, {{1, 1, false, 2}, {2, 7, true, 1}}},
      {"first child missing", 2, 4, {}},
      {"second child missing", 3, 6, {{6, 2, false, 5}}},
  };
  const int32_t key = BranchKey(4, tcLine);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    Branch(tcLine, c.Line, key, {{"CHILDTC", tcSwitch}, {"CHILDSEQ", c.FirstChild}});
    for (const auto &[seq, busbar, closed, child] : c.Switches)
      Switch(seq, busbar, closed, child);
    // Cleared after the rows are stored, so that the first text is the one the build reports.
    Boxes.Clear();
    EXPECT_FALSE(Builds(tcLine, c.Line));
    ASSERT_FALSE(Boxes.Texts().empty());
    EXPECT_TRUE(Boxes.Texts()[0].startsWith(Message(1, {"2", QString::number(c.Line)})))
        << Boxes.Texts()[0].toStdString();
  }
}

TEST_F(ElementLFlowTest, SeriesElementRecordTakesRowAndLibraryValues) {
  const int32_t key = Key(6, "SERIES", tcSeriesElement,
                          {{"REALVAL1", 1.5}, {"REALVAL2", 2.5}, {"INTVAL1", 4}, {"REALVAL3", 3.5}, {"REALVAL4", 4.5}}, 3);
  Branch(tcSeriesElement, 2, key, {{"INTVAL2", 9}});
  const auto series = Pass(tcSeriesElement, 2).As<TLfSeriesElementData>();
  EXPECT_EQ(Module->Calls().back().Entry, "LoadSeriesElementData");
  EXPECT_EQ(series.Seqno, 2);
  EXPECT_EQ(series.TypeCode, tcSeriesElement);
  EXPECT_EQ(series.Busbar1, 1);
  EXPECT_EQ(series.Busbar2, 2);
  // With flags of 0 or 1, a sum of 2 needs both ends in service.
  EXPECT_EQ(series.InService1 + series.InService2, 2);
  EXPECT_EQ(series.IntVal2, 9);
  EXPECT_EQ(Text(series.KeyName, 12), "SERIES      ");
  EXPECT_FLOAT_EQ(series.LibRealVal1, 1.5f);
  EXPECT_FLOAT_EQ(series.LibRealVal2, 2.5f);
  EXPECT_EQ(series.LibIntVal1, 4);
  EXPECT_FLOAT_EQ(series.LibRealVal3, 3.5f);
  EXPECT_FLOAT_EQ(series.LibRealVal4, 4.5f);
  EXPECT_EQ(series.LibSubclass, 3);
}

TEST_F(ElementLFlowTest, AMissingLibraryKeyFailsTheBuildAndFocusesTheElement) {
  // The code packs the key number into the upper 16 bits and the record into the lower ones: 9 *
  // 65536 + 1 = 589825, which the message gives back as (9,1). No such key is stored here.
  Branch(tcCable, 4, (9 << 16) | 1);
  EXPECT_FALSE(Builds(tcCable, 4));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].endsWith("TStudyMainForm.LocateLibraryKey: Unable to locate record (9,1)"));
  EXPECT_EQ(Focused, (std::vector<std::pair<int, int>>{{tcCable, 4}}));
  // A failed build must stop before the module is called at all.
  EXPECT_EQ(Module->Calls().size(), 0u);
}

TEST_F(ElementLFlowTest, EngineRefusalOfARecordFailsThePassWithTheKindsMessage) {
  Element(tcBusbar, 2);
  Canned.Failures = {{"LoadBusbarData", 3}};
  auto adapter = CreateElementLFlow(tcBusbar, *Study);
  // The build has to succeed first, so that the failure below can only come from the engine's
  // refusal.
  ASSERT_TRUE(adapter->BuildRecord(Row(tcBusbar, 2)));
  EXPECT_FALSE(adapter->PassRecord());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].endsWith("Error in LoadBusbarData. Error No.3"));
  // Unlike a missing library key, a refusal by the engine moves the focus to no element.
  EXPECT_TRUE(Focused.empty());
}

// The factory answers these codes with a null pointer, so a caller must test the result before
// using it.
TEST_F(ElementLFlowTest, CodesWithoutAnAdapterAreNeverPassed) {
  for (int code : {tcSwitch, tcProtectionDevice, tcAvr, tcGovernor})
    EXPECT_EQ(CreateElementLFlow(code, *Study), nullptr) << code;
}
