// The network import driver, its record bases, line points, child collections, texts and
// settings records, run on small files of the tests' own element kinds.
#include "components/foundation/FontStyles.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "network/UserDefinedFields.h"
#include "network/VoltageLevels.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/NetImportFixture.h"

#include <gtest/gtest.h>

namespace {

using K = TNetworkTableKind;
constexpr int NewNet = 900000;

const QString LoadFlow = QStringLiteral("LoadflowParams,0.9,0.8,0.0001,1.2,0.95,1.05,40,1,3,0");
const QString Levels = QStringLiteral(
    "VOLTAGE_LEVEL_TABLE,0.4,#000000,3.3,#800000,6.6,#FF0000,11,#FF8000,33,#D5D515,66,#00FF00,132,#0000FF,"
    "275,#8000FF,400,#FF00FF,1000,#808080");

class NetImportDriverTest : public NetImportTest {};

TEST_F(NetImportDriverTest, HeaderProblemsStopBeforeAnyRecord) {
  const struct {
    QStringList Lines;
    const char *Error;
    const char *MemoLine;
  } cases[] = {
      {{"! comment", Master("Busbar", "B1"), Header()}, "Invalid header record <4>.",
       "Error on line (1): Header record expected."},
      {{",,,", Header()}, "Invalid header record <4>.", "Error on line (0): Header record expected."},
      {{"! only", "", "!more"}, "Invalid header record <3>.", "Error on line (3): File does not contain a header record."},
      {{}, "Invalid header record <3>.", "Error on line (0): File does not contain a header record."},
      {{"\"KAVRO NETWORK IMPORT FILE\",\"Net\",\"Base\",100,50,\"lib.csv\""}, "Invalid header record <1>.",
       "Error on line (0): Incorrect number of fields. 6 found. 7 expected."},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Import(WriteNet(c.Lines), Loaded), QString::fromLatin1(c.Error)) << c.Lines.join('|').toStdString();
    EXPECT_TRUE(MemoHas(QString::fromLatin1(c.MemoLine))) << Memo.join('\n').toStdString();
  }
}

TEST_F(NetImportDriverTest, RecordsAreRecognisedNumberedAndCheckedForUniqueIdentifiers) {
  const QString file = WriteNet({Header(), Master("busbar", "B1"), Child("C1", "Busbar", "b1"), Master("GRID", "G1"),
                                 Master("SyncMachine", "S1"), Child("C2", "SyncMachine", "S1"), Master("Grid", "G2"),
                                 Master("Series", "X1", "1,10,10,50,10,1"), Master("Busbar", "X1"),
                                 Child("C3", "Busbar", "B1")});
  ASSERT_EQ(Import(file, Loaded), QString()) << Memo.join('\n').toStdString();
  const TNetImpElmColl_1 &masters = Importer->Masters();
  ASSERT_EQ(masters.Count(), 6);
  // In type code, then sequence number order; grid infeeds and machines count on one counter.
  QStringList order;
  for (int i = 0; i < masters.Count(); ++i)
    order << QStringLiteral("%1:%2:%3").arg(masters.Item(i)->Typecode).arg(masters.Item(i)->SeqNo).arg(masters.Item(i)->GetID());
  EXPECT_EQ(order, (QStringList{"1:1:B1", "1:2:X1", "8:1:G1", "8:2:S1", "8:3:G2", "14:1:X1"}));
  EXPECT_EQ(Importer->Kind(TNetImport::kGrid).Count(), 2);
  EXPECT_EQ(Importer->Kind(TNetImport::kSync).Count(), 1);
  // The children take their numbers in file order, though attached after every master.
  auto *b1 = static_cast<TTestNetImpMaster *>(Importer->FindBusbar("b1"));
  ASSERT_NE(b1, nullptr);
  ASSERT_EQ(b1->Children.Count(), 2);
  EXPECT_EQ(b1->Children.GetItem(0)->SeqNo, 1);
  EXPECT_EQ(b1->Children.GetItem(1)->SeqNo, 3);
  ASSERT_NE(Importer->FindElement(6, "c2"), nullptr);
  EXPECT_EQ(Importer->FindElement(6, "c2")->SeqNo, 2);
  EXPECT_EQ(static_cast<TNetImpElm_2 *>(Importer->FindElement(6, "C2"))->Parent.Parent(), Importer->FindElement(8, "S1"));
}

