#include "foundation/Utils.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/LibExpCurves.h"
#include "interchange/export/LibExport.h"
#include "interchange/export/NetExportToFile.h"
#include "interchange/import/LibImport.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/LibraryKeyKinds.h"
#include "tests/support/LibraryRoundTrip.h"
#include "tests/support/SourcePaths.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "library/core/LibraryKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

constexpr int FirstKey = 10;

// A library "Lib" holding one key of every kind and case the export tells apart, and its
// export by every registered kind.
class LibExpDeviceKindsTest : public CatalogueLibraryTest {
protected:
  void SetUp() override {
    CatalogueLibraryTest::SetUp();
    MarkProgramInstalledIn(Root() + "/kavro");
    FSeparator = ListSeparator();
    SetListSeparator(QLatin1Char(','));
    LibFolder = Root() + "/lib";
    CreateLib("Lib", LibFolder);
    Rows = std::make_unique<TLibraryKeyRows>(TDatabase(LibFolder), "Lib");
  }
  void TearDown() override {
    Rows.reset();
    SetListSeparator(FSeparator);
    CatalogueLibraryTest::TearDown();
  }
  QString Export(const QString &name, const TLibExportOptions &options = {}) {
    TLibExport exporter("Lib", LibFolder);
    RegisterLibraryExporters(exporter);
    exporter.ExportKeys(Root() + "/" + name, Rows->Keys, nullptr, options);
    Notices = exporter.Notices();
    QFile file(Root() + "/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
  }
  // The record of the key and the lines that follow it up to the next record or comment
  // block, "!" lines included.
  static QStringList RecordOf(const QString &text, const QString &keyword, const QString &keyName) {
    const QStringList lines = text.split("\r\n");
    const QString head = "\"" + keyword + "\",\"" + keyName + "\",";
    QStringList record;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (!lines[i].startsWith(head))
        continue;
      record << lines[i];
      for (qsizetype j = i + 1; j < lines.size(); ++j) {
        const bool follows = lines[j] == "!" || lines[j].startsWith("\"MP_") || lines[j].startsWith("\"Winding\"") ||
                             lines[j].startsWith("\"MS_") || lines[j].startsWith("\"CB_") || lines[j].startsWith("\"TU_");
        // The "!" that opens the next section head is not the record's.
        const bool nextHead = lines[j] == "!" && j + 1 < lines.size() && lines[j + 1].startsWith("!=");
        if (!follows || nextHead)
          break;
        record << lines[j];
        if (lines[j] == "!")
          break;
      }
      break;
    }
    return record;
  }
  static int FieldCount(const QString &line) {
    TDelimitedString fields;
    fields.SetDelimiter(QLatin1Char(','));
    fields.SetText(line);
    return fields.Count();
  }

  QString LibFolder;
  std::unique_ptr<TLibraryKeyRows> Rows;
  QStringList Notices;

private:
  QChar FSeparator;
};

