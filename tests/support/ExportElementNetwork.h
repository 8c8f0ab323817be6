#pragma once

#include "foundation/ProgramSettings.h"
#include "interchange/export/NetExpText.h"
#include "library/core/LibraryTables.h"
#include "network/Text.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ExportNetworkDatabase.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/SourcePaths.h"

#include <QDir>

// The export's network database with texts, busbars and branches added by the test, and a
// library of cable keys, for an installed program with the installation's catalogue: every
// text measures 16 high, with a descent of 3, and 60 wide, and the user's window colour is
// green.
class ExportElementNetworkTest : public ExportNetworkTest {
protected:
  void SetUp() override {
    ExportNetworkTest::SetUp();
    MarkProgramInstalledIn(Root() + "/kavro");
    WriteInstalledCatalogue(Root(), sourcepaths::MessagesTxt());
    SetExportTextMeasure([](const QFont &, const QString &) { return TExportTextMetrics{16, 3, 60}; });
    FSavedColour = ProgramSettings.WindowColour;
    ProgramSettings.WindowColour = 0x00FF00;
  }
  void TearDown() override {
    SetExportTextMeasure({});
    SetTextProperties(nullptr);
    ProgramSettings.WindowColour = FSavedColour;
    FreeMessageTable();
    ExportNetworkTest::TearDown();
  }
  void Text(int seq, const TRowValues &values) {
    TRowValues row{{"NETID", Net}, {"SEQNO", seq}, {"STATEID", 0}, {"RECTYPE", 1}, {"STUDYTYPE", 0},
                   {"STUDYSEQ", 0}, {"STUDYSTAGE", 0}, {"TEXTFONT", "Arial"}, {"TEXTSIZE", 10}};
    row.insert(row.end(), values.begin(), values.end());
    AppendTableRow(Db(), "Nets_TX.DB", row);
  }
  // A busbar of 11 kV, 50 Hz, 250 and 100 MVA, drawn 80 wide at (100, 60 × seq).
  void Busbar(int seq, const QString &name, const TRowValues &data, const TRowValues &graphics = {}) {
    TRowValues values{{"REALVAL1", 11.0}, {"REALVAL2", 50.0}, {"REALVAL3", 250.0}, {"REALVAL4", 100.0}};
    values.insert(values.end(), data.begin(), data.end());
    Element(0, 1, seq, name, values);
    TRowValues gr{{"XCOORD", 100}, {"YCOORD", 60 * seq}, {"WIDTH", 80}, {"HEIGHT", 4},
                  {"IDXCOORD", 100}, {"IDYCOORD", 60 * seq - 15}, {"ID_SHOWN", 1}};
    gr.insert(gr.end(), graphics.begin(), graphics.end());
    Graphics(1, seq, gr);
  }
  // A branch of one circuit from busbar 1 to busbar 2, 2.5 long, drawn from (120, 60) to (120, 120).
  void Branch(int tc, int seq, const QString &name, const TRowValues &data, const TRowValues &graphics = {}) {
    TRowValues values{{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 1}, {"INTVAL2", 1}, {"REALVAL1", 2.5}};
    values.insert(values.end(), data.begin(), data.end());
    Element(0, tc, seq, name, values);
    TRowValues gr{{"LINESECTIONS", 1}, {"LINEARRAY", Points({{120, 60}, {120, 120}})}};
    gr.insert(gr.end(), graphics.begin(), graphics.end());
    Graphics(tc, seq, gr);
  }
  // The network's first library, "Lib" in the folder lib, with cable keys 5 (no withstand
  // data) and 6 (whole withstand data).
  void CableLibrary() {
    const TDatabase lib(LibFolder());
    QDir().mkpath(LibFolder());
    lib.CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
    lib.CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    const TRowValues whole{{"REALVAL1", 0.3}, {"REALVAL2", 0.3}, {"REALVAL3", 0.3}, {"REALVAL11", 95.0},
                           {"REALVAL12", 1.0}, {"REALVAL13", 2.0}, {"REALVAL18", 1.0}};
    for (const auto &[id, data] : {std::pair{5, TRowValues{{"REALVAL1", 0.3}}}, std::pair{6, whole}}) {
      AppendTableRow(lib, "Lib_KT.DB", {{"KEYID", id}, {"TYPECODE", 3}, {"SUBCLASS", 0},
                                        {"KEYNAME", QString("CAB%1").arg(id)}, {"DESCRIPTION", "Copper"}});
      TRowValues row{{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"TYPECODE", 3}, {"SUBCLASS", 0}};
      row.insert(row.end(), data.begin(), data.end());
      AppendTableRow(lib, "Lib_LD.DB", row);
    }
    TTable nt(Db(), "Nets_NT.DB");
    nt.Open();
    ASSERT_TRUE(nt.FindKey({Net, 0, 1}));
    nt.Edit();
    nt.FieldByName("LIBRARY_1").SetAsString(LibFolder() + "/Lib");
    nt.Post();
  }
  QString LibFolder() const { return Root() + "/lib"; }
  // The packed code of version 1 of a key.
  static int Code(int keyId) { return (keyId << 16) | 1; }

private:
  qint32 FSavedColour = 0;
};
