#include "studies/MachineLFlow.h"

#include "foundation/ElementTypes.h"
#include "tests/support/LoadflowFixture.h"

#include <cstring>

class MachineLFlowTest : public LoadflowTest {
protected:
  // An induction-machine key whose record 0 holds REALVALn = n + 0.5, INTVAL2 3 and INTVAL4
  // as given, with curves of the given sizes when INTVAL4 is 1.
  int32_t MotorKey(int id, int intVal4 = 0, int points1 = 3, int points2 = 4) {
    TValues values{{"INTVAL2", 3}, {"INTVAL4", intVal4}, {"VERSION", 13.0}};
    for (int n = 1; n <= 11; ++n)
      values[QStringLiteral("REALVAL%1").arg(n)] = n + 0.5;
    if (intVal4 == 1) {
      values["EXTRADATA1"] = MachineCurveBlob(points1);
      values["EXTRADATA2"] = MachineCurveBlob(points2);
    }
    return Key(id, "MOTORKEY", tcInductionMachine, values);
  }
  int32_t CableKey() { return Key(90, "CABLEKEY", tcCable, {{"REALVAL4", 9.5}}); }
  void ExpectMotorLibrary(const TLfIndMachineData &m) {
    const float reals[] = {m.LibRealVal1, m.LibRealVal2, m.LibRealVal3, m.LibRealVal4, m.LibRealVal5, m.LibRealVal6,
                           m.LibRealVal7, m.LibRealVal8, m.LibRealVal9, m.LibRealVal10, m.LibRealVal11};
    for (int n = 1; n <= 11; ++n)
      EXPECT_FLOAT_EQ(reals[n - 1], float(n) + 0.5f) << "REALVAL" << n;
    EXPECT_EQ(m.LibIntVal2, 3);
    EXPECT_EQ(Text(m.KeyName, 12), "MOTORKEY    ");
  }
};

TEST_F(MachineLFlowTest, InductionMachineRecordTakesRowLibraryAndItsCable) {
  Element(tcInductionMachine, 4, {{"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL2", 5}, {"REALVAL1", 0.9},
                                  {"KEY1LIB", Lib}, {"KEY1CODE", MotorKey(7)}, {"VERSION", 13.0}});
  Element(tcInductionMachine * 256 + tcCable, 4, {{"KEY1LIB", Lib}, {"KEY1CODE", CableKey()}}, false);
  const TLfRecordedCall call = Pass(tcInductionMachine, 4);
  ASSERT_EQ(call.Entry, "LoadIndMachineData");
  const auto m = call.As<TLfIndMachineData>();
  EXPECT_EQ(m.Seqno, 4);
  EXPECT_EQ(m.TypeCode, tcInductionMachine);
  EXPECT_EQ(m.Busbar1, 2);
  EXPECT_EQ(m.InService, 1);
  EXPECT_EQ(m.IntVal2, 5);
  EXPECT_EQ(m.IntVal1, 1);
  EXPECT_FLOAT_EQ(m.RealVal1, 0.9f);
  ExpectMotorLibrary(m);
  EXPECT_EQ(m.LibIntVal4, 0);
  EXPECT_FALSE(call.Has("curve1"));
  EXPECT_EQ(call.PartAs<TLfLineCableData>("cable").TypeCode, 1795);
  EXPECT_FLOAT_EQ(call.PartAs<TLfLineCableData>("cable").LibRealVal4, 9.5f);
}

