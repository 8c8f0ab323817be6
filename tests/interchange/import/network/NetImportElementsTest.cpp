// The element readers of the network import: what each kind refuses, and what the rows it
// writes hold, on small files beside an empty library file.
#include "foundation/NetworkTableNames.h"
#include "interchange/import/network/NetImpKinds.h"
#include "netdb/WorkingSet.h"
#include "tests/support/NetImportFixture.h"
#include "tests/support/NetworkElementRows.h"

#include <gtest/gtest.h>

namespace {

using K = TNetworkTableKind;

// Busbars of every voltage the cases need: B11 and B11B at 11 kV, B33, B04 (0.4 kV), B105
// (10.5 kV) and B14 (14 kV), their arc-flash fields empty.
QString Bus(const QString &id, const QString &kV, const QString &arc = QStringLiteral(",,,")) {
  return QStringLiteral("Busbar,%1,,10,10,50,%2,250,200,,%3,100,100,10,80,90,90,True").arg(id, kV, arc);
}
const QStringList Busbars{Bus("B11", "11"), Bus("B11B", "11"), Bus("B33", "33"),
                          Bus("B04", "0.4"), Bus("B105", "10.5"), Bus("B14", "14")};

QString Line(const QString &id, const QString &from, const QString &to) {
  return QStringLiteral("Line,%1,,10,10,20,20,,1,%2,%3,1.5,1,100,100,200,100").arg(id, from, to);
}
QString Fuse(const QString &id, const QString &parentKind, const QString &parent, const QString &busbar) {
  return QStringLiteral("Fuse,%1,,10,10,,%2,%3,%4,1,50,100").arg(id, parentKind, parent, busbar);
}
QString Switch(const QString &id, const QString &kV, const QString &group = QStringLiteral("0"),
               const QString &parentKind = QStringLiteral("Line")) {
  return QStringLiteral("CB,%1,,10,10,%2,L1,B11,1,%3,100,100,0,0,0,0,0.1,%4").arg(id, parentKind, kV, group);
}
// A standard relay on L1 at B11: red, yellow and blue elements, then its switch fields.
QString Relay(const QString &switches) {
  return QStringLiteral("CurrentRelayStd,R1,,10,10,,Line,L1,B11,1,0.4,100,20,0,0,Yes,Yes,Yes,No,No,No,No,1,0.1,0,0,") +
         switches;
}
QString Grid(const QString &id, const QString &singlePhase) {
  return QStringLiteral("Grid,%1,,10,10,B11,1,100,10,%2,10,1,100,100,120,100").arg(id, singlePhase);
}
const QString Transformer = QStringLiteral("Transformer,T1,,10,10,,1,2,0");
QString Winding(int number, const QString &busbar = QStringLiteral("B11")) {
  return QStringLiteral("Winding%1,10,10,T1,%2,0,1,100,100,100,150").arg(number).arg(busbar);
}

class NetImportElementsTest : public NetImportTest {
protected:
  void SetUp() override {
    NetImportTest::SetUp();
    for (auto &[keyword, reader] : NetImpElementReaders())
      TNetImpElmInfo::RegisterClass(keyword, reader);
  }
  QString File(const QStringList &lines, const QString &version = QStringLiteral("3.9.10")) {
    return WriteNet(QStringList{Header(version)} + Busbars + lines);
  }
  bool MemoMentions(const QString &text) const {
    return std::any_of(Memo.begin(), Memo.end(), [&](const QString &line) { return line.contains(text); });
  }
  // The rows of the network the last import wrote.
  TNetworkElementRows Written() const {
    const int id = Importer->NetworkId();
    return TNetworkElementRows(WorkingDatabase(), WorkingTableName(K::ED, id, 0), WorkingTableName(K::GR, id), id, 0);
  }
};

struct TRefusal {
  const char *Case;
  QStringList Lines;
  // The line the import reports; empty when the records pass validation.
  const char *Message;
  const char *Version = "3.9.10";
};

TEST_F(NetImportElementsTest, EachKindRefusesWhatItsRulesForbidAndTakesTheEdgeItAllows) {
  const TRefusal cases[] = {
      {"a line between 11 and 33 kV", {Line("L1", "B11", "B33")}, "Rated voltage of first connected busbar, \"B11\""},
      {"a line to a busbar that is not there", {Line("L1", "B11", "NOPE")}, "Unable to locate busbar called \"NOPE\""},
      {"a cable of rating selector 4",
       {"Cable,C1,,10,10,20,20,,1,B11,B11B,1.5,4,1,100,100,200,100"},
       "Rating selector"},
      {"a device at neither busbar of its line",
       {Line("L1", "B11", "B11B"), Fuse("F1", "Line", "L1", "B04")},
       "Protection device's adjacent busbar does not match the busbar its parent is connected to."},
      {"a busbar of 3.9.7 with 20 fields",
       {"Busbar,B97,,10,10,50,11,250,200,,,,,,100,100,10,80,90,90"},
       "Incorrect number of fields. 20 found. 21 expected.",
       "3.9.7"},
      {"a busbar of 3.9.6 with 20 fields", {"Busbar,B96,,10,10,50,11,250,200,,,,,,100,100,10,80,90,90"}, "", "3.9.6"},
      {"windings 1 and 3 of two", {Transformer, Winding(1), Winding(3)}, "Winding number (2) is missing."},
      {"winding 1 twice", {Transformer, Winding(1), Winding(1)}, "Attempt to add a duplicate winding"},
      {"a tap changer compounding without its factors",
       {Transformer, Winding(1), Winding(2), "Tap,TAP1,,10,10,,Winding1,T1,B11,1.05,0.95,1,Qel_none,Qel_none"},
       "Resistive compounding factor"},
      {"a PQ machine controlling a remote busbar",
       {"SyncMachine,G1,,10,10,,1,B11,1,1,3,0,0,True,B11B,1,100,100,120,100"},
       "CtrlRemoteBus must be false for PQ machines"},
      {"a machine of 3.9.6 in 14 fields", {"SyncMachine,G1,,10,10,,1,B11,1,1,1,1,0,1,100,100,120,100"}, "", "3.9.6"},
      {"a machine of 3.9.7 in 14 fields",
       {"SyncMachine,G1,,10,10,,1,B11,1,1,1,1,0,1"},
       "Incorrect number of fields. 14 found. 16 expected.",
       "3.9.7"},
      {"a single-phase infeed of 149 on 100 MVA", {Grid("GR1", "149")}, ""},
      {"a single-phase infeed of 150 on 100 MVA", {Grid("GR1", "150")}, "Single phase fault infeed"},
      {"an infeed and a machine named alike",
       {Grid("GX", "100"), "SyncMachine,GX,,10,10,,1,B11,1,1,1,1,0,False,,1,100,100,120,100"},
       "Duplicate element identifier (GX)"},
      {"a switch under a bus section",
       {"BusSection,BS1,,10,10,B11,B11B,1,11,100,100,0,0,0,0,0.1,0,1,100,100,200,100,1",
        Switch("S1", "11", "0", "BusSection")},
       "Invalid parent type: BusSection"},
      {"a switch of 2000.0 kV", {Line("L1", "B11", "B11B"), Switch("S1", "2000.0")}, ""},
      {"a switch of 2000.1 kV", {Line("L1", "B11", "B11B"), Switch("S1", "2000.1")}, "Rated voltage"},
      {"a line one field short of its last point",
       {"Line,L1,,10,10,20,20,,1,B11,B11B,1.5,1,100,100,200"},
       "Not enough line-point fields."},
      {"a relay one field short of its last switch",
       {Line("L1", "B11", "B11B"), Switch("S1", "11"), Relay("1,CB")},
       "Not enough controlled switch fields."},
      {"a relay that claims 10^9 switches", {Line("L1", "B11", "B11B"), Relay("1000000000")}, "Number of controlled switches"},
      {"a relay tripping a switch that is not there",
       {Line("L1", "B11", "B11B"), Relay("1,CB,NOSW")},
       "Controlled switch (NOSW) cannot be located."},
      {"a relay tripping its line's switch", {Line("L1", "B11", "B11B"), Switch("S1", "11"), Relay("1,CB,S1")}, ""},
  };
  for (const TRefusal &c : cases) {
    SCOPED_TRACE(c.Case);
    const QString ended = Import(File(c.Lines, QString::fromLatin1(c.Version)), Validated);
    if (QString(c.Message).isEmpty())
      EXPECT_EQ(ended, QString()) << Memo.join('\n').toStdString();
    else
      EXPECT_TRUE(MemoMentions(QString::fromLatin1(c.Message))) << Memo.join('\n').toStdString();
  }
}

// Keys of the library file: a fuse rated 100, 160 and 200 A; relays of IEC curves with plug
// settings 0.5 to 2.5 by 0.25, on phase and earth (RP), also directional (RD), earth only (RE);
// 11 kV shunts of types 16 (SH16) and 13 (SH13); a 1000 kVA 11/0.415 kV Dyn11 transformer (winding 1 delta, winding 2 earthed star).
QString Relay(const QString &name, int phase, int earth, int elements, int directional) {
  return QStringLiteral("\"RELAY_IEC\",\"%1\",,,\"relay\",\"\",\"\",,,\"\",1,0,1.1,20,1.1,%2,%3,%4,"
                        "0.14,0.02,0.5,2.5,0.25,0.025,1,0.025,0.14,0.02,0.5,2.5,0.25,0.025,1,0.025,%5,%6")
      .arg(name)
      .arg(phase)
      .arg(earth)
      .arg(elements)
      .arg(directional)
      .arg(directional ? QStringLiteral("50") : QStringLiteral("Qel_none"));
}
QStringList Keys() {
  QStringList keys{"\"Fuse\",\"FUSE3\",,,\"fuse\",\"\",\"\",,,\"\",12,2,Qel_none"};
  for (const int rating : {100, 160, 200})
    keys << QStringLiteral("\"MP_GeneralProt\",\"FUSE3\",%1,3,%2,100,%3,1,%4,0.1").arg(rating).arg(2 * rating).arg(6 * rating).arg(20 * rating);
  keys << Relay("RP", 1, 1, 4, 0) << Relay("RD", 1, 1, 4, 1) << Relay("RE", 0, 1, 1, 0)
       << "\"Shunt\",\"SH16\",,,\"shunt\",\"\",\"\",,,11,16,1,0.5,0,0,1"
       << "\"Shunt\",\"SH13\",,,\"shunt\",\"\",\"\",,,11,13,1,0.5,0,0,1"
       << "\"TransformerNameplate\",\"TX1000\",,,\"transformer\",\"\",\"\",,,0,0,0,0,0,3,1,11,2,1000,11000,415,0,6,"
          "5.92,0,6,5.92,12000,-99999";
  return keys;
}
// A standard relay on L1 at B11 with its key, directional indicator, elements (red, yellow,
// blue, positive, negative, zero sequence, earth) and phase and earth settings.
QString KeyedRelay(const QString &key, int dirInd, const QString &elements, const QString &settings) {
  return QStringLiteral("CurrentRelayStd,R1,,10,10,%1,Line,L1,B11,1,0.4,100,20,%2,30,%3,%4,0").arg(key).arg(dirInd).arg(elements, settings);
}

TEST_F(NetImportElementsTest, DevicesAndWindingsAreCheckedAgainstTheirKeys) {
  const QString line = Line("L1", "B11", "B11B");
  const QString phase = QStringLiteral("Yes,Yes,Yes,No,No,No,No");
  const TRefusal cases[] = {
      {"a fuse of 125 A among 100, 160 and 200",
       {line, Fuse("F1", "Line", "L1", "B11").replace(",,Line,", ",FUSE3,Line,").replace(",50,100", ",50,125")},
       "Invalid rating (125) for protection device.  Its library key does not support this value."},
      {"a fuse of 160.0001 A",
       {line, Fuse("F1", "Line", "L1", "B11").replace(",,Line,", ",FUSE3,Line,").replace(",50,100", ",50,160.0001")},
       ""},
      {"a fuse naming a relay key",
       {line, Fuse("F1", "Line", "L1", "B11").replace(",,Line,", ",RP,Line,")},
       "Library key called \"RP\" is not of a kind this protection device can use."},
      {"a plug setting of 1.3 on 0.5 to 2.5 by 0.25",
       {line, KeyedRelay("RP", 0, phase, "1.3,0.1,0.5,0.1")},
       "Invalid phase plug setting (1.3). Library key does not support this value."},
      {"no phase element: its settings are not tested",
       {line, KeyedRelay("RP", 0, "No,No,No,No,No,No,Yes", "1.3,0.1,0.5,0.1")},
       ""},
      {"directional indicator -1 on a directional key", {line, KeyedRelay("RD", -1, phase, "1,0.1,0.5,0.1")}, ""},
      {"directional indicator -1 on a key that is not",
       {line, KeyedRelay("RP", -1, phase, "1,0.1,0.5,0.1")},
       "The protection device has been configured as directional. Library key does not support this value."},
      {"a negative-sequence element on a key without phase elements",
       {line, KeyedRelay("RE", 0, "No,No,No,No,Yes,No,No", "1,0.1,0.5,0.1")},
       "A sequence element has been selected for this protection device. Library key does not support this value."},
      {"a shunt of type 16 with R1 0", {"Shunt,SH1,,10,10,SH16,1,B11,0,,1,100,100,120,100"}, "R1, the R/X multiplier"},
      {"a shunt of type 13 with R1 0", {"Shunt,SH1,,10,10,SH13,1,B11,0,,1,100,100,120,100"}, ""},
      {"a winding at 10.5 kV on 11 kV",
       {"Transformer,T1,,10,10,TX1000,1,2,0", Winding(1, "B105"), Winding(2, "B04"), "Neutral,Winding2,T1,0,0"},
       ""},
      {"a winding at 14 kV on 11 kV",
       {"Transformer,T1,,10,10,TX1000,1,2,0", Winding(1, "B14"), Winding(2, "B04"), "Neutral,Winding2,T1,0,0"},
       "Busbar nominal voltage"},
      {"an earthed star winding without neutral",
       {"Transformer,T1,,10,10,TX1000,1,2,0", Winding(1, "B11"), Winding(2, "B04")},
       "The winding is either grounded star or grounded zig-zag and it does not have a neutral associated with it."},
      {"an embedded delta winding with a neutral",
       {"SyncMachine,G1,,10,10,,1,B11,1,1,1,1,0,False,,1,100,100,120,100", "EmbTrf,TX1000,1,G1",
        "Neutral,EmbTrfWdg1,G1,0,0", "Neutral,EmbTrfWdg2,G1,0,0"},
       "Winding 1 of embedded transformer is either delta, ungrounded zig-zag or ungrounded star and it has a neutral "
       "associated with it"},
  };
  for (const TRefusal &c : cases) {
    SCOPED_TRACE(c.Case);
    const QString ended = Import(WriteNet(QStringList{Header()} + Busbars + c.Lines, Keys()), Validated);
    if (QString(c.Message).isEmpty())
      EXPECT_EQ(ended, QString()) << Memo.join('\n').toStdString();
    else
      EXPECT_TRUE(MemoMentions(QString::fromLatin1(c.Message))) << Memo.join('\n').toStdString();
  }
}

// Keys of multi-stage devices: relay M1 of stages A and B; trip units TU1 (base-current
// multipliers 0.4, 0.5 and 1.0), TU2 (the single multiplier 1) and TU3; breaker B1 whose
// combinations are "Main" (id 1, phase TU2) and "Alt" (id 2, phase TU1).
QStringList StageKeys() {
  const QString setting = QStringLiteral("\"EqualInterval\",1,\"I\",False,0.5,2.5,0.05");
  const QString time = QStringLiteral("\"EqualInterval\",0.1,\"t\",False,0.05,1,0.05");
  QStringList keys{"RELAY_MultiStage,M1,,,desc,,,,,\"\",True,False,True,True,5,3,False,Qel_none"};
  for (const char *stage : {"A", "B"})
    keys << QStringLiteral("MS_Stage,M1,%1,MS_PickupDevice,C%1,I,t,False,0,0,").arg(stage) + setting
         << QStringLiteral("MS_CurveDT,M1,%1,C%1,").arg(stage) + time;
  const std::pair<const char *, const char *> units[] = {{"TU1", "0.5,3,0.4,0.5,1.0"}, {"TU2", "1,1,1"}, {"TU3", "1,1,1"}};
  for (const auto &[unit, multipliers] : units)
    keys << QStringLiteral("TU_MultiStage,%1,,,desc,,,,,\"\",True,True,True,False,0").arg(unit)
         << QStringLiteral("TU_BcmList,%1,In,%2").arg(unit, multipliers)
         << QStringLiteral("MS_Stage,%1,LT,MS_PickupBCM,LT,I,t,False,0,0,").arg(unit) + setting
         << QStringLiteral("MS_CurveDT,%1,LT,LT,").arg(unit) + time;
  keys << "CB_Air,B1,,,desc,,,,,\"\",0.4,1600,3,True,50,True"
       << "CB_TripUnit,B1,1,Main,Phase,TU2,,\"\",0"
       << "CB_TripUnit,B1,2,Alt,Phase,TU1,,\"\",0";
  return keys;
}
QString MsRelay(const QString &stages) {
  return QStringLiteral("CurrentRelayMs,RM,,10,10,M1,Line,L1,B11,1,0.4,100,20,0,0,Yes,Yes,Yes,No,No,No,No,0,Yes,") + stages;
}
QString Breaker(const QString &key) {
  return QStringLiteral("CB_Air,BK,,10,10,Line,L1,B11,%1,1,,False,100").arg(key);
}
QString TripUnit(const QString &id, const QString &key, const QString &bcm) {
  return QStringLiteral("CB_TripUnit,%1,,10,10,%2,CB_Air,BK,B11,1,0.4,0,%3,Yes,1,\"LT\",1,0.1,\"LT\",Yes,No,No")
      .arg(id, key, bcm);
}

TEST_F(NetImportElementsTest, StagesAndTripUnitsAreMatchedToTheirLibraryDevices) {
  const QString line = Line("L1", "B11", "B11B");
  const TRefusal cases[] = {
      {"stages in another order than the library's",
       {line, MsRelay("2,\"B\",1,0.1,\"CB\",Yes,No,No,\"A\",1,0.1,\"CA\",Yes,No,No")},
       ""},
      {"a stage the library does not have",
       {line, MsRelay("2,\"Z\",1,0.1,\"CB\",Yes,No,No,\"A\",1,0.1,\"CA\",Yes,No,No")},
       "Invalid stage name (Z). Library key does not support this value."},
      {"a relay one field short of its last stage",
       {line, MsRelay("2,\"B\",1,0.1,\"CB\",Yes,No,No,\"A\",1,0.1,\"CA\",Yes,No")},
       "Not enough stage data fields."},
      {"stage settings without a key",
       {line, MsRelay("1,\"A\",1,0.1,\"CA\",Yes,No,No").replace(",M1,Line,", ",,Line,")},
       "The relay's stage settings cannot be checked: it names no library key."},
      {"a multiplier of 0.6 among 0.4, 0.5 and 1.0",
       {line, Breaker("B1"), TripUnit("TUA", "TU1", "0.6")},
       "Base current multiplier value [0.6] is not supported by the library key [TU1]"},
      {"a phase unit no combination has", {line, Breaker("B1"), TripUnit("TUA", "TU3", "1")},
       "Invalid combination of trip units has been associated with this circuit breaker"},
      {"trip units of a breaker without a key", {line, Breaker(""), TripUnit("TUA", "TU3", "1")}, ""},
  };
  for (const TRefusal &c : cases) {
    SCOPED_TRACE(c.Case);
    const QString ended = Import(WriteNet(QStringList{Header()} + Busbars + c.Lines, StageKeys()), Validated);
    if (QString(c.Message).isEmpty())
      EXPECT_EQ(ended, QString()) << Memo.join('\n').toStdString();
    else
      EXPECT_TRUE(MemoMentions(QString::fromLatin1(c.Message))) << Memo.join('\n').toStdString();
  }
}

// A phase unit of TU1 matches combination 2; the earth unit is made; a multiplier a key with
// the single value 1 does not offer becomes 1.
TEST_F(NetImportElementsTest, ABreakerTakesItsCombinationAndItsUnitsTheirMultipliers) {
  const QStringList lines{Line("L1", "B11", "B11B"), Breaker("B1"), TripUnit("TUA", "TU1", "0.5"),
                          Line("L2", "B11", "B11B"), Breaker("B1").replace("BK", "BL").replace(",L1,", ",L2,"),
                          TripUnit("TUB", "TU2", "0.6").replace("BK", "BL")};
  ASSERT_EQ(Import(WriteNet(QStringList{Header()} + Busbars + lines, StageKeys())), QString()) << Memo.join('\n').toStdString();
  const TNetworkElementRows rows = Written();
  ASSERT_TRUE(rows.Find("6/BK") && rows.Find("6/BL") && rows.Find("11/TUB"));
  EXPECT_EQ(rows.Find("6/BK")->at("INTVAL5").toInt(), 2);
  EXPECT_EQ(rows.Find("6/BL")->at("INTVAL5").toInt(), 1);
  ASSERT_TRUE(rows.Find("11/BK-E"));
  EXPECT_EQ(rows.Find("11/TUA")->at("REALVAL2").toDouble(), 100);
  EXPECT_EQ(rows.Find("11/TUA")->at("REALVAL3").toDouble(), 0.5);
  EXPECT_EQ(rows.Find("11/TUB")->at("REALVAL3").toDouble(), 1);
  EXPECT_EQ(rows.BrokenChains(), QStringList());
}

// The stored type codes of embedded elements: the owner's times 256 plus the kind.
TEST_F(NetImportElementsTest, EmbeddedElementsTakeTheirOwnersTypeCodes) {
  const std::pair<int, int> owners[] = {{41, 10499}, {42, 10755}, {43, 11011}, {44, 11267}, {7, 1795}, {8, 2051}};
  for (const auto &[owner, stored] : owners)
    EXPECT_EQ(EmbeddedTypecode(owner, EmbeddedCableKind), stored) << owner;
  EXPECT_EQ(EmbeddedTypecode(8, EmbeddedTransformerKind), 2052);
  EXPECT_EQ(EmbeddedTypecode(8, 41), 2089);
  EXPECT_EQ(EmbeddedTypecode(8, 42), 2090);
}

// A breaker without trip units, keyless elements, a switch without a group, a machine drawn in
// three sections and an embedded transformer without neutrals, written and linked.
TEST_F(NetImportElementsTest, WrittenRowsHoldWhatTheRecordsGiveAndChainOnce) {
  const QStringList lines{
      Line("L1", "B11", "B11B"),
      "CB_Air,BRK-ABCDEFGH,,10,10,Line,L1,B11,,1,,False,",
      Switch("S2", "11", "Qel_none").replace(",L1,B11,", ",L1,B11B,"),
      Relay("1,CB,S2").replace(",L1,B11,", ",L1,B11B,"),
      Line("L2", "B11", "B11B"),
      Fuse("BRK-ABCDEF-E", "Line", "L2", "B11"),
      "Shunt,SH1,,10,10,,1,B04,0.5,,1,100,100,120,100",
      "SyncMachine,G1,,10,10,,1,B11,1,1,1,1,0,False,,3,100,100,120,100,120,150,140,160",
      "EmbTrf,,1,G1",
      Fuse("F9", "SyncMachine", "G1", "B11"),
  };
  ASSERT_EQ(Import(File(lines)), QString()) << Memo.join('\n').toStdString();
  const TNetworkElementRows rows = Written();
  ASSERT_GT(rows.Count(), 0);
  // The default trip units' identifiers fit 12 characters; the earth unit's own is taken.
  const auto *phase = rows.Find("11/BRK-ABCDE-OC");
  const auto *earth = rows.Find("11/BRK-ABCDE-E2");
  ASSERT_TRUE(phase && earth);
  EXPECT_EQ(phase->at("REALVAL4").toDouble(), 0.4);
  EXPECT_EQ(std::tuple(phase->at("INTVAL4").toInt(), earth->at("INTVAL4").toInt()), std::tuple(0, 1));
  EXPECT_EQ(phase->at("INTVAL1").toInt(), 17);
  const auto *breaker = rows.Find("6/BRK-ABCDEFGH");
  ASSERT_TRUE(breaker);
  EXPECT_EQ(breaker->at("INTVAL5").toInt(), -1);
  EXPECT_EQ(rows.KeyOf(breaker->at("CHILDTC").toInt(), breaker->at("CHILDSEQ").toInt()), "11/BRK-ABCDE-OC");
  EXPECT_EQ(rows.KeyOf(phase->at("CHILDTC").toInt(), phase->at("CHILDSEQ").toInt()), "11/BRK-ABCDE-E2");
  EXPECT_TRUE(rows.Find("6/S2")->at("INTVAL2").isNull());
  // The relay's tripped switches: ten little-endian pairs (type code, sequence number).
  const QByteArray tripped = rows.Find("11/R1")->at("EXTRADATA").toByteArray();
  ASSERT_EQ(tripped.size(), 80);
  QByteArray expected(80, '\0');
  expected[0] = 6;
  expected[4] = char(rows.Find("6/S2")->at("SEQNO").toInt());
  EXPECT_EQ(tripped, expected);
  // Devices without a key are of their record's class: a fuse 11, a standard relay 4.
  EXPECT_EQ(std::tuple(rows.Find("11/F9")->at("INTVAL1").toInt(), rows.Find("11/R1")->at("INTVAL1").toInt()),
            std::tuple(11, 4));
  const auto *shunt = rows.Find("9/SH1");
  EXPECT_EQ(std::tuple(shunt->at("INTVAL2").toInt(), shunt->at("INTVAL3").toInt()), std::tuple(0, 0));
  // Three sections become one from the first to the last point.
  const auto *machine = rows.Find("8/G1");
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->at("GR.LINESECTIONS").toInt(), 1);
  EXPECT_EQ(machine->at("GR.LINEARRAY").toByteArray().size(), 16);
  // The embedded transformer's second winding links on to the machine's next child.
  const auto *winding2 = rows.Find("8/G1>2052>2090");
  ASSERT_TRUE(winding2);
  EXPECT_EQ(rows.KeyOf(winding2->at("CHILDTC").toInt(), winding2->at("CHILDSEQ").toInt()), "11/F9");
  EXPECT_EQ(rows.BrokenChains(), QStringList());
  // A 0.4 kV busbar with empty arc-flash fields: switchgear, its typical distances.
  const auto *board = rows.Find("1/B04");
  EXPECT_EQ(std::tuple(board->at("INTVAL1").toInt(), board->at("INTVAL2").toInt(), board->at("REALVAL5").toDouble(),
                       board->at("REALVAL6").toDouble()),
            std::tuple(2, 1, 610.0, 32.0));
}

