#include "network/Generator.h"

#include "network/ElementDraw.h"
#include "network/NeutralEarthRows.h"
#include "network/core/HotspotCollection.h"
#include "tests/support/ElementHandlerFixture.h"

#include <QPainter>

namespace {

// Network 12, state 3 with the program's handlers, an 11 kV busbar 1 from (100, 100) and the
// one-busbar symbols of the fixture.
class GeneratorTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    FNeutrals = ProgramSettings.ShowGeneratorNeutrals;
    AddOneBusbarSymbols();
    UseStandardHandlers();
    AddBusbar(1, {100, 100}, 400, 6, 11);
    Load(tcBusbar, 1);
  }
  void TearDown() override {
    ProgramSettings.ShowGeneratorNeutrals = FNeutrals;
    ElementHandlerTest::TearDown();
  }

  TGenerator &Generator() { return Handler<TGenerator>(tcSynchronousMachine); }

  // A machine hanging 50 units below the busbar with both an AVR and a governor key.
  TDrawElementRec &Machine(int32_t seq, int intval1, int intval4, int intval6 = 0) {
    AppendEd(tcSynchronousMachine, seq, QString("G%1").arg(seq), 1, 0, {},
             {{"INTVAL1", intval1}, {"INTVAL4", intval4}, {"INTVAL6", intval6}, {"KEY2CODE", 65537}, {"KEY3CODE", 65537}});
    AppendGr(tcSynchronousMachine, seq, {0, 0}, {{100 + 100 * seq, 100}, {100 + 100 * seq, 150}});
    return Load(tcSynchronousMachine, seq);
  }

  bool FNeutrals = false;
};

TEST_F(GeneratorTest, GridInfeedShowsNoAvrOrGovernorWhateverItsKeys) {
  struct TCase {
    const char *Name;
    int Intval1, Intval4, Intval6;
    int32_t Subtype;
    int Block;
    const char *Menu;
  } cases[] = {{"grid infeed", 1, 10, 0, 10, 2, ""},
               {"machine told to hide them", 2, 0, 1, 2, 0, ""},
               {"synchronous motor", 1, 0, 0, 1, 1, "AVR && Governor Symbols"},
               {"synchronous generator", 2, 0, 0, 2, 0, "AVR && Governor Symbols"}};
  int32_t seq = 0;
  for (const TCase &c : cases) {
    const TDrawElementRec &rec = Machine(++seq, c.Intval1, c.Intval4, c.Intval6);
    const TElementHeaderRec &header = *headers.FindElement(tcSynchronousMachine, seq);
    EXPECT_EQ(rec.Subtype, c.Subtype) << c.Name;
    EXPECT_EQ(&Generator().GetSymbolBlock(rec, header), &Generator().SymbolBlock(c.Block)) << c.Name;
    EXPECT_EQ(Generator().AdditionalSymbolsName(rec), c.Menu) << c.Name;
    EXPECT_EQ(hotspots.IndexOf(tcSynchronousMachine, seq, hkAvrSymbol) >= 0, *c.Menu != 0) << c.Name;
    EXPECT_EQ(hotspots.IndexOf(tcSynchronousMachine, seq, hkGovernorSymbol) >= 0, *c.Menu != 0) << c.Name;
  }
}

// Printed with vectors a grid infeed is its box with two lines across it and "GRID" between
// them; a machine is a circle.
TEST_F(GeneratorTest, GridInfeedPrintsAsABoxAndAMachineAsACircle) {
  Machine(1, 1, 10);
  Machine(2, 2, 0);
  ElementDrawState().PrintUsingVectors = true;
  QImage image(400, 250, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter canvas(&image);
    for (int32_t seq : {1, 2})
      Generator().PrintElement(*drawn.FindElement(tcSynchronousMachine, seq),
                               *headers.FindElement(tcSynchronousMachine, seq), true, {}, 1.0, canvas);
  }
  ElementDrawState().PrintUsingVectors = false;
  const auto ink = [&](int x, int y) { return image.pixel(x, y) != qRgb(255, 255, 255); };
  // The infeed's box runs from (185, 150) to (215, 180); the machine's circle from (285, 150).
  EXPECT_TRUE(ink(185, 170));
  EXPECT_TRUE(ink(215, 155));
  EXPECT_TRUE(ink(186, 180) || ink(186, 179));
  int across = 0;
  for (int y = 151; y < 180; ++y)
    across += ink(188, y) ? 1 : 0;
  EXPECT_GE(across, 2); // the two lines across the box
  EXPECT_FALSE(ink(286, 151)); // a circle leaves the corners clear
  EXPECT_TRUE(ink(300, 150) || ink(300, 151));
}