TEST_F(NetImportDriverTest, RecordErrorsAreReportedWithTheirLinesAfterAllPasses) {
  const struct {
    QString Line;
    QString Memo;
  } cases[] = {
      {"EmbTrfWdg1,A,B", "Error on line (2): Invalid typecode: \"EmbTrfWdg1\""},
      {",x", "Error on line (2): Typecode not specified"},
      {"Line,L1,desc", "Error on line (2): Incorrect number of fields. 3 found. 13 expected."},
      {Master("Busbar", "b1"), "Error on line (2): Duplicate element identifier (b1)"},
      {Master("SyncMachine", "G1"), "Error on line (3): Duplicate element identifier (G1)"},
      {Child("C9", "Busbar", "NOPE"), "Error on line (2): Unable to locate parent: Typecode: Busbar: ID: NOPE"},
      {Child("C9", "Transformer", "B1"), "Error on line (2): Invalid parent type: Transformer"},
      {Child("C9", "Thing", "B1"), "Error on line (2): Parent type is not recognised: Thing"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Import(WriteNet({Header(), Master("Busbar", "B1"), c.Line, Master("Grid", "G1")}), Loaded),
              "Data errors have been found.")
        << c.Line.toStdString();
    EXPECT_TRUE(MemoHas(c.Memo)) << Memo.join('\n').toStdString();
    // The passes went on after the error: the last line's grid infeed was read.
    EXPECT_NE(Importer->FindElement(8, "G1"), nullptr) << c.Line.toStdString();
  }
}

TEST_F(NetImportDriverTest, MasterValidationChecksIdentifiersLabelsAndKeys) {
  const QString file = WriteNet({Header(), Master("Busbar", "ABCDEFGHIJKLM"), "Busbar,B2,desc,20,,,1,1,10,10,50,10",
                                 Master("Series", "S1", "1,10,10,50,10,1", ""), Master("Series", "S2", "1,10,10,50,10,1", "NOKEY"),
                                 Master("Series", "S3", "1,10,10,50,10,1", "TAP1")},
                                {"Tap,TAP1,,,desc,,,,,10,-10,2.5,0"});
  EXPECT_EQ(Import(file, Validated), "..DATA VALIDATION ERRORS.");
  EXPECT_TRUE(MemoHas("Error on line (1): Number of characters in element identifier (ABCDEFGHIJKLM) exceeds maximum (12)"))
      << Memo.join('\n').toStdString();
  EXPECT_TRUE(MemoHas("Error on line (4): Unable to locate library key called \"NOKEY\""));
  EXPECT_TRUE(MemoHas("Error on line (5): Unable to locate library key called \"TAP1\"")) << "a key of another kind";
  EXPECT_FALSE(Memo.join('\n').contains("Error on line (3)")) << "an empty key name is no error";
  auto *b2 = static_cast<TNetImpElm_1 *>(Importer->FindBusbar("B2"));
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(std::pair(b2->ResultX, b2->ResultY), std::pair(-1, -1));
}