TEST_F(LibExpDeviceKindsTest, CurvesAndMachinesInText) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  const QString text = Export("keys.txt");
  struct TCase {
    const char *Keyword, *Key;
    QStringList Expected;
  };
  const QString front = ",,,\"Desc %1\",\"\",\"\",,,";
  const TCase cases[] = {
      // Five significant digits for variable curves; VarType 1 keeps its units, 0 has none.
      {"TVF", "TVF-W",
       {"\"TVF\",\"TVF-W\"" + front.arg("TVF-W") + "1,2", "\"MP_TVF\",\"TVF-W\",3,0,1.2346,1.5,2,10,3.1416"}},
      {"TVF", "TVF-T", {"\"TVF\",\"TVF-T\"" + front.arg("TVF-T") + "0,Qel_none", "\"MP_TVF\",\"TVF-T\",2,0,1,5,0.5"}},
      {"MechLoad", "ML-4",
       {"\"MechLoad\",\"ML-4\"" + front.arg("ML-4") + "1.5,4,,,,,", "\"MP_MLOAD\",\"ML-4\",3,0,0.2,50,0.5,100,1", "!"}},
      // T1 S1 T2 S2 T3 from REALVAL1, 4, 2, 5, 3.
      {"MechLoad", "ML-0", {"\"MechLoad\",\"ML-0\"" + front.arg("ML-0") + "2,0,0.1,20,0.5,80,1"}},
      {"MechLoad", "ML-2", {"\"MechLoad\",\"ML-2\"" + front.arg("ML-2") + "0.5,2,,,,,"}},
      // Six decimals for fixed point records.
      {"IndMachine", "IM",
       {"\"IndMachine\",\"IM\"" + front.arg("IM") + "1,0.5,0.4,0.415,50,1,0.8,1,0.01,0.1,3,1,0,0,0,0",
        "\"MP_IndRotorR\",\"IM\",3,0.100000,0.500000,0.500000,0.250000,1.000000,0.125000",
        "\"MP_IndRotorX\",\"IM\",3,0.100000,0.500000,0.500000,0.250000,1.000000,0.125000", "!"}},
      // Model 1 ends after Xz, yet its rotor curves follow.
      {"SyncMachine", "SM-1",
       {"\"SyncMachine\",\"SM-1\"" + front.arg("SM-1") + "1,2,10,8,11,50,0,0.2,0,0,0,0",
        "\"MP_SyncRotorR\",\"SM-1\",3,0.100000,0.500000,0.500000,0.250000,1.000000,0.125000",
        "\"MP_SyncRotorX\",\"SM-1\",3,0.100000,0.500000,0.500000,0.250000,1.000000,0.125000", "!"}},
      // Model 2: InertiaInd, Inertia (REALVAL22), Rs, Xs, Xpotier, Xttd (REALVAL13), Xtd, Xsd,
      // Tttd (REALVAL24), ..., I_field1 and 2 (REALVAL20, 21), RotorInd.
      {"SyncMachine", "SM-2",
       {"\"SyncMachine\",\"SM-2\"" + front.arg("SM-2") + "2,2,10,0,11,0,0,0,0,0,0,0,1,3.5,0,0,0,0.15,0,0,0.03,0,0,0,0,0,0,"
                                                            "1,1.2,0"}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(RecordOf(text, c.Keyword, c.Key), c.Expected) << c.Key << "\n" << qPrintable(text);
  EXPECT_EQ(FieldCount(RecordOf(text, "SyncMachine", "SM-1").value(0)), 21);
  EXPECT_EQ(FieldCount(RecordOf(text, "SyncMachine", "SM-2").value(0)), 39);
  EXPECT_TRUE(text.contains("\r\n! MP_MLoad,KeyName,NPoint,\"followed by NPoint sets of (Sp and T)\"\r\n"));
  EXPECT_TRUE(text.contains("\r\n!    MP_RotorSyncR/X,KeyName,NPoint,\"followed by NPoint sets of (Sp and R/X)\"\r\n"));
  EXPECT_TRUE(Notices.isEmpty()) << qPrintable(Notices.join('\n'));
}

TEST_F(LibExpDeviceKindsTest, TransformersInText) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  const QString text = Export("keys.txt");
  const QString front = ",,,\"Desc %1\",\"\",\"\",,,";
  // Three windings: no core fields, windings in record order, then "!".
  EXPECT_EQ(RecordOf(text, "Transformer", "TX3W"),
            QStringList({"\"Transformer\",\"TX3W\"" + front.arg("TX3W") + "2,3,1.7,0.1,Qel_none,Qel_none,Qel_none",
                         "\"Winding\",\"TX3W\",1,132,10,1,0,0,5,0,0", "\"Winding\",\"TX3W\",2,66,20,1,0,0,5,0,0",
                         "\"Winding\",\"TX3W\",3,44,30,3,0,0,5,0,0", "!"}))
      << qPrintable(text);
  // Two windings of types 1 and 3 still carry their core fields in the text.
  EXPECT_EQ(RecordOf(text, "Transformer", "TX2W").value(0),
            "\"Transformer\",\"TX2W\"" + front.arg("TX2W") + "2,2,1.7,0.1,1,0.5,4");
  // The nameplate key: one line rated in kVA and V; Dyn11 (HV leads LV by 30 degrees);
  // Z 6 % at X/R 5; load loss not given.
  EXPECT_EQ(RecordOf(text, "TransformerNameplate", "TXNP"),
            QStringList({"\"TransformerNameplate\",\"TXNP\"" + front.arg("TXNP") +
                         "0,0,0,0,0,3,1,11,2,1000,11000,415,0,6,5,0,6,5,-99999,1500"}))
      << qPrintable(text);
  // The section head names the classic keyword once.
  EXPECT_EQ(text.count("! Data for Transformers is next."), 1);
  EXPECT_TRUE(text.contains("\r\n! Transformer,KeyName,\"Quarnel Use\""));
  EXPECT_FALSE(text.contains("\r\n! TransformerNameplate,KeyName,\"Quarnel Use\",\"Quarnel Use\",Description,Memo,"
                             "DocList,s2,s3,ConvInd"));
}

