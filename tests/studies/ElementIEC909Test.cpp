#include "studies/ElementIEC909.h"

#include "foundation/ElementTypes.h"
#include "studies/IEC909Module.h"
#include "tests/support/LoadflowFixture.h"
#include "tests/support/RecordingIEC909Engine.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <map>

namespace {

// The adapters of an IEC 60909 run on the load-flow fixture's data state, passing to a
// recording engine.
class ElementIEC909Test : public LoadflowTest {
protected:
  void SetUp() override {
    LoadflowTest::SetUp();
    Iec = std::make_unique<TIEC909StudyContext>(Engine, StudyForm->Tables(), *StudyForm, StudyForm->ResultWriter());
  }
  void TearDown() override {
    Iec.reset();
    LoadflowTest::TearDown();
  }
  // Builds and passes the element with the adapter of its kind; the engine's record of it.
  TIecRecordedCall PassIec(int tc, int seq) {
    const auto adapter = CreateElementIEC909(tc, *Iec);
    const size_t before = Run->Records.size();
    if (!adapter->LoadElementData(Row(tc, seq)) || !adapter->PassElementData() || Run->Records.size() == before)
      return {};
    return Run->Records.back();
  }
  int32_t BranchKey(int id, int typecode) {
    TValues values{{"INTVAL1", 7}};
    for (int n = 1; n <= 10; ++n)
      values[QStringLiteral("REALVAL%1").arg(n)] = n + 0.25;
    return Key(id, QStringLiteral("KEY%1").arg(id), typecode, values);
  }
  void Switch(int seq, int busbar, bool closed, int childSeq = 0) {
    Element(tcSwitch, seq,
            {{"BUSBAR1", busbar}, {"INTVAL1", closed ? 1 : 0}, {"CHILDTC", childSeq ? tcSwitch : 0}, {"CHILDSEQ", childSeq}});
  }
  // A transformer key whose winding w has the connection given and REALVALn = 10 w + n.
  int32_t TxKey(int id, std::vector<int> connections) {
    const int32_t key = Key(id, "TXKEY", tcTransformer, {{"INTVAL1", 2}});
    for (int w = 1; w <= int(connections.size()); ++w) {
      TValues values{{"INTVAL1", connections[size_t(w - 1)]}};
      for (int n = 1; n <= 7; ++n)
        values[QStringLiteral("REALVAL%1").arg(n)] = 10 * w + n;
      KeyRecord(id, w, tcTransformer, values);
    }
    return key;
  }
  void Windings(int tc, int seq, int count) {
    for (int w = 1; w <= count; ++w)
      Element(tc - tcTransformer + 40 + w, seq, {{"BUSBAR1", 100 + w}, {"REALVAL1", 1.0 + w}}, false);
  }
  // A synchronous-machine key of the model given; REALVALn = n + 0.25.
  int32_t MachineKey(int id, int model) {
    TValues values{{"INTVAL5", model}};
    for (int n = 1; n <= 14; ++n)
      values[QStringLiteral("REALVAL%1").arg(n)] = n + 0.25;
    return Key(id, "GENKEY", tcSynchronousMachine, values);
  }

