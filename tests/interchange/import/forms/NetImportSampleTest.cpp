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
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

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
  InstallNetworkExport(*Main);
  InstallNetworkImport(*Main);
  QDir().mkpath(Out());
  {
    TForm_NetExport form;
    form.Setup(sampleNet, sampleState, ProgramSettings.NetworkDB, ProgramSettings.NetDBPath);
    form.SetOutputFile(Out() + "/sample.csv");
    // Keys without their ids, for a library of their own.
    form.Chk_IncKeyIDandVersion->setChecked(false);
    TModalDialogAnswerer closeCompletion;
    form.But_OKClick();
  }
  // The header (under a name of its own), the settings and the texts; the elements are left
  // to their own readers.
  QFile exported(Out() + "/sample.csv");
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  QStringList kept;
  int texts = 0;
  for (const QString &text : FromWindows1252(exported.readAll()).split(QStringLiteral("\r\n"))) {
    TDelimitedString line;
    line.SetText(text);
    const QString keyword = line.Count() ? line.GetStrField(0) : QString();
    if (keyword == "KAVRO NETWORK IMPORT FILE") {
      line.SetStrField(1, QStringLiteral("Round trip"));
      kept << line.Text();
    } else if (keyword.startsWith('!') || keyword == "Text" || SettingsKeywords.contains(keyword)) {
      kept << text;
      texts += keyword == "Text";
    }
  }
  ASSERT_GT(texts, 0) << "the sample has texts";
  QFile file(Out() + "/trip.csv");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ToWindows1252(kept.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  file.close();
  // The library file beside it keeps its header and notes: its keys (of every kind the export
  // writes) are the library import's own round trip.
  QFile library(Out() + "/sample_lib.csv");
  ASSERT_TRUE(library.open(QIODevice::ReadOnly));
  QStringList libraryKept;
  for (const QString &text : FromWindows1252(library.readAll()).split(QStringLiteral("\r\n"))) {
    TDelimitedString line;
    line.SetText(text);
    const QString keyword = line.Count() ? line.GetStrField(0) : QString();
    if (keyword == "KAVRO LIBRARY IMPORT FILE" || keyword.startsWith('!'))
      libraryKept << text;
  }
  library.close();
  ASSERT_FALSE(libraryKept.isEmpty());
  ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
  library.write(ToWindows1252(libraryKept.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  library.close();

  const QString libFolder = Root() + "/libs";
  QDir().mkpath(libFolder);
  CreateLibraryDatabase(QStringLiteral("Trip"), libFolder + "/", QStringLiteral("Round trip"), 13);
  TFrm_Import::SelectOrCreateLibrary() = [&](QString &name, QString &folder) {
    name = QStringLiteral("Trip");
    folder = libFolder;
    return true;
  };
  QStringList memo;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *form = dynamic_cast<TFrm_NetImportCsv *>(&dialog);
    if (!form)
      return;
    form->Ed_InFile()->setText(Out() + "/trip.csv");
    form->findChild<QPushButton *>(QStringLiteral("But_Selection"))->click();
    form->But_OK()->click();
    if (form->isVisible()) {
      memo = form->Memo()->toPlainText().split('\n');
      form->findChild<QPushButton *>(QStringLiteral("But_Close"))->click();
    }
  });
  Main->RunCommand(QStringLiteral("m_1_32"));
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
  EXPECT_EQ(copied.FieldByName("LIBRARY_1").AsString(), AddTrailingBackslash(libFolder) + "Trip");
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  imported->Widget()->grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/network_import_sample_texts.png");
}

} // namespace