TEST_F(LibExpDeviceKindsTest, ProtectionDevicesInText) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  const QString text = Export("keys.txt");
  const QString front = ",,,\"Desc %1\",\"\",\"\",,,";
  const QString curve = ",3,100.000000,10.000000,200.000000,1.000000,1000.000000,0.010000";
  struct TCase {
    const char *Keyword, *Key;
    QStringList Expected;
  };
  const TCase cases[] = {
      // Ratings ascending whatever the record numbers; LogOff from REALVAL1 with ConvInd 1.
      {"Fuse", "FUSE",
       {"\"Fuse\",\"FUSE\"" + front.arg("FUSE") + "\"Acme\",12,1,0.01", "\"MP_GeneralProt\",\"FUSE\",40" + curve,
        "\"MP_GeneralProt\",\"FUSE\",63" + curve, "\"MP_GeneralProt\",\"FUSE\",100" + curve, "!"}},
      {"Fuse", "FUSE-0", {"\"Fuse\",\"FUSE-0\"" + front.arg("FUSE-0") + "\"\",0.4,0,Qel_none", "!"}},
      // Trip type 2 is the catalogue's "Type C".
      {"PROT_CB_MCB", "MCB",
       {"\"PROT_CB_MCB\",\"MCB\"" + front.arg("MCB") + "\"\",11,Type C,6,0.9,0,Qel_none",
        "\"MP_GeneralProt\",\"MCB\",630" + curve, "!"}},
      {"ARC", "ARC",
       {"\"ARC\",\"ARC\"" + front.arg("ARC") + "\"\",6,2,11,0.9,250,0,0,0,Qel_none", "\"MP_GeneralProt\",\"ARC\",630" + curve,
        "!"}},
      {"PROT_CB_DAR", "CB-DAR",
       {"\"PROT_CB_DAR\",\"CB-DAR\"" + front.arg("CB-DAR") + "\"\",11,0.9,250,0,0,0,Qel_none",
        "\"MP_GeneralProt\",\"CB-DAR\",630" + curve, "!"}},
      // Phase only: 18 to 25 filled, 26 to 33 empty; not directional.
      {"RELAY_IEC", "IEC",
       {"\"RELAY_IEC\",\"IEC\"" + front.arg("IEC") +
        "\"\",1,0,1.1,20,1.05,1,0,3,0.14,0.02,0.5,2.5,0.05,0.05,1,0.025,,,,,,,,,0,Qel_none"}},
      // Multipliers as rows, directional at 5 %.
      {"RELAY_MultipleTM", "MTM",
       {"\"RELAY_MultipleTM\",\"MTM\"" + front.arg("MTM") + "\"\",1,0,1,1,5,0.5,2,0.1,0,Qel_none",
        "\"MP_TMCurve\",\"MTM\",0.1" + curve, "\"MP_TMCurve\",\"MTM\",0.5" + curve, "!"}},
      // A range of multipliers: LogOff from REALVAL4 at 22, curves ascending, VoltPolar empty.
      {"RELAY_SingleTM", "STM",
       {"\"RELAY_SingleTM\",\"STM\"" + front.arg("STM") + "\"\",1,0,0,0,,0.5,2,0.1,0.05,1,0.05,1,0.2",
        "\"MP_TMCurve\",\"STM\",0.5" + curve, "\"MP_TMCurve\",\"STM\",1" + curve, "!"}},
      // The equation's own quotes doubled inside its quotes.
      {"RELAY_EQU", "EQU",
       {"\"RELAY_EQU\",\"EQU\"" + front.arg("EQU") +
        "\"\",1.1,20,1,0,0,0,,0.5,2.5,0.05,0.05,1,0.025,\"TS*0.14/(M^0.02-1) \"\"SI\"\"\""}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(RecordOf(text, c.Keyword, c.Key), c.Expected) << c.Key << "\n" << qPrintable(text);
  EXPECT_EQ(FieldCount(RecordOf(text, "RELAY_IEC", "IEC").value(0)), 36);
  EXPECT_EQ(FieldCount(RecordOf(text, "RELAY_SingleTM", "STM").value(0)), 23);
  // Each breaker kind has its own head.
  EXPECT_EQ(text.count("! Data for Circuit Breaker (Direct Acting Release) is next."), 1);
  EXPECT_EQ(text.count("! Data for Circuit Breaker (Integral Relay) is next."), 1);
  EXPECT_TRUE(text.contains("\r\n! MP_TMCurve,KeyName,TM,Npoint,\"followed by NPoint sets of (I and T)\"\r\n"));
}

TEST_F(LibExpDeviceKindsTest, MultiStageDevicesAndBreakersInText) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  const QString text = Export("keys.txt");
  const QStringList relay = RecordOf(text, "RELAY_MultiStage", "MSR");
  ASSERT_EQ(relay.size(), 8) << qPrintable(relay.join("\n"));
  // Not directional: "False" and "Qel_none" at 16 and 17.
  EXPECT_TRUE(relay[0].endsWith(",\"\",False,False,True,True,5,3,False,Qel_none")) << qPrintable(relay[0]);
  EXPECT_EQ(FieldCount(relay[0]), 18);
  // Stage, two curves, stage, two curves, "!".
  const char *const starts[] = {"\"MS_Stage\",\"MSR\",\"I>\",\"I>>\",", "\"MS_CurveDT\",\"MSR\",\"I>\",\"I> curve 1\",",
                                "\"MS_CurveDT\",\"MSR\",\"I>\",\"I> curve 2\",", "\"MS_Stage\",\"MSR\",\"I>>\",\"MS_PickupDevice\",",
                                "\"MS_CurveInstantaneous\",\"MSR\",\"I>>\",\"I>> curve 1\"",
                                "\"MS_CurveInstantaneous\",\"MSR\",\"I>>\",\"I>> curve 2\""};
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(relay[i + 1].startsWith(starts[i])) << qPrintable(relay[i + 1]);
  EXPECT_EQ(relay[7], "!");
  // A definite-time curve: its name, then straight its time setting (0.05 to 1 by 0.05, 0.1);
  // an instantaneous one its operating time and no time setting.
  EXPECT_EQ(relay[2], "\"MS_CurveDT\",\"MSR\",\"I>\",\"I> curve 1\",\"EqualInterval\",0.1,\"\",False,0.05,1,0.05");
  EXPECT_EQ(relay[5], "\"MS_CurveInstantaneous\",\"MSR\",\"I>>\",\"I>> curve 1\",0.05");
  // The thermal-magnetic unit: release type 1, no multiplier list.
  const QStringList unit = RecordOf(text, "TU_MultiStage", "TU");
  ASSERT_FALSE(unit.isEmpty()) << qPrintable(text);
  EXPECT_TRUE(unit[0].endsWith(",\"\",False,False,True,True,1")) << qPrintable(unit[0]);
  EXPECT_FALSE(text.contains("\"TU_BcmList\""));
  EXPECT_EQ(unit.last(), "!");
  // The breaker: no rating list, the combination's earth unit empty between separators.
  EXPECT_EQ(RecordOf(text, "CB_Air", "ACB"),
            QStringList({"\"CB_Air\",\"ACB\",,,\"\",\"\",\"\",,,\"\",11,630,3,False,0,True",
                         "\"CB_TripUnit\",\"ACB\",1,\"Main\",\"Phase only\",\"TU\",,\"\",2,400,630", "!"}))
      << qPrintable(text);
}