  std::shared_ptr<TRecordedIEC909Run> Run = std::make_shared<TRecordedIEC909Run>();
  TRecordingIEC909Engine Engine{Run};
  std::unique_ptr<TIEC909StudyContext> Iec;
};

// The records the engine reads by offset: their sizes where they hold no references, and the
// offsets of the fields that follow the names.
TEST_F(ElementIEC909Test, RecordLayoutsKeepTheirSizesAndFieldOrder) {
  const struct {
    const char *Record;
    size_t Size, Expected;
  } sizes[] = {{"set-up", sizeof(TTkSetupData), 191},          {"busbar", sizeof(TTkBusbarData), 36},
               {"line", sizeof(TTkLineCableData), 92},          {"series", sizeof(TTkSeriesElementData), 72},
               {"neutral earth", sizeof(TTkNeutralEarthData), 12}, {"infeed", sizeof(TTkInfiniteGeneratorData), 48},
               {"bus section", sizeof(TTkBusSectionData), 40}};
  for (const auto &s : sizes)
    EXPECT_EQ(s.Size, s.Expected) << s.Record;
  const struct {
    const char *Field;
    size_t Offset, Expected;
  } offsets[] = {{"set-up user", offsetof(TTkSetupData, UserId), 131},
                 {"set-up break time", offsetof(TTkSetupData, BreakTime), 183},
                 {"set-up window", offsetof(TTkSetupData, WindowHandle), 187},
                 {"line rating", offsetof(TTkLineCableData, Rating), 60},
                 {"line B0", offsetof(TTkLineCableData, LibRealVal10), 88},
                 {"series units", offsetof(TTkSeriesElementData, LibIntVal1), 60},
                 {"transformer windings", offsetof(TTkTxData, Windings), 44},
                 {"winding earth", offsetof(TTkWindingData, NeutralEarth), 48},
                 {"motor cable", offsetof(TTkIndMachineData, Cable), 100},
                 {"machine earth", offsetof(TTkSyncMachineData, NeutralEarth), 108},
                 {"shunt value", offsetof(TTkShuntData, LibRealVal), 48},
                 {"bus section R", offsetof(TTkBusSectionData, RealVal1), 32}};
  for (const auto &o : offsets)
    EXPECT_EQ(o.Offset, o.Expected) << o.Field;
}

TEST_F(ElementIEC909Test, AnOpenSwitchAtTheSecondBusbarLeavesEndTwoUnconnected) {
  Element(tcLine, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", BranchKey(4, tcLine)},
                      {"ELEMENT_NAME", "L1"}, {"INTVAL1", 2}, {"REALVAL1", 3.5}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  Switch(1, 2, false, 2);
  Switch(2, 1, true);
  const TIecRecordedCall call = PassIec(tcLine, 1);
  ASSERT_EQ(call.Entry, "LoadLineData");
  const auto line = call.As<TTkLineCableData>();
  EXPECT_EQ(line.Connected1, 1);
  EXPECT_EQ(line.Connected2, 0);
  EXPECT_EQ(line.IntVal1, 2);
  EXPECT_FLOAT_EQ(line.RealVal1, 3.5f);
  EXPECT_EQ(QByteArray(line.KeyName, 12), "KEY4        ");
  EXPECT_FLOAT_EQ(line.LibRealVal4, 4.25f);
  EXPECT_FLOAT_EQ(line.LibRealVal10, 10.25f);
  EXPECT_EQ(line.LibIntVal1, 7);
}

// A damaged chain of child elements, its first child missing included, is reported and keeps the
// element out of the calculation, rather than passing it as connected.
TEST_F(ElementIEC909Test, ADamagedChildChainFailsTheElement) {
  struct TCase {
    const char *What;
    int Line, FirstChild, SecondChild;
  };
  const TCase cases[] = {{"first child missing", 1, 4, 0}, {"second child missing", 2, 6, 5}};
  const int32_t key = BranchKey(4, tcLine);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    Element(tcLine, c.Line, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", key}, {"INTVAL1", 2},
                             {"CHILDTC", tcSwitch}, {"CHILDSEQ", c.FirstChild}});
    if (c.SecondChild)
      Switch(c.FirstChild, 1, true, c.SecondChild);
    Boxes.Clear();
    const size_t before = Run->Records.size();
    EXPECT_FALSE(CreateElementIEC909(tcLine, *Iec)->LoadElementData(Row(tcLine, c.Line)));
    EXPECT_EQ(Run->Records.size(), before);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith(Message(1, {"2", QString::number(c.Line)})))
        << Boxes.Texts()[0].toStdString();
  }
}