// Rows written before version 6 may keep a motor's cable under the synchronous machine's code.
TEST_F(MachineLFlowTest, AnOldMotorRowFindsItsCableUnderTheMachineCode) {
  Element(tcInductionMachine, 4, {{"INTVAL1", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", MotorKey(7)}, {"VERSION", 5.0}});
  Element(tcSynchronousMachine * 256 + tcCable, 4, {{"KEY1LIB", Lib}, {"KEY1CODE", CableKey()}}, false);
  EXPECT_EQ(Pass(tcInductionMachine, 4).PartAs<TLfLineCableData>("cable").TypeCode, 1795);
}

TEST_F(MachineLFlowTest, CurvesOfAtMostFiftyPointsArePassedAndMoreFailTheBuild) {
  Element(tcInductionMachine, 4, {{"KEY1LIB", Lib}, {"KEY1CODE", MotorKey(7, 1, 3, 50)}});
  const TLfRecordedCall call = Pass(tcInductionMachine, 4);
  const auto curve = call.PartAs<TLfCurveBlock>("curve1");
  EXPECT_EQ(curve.Count, 3);
  EXPECT_FLOAT_EQ(curve.X[2], 2.0f);
  EXPECT_FLOAT_EQ(curve.Y[2], 4.0f);
  EXPECT_EQ(curve.X[3], 0.0f);
  EXPECT_EQ(call.PartAs<TLfCurveBlock>("curve2").Count, 50);

  Element(tcInductionMachine, 5, {{"KEY1LIB", Lib}, {"KEY1CODE", MotorKey(8, 1, 3, 51)}});
  EXPECT_FALSE(Builds(tcInductionMachine, 5));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{Message(22, {"5"}) + "TMPCurveData.AsMpData: too many data points"});
  EXPECT_EQ(Focused, (std::vector<std::pair<int, int>>{{tcInductionMachine, 5}}));
}

TEST_F(MachineLFlowTest, AnInfiniteGeneratorPassesItsOwnRecordFromTheRow) {
  Element(tcSynchronousMachine, 2, {{"BUSBAR1", 3}, {"INTVAL4", 10}, {"REALVAL1", 1.5}, {"REALVAL2", 2.5},
                                    {"REALVAL3", 3.5}, {"REALVAL4", 4.5}, {"REALVAL5", 5.5}});
  const TLfRecordedCall call = Pass(tcSynchronousMachine, 2);
  ASSERT_EQ(call.Entry, "LoadInfiniteGeneratorData");
  const auto g = call.As<TLfInfiniteGeneratorData>();
  EXPECT_EQ(g.Seqno, 2);
  EXPECT_EQ(g.Busbar1, 3);
  EXPECT_EQ(g.InService, 1);
  const float reals[] = {g.RealVal1, g.RealVal2, g.RealVal3, g.RealVal4, g.RealVal5};
  for (int n = 1; n <= 5; ++n)
    EXPECT_FLOAT_EQ(reals[n - 1], float(n) + 0.5f);
}

TEST_F(MachineLFlowTest, ASynchronousMachineTakesItsEarthCableAndUnitTransformer) {
  TValues library;
  for (int n = 1; n <= 10; ++n)
    library[QStringLiteral("REALVAL%1").arg(n)] = n + 0.25;
  const int32_t key = Key(3, "GENKEY", tcSynchronousMachine, library);
  Element(tcSynchronousMachine, 2,
          {{"BUSBAR1", 3}, {"INTVAL4", 2}, {"REALVAL1", 1.1}, {"REALVAL2", 1.2}, {"INTVAL1", 7}, {"REALVAL3", 1.3},
           {"REALVAL4", 1.4}, {"INTVAL2", 8}, {"INTVAL16", 1}, {"INTVAL7", 30}, {"KEY1LIB", Lib}, {"KEY1CODE", key}});
  Element(tcNeutralEarth, 1, {{"PARENTTC", tcSynchronousMachine}, {"PARENTSEQ", 2}, {"REALVAL1", 0.5}}, false);
  Element(tcSynchronousMachine * 256 + tcCable, 2, {{"KEY1LIB", Lib}, {"KEY1CODE", CableKey()}}, false);
  const int unitTc = tcSynchronousMachine * 256 + tcTransformer;
  const int32_t txKey = Key(4, "UNITTX", tcTransformer);
  for (int w = 1; w <= 2; ++w) {
    KeyRecord(4, w, tcTransformer, {{"INTVAL1", 3}});
    Element(unitTc + 36 + w, 2, {{"BUSBAR1", w}}, false);
  }
  Element(unitTc, 2, {{"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", txKey}}, false);

  const TLfRecordedCall call = Pass(tcSynchronousMachine, 2);
  ASSERT_EQ(call.Entry, "LoadSyncMachineData");
  const auto g = call.As<TLfSyncMachineData>();
  EXPECT_EQ(g.Seqno, 2);
  EXPECT_EQ(g.IntVal4, 2);
  EXPECT_FLOAT_EQ(g.RealVal1, 1.1f);
  EXPECT_FLOAT_EQ(g.RealVal2, 1.2f);
  EXPECT_EQ(g.IntVal1, 7);
  EXPECT_FLOAT_EQ(g.RealVal3, 1.3f);
  EXPECT_FLOAT_EQ(g.RealVal4, 1.4f);
  EXPECT_EQ(g.IntVal2, 8);
  EXPECT_EQ(Text(g.KeyName, 12), "GENKEY      ");
  const float libs[] = {g.LibRealVal1, g.LibRealVal2, g.LibRealVal3, g.LibRealVal5, g.LibRealVal6,
                        g.LibRealVal7, g.LibRealVal8, g.LibRealVal9, g.LibRealVal10};
  const int columns[] = {1, 2, 3, 5, 6, 7, 8, 9, 10};
  for (int i = 0; i < 9; ++i)
    EXPECT_FLOAT_EQ(libs[i], float(columns[i]) + 0.25f) << "REALVAL" << columns[i];
  EXPECT_EQ(g.BusbarNumber, 30);
  EXPECT_FLOAT_EQ(call.PartAs<TLfNeutralEarthData>("earth").RealVal1, 0.5f);
  EXPECT_EQ(call.PartAs<TLfLineCableData>("cable").TypeCode, 2051);
  EXPECT_EQ(call.PartAs<TLfTxData>("transformer").TypeCode, unitTc);
  EXPECT_EQ(call.PartAs<TLfWindingData>("transformer.winding2").Busbar1, 2);
}

class ShuntLFlowTest : public LoadflowTest {
protected:
  int32_t ShuntKey(int id, TValues values = {}) {
    for (int n = 1; n <= 6; ++n)
      values[QStringLiteral("REALVAL%1").arg(n)] = n + 0.5;
    return Key(id, "SHUNTKEY", tcShunt, values);
  }
  void Shunt(int seq, int kind, int32_t key, TValues more = {}) {
    TValues values{{"BUSBAR1", 3}, {"INTVAL3", kind}, {"INTVAL1", 2}, {"REALVAL1", 0.8}, {"REALVAL2", 0.6},
                   {"KEY1LIB", Lib}, {"KEY1CODE", key}, {"ELEMENT_NAME", "SH1"}};
    values.insert(more.begin(), more.end());
    Element(tcShunt, seq, values);
  }
};

TEST_F(ShuntLFlowTest, APlainShuntTakesRowAndLibraryValues) {
  Shunt(1, 1, ShuntKey(2));
  const TLfRecordedCall call = Pass(tcShunt, 1);
  ASSERT_EQ(call.Entry, "LoadShuntData");
  const auto s = call.As<TLfShuntData>();
  EXPECT_EQ(s.Kind, 1);
  EXPECT_EQ(s.IntVal1, 2);
  EXPECT_EQ(Text(s.KeyName, 12), "SHUNTKEY    ");
  const float reals[] = {s.Value1, s.LibRealVal2, s.LibRealVal3, s.LibRealVal4, s.LibRealVal5, s.LibRealVal6};
  for (int n = 1; n <= 6; ++n)
    EXPECT_FLOAT_EQ(reals[n - 1], float(n) + 0.5f);
  EXPECT_FLOAT_EQ(s.RealVal1, 0.8f);
  EXPECT_FLOAT_EQ(s.RealVal2, 0.6f);
  EXPECT_EQ(s.Reserved, nullptr);
  EXPECT_TRUE(call.Parts.empty());
}

TEST_F(ShuntLFlowTest, AnArcFurnaceCarriesItsBlockAndItsMarkerMovesTheRowValue) {
  QByteArray block(500, '\0');
  for (int i = 0; i < block.size(); ++i)
    block[i] = char(i % 251);
  Shunt(1, 21, ShuntKey(2, {{"EXTRADATA1", block}, {"INTVAL1", 19012006}}));
  Shunt(2, 21, ShuntKey(3, {{"EXTRADATA1", block.left(10)}}));
  const TLfRecordedCall marked = Pass(tcShunt, 1);
  const auto bytes = marked.Parts.at("block");
  ASSERT_EQ(bytes.size(), 432u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t *>(block.constData())));
  EXPECT_FLOAT_EQ(marked.As<TLfShuntData>().LibRealVal3, 0.8f);
  EXPECT_FLOAT_EQ(marked.As<TLfShuntData>().RealVal1, 1.0f);
  const TLfRecordedCall plain = Pass(tcShunt, 2);
  EXPECT_EQ(plain.Parts.at("block")[9], 9);
  EXPECT_EQ(plain.Parts.at("block")[10], 0);
  EXPECT_FLOAT_EQ(plain.As<TLfShuntData>().LibRealVal3, 3.5f);
  EXPECT_FLOAT_EQ(plain.As<TLfShuntData>().RealVal1, 0.8f);
}

TEST_F(ShuntLFlowTest, ADynamicShuntNeedsAnExistingControlBusbar) {
  Element(tcBusbar, 7);
  const int32_t key = ShuntKey(2);
  const TValues controls{{"INTVAL5", 5}, {"INTVAL6", 6}, {"INTVAL7", 7}, {"INTVAL8", 8}};
  Shunt(1, 22, key, controls);
  TValues atBus7 = controls;
  atBus7["BUSBAR2"] = 7;
  Shunt(2, 22, key, atBus7);
  Shunt(3, 22, key, {{"BUSBAR2", 8}});

  const auto free = Pass(tcShunt, 1).As<TLfShuntData>();
  EXPECT_EQ(free.ControlBusbar, 0);
  EXPECT_FLOAT_EQ(free.Value1, 0.8f);
  EXPECT_EQ(free.IntVal5 + free.IntVal6 + free.IntVal7 + free.IntVal8, 26);
  EXPECT_EQ(Pass(tcShunt, 2).As<TLfShuntData>().ControlBusbar, 7);
  EXPECT_TRUE(Boxes.Texts().empty());

  EXPECT_FALSE(Builds(tcShunt, 3));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{Message(30, {"3"}) + " with identifier SH1: please select a control busbar."});
  EXPECT_EQ(Focused, (std::vector<std::pair<int, int>>{{tcShunt, 3}}));
}