TEST_F(LibExpDeviceKindsTest, ElementsInXml) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  const QString xml = Export("keys.xml");
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty())
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Root() + "/keys.xml"}), 0);
  // The element of a key, from its opening tag to its closing one.
  const auto element = [&xml](const QString &tag, const QString &keyName) {
    const qsizetype name = xml.indexOf("<keyname>" + keyName + "</keyname>");
    const qsizetype open = xml.lastIndexOf("<" + tag + ">", name);
    const qsizetype close = xml.indexOf("</" + tag + ">", name);
    return name < 0 || open < 0 || close < 0 ? QString() : xml.mid(open, close - open);
  };
  const auto compact = [](QString text) { return text.remove(QRegularExpression("\\s")); };
  struct TCase {
    const char *Tag, *Key;
    QStringList Has, HasNot;
  };
  const TCase cases[] = {
      {"tvf", "TVF-T", {"<vartype>0</vartype><convind/>", "<mp_tvf><numpoint>2</numpoint>"}, {}},
      {"tvf", "TVF-W",
       {"<vartype>1</vartype><convind>2</convind>", "<numpoint>3</numpoint><point><x>0</x><y>1.23456789</y></point>",
        "<x>10</x><y>3.14159265</y>"},
       {}},
      {"mechload", "ML-2", {"<convind>2</convind><t1/><s1/><t2/><s2/><t3/><mp_mload/>"}, {}},
      {"synchronous_machine", "SM-1", {"<xz>0</xz><inertiaind/><inertia/>", "<rotorind/><mp_syncrotorr><numpoint>3"}, {}},
      // Classic windings of types 1 and 3: no core-type data in the XML.
      {"transformer", "TX2W", {"<coreconstind/><coretertr/><coretertx/><winding><keyname>TX2W</keyname>"}, {}},
      // A load loss not given is an empty element.
      {"transformer_nameplate", "TXNP", {"<vectorgroup>Dyn11</vectorgroup>", "<pk/><p0>1500</p0>"}, {"<winding>"}},
      {"fuse", "FUSE-0", {"<logoff/><members><nummembers>0</nummembers></members>"}, {}},
      {"fuse", "FUSE", {"<logoff>0.01", "<nummembers>3</nummembers><member><rating>40</rating><mp_generalprot>"}, {}},
      {"relay_iec", "IEC", {"<ph_tmint>0.025", "<eth_k/><eth_n/>", "<dirind>0</dirind><voltpolar/>"}, {}},
      {"relay_singletm", "STM", {"<convind>1</convind><logoff>0.2", "<member><tm>0.5</tm><mp_generalprot>"}, {}},
      {"relay_equ", "EQU", {"<equation>TS*0.14/(M^0.02-1)&quot;SI&quot;</equation>"}, {}},
      {"relay_multistage", "MSR", {"<directional>No</directional><voltpolar/>", "<pickup>I&gt;&gt;</pickup>",
                                   "<canbedisabled>true</canbedisabled>"}, {}},
      {"cb_tripunit", "TU", {"<release_type>1</release_type>"}, {"<base_current_multiplier>"}},
      {"cb_air", "ACB", {"<shunttripallowed>false</shunttripallowed>", "<curvesinccboptime>true</curvesinccboptime>",
                         "<earthname/>"}, {}},
  };
  for (const TCase &c : cases) {
    const QString body = compact(element(c.Tag, c.Key));
    ASSERT_FALSE(body.isEmpty()) << c.Key << "\n" << qPrintable(xml);
    for (const QString &part : c.Has)
      EXPECT_TRUE(body.contains(compact(part))) << c.Key << ": " << qPrintable(part) << "\n" << qPrintable(body);
    for (const QString &part : c.HasNot)
      EXPECT_FALSE(body.contains(compact(part))) << c.Key << ": " << qPrintable(part);
  }
}