// One end: the walk ends at the first switch on the busbar, whatever the switches after it.
TEST_F(ElementIEC909Test, AMachineStopsAtTheFirstSwitchOnItsBusbar) {
  Element(tcInductionMachine, 4, {{"BUSBAR1", 1}, {"KEY1LIB", Lib}, {"KEY1CODE", Key(7, "MOTOR", tcInductionMachine)},
                                  {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  Switch(1, 1, true, 2);
  Switch(2, 1, false);
  const TIecRecordedCall call = PassIec(tcInductionMachine, 4);
  ASSERT_EQ(call.Entry, "LoadIndMachineData");
  EXPECT_EQ(call.As<TTkIndMachineData>().Connected, 1);
  EXPECT_FALSE(call.Has("cable"));
}

// An induction generator saved before data version 6 may keep its cable under the synchronous
// machine's code: the engine is given that cable as the machine's own.
TEST_F(ElementIEC909Test, AnOldInductionGeneratorPassesTheCableKeptUnderTheMachineCode) {
  Element(tcInductionMachine, 5, {{"BUSBAR1", 1}, {"INTVAL1", 2}, {"VERSION", 5.0}, {"KEY1LIB", Lib},
                                  {"KEY1CODE", Key(7, "MOTOR", tcInductionMachine)}});
  Element(SyncMachineCableTypeCode, 5, {{"INTVAL1", 1}, {"REALVAL1", 0.5}, {"KEY1LIB", Lib}, {"KEY1CODE", BranchKey(9, tcCable)}},
          false);
  const TIecRecordedCall call = PassIec(tcInductionMachine, 5);
  ASSERT_EQ(call.Entry, "LoadIndMachineData");
  ASSERT_TRUE(call.Has("cable"));
  const auto cable = call.PartAs<TTkLineCableData>("cable");
  EXPECT_EQ(cable.TypeCode, IndMachineCableTypeCode);
  EXPECT_FLOAT_EQ(cable.RealVal1, 0.5f);
}

TEST_F(ElementIEC909Test, ACableOfRatingChoiceFourTakesTheFirstRating) {
  Element(tcCable, 2, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", BranchKey(5, tcCable)}, {"INTVAL3", 4}});
  const TIecRecordedCall call = PassIec(tcCable, 2);
  ASSERT_EQ(call.Entry, "LoadCableData");
  EXPECT_FLOAT_EQ(call.As<TTkLineCableData>().Rating, 1.25f);
}

// A network transformer's grounded winding without a neutral earth passes nil, and its
// windings take their cables; a machine's transformer passes packed winding codes and no cable.
TEST_F(ElementIEC909Test, WindingsTakeTheirEarthsAndCablesButAMachinesTransformerNoCable) {
  Element(tcTransformer, 3, {{"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", TxKey(3, {1, 3})}});
  Windings(tcTransformer, 3, 2);
  const int32_t cableKey = BranchKey(9, tcCable);
  Element(41 * 256 + tcCable, 3, {{"KEY1LIB", Lib}, {"KEY1CODE", cableKey}}, false);
  const TIecRecordedCall tx = PassIec(tcTransformer, 3);
  ASSERT_EQ(tx.Entry, "LoadTxData");
  EXPECT_EQ(tx.As<TTkTxData>().WindingCount, 2);
  const auto winding1 = tx.PartAs<TTkWindingData>("winding1");
  EXPECT_EQ(winding1.TypeCode, 41);
  EXPECT_EQ(winding1.Connection, 1);
  EXPECT_EQ(winding1.Busbar1, 101);
  EXPECT_FLOAT_EQ(winding1.LibRealVal7, 17.0f);
  EXPECT_FALSE(tx.Has("winding1.earth"));
  EXPECT_TRUE(tx.Has("winding1.cable"));
  EXPECT_EQ(tx.PartAs<TTkWindingData>("winding2").TypeCode, 42);
  EXPECT_FALSE(tx.Has("winding3"));

  Element(tcSynchronousMachine, 2, {{"BUSBAR1", 3}, {"INTVAL5", 1}, {"KEY1LIB", Lib}, {"KEY1CODE", MachineKey(4, 2)}});
  Element(SyncMachineTxTypeCode, 2, {{"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", TxKey(5, {1, 3})}}, false);
  Windings(SyncMachineTxTypeCode, 2, 2);
  Element(41 * 256 + tcCable, 2, {{"KEY1LIB", Lib}, {"KEY1CODE", cableKey}}, false);
  const TIecRecordedCall machine = PassIec(tcSynchronousMachine, 2);
  ASSERT_EQ(machine.Entry, "LoadSyncMachineData") << (Boxes.Texts().empty() ? std::string() : Boxes.Texts()[0].toStdString());
  EXPECT_EQ(machine.PartAs<TTkTxData>("transformer").TypeCode, SyncMachineTxTypeCode);
  EXPECT_EQ(machine.PartAs<TTkWindingData>("transformer.winding1").TypeCode, 2089);
  EXPECT_EQ(machine.PartAs<TTkWindingData>("transformer.winding2").TypeCode, 2090);
  EXPECT_FALSE(machine.Has("transformer.winding1.cable"));
  // The machine's INTVAL5 1 looks for no neutral earth of its own.
  EXPECT_FALSE(machine.Has("earth"));
}

// The dynamic model gives X″d and the stator resistance; model 1 and any other the
// positive-sequence values, any other with a warning per machine.
TEST_F(ElementIEC909Test, TheMachineModelChoosesItsReactanceAndResistance) {
  const struct {
    int Model;
    float X, R;
    size_t Warnings;
  } cases[] = {{2, 13.25f, 11.25f, 0}, {1, 6.25f, 5.25f, 0}, {3, 6.25f, 5.25f, 1}};
  int seq = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Model);
    Boxes.Clear();
    ++seq;
    Element(tcSynchronousMachine, seq, {{"BUSBAR1", 1}, {"KEY1LIB", Lib}, {"KEY1CODE", MachineKey(10 + seq, c.Model)}});
    const auto machine = PassIec(tcSynchronousMachine, seq).As<TTkSyncMachineData>();
    EXPECT_FLOAT_EQ(machine.SubtransientX, c.X);
    EXPECT_FLOAT_EQ(machine.StatorR, c.R);
    EXPECT_FLOAT_EQ(machine.LibRealVal10, 10.25f);
    EXPECT_EQ(Boxes.Texts().size(), c.Warnings);
  }
}

TEST_F(ElementIEC909Test, ControlledShuntsArePassedOverWithOneNotice) {
  const int32_t key = Key(8, "SHUNT", tcShunt, {{"REALVAL1", 1.5}, {"REALVAL6", 6.5}});
  for (const int seq : {1, 2, 3})
    Element(tcShunt, seq, {{"BUSBAR1", 1}, {"INTVAL3", seq < 3 ? 22 : 1}, {"KEY1LIB", Lib}, {"KEY1CODE", key}});
  const auto adapter = CreateElementIEC909(tcShunt, *Iec);
  for (const int seq : {1, 2, 3})
    ASSERT_TRUE(adapter->LoadElementData(Row(tcShunt, seq)) && adapter->PassElementData()) << seq;
  ASSERT_EQ(Run->Records.size(), 1u);
  const auto shunt = Run->Records[0].As<TTkShuntData>();
  EXPECT_EQ(shunt.Seqno, 3);
  EXPECT_FLOAT_EQ(shunt.LibRealVal[5], 6.5f);
  EXPECT_EQ(Boxes.Texts().size(), 1u);
}

// A part that cannot be read refuses its owner, told once by the part's own message: a machine's
// cable whose key is not there, a transformer's missing winding row.
TEST_F(ElementIEC909Test, APartThatCannotBeReadRefusesItsOwner) {
  Element(tcInductionMachine, 8, {{"BUSBAR1", 1}, {"KEY1LIB", Lib}, {"KEY1CODE", Key(7, "MOTOR", tcInductionMachine)}});
  Element(IndMachineCableTypeCode, 8, {{"KEY1LIB", Lib}, {"KEY1CODE", (99 << 16) | 1}}, false);
  Element(tcTransformer, 8, {{"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", TxKey(3, {3, 3})}});
  Element(41, 8, {}, false);  // winding 1 only
  const struct {
    int TypeCode;
    QString Told;
  } cases[] = {{tcInductionMachine, Message(10, {QString::number(IndMachineCableTypeCode), "8"})},
               {tcTransformer, Message(11, {"2", "8"})}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.TypeCode);
    Boxes.Clear();
    EXPECT_FALSE(CreateElementIEC909(c.TypeCode, *Iec)->LoadElementData(Row(c.TypeCode, 8)));
    EXPECT_TRUE(Run->Records.empty());
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith(c.Told)) << Boxes.Texts()[0].toStdString();
  }
}