TEST_F(NetImportDriverTest, SettingsRecordsFollowTheFileVersion) {
  const struct {
    QString Version;
    QString HeaderExtra;
    QString LoadFlowLine;
    int UsePV;
    int TxBase;
  } cases[] = {
      {"3.9.10", "", "", 1, 1},
      {"3.9.9", ",1", "", 1, 0},
      {"3.9.5", "", "LoadflowParams,1,1,0.0001,1,0.8,1.1,25,0,2", 0, 0},
      {"3.9.6", "", "LoadflowParams,1,1,0.0001,1,0.8,1.1,25,0,2,1", 1, 0},
      {"9.0.0", ",0", "", 1, 0},
  };
  for (const auto &c : cases) {
    QStringList lines{Header(c.Version, "Imported", c.HeaderExtra)};
    if (!c.LoadFlowLine.isEmpty())
      lines << c.LoadFlowLine;
    ASSERT_EQ(Import(WriteNet(lines), Validated), QString()) << c.Version.toStdString() << Memo.join('\n').toStdString();
    EXPECT_EQ(Importer->LoadflowParams().UsePVvolt, c.UsePV) << c.Version.toStdString();
    EXPECT_EQ(Importer->Header().TxBaseVoltage, c.TxBase) << c.Version.toStdString();
  }
}

TEST_F(NetImportDriverTest, SettingsValidationNamesItsRules) {
  const struct {
    QStringList Lines;
    QString Memo;
  } cases[] = {
      {{Header(), "LoadflowParams,1,1,0.0001,1,0.95,0.9,25,0,2,1"},
       "Bus Upper Voltage Limit (pu) (0.9) failed test: Must be between or equal to Bus Lower Voltage Limit (pu) (0.95)"},
      {{Header(), QString(Levels).replace("132,", "66,")}, "Number of voltage levels"},
      {{Header("3.9.10", QString(41, 'N'))}, "Error on line (0): Network name exceeds 40 characters"},
      {{Header("3.9.10", "existing o'net")},
       "Error on line (0): A network with the name, \"existing o'net\", already exists in your database. Please "
       "change the name."},
      {{Header(), "VOLTAGE_LEVEL_KEY,Yes,0,10"}, "X co-ordinate"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Import(WriteNet(c.Lines), Validated), "..DATA VALIDATION ERRORS.") << c.Memo.toStdString();
    EXPECT_TRUE(Memo.join('\n').contains(c.Memo)) << c.Memo.toStdString() << "\n" << Memo.join('\n').toStdString();
  }
  // Forty characters and a quote in a name the database does not hold pass.
  EXPECT_EQ(Import(WriteNet({Header("3.9.10", QString(39, 'N') + "'")}), Validated), QString()) << Memo.join('\n').toStdString();
}