TEST_F(LibExpDeviceKindsTest, TableInformationOfTheKinds) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  const QString xml = Export("info.xml", {false, false, false, true});
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty())
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Root() + "/info.xml"}), 0);
  const QString info = xml.left(xml.indexOf("</table_info>"));
  // The order of the descriptions, shared ones once.
  const char *const order[] = {"<line>", "<cable>", "<series_element>", "<transformer>", "<transformer_nameplate>",
                               "<tap_changer>", "<synchronous_machine>", "<induction_machine>", "<shunt>",
                               "<harmcurrent>", "<harmvoltage>", "<mechload>", "<tvf>", "<fuse>", "<relay_multistage>",
                               "<relay_iec>", "<relay_equ>", "<relay_multipoint>", "<prot_cb_mcb>", "<arc>",
                               "<prot_switch>", "<prot_cb_devices>"};
  qsizetype at = 0;
  for (const char *tag : order) {
    const qsizetype found = info.indexOf(tag, at);
    EXPECT_GT(found, at) << tag;
    EXPECT_EQ(info.count(tag), 1) << tag;
    at = std::max(at, found);
  }
  for (const char *absent : {"<relay_singletm>", "<prot_cb_dar>", "<cb_tripunit>", "<cb_vacuum>"})
    EXPECT_FALSE(info.contains(absent)) << absent;
  EXPECT_TRUE(info.contains("<title>Protection Devices (IR, DAR, MCCB)</title>"));
  EXPECT_TRUE(info.contains("<title>Transformers (Nameplate)</title>"));
  EXPECT_TRUE(info.contains("<botcol1>X\"d</botcol1>") || info.contains("<botcol1>X&quot;d</botcol1>"));
  // The key elements keep their own tags.
  EXPECT_TRUE(xml.contains("<prot_cb_dar>") && xml.contains("<cb_air>") && xml.contains("<relay_singletm>"));
}