// A refusing engine fails the pass with the kind's message and the code; a missing key the
// build with the kind's own.
TEST_F(ElementIEC909Test, RefusalsAndMissingKeysNameTheElement) {
  Element(tcBusbar, 5, {{"REALVAL1", 11.0}});
  Run->FailingEntry = QStringLiteral("LoadBusbarData");
  const auto busbar = CreateElementIEC909(tcBusbar, *Iec);
  ASSERT_TRUE(busbar->LoadElementData(Row(tcBusbar, 5)));
  EXPECT_FALSE(busbar->PassElementData());
  EXPECT_EQ(busbar->LastError(), 9);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(Message(4, {"5"}))) << Boxes.Texts()[0].toStdString();

  Boxes.Clear();
  Element(tcInductionMachine, 6, {{"KEY1LIB", Lib}, {"KEY1CODE", (99 << 16) | 1}});
  EXPECT_FALSE(CreateElementIEC909(tcInductionMachine, *Iec)->LoadElementData(Row(tcInductionMachine, 6)));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(Message(21, {"6"}))) << Boxes.Texts()[0].toStdString();
}

// A power-station unit as a data state stores it, run through the adapters on the real engine:
// a 100 MVA 10.5 kV machine (x″d 0.16, RG 5 mΩ, cos φ 0.85) with its own 115/10.5 kV 100 MVA
// step-up transformer (ukr 12 %, uRr 0.5 %, shared evenly by the windings) on the fixed tap
// +2.5 %, at a 110 kV busbar with a 10 km line (0.12 + j0.39 Ω/km) to a second one. A machine's
// step-up transformer carries no tap changer, so IEC 60909-0's KSO applies with the tap as pT and
// no voltage range of the generator (pG 0): ZS = KSO (tr² ZG + ZTHV), tr = 115/10.5,
// KSO = (UnQ/UrG)(UrTLV/UrTHV)(1 − pT) cmax / (1 + x″d sin φrG).
TEST_F(ElementIEC909Test, AStoredPowerStationUnitTakesKsoWithItsFixedTap) {
  using Complex = std::complex<double>;
  const double cmax = 1.1, un = 110, sinPhi = std::sqrt(1 - 0.85 * 0.85);
  const double kso = (un / 10.5) * (10.5 / 115) * (1 - 0.025) * cmax / (1 + 0.16 * sinPhi);
  EXPECT_NEAR(kso, 0.946125, 1e-6);
  const double tr = 115 / 10.5;
  const Complex zg(0.005, 0.16 * 10.5 * 10.5 / 100);
  const Complex zthv = Complex(0.005, std::sqrt(0.12 * 0.12 - 0.005 * 0.005)) * (115.0 * 115 / 100);
  const Complex zs = kso * (tr * tr * zg + zthv);
  const auto initialKa = [&](Complex zk) { return cmax * un / (std::sqrt(3.0) * std::abs(zk)); };
  const double expected[] = {initialKa(zs), initialKa(zs + 10.0 * Complex(0.12, 0.39))};
  EXPECT_NEAR(expected[0], 1.99357, 1e-5);
  EXPECT_NEAR(expected[1], 1.79147, 1e-5);

  for (const int seq : {1, 2})
    Element(tcBusbar, seq, {{"REALVAL1", un}, {"REALVAL2", 50.0}});
  Element(tcLine, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 1}, {"REALVAL1", 10.0}, {"KEY1LIB", Lib},
                      {"KEY1CODE", Key(20, "L110", tcLine, {{"INTVAL1", 2}, {"REALVAL4", un}, {"REALVAL5", 0.12},
                                                            {"REALVAL6", 0.39}})}});
  Element(tcSynchronousMachine, 1, {{"BUSBAR1", 1}, {"INTVAL1", 2}, {"INTVAL2", 1}, {"INTVAL4", 2}, {"INTVAL5", 1},
                                    {"KEY1LIB", Lib},
                                    {"KEY1CODE", Key(21, "G100", tcSynchronousMachine,
                                                     {{"INTVAL5", 1}, {"REALVAL1", 100.0}, {"REALVAL2", 85.0},
                                                      {"REALVAL3", 10.5}, {"REALVAL5", 0.005 / (10.5 * 10.5 / 100)},
                                                      {"REALVAL6", 0.16}})}});
  const int32_t txKey = Key(22, "T115", tcTransformer, {{"INTVAL1", 2}});
  const double halfX = std::sqrt(12.0 * 12 - 0.5 * 0.5) / 2;
  KeyRecord(22, 1, tcTransformer, {{"INTVAL1", 1}, {"REALVAL1", 100.0}, {"REALVAL2", 115.0}, {"REALVAL4", 0.25},
                                   {"REALVAL5", halfX}});
  KeyRecord(22, 2, tcTransformer, {{"INTVAL1", 3}, {"REALVAL1", 100.0}, {"REALVAL2", 10.5}, {"REALVAL4", 0.25},
                                   {"REALVAL5", halfX}});
  Element(SyncMachineTxTypeCode, 1, {{"INTVAL1", 1}, {"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", txKey}}, false);
  Element(SyncMachineWinding1TypeCode, 1, {{"REALVAL1", 2.5}}, false);
  Element(SyncMachineWinding1TypeCode + 1, 1, {}, false);

  const std::unique_ptr<TIEC909Engine> engine = CreateIEC909Engine();
  TIEC909StudyContext context(*engine, StudyForm->Tables(), *StudyForm, StudyForm->ResultWriter());
  TTkSetupData setup{};
  setup.BasePower = 100;
  setup.Frequency = 50;
  setup.FaultType = TkThreePhase;
  setup.OutputOption = 2;
  setup.LocationOption = TkEveryBusbar;
  setup.BreakTime = 1;
  ASSERT_EQ(engine->SetupCalculation(setup), 0);
  const std::pair<int, int> elements[] = {{tcBusbar, 1}, {tcBusbar, 2}, {tcLine, 1}, {tcSynchronousMachine, 1}};
  for (const auto &[tc, seq] : elements) {
    const auto adapter = CreateElementIEC909(tc, context);
    ASSERT_TRUE(adapter->LoadElementData(Row(tc, seq)) && adapter->PassElementData())
        << tc << "," << seq << " " << (Boxes.Texts().empty() ? std::string() : Boxes.Texts()[0].toStdString());
  }
  ASSERT_EQ(engine->SolveCalculation(), 0);
  std::map<int32_t, double> initial;
  TTkBusbarResult *result = nullptr;
  while (engine->GetBusbarResult(result) == 0 && result)
    initial[result->Seqno] = result->RealVal[0];
  engine->CleanUp();
  ASSERT_EQ(initial.size(), 2u);
  for (const int seq : {1, 2})
    EXPECT_NEAR(initial[seq], expected[seq - 1], 1e-3 * expected[seq - 1]) << "busbar " << seq;
}

} // namespace
