// The sample network exported to a network import file and imported again through File >
// Import > CSV as a new network: its settings records and texts come back as they were.
#include "components/foundation/FontStyles.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "interchange/export/forms/NetExportForm.h"
#include "interchange/import/forms/NetImportForm.h"
#include "netdb/WorkingSet.h"
#include "network/NetworkKey.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/NetImportRoundTrip.h"
#include "tests/support/NetworkElementRows.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The records of a network's settings that an import file carries.
const QStringList SettingsKeywords{"LoadflowParams",    "APPEARANCE_SETTINGS", "RESULT_SETTINGS",
                                   "VOLTAGE_LEVEL_TABLE", "VOLTAGE_LEVEL_KEY",   "UDF_DEFINITION"};

class NetImportSampleTest : public SampleProgramTest {
protected:
  void TearDown() override {
    TFrm_Import::SelectOrCreateLibrary() = nullptr;
    SampleProgramTest::TearDown();
  }
  QString Out() const { return Root() + "/out"; }
  QString LibFolder() const { return Root() + "/libs"; }
public:
  // Each line of a file the export wrote, split, with its keyword and its text.
  static void ForEachLine(const QString &path,
                          const std::function<void(TDelimitedString &, const QString &, const QString &)> &take) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QString &text : FromWindows1252(file.readAll()).split(QStringLiteral("\r\n"))) {
      TDelimitedString line;
      line.SetText(text);
      take(line, line.Count() ? line.GetStrField(0) : QString(), text);
    }
  }
  static void WriteLines(const QString &path, const QStringList &lines) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ToWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  }