// A fixed point record is written as far as it holds points: at most 50, and only those whose
// x and y lie inside the blob, with a notice naming the key.
TEST_F(LibExpDeviceKindsTest, FixedRecordsWrittenAsFarAsTheyGo) {
  TCurvePoints fifty;
  for (int i = 1; i <= 50; ++i)
    fifty.emplace_back(i, 100.0 / i);
  const QByteArray claimsSixty = FixedPointBlob(fifty, 60);
  const QByteArray cut = FixedPointBlob(fifty).left(300); // y values 0 to 22 inside
  const QByteArray negative = FixedPointBlob({{1, 2}}, -3);
  struct TCase {
    const char *Key;
    QByteArray Blob;
    int Written;
  };
  const TCase cases[] = {{"SIXTY", claimsSixty, 50}, {"CUT", cut, 23}, {"NEG", negative, 0}, {"WHOLE", FixedPointBlob(fifty), 50}};
  int id = FirstKey;
  for (const TCase &c : cases) {
    Rows->Key(id, tcProtectionDevice, 11, c.Key, {{"REALVAL2", 0.4}});
    Rows->Row(id++, 1, tcProtectionDevice, 11, {{"REALVAL1", 10.0}, {"EXTRADATA1", c.Blob}});
  }
  const QString text = Export("fixed.txt");
  for (const TCase &c : cases) {
    const QString member = RecordOf(text, "Fuse", c.Key).value(1);
    ASSERT_TRUE(member.startsWith("\"MP_GeneralProt\"")) << c.Key << qPrintable(text);
    EXPECT_EQ(FieldCount(member), 4 + 2 * c.Written) << c.Key;
    EXPECT_TRUE(member.startsWith(QString("\"MP_GeneralProt\",\"%1\",10,%2").arg(c.Key).arg(c.Written))) << qPrintable(member);
  }
  EXPECT_TRUE(RecordOf(text, "Fuse", "CUT").value(1).endsWith(",23.000000,4.347826"));
  ASSERT_EQ(Notices.size(), 3) << qPrintable(Notices.join('\n'));
  EXPECT_TRUE(Notices[0].startsWith("Key SIXTY:") && Notices[1].startsWith("Key CUT:") && Notices[2].startsWith("Key NEG:"))
      << qPrintable(Notices.join('\n'));
  const QString xml = Export("fixed.xml");
  EXPECT_TRUE(xml.contains(QRegularExpression("<keyname>CUT</keyname>[\\s\\S]*<numpoint>23</numpoint>")));
}