class WtgLFlowTest : public MachineLFlowTest {};

TEST_F(WtgLFlowTest, AConstantWindAndNoMachineTakeTheRowValues) {
  Element(tcWindTurbineGenerator, 1, {{"BUSBAR1", 4}, {"INTVAL2", 3}, {"REALVAL1", 12.5}, {"REALVAL2", 2.2},
                                      {"INTVAL5", 5}, {"INTVAL6", 6}, {"INTVAL7", 7}, {"LIBKEY2", "MODEL2"}});
  const TLfRecordedCall call = Pass(tcWindTurbineGenerator, 1);
  ASSERT_EQ(call.Entry, "LoadWtgData");
  const auto w = call.As<TLfWtgData>();
  EXPECT_EQ(w.Busbar1, 4);
  EXPECT_EQ(w.IntVal2, 3);
  EXPECT_EQ(w.WindModel, 0);
  EXPECT_EQ(w.MachineKind, 0);
  EXPECT_FLOAT_EQ(w.Rating, 2.2f);
  EXPECT_EQ(Text(w.MachineKeyName, 12), QString(12, ' '));
  EXPECT_EQ(Text(w.LibKey2, 12), "MODEL2      ");
  EXPECT_EQ(w.IntVal5 + w.IntVal6 + w.IntVal7, 18);
  const auto wind = call.Parts.at("windcurve");
  ASSERT_EQ(wind.size(), sizeof(TLfWindPoint));
  TLfWindPoint point;
  std::memcpy(&point, wind.data(), sizeof point);
  EXPECT_EQ(point.X, 0.0f);
  EXPECT_FLOAT_EQ(point.Y, 12.5f);
  EXPECT_FALSE(call.Has("machine"));
}