protected:
  // The network exported to out/sample.csv with its library file out/sample_lib.csv, the keys
  // without their ids, for a library of their own.
  void ExportSample(int net, int state) {
    InstallNetworkExport(*Main);
    InstallNetworkImport(*Main);
    QDir().mkpath(Out());
    ExportNetworkThroughForm(net, state, ProgramSettings.NetworkDB, ProgramSettings.NetDBPath, Out() + "/sample.csv");
  }
  // Imports the file through File > Import > CSV as a new network, its keys into a new library
  // "Trip"; the lines the window was left showing, empty when it closed on success.
  QStringList ImportThroughMenu(const QString &file) {
    return ImportNetworkThroughMenu(*Main, file, QStringLiteral("Trip"), LibFolder());
  }
  // The rows of a query, each as its columns' values joined by "|" (integers as they read: an
  // empty one as 0).
  static QStringList Rows(const TDatabase &db, const QString &sql, const QStringList &columns, int netId) {
    TQuery query(db);
    query.SetSQL(sql);
    query.ParamByName(QStringLiteral("N")).SetAsInteger(netId);
    QStringList rows;
    for (query.Open(); !query.Eof(); query.Next()) {
      QStringList values;
      for (const QString &column : columns)
        values << (column == "TEXT" ? query.FieldByName(column).AsString()
                                    : QString::number(query.FieldByName(column).AsInteger()));
      rows << values.join('|');
    }
    return rows;
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(NetImportSampleTest, TheSamplesSettingsAndTextsComeBackThroughTheExport) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  const int sampleNet = window->NetworkID();
  const int sampleState = window->DataStateID();
  ExportSample(sampleNet, sampleState);
  // The header (under a name of its own), the settings and the texts; the elements are left
  // to their own readers.
  QStringList kept;
  int texts = 0;
  ForEachLine(Out() + "/sample.csv", [&](TDelimitedString &line, const QString &keyword, const QString &text) {
    if (keyword == "KAVRO NETWORK IMPORT FILE") {
      line.SetStrField(1, QStringLiteral("Round trip"));
      kept << line.Text();
    } else if (keyword.startsWith('!') || keyword == "Text" || SettingsKeywords.contains(keyword)) {
      kept << text;
      texts += keyword == "Text";
    }
  });
  ASSERT_GT(texts, 0) << "the sample has texts";
  WriteLines(Out() + "/trip.csv", kept);
  // The library file beside it keeps its header and notes: its keys (of every kind the export
  // writes) are the library import's own round trip.
  QStringList libraryKept;
  ForEachLine(Out() + "/sample_lib.csv", [&](TDelimitedString &, const QString &keyword, const QString &text) {
    if (keyword == "KAVRO LIBRARY IMPORT FILE" || keyword.startsWith('!'))
      libraryKept << text;
  });
  ASSERT_FALSE(libraryKept.isEmpty());
  WriteLines(Out() + "/sample_lib.csv", libraryKept);

  const QStringList memo = ImportThroughMenu(Out() + "/trip.csv");
  ASSERT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
  auto *imported = static_cast<TNetDiagWin *>(Main->ActiveWindow());
  ASSERT_NE(imported, nullptr);
  ASSERT_EQ(imported->NetworkID(), TMainAppWin::FirstUnsavedId);
  EXPECT_EQ(imported->NetworkName(), "Round trip");

  // The texts, in order, with every value the file carries; a font this machine lacks is
  // replaced by the user's text font.
  const TDatabase networks(ProgramSettings.NetDBPath.Text());
  const QStringList columns{"TEXT", "TEXTSIZE", "TEXTCOLOUR", "TEXTSTYLE", "ROTATION", "BGCOLOUR", "XCOORD", "YCOORD"};
  const QStringList original = Rows(networks,
                                    QStringLiteral("SELECT * FROM %1 WHERE NETID = :N AND RECTYPE > 0 ORDER BY SEQNO")
                                        .arg(SqlIdentifier(networks, ProgramSettings.NetworkDB.Text() + "_TX.DB")),
                                    columns, sampleNet);
  const QStringList copy = Rows(WorkingDatabase(),
                                QStringLiteral("SELECT * FROM %1 WHERE NETID = :N ORDER BY SEQNO")
                                    .arg(SqlIdentifier(WorkingDatabase(),
                                                       WorkingTableName(TNetworkTableKind::TX, TMainAppWin::FirstUnsavedId))),
                                columns, TMainAppWin::FirstUnsavedId);
  ASSERT_EQ(original.size(), texts);
  EXPECT_EQ(copy, original);
  // The window shows them.
  int shown = 0;
  THeaderCollection &headers = *imported->ElementHeaders();
  for (int i = 0; i < headers.Count(); ++i)
    shown += headers.GetItem(i)->Typecode == tcText;
  EXPECT_EQ(shown, texts);

  // The base, frequency and load-flow values of the state, and the transformer base.
  const QStringList values{"BASE", "FREQ", "PMULT", "QMULT", "CONVTOL", "OLFLAG", "BUSLV", "BUSHV", "ITERCOUNT",
                           "AUTOTAP", "RATINGSEL", "EXVAL1"};
  TTable source(networks, ProgramSettings.NetworkDB.Text() + "_NT.DB");
  source.Open();
  TTable copied(WorkingDatabase(), WorkingTableName(TNetworkTableKind::NT, TMainAppWin::FirstUnsavedId));
  copied.Open();
  ASSERT_TRUE(source.FindKey({sampleNet, sampleState, 2}));
  ASSERT_TRUE(copied.FindKey({TMainAppWin::FirstUnsavedId, 0, 2}));
  for (const QString &column : values) {
    const double was = source.FieldByName(column).AsFloat();
    EXPECT_NEAR(copied.FieldByName(column).AsFloat(), was, 1e-4 * std::max(1.0, std::abs(was))) << column.toStdString();
  }
  ASSERT_TRUE(source.FindKey({sampleNet, 0, 1}));
  ASSERT_TRUE(copied.FindKey({TMainAppWin::FirstUnsavedId, 0, 1}));
  EXPECT_EQ(copied.FieldByName("EXVAL4").AsFloat(), source.FieldByName("EXVAL4").AsFloat());
  // The voltage levels to the file's five digits, the key's place (a network that keeps none
  // has it at the grid spacing) and the field definitions, and the viewing options.
  const QString sourceNt = ProgramSettings.NetworkDB.Text() + "_NT.DB";
  const QString copiedNt = WorkingTableName(TNetworkTableKind::NT, TMainAppWin::FirstUnsavedId);
  TVoltageLevels sourceLevels, copiedLevels;
  sourceLevels.LoadFromNetworkTable(sourceNt, ProgramSettings.NetDBPath.Text());
  copiedLevels.LoadForNetwork(TMainAppWin::FirstUnsavedId);
  for (int i = 0; i < VoltageLevelCount; ++i) {
    EXPECT_NEAR(copiedLevels.GetLevel(i).Voltage, sourceLevels.GetLevel(i).Voltage, 5e-5 * sourceLevels.GetLevel(i).Voltage);
    EXPECT_EQ(copiedLevels.GetLevel(i).Colour, sourceLevels.GetLevel(i).Colour);
  }
  const TNetworkKey_VoltageLevel sourceKey(sourceLevels, sourceNt, ProgramSettings.NetDBPath.Text());
  const TNetworkKey_VoltageLevel copiedKey(copiedLevels, copiedNt);
  EXPECT_EQ(std::tuple(copiedKey.Visible(), copiedKey.GetLeft(), copiedKey.GetTop()),
            std::tuple(sourceKey.Visible(), sourceKey.GetLeft(), sourceKey.GetTop()));
  TUserDefinedFieldMgr sourceFields, copiedFields;
  sourceFields.Load(sourceNt, ProgramSettings.NetDBPath.Text());
  copiedFields.Load(copiedNt);
  ASSERT_EQ(copiedFields.Count(), sourceFields.Count());
  for (int i = 0; i < sourceFields.Count(); ++i)
    EXPECT_EQ(copiedFields.GetField(i)->Caption, sourceFields.GetField(i)->Caption);
  TViewingOptions sourceOptions, copiedOptions;
  sourceOptions.LoadFromDatabase(ProgramSettings.NetworkDB.Text(), networks, sampleNet);
  copiedOptions.LoadForNetwork(TMainAppWin::FirstUnsavedId);
  EXPECT_EQ(std::tuple(copiedOptions.GreyState, copiedOptions.CableStyle, copiedOptions.DirectionArrows,
                       copiedOptions.ProtTextLines, copiedOptions.ProtMarker, copiedOptions.GridX, copiedOptions.GridY,
                       copiedOptions.DefBusThickness, copiedOptions.DefBusLength, copiedOptions.DecimalPlaces,
                       copiedOptions.IncludeSymbols, copiedOptions.IncludeUnits, copiedOptions.ResultFontSize,
                       copiedOptions.ResultFontStyle, int(copiedOptions.ArcFlashUnits)),
            std::tuple(sourceOptions.GreyState, sourceOptions.CableStyle, sourceOptions.DirectionArrows,
                       sourceOptions.ProtTextLines, sourceOptions.ProtMarker, sourceOptions.GridX, sourceOptions.GridY,
                       sourceOptions.DefBusThickness, sourceOptions.DefBusLength, sourceOptions.DecimalPlaces,
                       sourceOptions.IncludeSymbols, sourceOptions.IncludeUnits, sourceOptions.ResultFontSize,
                       sourceOptions.ResultFontStyle, int(sourceOptions.ArcFlashUnits)));
  EXPECT_EQ(copied.FieldByName("LIBRARY_1").AsString(), AddTrailingBackslash(LibFolder()) + "Trip");
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  imported->Widget()->grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/network_import_sample_texts.png");
}

} // namespace