TEST_F(NetImportDriverTest, LinePointsAreBoundedAndValidated) {
  const struct {
    QString Line;
    int Sections;
    int Symbol;
    const char *GraphicsError; // empty: valid
  } cases[] = {
      {Master("Busbar", "B1", "0,5,5"), 0, 0, "Line-point data has not been specified"},
      {Master("SyncMachine", "M1", "3,10,10,20,20,30,30,40,45"), 1, 0, ""},
      {Master("Series", "S1", "5,1,1,2,2,3,3,4,4,5,5,6,6,2"), 5, 2, ""},
      {Master("Series", "S1", "5,1,1,2,2,3,3,4,4,5,5,6,6,9"), 5, 9, "SymbolSection"},
      {Master("Busbar", "B1", "1000000000,1,1"), 1000000000, 0, "Number of sections"},
      {Master("Busbar", "B1", "-3,1,1"), -3, 0, "Number of sections"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(Import(WriteNet({Header(), c.Line}), Validated), QString()) << c.Line.toStdString() << Memo.join('\n').toStdString();
    const TNetImpElm_1 *element = Importer->Masters().Item(0);
    EXPECT_EQ(element->LinePoints->NumSections(), c.Sections) << c.Line.toStdString();
    EXPECT_EQ(element->LinePoints->SymbolSection(), c.Symbol) << c.Line.toStdString();
    const QString error = Import(WriteNet({Header(), c.Line}), GraphicsValidated);
    if (*c.GraphicsError) {
      EXPECT_EQ(error, "..GRAPHICS VALIDATION ERRORS.") << c.Line.toStdString();
      EXPECT_TRUE(Memo.join('\n').contains(QLatin1String(c.GraphicsError))) << Memo.join('\n').toStdString();
    } else {
      EXPECT_EQ(error, QString()) << c.Line.toStdString() << Memo.join('\n').toStdString();
    }
  }
  // A machine keeps its first and last points.
  ASSERT_EQ(Import(WriteNet({Header(), cases[1].Line}), Loaded), QString());
  EXPECT_EQ(Importer->Masters().Item(0)->LinePoints->Points(), (std::vector<QPoint>{{10, 10}, {40, 45}}));
  // Before 3.9.1 the symbol sits on the middle section and the line has no field for it.
  ASSERT_EQ(Import(WriteNet({Header("3.9.0", "Imported", ""), Master("Series", "S1", "5,1,1,2,2,3,3,4,4,5,5,6,6")}), Loaded),
            QString())
      << Memo.join('\n').toStdString();
  EXPECT_EQ(Importer->Masters().Item(0)->LinePoints->SymbolSection(), 3);
  // From 3.9.1 a line without the symbol section is short.
  EXPECT_EQ(Import(WriteNet({Header(), Master("Series", "S1", "5,1,1,2,2,3,3,4,4,5,5,6,6")}), Loaded),
            "Data errors have been found.");
  EXPECT_TRUE(MemoHas("Error on line (1): Not enough line-point fields.")) << Memo.join('\n').toStdString();
}

TEST_F(NetImportDriverTest, AnEleventhChildIsRefusedNamingItsParentsLine) {
  QStringList lines{Header(), "! the busbar", Master("Busbar", "B1")};
  for (int i = 1; i <= 11; ++i)
    lines << Child(QStringLiteral("C%1").arg(i), "Busbar", "B1");
  EXPECT_EQ(Import(WriteNet(lines), Loaded), "Data errors have been found.");
  EXPECT_TRUE(MemoHas("Error on line (13): TNetImpChildColl.Add: Add error.: Error on line (2): Maximum number (10) of "
                      "protection devices has been connected to this elements parent."))
      << Memo.join('\n').toStdString();
  EXPECT_EQ(static_cast<TTestNetImpMaster *>(Importer->FindBusbar("B1"))->Children.Count(), 10);
}

TEST_F(NetImportDriverTest, UserDefinedValuesFindTheirOwners) {
  const QString definition = QStringLiteral("UDF_DEFINITION,Grid,Owner,1,String,20,No,,,,No,,");
  const struct {
    QString Value;
    QString Error; // empty: stored on G1
  } cases[] = {
      {"UDF_VALUE,Grid,g1,owner,North Grid", ""},
      {"UDF_VALUE,Grid,G9,Owner,x", "Error on line (4): Unable to locate owner (G9) of user-defined field (Owner)."},
      {"UDF_VALUE,Grid,G1,Colour,x", "Error on line (4): User-defined Field (Colour) has not been defined."},
      {"UDF_VALUE,Grid,G1,Owner", "Error on line (4): Incorrect number of fields (4): 5 fields are expected for a "
                                  "user-defined value."},
  };
  for (const auto &c : cases) {
    const QString error = Import(WriteNet({Header(), definition, Master("Grid", "G1"), Master("SyncMachine", "M1"), c.Value}),
                                 Loaded);
    if (c.Error.isEmpty()) {
      ASSERT_EQ(error, QString()) << Memo.join('\n').toStdString();
      const TUserDefinedFieldColl &values = Importer->FindElement(8, "G1")->UserValues;
      ASSERT_EQ(values.Count(), 1);
      EXPECT_EQ(values.GetItem(0)->GetValueText(), "North Grid");
      EXPECT_EQ(Importer->FindElement(8, "M1")->UserValues.Count(), 0);
    } else {
      EXPECT_EQ(error, "Data errors have been found.");
      EXPECT_TRUE(MemoHas(c.Error)) << Memo.join('\n').toStdString();
    }
  }
}

TEST_F(NetImportDriverTest, TheLibraryFileIsTakenBesideTheNetworkFileOrAskedFor) {
  QString asked;
  TNetImport::AskLibraryFile() = [&](const QString &folder, const QString &name) {
    asked = folder + "|" + name;
    return QString();
  };
  const QString file = WriteNet({Header("3.9.10", "Imported", ",1").replace("\"lib.csv\"", "\"../lib.csv\"")});
  ASSERT_EQ(Import(file, Loaded), QString()) << Memo.join('\n').toStdString();
  EXPECT_EQ(Importer->LibraryFilePath(), FilesFolder() + "/lib.csv");
  EXPECT_TRUE(asked.isEmpty());
  QFile::remove(FilesFolder() + "/lib.csv");
  EXPECT_EQ(Import(file, Loaded), "The library import file \"lib.csv\" was not found beside the network import file.");
  EXPECT_EQ(asked, FilesFolder() + "|lib.csv");
}

// Header, settings, definitions, texts and elements written as one new network.
class NetImportWriteTest : public NetImportTest {
protected:
  QStringList GoodFile() const {
    return {Header(),
            LoadFlow,
            Levels,
            "VOLTAGE_LEVEL_KEY,Yes,120,340",
            "APPEARANCE_SETTINGS,Yes,No,Yes,No,Yes,10,12,4,60",
            "RESULT_SETTINGS,2,Yes,No,NoSuchFont,9,Yes,No,1",
            "UDF_DEFINITION,Busbar,Owner,1,String,20,No,,,,No,,",
            "Text,\"Hello, grid\",NoSuchFont,10,#FF0000,Yes,No,No,No,No,0,,100,200",
            "Text,Boxed,Arial,12,#000000,No,Yes,No,No,Yes,90,#00FF00,300,400",
            Master("Busbar", "B1", "2,10,10,50,10,90,10"),
            Child("C1", "Busbar", "B1"),
            Child("C2", "Busbar", "B1"),
            Master("Series", "S1", "1,10,20,50,20,1", "SER1"),
            "UDF_VALUE,Busbar,B1,Owner,Utility"};
  }
  static QStringList Keys(const QString &name = QStringLiteral("SER1")) {
    return {QStringLiteral("Series,%1,,,desc,,,,,11,10,0,6,0.02,0.03").arg(name)};
  }
};

TEST_F(NetImportWriteTest, AGoodFileBecomesNetwork900000) {
  const int keysBefore = LibraryKeyCount();
  ASSERT_EQ(Import(WriteNet(GoodFile(), Keys())), QString()) << Memo.join('\n').toStdString();
  ASSERT_EQ(Importer->NetworkId(), NewNet);
  auto network = Row(WorkingTableName(K::NT, NewNet), {NewNet, 0, 1});
  ASSERT_FALSE(network.empty());
  EXPECT_EQ(network["NAME"].toString(), "Imported");
  EXPECT_EQ(network["LIBRARY_1"].toString(), AddTrailingBackslash(LibFolder) + "Lib");
  EXPECT_EQ(network["EXVAL4"].toDouble(), 1.0);
  EXPECT_EQ(network["EXVAL1"].toDouble(), 120.0);
  EXPECT_EQ(network["EXVAL2"].toDouble(), 340.0);
  EXPECT_EQ(network["EXVAL3"].toDouble(), 25.0);
  TVoltageLevels levels;
  QString reason;
  ASSERT_TRUE(levels.LoadFromNetworkBlob(network["NET_IMAGE"].toByteArray(), reason)) << reason.toStdString();
  EXPECT_FLOAT_EQ(float(levels.GetLevel(6).Voltage), 132.0f);
  EXPECT_EQ(levels.GetLevel(6).Colour, 0xFF0000); // "#0000FF": blue in the high byte
  TUserDefinedFieldMgr definitions;
  definitions.LoadFromNetworkBlob(network["USERDEFINEDFIELDS"].toByteArray());
  EXPECT_TRUE(definitions.HasCaption(1, "Owner"));
  auto state = Row(WorkingTableName(K::NT, NewNet), {NewNet, 0, 2});
  EXPECT_EQ(state["NAME"].toString(), "Base");
  EXPECT_EQ(state["BASE"].toDouble(), 100.0);
  EXPECT_EQ(state["FREQ"].toDouble(), 50.0);
  EXPECT_EQ(state["START_ID"].toString(), "tester");
  EXPECT_NEAR(state["PMULT"].toDouble(), 0.9, 1e-6);
  EXPECT_NEAR(state["BUSLV"].toDouble(), 0.95, 1e-6);
  EXPECT_EQ(state["ITERCOUNT"].toDouble(), 40.0);
  EXPECT_EQ(state["RATINGSEL"].toDouble(), 3.0);
  EXPECT_EQ(state["EXVAL1"].toDouble(), 0.0);

  TTable vo(WorkingDatabase(), WorkingTableName(K::VO, NewNet));
  vo.Open();
  ASSERT_EQ(vo.RecordCount(), 1);
  EXPECT_EQ(vo.FieldByName("GridX").AsInteger(), 10);
  EXPECT_EQ(vo.FieldByName("DefBusLength").AsInteger(), 60);
  EXPECT_EQ(vo.FieldByName("CABLESTYLE").AsInteger(), 2);
  EXPECT_EQ(vo.FieldByName("INTVAL2").AsInteger(), 1);
  EXPECT_EQ(vo.FieldByName("ResultFontStyle").AsInteger(), 1);
  EXPECT_EQ(vo.FieldByName("ResultFontName").AsString(), ProgramSettings.ResultsFontName.Text());

  auto plain = Row(WorkingTableName(K::TX, NewNet), {NewNet, 1, 0, 1, 0, 0, 0});
  EXPECT_EQ(plain["TEXT"].toString(), "Hello, grid");
  EXPECT_EQ(plain["TEXTFONT"].toString(), ProgramSettings.TextFontName.Text());
  EXPECT_EQ(plain["BGCOLOUR"].toInt(), 4660);
  EXPECT_EQ(plain["TEXTSTYLE"].toInt(), int(fsBold) | FontStyleOpaque);
  EXPECT_EQ(plain["TEXTCOLOUR"].toInt(), 0x0000FF);
  auto boxed = Row(WorkingTableName(K::TX, NewNet), {NewNet, 2, 0, 1, 0, 0, 0});
  EXPECT_EQ(boxed["TEXTSTYLE"].toInt(), int(fsItalic)) << "transparent: no opaque bit";
  EXPECT_EQ(boxed["ROTATION"].toInt(), 90);
  EXPECT_EQ(boxed["BGCOLOUR"].toInt(), 0x00FF00);

  const QString ed = WorkingTableName(K::ED, NewNet, 0);
  auto busbar = Row(ed, {NewNet, 0, 1, 1, 0, 0});
  EXPECT_EQ(busbar["ELEMENT_NAME"].toString(), "B1");
  EXPECT_EQ(busbar["CHILDTC"].toInt(), 6);
  EXPECT_EQ(busbar["CHILDSEQ"].toInt(), 1);
  TUserDefinedFieldColl values;
  values.LoadValuesFromBlob(busbar["UDFVALUES"].toByteArray());
  auto child = Row(ed, {NewNet, 0, 6, 1, 0, 0});
  EXPECT_EQ(child["PARENTTC"].toInt(), 1);
  EXPECT_EQ(child["PARENTSEQ"].toInt(), 1);
  EXPECT_EQ(child["CHILDSEQ"].toInt(), 2) << "the children are chained in order";
  auto series = Row(ed, {NewNet, 0, 14, 1, 0, 0});
  EXPECT_EQ(series["LIBKEY1"].toString(), "SER1");
  EXPECT_EQ(series["KEY1LIB"].toInt(), 1);
  EXPECT_NE(series["KEY1CODE"].toInt(), 0);
  auto drawing = Row(WorkingTableName(K::GR, NewNet), {NewNet, 1, 1, 0, 0});
  EXPECT_EQ(drawing["LINESECTIONS"].toInt(), 2);
  const QByteArray points = drawing["LINEARRAY"].toByteArray();
  ASSERT_EQ(points.size(), 24);
  EXPECT_EQ(QByteArray(points.constData() + 16, 4), QByteArray("\x5a\0\0\0", 4)) << "x of point 2 is 90, little-endian";
  EXPECT_EQ(drawing["RESXCOORD"].toInt(), 20);
  EXPECT_EQ(Row(WorkingTableName(K::GR, NewNet), {NewNet, 14, 1, 0, 0})["STYLE"].toInt(), 1);
  EXPECT_TRUE(Row(WorkingTableName(K::GR, NewNet), {NewNet, 6, 1, 0, 0}).empty()) << "children have no drawing";
  EXPECT_EQ(LibraryKeyCount(), keysBefore + 1);
}

TEST_F(NetImportWriteTest, OneViewingRecordAloneLeavesTheOptionsAsCreated) {
  QStringList lines = GoodFile();
  lines.removeAll("RESULT_SETTINGS,2,Yes,No,NoSuchFont,9,Yes,No,1");
  ASSERT_EQ(Import(WriteNet(lines, Keys())), QString()) << Memo.join('\n').toStdString();
  TTable vo(WorkingDatabase(), WorkingTableName(K::VO, NewNet));
  vo.Open();
  EXPECT_NE(vo.FieldByName("GridX").AsInteger(), 10);
  EXPECT_NE(vo.FieldByName("DefBusLength").AsInteger(), 60);
}

TEST_F(NetImportWriteTest, AFailureAtAnyCommitStepLeavesNoNewNetworkAndNoNewKey) {
  const QString file = WriteNet(GoodFile(), Keys());
  const int keysBefore = LibraryKeyCount();
  int steps = 0;
  {
    TFailingTableWrites disk;
    disk.WithoutFlushing();
    ASSERT_EQ(Import(file, GraphicsValidated), QString()) << Memo.join('\n').toStdString();
    TNetworkStateLoader loader;
    disk.FailAt(0);
    ASSERT_NO_THROW(Importer->CreateAndWrite(loader));
    steps = disk.StepsTaken();
  }
  ASSERT_GT(steps, 0);
  TNetworkStateLoader cleaner;
  cleaner.DiscardWorkingTables(NewNet, 0, true);
  ASSERT_TRUE(NewNetworkTables().isEmpty());
  ASSERT_EQ(LibraryKeyCount(), keysBefore + 1);
  // The same run again, each round with a key of its own, failing at each step of its commit.
  int failures = 0;
  for (int n = 1; n <= steps; ++n) {
    const QString key = QStringLiteral("K%1").arg(n);
    const QString round = WriteNet(QStringList(GoodFile()).replaceInStrings("SER1", key), Keys(key));
    const int keys = LibraryKeyCount();
    TFailingTableWrites disk;
    disk.WithoutFlushing();
    ASSERT_EQ(Import(round, GraphicsValidated), QString()) << n;
    TNetworkStateLoader loader;
    disk.FailAt(n);
    bool failed = false;
    try {
      Importer->CreateAndWrite(loader);
    } catch (const ENetImport &) {
      failed = true;
    }
    if (failed) {
      ++failures;
      EXPECT_TRUE(NewNetworkTables().isEmpty()) << n << NewNetworkTables().join(',').toStdString();
      EXPECT_EQ(LibraryKeyCount(), keys) << n;
    } else {
      // A step whose failure the engine put right: the import is whole.
      EXPECT_EQ(LibraryKeyCount(), keys + 1) << n;
      EXPECT_FALSE(NewNetworkTables().isEmpty()) << n;
      cleaner.DiscardWorkingTables(NewNet, 0, true);
    }
  }
  EXPECT_GT(failures, steps / 2);
}

TEST_F(NetImportWriteTest, ADamagedFileWritesNothing) {
  QStringList lines = GoodFile();
  lines << Master("Busbar", "B1");
  EXPECT_EQ(Import(WriteNet(lines, Keys())), "Data errors have been found.");
  EXPECT_TRUE(NewNetworkTables().isEmpty());
}

} // namespace