// Variable curves of over 50 points are written whole in both forms; a quote in a key name is
// doubled on its multi-point lines.
TEST_F(LibExpDeviceKindsTest, LongCurvesAndQuotedNames) {
  TCurvePoints sixty;
  for (int i = 0; i < 60; ++i)
    sixty.emplace_back(i, 0.5 * i);
  Rows->Key(FirstKey, tcTimeVariantFunction, 0, "T\"Q", {{"EXTRADATA1", VariableCurveBlob(sixty)}});
  Rows->Key(FirstKey + 1, tcMechanicalLoad, 0, "EMPTY", {{"INTVAL1", 4}});
  const QString text = Export("long.txt");
  const QString curve = RecordOf(text, "TVF", "T\"\"Q").value(1);
  EXPECT_TRUE(curve.startsWith("\"MP_TVF\",\"T\"\"Q\",60,0,0,1,0.5,")) << qPrintable(text);
  EXPECT_EQ(FieldCount(curve), 3 + 120);
  // A curve without points: the count 0 and one separator.
  EXPECT_EQ(RecordOf(text, "MechLoad", "EMPTY").value(1), "\"MP_MLOAD\",\"EMPTY\",0,");
  const QString xml = Export("long.xml");
  EXPECT_TRUE(xml.contains("<numpoint>60</numpoint>")) << qPrintable(xml.left(3000));
  EXPECT_EQ(xml.count("<point>"), 60);
}

// Members go by rating as SQL orders them: a member without one first, equal ratings in the
// order of their record numbers.
TEST_F(LibExpDeviceKindsTest, MembersInRatingOrder) {
  Rows->Key(FirstKey, tcProtectionDevice, 11, "TIES", {{"REALVAL2", 0.4}});
  const std::pair<int, QVariant> members[] = {{1, 100.0}, {2, QVariant()}, {3, 40.0}, {4, 100.0}};
  for (const auto &[recNumber, rating] : members)
    Rows->Row(FirstKey, recNumber, tcProtectionDevice, 11,
              {{"REALVAL1", rating}, {"EXTRADATA1", FixedPointBlob({{double(recNumber), 1}})}});
  const QStringList record = RecordOf(Export("ties.txt"), "Fuse", "TIES");
  const QString line = "\"MP_GeneralProt\",\"TIES\",%1,1,%2.000000,1.000000";
  EXPECT_EQ(record.mid(1), QStringList({line.arg(0).arg(2), line.arg(40).arg(3), line.arg(100).arg(1),
                                        line.arg(100).arg(4), "!"}));
}

// A list holding some keys of each kind, with keys the library lacks and a key without data
// rows among them: each key's lines are those it has when exported alone.
TEST_F(LibExpDeviceKindsTest, KeysOfAListWriteWhatTheyWriteAlone) {
  const int second = AddEveryKeyKind(*Rows, "", FirstKey);
  const int end = AddEveryKeyKind(*Rows, "-2", second);
  Rows->Key(end, tcTransformer, 2, "BARE", {});
  {
    TTable data(TDatabase(LibFolder), "Lib_LD.DB");
    data.Open();
    ASSERT_TRUE(data.FindKey({end, 1, 0}));
    data.Delete();
  }
  const TExport_LibKeyList every = Rows->Keys;
  TExport_LibKeyList some;
  for (int index = 0; index < every.Count(); index += 3)
    some.AddKey(*every.GetItem(index));
  some.AddKey({tcTransformer, 2, end, 1, {}});
  some.AddKey({tcMechanicalLoad, 0, end + 1, 1, {}});
  some.AddKey({tcTransformer, 3, end + 2, 1, {}});
  ASSERT_GT(some.Count(), 15);
  for (const char *extension : {"txt", "xml"}) {
    Rows->Keys = some;
    const QString whole = Export(QString("some.") + extension);
    for (int index = 0; index < some.Count(); ++index) {
      Rows->Keys = TExport_LibKeyList();
      Rows->Keys.AddKey(*some.GetItem(index));
      const QString alone = Export(QString("one.") + extension);
      // The record: after the section head (text) or inside the records' element (XML).
      const QString record = QString(extension) == "txt"
                                 ? alone.mid(alone.lastIndexOf("!=====") + alone.mid(alone.lastIndexOf("!=====")).indexOf("\r\n"))
                                 : alone.section("<library_data_record>", 1).section("</library_data_record>", 0, 0);
      ASSERT_GT(record.size(), 10) << index;
      EXPECT_TRUE(whole.contains(record)) << extension << " key " << some.GetItem(index)->KeyId << qPrintable(record);
    }
  }
}