TEST_F(WtgLFlowTest, AnInductionMachineTurbineCarriesItsMachineAndWindModel) {
  const int32_t windKey = Key(30, "WINDKEY", tcWindTurbineModel, {{"INTVAL1", 4}, {"VERSION", 13.0}, {"EXTRADATA1", MachineCurveBlob(3)}});
  Element(tcWindTurbineGenerator, 1, {{"BUSBAR1", 4}, {"INTVAL1", 1}, {"INTVAL2", 3}, {"KEY1LIB", Lib},
                                      {"KEY1CODE", windKey}, {"KEY3LIB", Lib}, {"KEY3CODE", MotorKey(7)},
                                      {"ELEMENT_NAME", "WT1"}});
  const TLfRecordedCall call = Pass(tcWindTurbineGenerator, 1);
  const auto w = call.As<TLfWtgData>();
  EXPECT_EQ(w.WindModel, 4);
  EXPECT_EQ(call.Parts.at("windcurve").size(), 3 * sizeof(TLfWindPoint));
  EXPECT_EQ(w.MachineKind, 1);
  EXPECT_EQ(Text(w.MachineKeyName, 12), "MOTORKEY    ");
  EXPECT_FLOAT_EQ(w.Rating, 1.5f);
  const auto m = call.PartAs<TLfIndMachineData>("machine");
  EXPECT_EQ(m.Seqno, 0);
  EXPECT_EQ(m.TypeCode, tcInductionMachine);
  EXPECT_EQ(m.Busbar1, 4);
  EXPECT_EQ(m.InService, 1);
  EXPECT_EQ(Text(m.Name, 12), "WT1         ");
  EXPECT_EQ(m.IntVal2, 3);
  EXPECT_EQ(m.IntVal1, 2);
  EXPECT_EQ(m.RealVal1, 0.0f);
  ExpectMotorLibrary(m);
  EXPECT_FALSE(call.Has("machine.cable"));
}

TEST_F(WtgLFlowTest, AnUnknownMachineKindOrWindModelFailsTheTurbine) {
  Element(tcWindTurbineGenerator, 1, {{"INTVAL1", 2}});
  Element(tcWindTurbineGenerator, 2, {{"KEY1LIB", Lib}, {"KEY1CODE", (44 << 16) | 1}});
  EXPECT_FALSE(Builds(tcWindTurbineGenerator, 1));
  EXPECT_FALSE(Builds(tcWindTurbineGenerator, 2));
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{Message(44, {"1"}) + "Invalid type of machine.",
                                                 Message(44, {"2"}) + "Unable to locate library key for the wind model."}));
  EXPECT_EQ(Focused, (std::vector<std::pair<int, int>>{{tcWindTurbineGenerator, 1}, {tcWindTurbineGenerator, 2}}));
}