TEST_F(GeneratorTest, NeutralEarthingFollowsTheNewestEarthRowOfTheMachine) {
  ProgramSettings.ShowGeneratorNeutrals = true;
  struct TCase {
    const char *Name;
    std::vector<std::tuple<int, int, double>> Rows; // STATEID, RECTYPE, REALVAL1
    int32_t Earthing;
  } cases[] = {{"no earth row", {}, 0},
               {"solidly earthed", {{3, 0, 0.0}}, 1},
               {"through an impedance", {{3, 0, 5.0}}, 2},
               {"the newest state's row is deleted", {{3, -1, 5.0}, {0, 0, 5.0}}, 0},
               {"the newest state's row decides", {{3, 0, 0.0}, {0, 0, 5.0}}, 1}};
  int32_t seq = 0, earthSeq = 0;
  for (const TCase &c : cases) {
    ++seq;
    for (const auto &[state, rectype, r1] : c.Rows)
      AddElement(tcNeutralEarth, ++earthSeq, "",
                 {{"STATEID", state}, {"RECTYPE", rectype}, {"REALVAL1", r1}, {"PARENTTC", tcSynchronousMachine},
                  {"PARENTSEQ", seq}});
    EXPECT_EQ(TGenerator::ReadNeutralEarthing(*ed, seq), c.Earthing) << c.Name;
    // The same from the table's neutral earths read in one pass, as a network's load reads them.
    const TNeutralEarthRows reading(*ed);
    ASSERT_NE(TNeutralEarthRows::Of(*ed, tcSynchronousMachine, seq), nullptr);
    EXPECT_EQ(TGenerator::ReadNeutralEarthing(*ed, seq), c.Earthing) << c.Name << ", read once";
  }
  ProgramSettings.ShowGeneratorNeutrals = false;
  EXPECT_EQ(TGenerator::ReadNeutralEarthing(*ed, 2), 0);
}

// A machine moved from busbar 1 onto busbar 2 (both 11 kV) is compared with its library
// data: its rated voltage (record 0, REALVAL3), or the voltage of its sub-record's library
// data (record 1, REALVAL2) where it has one. The warnings leave the machine connected.
TEST_F(GeneratorTest, MachineMovedToAnotherBusbarIsWarnedOfAnUnsuitableVoltage) {
  AddBusbar(2, {100, 300}, 400, 6, 11);
  Load(tcBusbar, 2);
  struct TCase {
    const char *Name;
    int Intval4;
    double Rated;
    std::optional<double> SubRecordKv;
    const char *Box;
  } cases[] = {
      {"rated at the busbar voltage", 0, 11, std::nullopt, ""},
      {"rated below", 0, 10, std::nullopt, "The rated voltage of the machine is below the busbar voltage."},
      {"rated above 1.2 times", 0, 14, std::nullopt,
       "The rated voltage of the machine is more than 1.2 times the busbar voltage."},
      {"sub-record data far off", 0, 11, 20.0,
       "The voltage of the generator's library data lies outside 0.8 to 1.2 times the busbar voltage."},
      {"sub-record data decides", 0, 30, 11.0, ""},
      {"a grid infeed is not checked", 10, 30, std::nullopt, ""},
  };
  int32_t seq = 0;
  for (const TCase &c : cases) {
    ++seq;
    const int32_t key = AddLibraryRecord(seq, tcSynchronousMachine, 0, {{"REALVAL3", c.Rated}});
    AppendEd(tcSynchronousMachine, seq, QString("G%1").arg(seq), 1, 0, {},
             {{"INTVAL1", 2}, {"INTVAL4", c.Intval4}, {"KEY1LIB", 1}, {"KEY1CODE", key}});
    AppendGr(tcSynchronousMachine, seq, {0, 0}, {{100 + 20 * seq, 100}, {100 + 20 * seq, 150}});
    if (c.SubRecordKv) {
      const int32_t subKey = AddLibraryRecord(100 + seq, 2052, 1, {{"REALVAL2", *c.SubRecordKv}});
      AppendEd(2052, seq, "", 0, 0, {}, {{"KEY1LIB", 1}, {"KEY1CODE", subKey}});
    }
    Load(tcSynchronousMachine, seq);
    Boxes.Clear();
    TMoveCollection moves;
    ASSERT_TRUE(Generator().SnapshotForMove(drawn, headers, moves, {tcSynchronousMachine, seq, 0, 1}, hotspots));
    TMoveDrop drop;
    drop.Target = {tcBusbar, 2, 0, hkSymbol};
    drop.ConnectRequested = true;
    drop.ElementTable = ed.get();
    EXPECT_TRUE(Generator().FinishMove(drawn, headers, moves, *moves.GetItem(0), drop, hotspots)) << c.Name;
    EXPECT_EQ(drawn.FindElement(tcSynchronousMachine, seq)->Busbar1, 2) << c.Name;
    const std::vector<QString> texts = Boxes.Texts();
    EXPECT_EQ(QStringList(texts.begin(), texts.end()).join("|"), c.Box) << c.Name;
  }
}

} // namespace