// Winding 2's cable of the seventh transformer is stored under the winding's type code times
// 256 plus 3 with the transformer's number; a busbar shows its identifier as its record says,
// and always in a file before 3.9.7, which has no such field.
TEST_F(NetImportElementsTest, EmbeddedCablesTakeTheirWindingsNumberAndBusbarsShowTheirIdentifiers) {
  QStringList lines{Bus("BHIDE", "11").replace(",True", ",False")};
  for (int t = 1; t <= 7; ++t) {
    const QString id = QStringLiteral("T%1").arg(t);
    lines << QString(Transformer).replace("T1", id) << Winding(1).replace("T1", id)
          << Winding(2, "B11B").replace("T1", id);
  }
  lines << "EmbCable,,1,Winding2,T7,0.1,2";
  ASSERT_EQ(Import(File(lines)), QString()) << Memo.join('\n').toStdString();
  const TNetworkElementRows rows = Written();
  ASSERT_TRUE(rows.Find("4/T7"));
  EXPECT_EQ(rows.Find("4/T7")->at("SEQNO").toInt(), 7);
  const auto *cable = rows.Find("4/T7>42>10755");
  ASSERT_TRUE(cable);
  EXPECT_EQ(std::tuple(cable->at("SEQNO").toInt(), cable->at("PARENTTC").toInt(), cable->at("PARENTSEQ").toInt(),
                       cable->at("REALVAL1").toDouble(), cable->at("INTVAL3").toInt()),
            std::tuple(7, 42, 7, 0.1, 2));
  EXPECT_EQ(rows.BrokenChains(), QStringList());
  EXPECT_TRUE(rows.Find("1/B11")->at("GR.ID_SHOWN").toBool());
  EXPECT_FALSE(rows.Find("1/BHIDE")->at("GR.ID_SHOWN").toBool());

  ASSERT_EQ(Import(File({"Busbar,B96,,10,10,50,11,250,200,,,,,,100,100,10,80,90,90"}, QStringLiteral("3.9.6"))), QString())
      << Memo.join('\n').toStdString();
  EXPECT_TRUE(Written().Find("1/B96")->at("GR.ID_SHOWN").toBool());
}