// The header's version, date and folder change from run to run.
QString WithoutRunDetails(QString text) {
  static const QRegularExpression details[] = {
      QRegularExpression("(\"KAVRO LIBRARY IMPORT FILE\",)[^\r\n]*"), QRegularExpression("(Folder: )[^\r\n]*?(?=-->|\r\n)"),
      QRegularExpression("(<version>)[^<]*"), QRegularExpression("(<export_date>)[^<]*")};
  for (const QRegularExpression &detail : details)
    text.replace(detail, "\\1*");
  return text;
}

// The fixture library of every kind against the files it is held to. A file that differs is
// left beside the test's temporary folder, as "<name>.actual", to be looked at.
TEST_F(LibExpDeviceKindsTest, FixtureLibraryMatchesItsFiles) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  for (const auto &[name, options] : {std::pair{QString("library_keys.txt"), TLibExportOptions{}},
                                      std::pair{QString("library_keys.xml"), TLibExportOptions{true, true, true, true}}}) {
    const QString actual = WithoutRunDetails(Export(name, options));
    QFile golden(QString(sourcepaths::ExportData()) + "/" + name);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << qPrintable(golden.fileName());
    const QString expected = QString::fromLatin1(golden.readAll());
    if (actual != expected) {
      QFile out(QDir::tempPath() + "/" + name + ".actual");
      if (out.open(QIODevice::WriteOnly))
        out.write(actual.toLatin1());
    }
    EXPECT_EQ(actual, expected) << qPrintable(name);
  }
}

// The export window keeps its exporter between exports: once an export of every kind is done,
// nothing of it keeps the library from being written.
TEST_F(LibExpDeviceKindsTest, AKeptExporterLeavesTheLibraryFreeToWrite) {
  AddEveryKeyKind(*Rows, "", FirstKey);
  TLibExport exporter("Lib", LibFolder);
  RegisterLibraryExporters(exporter);
  for (const char *name : {"kept.txt", "kept.xml"}) {
    exporter.ExportKeys(Root() + "/" + name, Rows->Keys, nullptr, {});
    EXPECT_TRUE(QFile::exists(Root() + "/" + name));
  }
  const int timeout = TSession::Default().LockTimeoutMs();
  TSession::Default().SetLockTimeoutMs(50);
  for (const char *table : {"Lib_KT.DB", "Lib_LD.DB"}) {
    TTable rows(TDatabase(LibFolder), table);
    rows.Open();
    rows.Last();
    rows.Edit();
    rows.FieldByName("VERSION").SetAsFloat(2.5);
    EXPECT_NO_THROW(rows.Post()) << table;
  }
  TSession::Default().SetLockTimeoutMs(timeout);
}

// The hand-written import file read into one library, that library's keys exported as text
// and read into a new library: the two libraries hold the same keys and rows.
TEST_F(LibExpDeviceKindsTest, ExportedKeysImportIntoAnEqualLibrary) {
  ASSERT_TRUE(ImportIntoNewLibrary(QString(sourcepaths::ImportData()) + "/library_kinds.csv", "First", LibFolder));
  TExport_LibKeyList keys;
  {
    TTable kt(TDatabase(LibFolder), "First_KT.DB");
    kt.Open();
    for (kt.First(); !kt.Eof(); kt.Next())
      if (kt.FieldByName("KEYID").AsInteger() != LibraryHeaderKeyId)
        keys.AddKey({kt.FieldByName("TYPECODE").AsInteger(), kt.FieldByName("SUBCLASS").AsInteger(),
                     kt.FieldByName("KEYID").AsInteger(), kt.FieldByName("CURRENT_VERSION").AsInteger(), {}});
  }
  ASSERT_GT(keys.Count(), 15);
  {
    TLibExport exporter("First", LibFolder);
    RegisterLibraryExporters(exporter);
    exporter.ExportKeys(Root() + "/first.csv", keys, nullptr, {false, true, false, false});
  }
  ASSERT_TRUE(ImportIntoNewLibrary(Root() + "/first.csv", "Second", LibFolder));
  EXPECT_EQ(ExpectSameLibraryKeys(LibFolder, "First", "Second"), keys.Count());
}

} // namespace