// Every element of the sample, exported and imported again through File > Import > CSV: its
// rows come back equal on each column the file carries, references through the copy's own
// elements, and every chain of the copy walks from its master to its end, each row once.
TEST_F(NetImportSampleTest, TheSamplesElementsComeBackThroughTheExport) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  const int sampleNet = window->NetworkID();
  const int sampleState = window->DataStateID();
  ExportSample(sampleNet, sampleState);
  // The files as the export wrote them, the network under a name of its own.
  QStringList lines;
  ForEachLine(Out() + "/sample.csv", [&](TDelimitedString &line, const QString &keyword, const QString &) {
    if (keyword == "KAVRO NETWORK IMPORT FILE")
      line.SetStrField(1, QStringLiteral("Round trip"));
    lines << line.Text();
  });
  WriteLines(Out() + "/whole.csv", lines);

  const QStringList memo = ImportThroughMenu(Out() + "/whole.csv");
  ASSERT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
  auto *imported = static_cast<TNetDiagWin *>(Main->ActiveWindow());
  ASSERT_NE(imported, nullptr);
  const int copyId = imported->NetworkID();
  ASSERT_EQ(copyId, TMainAppWin::FirstUnsavedId);

  const TDatabase networks(ProgramSettings.NetDBPath.Text());
  const QString name = ProgramSettings.NetworkDB.Text();
  const TNetworkElementRows source(networks, name + "_ED.DB", name + "_GR.DB", sampleNet, sampleState);
  const TNetworkElementRows copy(WorkingDatabase(), WorkingTableName(TNetworkTableKind::ED, copyId, 0),
                                 WorkingTableName(TNetworkTableKind::GR, copyId), copyId, 0);
  ASSERT_GT(source.Count(), 0);
  for (const int kind : {1, 2, 3, 4, 6, 8, 9, 10, 11, 17, 41, 42})
    EXPECT_GT(source.CountOf(kind), 0) << "the sample has elements of type code " << kind;
  // The result position the file carries is the stored one or 0; a busbar without its own
  // arc-flash distances has them empty in the file.
  // Values the file does not carry: a busbar without its own arc-flash values has the typical
  // ones written, a grid infeed's kind columns are constants, an empty symbol section is the
  // middle one.
  const auto notCarried = [](const TNetworkElementRows::TRow &row, const QString &column) {
    const int typeCode = row.at("TYPECODE").toInt();
    return (typeCode == 1 && column.startsWith("INTVAL") && row.at("REALVAL6").isNull()) ||
           (typeCode == 1 && (column == "REALVAL5" || column == "REALVAL6") && row.at("REALVAL6").isNull()) ||
           (typeCode == 8 && row.at("INTVAL4").toInt() == 10 && (column == "INTVAL1" || column == "INTVAL2")) ||
           (column == "GR.STYLE" && row.at("GR.STYLE").isNull());
  };
  const QStringList differences = TNetworkElementRows::Differences(source, copy, NetImportCarriedColumns(), notCarried);
  EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
  // The solid neutral earths of the two transformers' earthed-star LV windings.
  EXPECT_EQ(copy.CountOf(17), 2);
  EXPECT_EQ(copy.BrokenChains(), QStringList());
}