// With ";" between fields and the decimal comma in force, numbers are read with the comma; a
// breaker's default trip units keep their margin of 0.4 whatever the separators.
TEST_F(NetImportElementsTest, ADecimalCommaIsReadAndDefaultTripUnitsKeepTheirMargin) {
  SetListSeparator(QLatin1Char(';'));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const auto semicolons = [](QStringList lines) {
    for (QString &line : lines)
      line.replace(',', ';').replace('.', ',');
    return lines;
  };
  const QString header = Header().replace(',', ';');
  const QStringList lines = semicolons(Busbars + QStringList{Line("L1", "B11", "B11B"), "CB_Air,BK,,10,10,Line,L1,B11,,1,,False,"});
  const auto file = [&](const QString &ratedKV) {
    const QString net =
        WriteNet(QStringList{header} + lines + semicolons({Switch("S1", ratedKV).replace(",L1,B11,", ",L1,B11B,")}));
    WriteLines(FilesFolder() + "/lib.csv", {QStringLiteral("\"KAVRO LIBRARY IMPORT FILE\";\"KAVRO V3.9.10\";x")});
    return net;
  };
  Import(file("2000.1"), Validated);
  EXPECT_TRUE(MemoMentions("Rated voltage")) << Memo.join('\n').toStdString();
  ASSERT_EQ(Import(file("2000.0")), QString()) << Memo.join('\n').toStdString();
  const TNetworkElementRows rows = Written();
  ASSERT_TRUE(rows.Find("6/S1") && rows.Find("2/L1") && rows.Find("11/BK-OC") && rows.Find("11/BK-E"));
  EXPECT_EQ(rows.Find("6/S1")->at("REALVAL4").toDouble(), 2000.0);
  EXPECT_EQ(rows.Find("2/L1")->at("REALVAL1").toDouble(), 1.5);
  EXPECT_EQ(rows.Find("11/BK-OC")->at("REALVAL4").toDouble(), 0.4);
  EXPECT_EQ(rows.Find("11/BK-E")->at("REALVAL4").toDouble(), 0.4);
}

// In a file of imperial arc-flash units, lengths are inches and stored in millimetres; the
// typical values of empty fields are taken as the millimetres they are.
TEST_F(NetImportElementsTest, ImperialArcFlashLengthsAreStoredInMillimetres) {
  const QStringList lines = QStringList{Header(), "RESULT_SETTINGS,2,Yes,No,NoSuchFont,9,Yes,No,1"} + Busbars +
                            QStringList{Bus("B18", "0.4", "5,18,1,0")};
  ASSERT_EQ(Import(WriteNet(lines)), QString()) << Memo.join('\n').toStdString();
  const TNetworkElementRows rows = Written();
  EXPECT_NEAR(rows.Find("1/B18")->at("REALVAL5").toDouble(), 457.2, 1e-3);
  EXPECT_NEAR(rows.Find("1/B04")->at("REALVAL5").toDouble(), 610, 1e-3);
  EXPECT_NEAR(rows.Find("1/B04")->at("REALVAL6").toDouble(), 32, 1e-3);
}

} // namespace
