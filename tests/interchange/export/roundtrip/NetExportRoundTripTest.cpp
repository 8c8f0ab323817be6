// A generated network exported to a network import file and imported again as a new network:
// its settings records come back as the network kept them.
#include "foundation/NetworkTableNames.h"
#include "interchange/export/NetExport.h"
#include "netdb/WorkingSet.h"
#include "network/UserDefinedFields.h"
#include "tests/support/ExportNetworkDatabase.h"
#include "tests/support/ExportTestExporters.h"
#include "tests/support/NetImportFixture.h"
#include "tests/support/NetworkRowsComparison.h"

#include <gtest/gtest.h>

namespace {

using K = TNetworkTableKind;

class NetExportRoundTripTest : public NetImportTest {
protected:
  static constexpr int Net = 5;
  QString SourceFolder() const { return Root() + "/source"; }

  // The text export of the generated network, with the busbar and line exporters.
  QStringList ExportLines() {
    WriteNetworkTemplates(Root() + "/templates");
    QDir().mkpath(Root() + "/export");
    TNetExport exporter("Gen", SourceFolder(), Root() + "/export", Net, 0);
    exporter.RegisterExporter("busbar", [](TNetExportContext &c) { return std::make_unique<TTestBusbarExporter>(c); });
    exporter.RegisterExporter("line", [](TNetExportContext &c) { return std::make_unique<TTestLineExporter>(c); });
    const QString path = Root() + "/export/gen.csv";
    exporter.Export(path, FilesFolder() + "/lib.csv", nullptr, false);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
};

// The settings of a network of 10,000 busbars and 10,000 lines: its NT rows on every column the
// file carries, and its viewing options. The element records are left out: their readers come
// with their kinds.
TEST_F(NetExportRoundTripTest, TheSettingsOfAGeneratedNetworkComeBackEqual) {
  WriteGeneratedExportNetwork(SourceFolder(), "Gen", Net, 10000, 11);
  const TExportNetworkSettings settings(ProgramSettings.ResultsFontName.Text(), false);
  settings.Write(TDatabase(SourceFolder()), "Gen", Net);
  const QStringList exported = ExportLines();
  ASSERT_GT(exported.size(), 20000);
  QStringList kept;
  QStringList keywords;
  for (const QString &line : exported) {
    TDelimitedString fields;
    fields.SetText(line);
    const QString keyword = fields.Count() ? fields.GetStrField(0) : QString();
    if (keyword.startsWith('!') || keyword == "Busbar" || keyword == "Line" || keyword == "UDF_VALUE")
      continue;
    // The test program has no version of its own: the header names a released one, whose
    // load-flow record carries the use of PV voltage.
    if (keyword == "KAVRO NETWORK IMPORT FILE")
      fields.SetStrField(6, QStringLiteral("KAVRO V3.9.10"));
    kept << fields.Text();
    keywords << keyword;
  }
  ASSERT_EQ(keywords, (QStringList{"KAVRO NETWORK IMPORT FILE", "LoadflowParams", "APPEARANCE_SETTINGS", "RESULT_SETTINGS",
                                   "VOLTAGE_LEVEL_TABLE", "VOLTAGE_LEVEL_KEY", "UDF_DEFINITION", "UDF_DEFINITION"}));
  ASSERT_EQ(Import(WriteNet(kept)), QString()) << Memo.join('\n').toStdString();
  const int copy = Importer->NetworkId();

  const TNetworkRows source{TDatabase(SourceFolder()), "Gen_NT.DB", "Gen_ED.DB", "Gen_GR.DB", "Gen_TX.DB", Net, 0};
  const TNetworkRows imported{WorkingDatabase(),
                              WorkingTableName(K::NT, copy),
                              WorkingTableName(K::ED, copy, 0),
                              WorkingTableName(K::GR, copy),
                              WorkingTableName(K::TX, copy),
                              copy,
                              0};
  TNetworkColumns columns;
  // The levels and the field definitions are compared below: the levels' blob holds doubles that
  // the file carries to five digits.
  columns.Nt[1] = {"NAME", "EXVAL1", "EXVAL2", "EXVAL3", "EXVAL4"};
  columns.Nt[2] = {"NAME",   "BASE",  "FREQ",      "PMULT",   "QMULT",     "CONVTOL",
                   "OLFLAG", "BUSLV", "ITERCOUNT", "AUTOTAP", "RATINGSEL", "EXVAL1", "BUSHV"};
  const QStringList differences = DifferingNetworkRows(source, imported, columns);
  EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();

  // The field definitions on what each type of field uses: the file leaves a value that is not
  // set empty, which the import reads as 0.
  const auto definitions = [](const TUserDefinedFieldMgr &fields) {
    QStringList made;
    for (int i = 0; i < fields.Count(); ++i) {
      const TUserDefinedField &f = *fields.GetField(i);
      QString text = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                         .arg(f.Typecode)
                         .arg(f.TabOrder)
                         .arg(f.Caption, f.FieldTypeName(), f.ValidationName())
                         .arg(f.AllowNegative)
                         .arg(f.Required)
                         .arg(f.Symbol, f.Units);
      if (f.FieldType == ftUdfString)
        text += QStringLiteral(" chars %1").arg(f.MaxChars);
      else if (f.ValidationName() != "None")
        text += QStringLiteral(" range %1 %2").arg(f.MinValue).arg(f.MaxValue);
      made << text;
    }
    return made;
  };
  TUserDefinedFieldMgr copiedFields;
  copiedFields.Load(WorkingTableName(K::NT, copy));
  EXPECT_EQ(definitions(copiedFields), definitions(settings.Fields));
  TVoltageLevels levels;
  levels.LoadForNetwork(copy);
  ASSERT_EQ(levels.Count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(levels.GetLevel(i).Voltage, settings.Levels.GetLevel(i).Voltage, 5e-5 * levels.GetLevel(i).Voltage) << i;
    EXPECT_EQ(levels.GetLevel(i).Colour, settings.Levels.GetLevel(i).Colour) << i;
  }
  TViewingOptions copied;
  copied.LoadForNetwork(copy);
  const TViewingOptions &o = settings.Options;
  EXPECT_EQ(std::tuple(copied.GreyState, copied.CableStyle, copied.DirectionArrows, copied.ProtTextLines,
                       copied.ProtMarker, copied.GridX, copied.GridY, copied.DefBusThickness, copied.DefBusLength),
            std::tuple(o.GreyState, o.CableStyle, o.DirectionArrows, o.ProtTextLines, o.ProtMarker, o.GridX, o.GridY,
                       o.DefBusThickness, o.DefBusLength));
  EXPECT_EQ(std::tuple(copied.DecimalPlaces, copied.IncludeSymbols, copied.IncludeUnits, copied.ResultFontName,
                       copied.ResultFontSize, copied.ResultFontStyle, int(copied.ArcFlashUnits)),
            std::tuple(o.DecimalPlaces, o.IncludeSymbols, o.IncludeUnits, o.ResultFontName, o.ResultFontSize,
                       o.ResultFontStyle, int(o.ArcFlashUnits)));
}

// The comparer itself: a value changed past the file's five digits, and a row only one side
// has, are each told.
TEST_F(NetExportRoundTripTest, TheComparerTellsChangedValuesAndMissingRows) {
  for (const char *name : {"A", "B"}) {
    CreateNetworkDatabase(SourceFolder(), name);
    const TDatabase db(SourceFolder());
    AppendTableRow(db, QString(name) + "_NT.DB", {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 2}, {"BASE", 100.0}});
    AppendTableRow(db, QString(name) + "_ED.DB",
                   {{"NETID", Net}, {"STATEID", 0}, {"TYPECODE", 1}, {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", 0},
                    {"ELEMENT_NAME", "B1"}, {"REALVAL1", QString(name) == "A" ? 11.0 : 11.001}});
  }
  AppendTableRow(TDatabase(SourceFolder()), "B_ED.DB",
                 {{"NETID", Net}, {"STATEID", 0}, {"TYPECODE", 1}, {"SEQNO", 2}, {"PHASE", 0}, {"RECTYPE", 0},
                  {"ELEMENT_NAME", "B2"}, {"REALVAL1", 33.0}});
  const auto rows = [&](const QString &name) {
    return TNetworkRows{TDatabase(SourceFolder()), name + "_NT.DB", name + "_ED.DB", name + "_GR.DB", name + "_TX.DB", Net, 0};
  };
  TNetworkColumns columns;
  columns.Nt[2] = {"BASE"};
  columns.Ed[1] = {"REALVAL1"};
  EXPECT_EQ(DifferingNetworkRows(rows("A"), rows("B"), columns),
            (QStringList{"ED 1/B1 REALVAL1: 11 | 11.001", "ED 1/B2: only in the second"}));
  columns.Ed[1] = {"ELEMENT_NAME"};
  EXPECT_EQ(DifferingNetworkRows(rows("A"), rows("A"), columns), QStringList());
}

} // namespace
