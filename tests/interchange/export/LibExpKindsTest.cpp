#include "interchange/export/LibExpKinds.h"

#include "foundation/BlobRoutines.h"
#include "harmonics/core/HarmonicData.h"
#include "interchange/export/ExportLibKeyList.h"
#include "library/core/LibraryTables.h"
#include "library/shared/ManufacturerList.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TableRows.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A library "Lib" whose keys the tests add, and its export with the simple key kinds.
class LibExpKindsTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    MarkProgramInstalledIn(Root() + "/kavro");
    WriteCatalogue("5\t8009\t2\tVoltage (kV):\n");
    TDatabase(Root()).CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
    TDatabase(Root()).CreateTable("Lib_LD.DB", LibraryDataTableSchema());
  }
  // A key of the kind with its first data row; the key's memo and description given.
  void Key(int id, int typeCode, int subclass, const QString &name, const TRowValues &data,
           const QString &memo = QString()) {
    AppendTableRow(TDatabase(Root()), "Lib_KT.DB",
                   {{"KEYID", id}, {"TYPECODE", typeCode}, {"SUBCLASS", subclass}, {"KEYNAME", name},
                    {"DESCRIPTION", "Desc " + name}, {"KEYMEMO", memo}});
    TRowValues row{{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"TYPECODE", typeCode}, {"SUBCLASS", subclass}};
    row.insert(row.end(), data.begin(), data.end());
    AppendTableRow(TDatabase(Root()), "Lib_LD.DB", row);
    Keys.AddKey({typeCode, subclass, id, 1, {}});
  }
  QString Export(const QString &name, const TLibExportOptions &options = {}) {
    TLibExport exporter("Lib", Root());
    RegisterSimpleKeyExporters(exporter);
    exporter.ExportKeys(Root() + "/" + name, Keys, nullptr, options);
    QFile file(Root() + "/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // The record line of the key name.
  static QString RecordOf(const QString &text, const QString &keyName) {
    for (const QString &line : text.split("\r\n"))
      if (line.contains(",\"" + keyName + "\","))
        return line;
    return {};
  }
  TExport_LibKeyList Keys;
  TRecordedMessageBoxes Boxes;
};

TEST_F(LibExpKindsTest, CommonFieldsFollowTheOptions) {
  Key(5, 2, 0, "L\"1", {{"REALVAL4", 11.0}, {"REALVAL1", 0.5}, {"INTVAL1", 2}}, "first\r\nsecond");
  const QString off = Export("off.txt");
  // No key id or version, empty memo and document list, kV after the two spare fields.
  EXPECT_EQ(RecordOf(off, "L\"\"1"), "\"Line\",\"L\"\"1\",,,\"Desc L\"\"1\",\"\",\"\",,,11,0.5,0,0,2,0,0,0,0,0,0")
      << qPrintable(off);
  EXPECT_EQ(off.count("! Data for Lines is next."), 1);
  EXPECT_TRUE(off.contains("! Line,KeyName,\"Quarnel Use\",\"Quarnel Use\",Description,Memo,DocList,s2,s3,kV,kA1,"
                           "kA2,kA3,ConvInd,R,X,C,R0,X0,C0"));
  const QString on = Export("on.txt", {true, true, true, false});
  EXPECT_TRUE(on.contains("\"Line\",\"L\"\"1\",5,1,\"Desc L\"\"1\",\"first$#D$#Asecond$#D$#A\",\"\",,,11,"))
      << qPrintable(on);
  const QString xml = Export("on.xml", {true, true, true, false});
  EXPECT_TRUE(xml.contains("<memo>first&#xD;&#xA;second&#xD;&#xA;</memo>")) << qPrintable(xml);
  EXPECT_TRUE(xml.contains("<keyname>L&quot;1</keyname>") || xml.contains("<keyname>L\"1</keyname>"));
  EXPECT_FALSE(xml.contains("<keyid>"));
  EXPECT_TRUE(xml.contains("<kv>11</kv>") && xml.contains("<r>0</r>")) << qPrintable(xml);
}

TEST_F(LibExpKindsTest, CableManufacturerAndCrossSection) {
  QByteArray maker;
  WriteStringToBlob(maker, "Acme \"Wires\"", 0);
  Key(6, 3, 0, "C1", {{"REALVAL30", UnlistedManufacturer}, {"EXTRADATA1", maker}, {"REALVAL12", 1.6}});
  Key(7, 3, 0, "C2", {{"REALVAL11", 95.0}});
  const QString text = Export("c.txt");
  // The manufacturer's quotes doubled, a null csa empty, csaUnits rounded to the nearest integer.
  EXPECT_TRUE(RecordOf(text, "C1").endsWith(",\"Acme \"\"Wires\"\"\",,2,0,0,0,0,0,0")) << qPrintable(text);
  EXPECT_TRUE(RecordOf(text, "C2").endsWith(",\"\",95,0,0,0,0,0,0,0")) << qPrintable(text);
  const QString xml = Export("c.xml");
  EXPECT_TRUE(xml.contains("<csa/>") && xml.contains("<csa>95</csa>")) << qPrintable(xml);
}

TEST_F(LibExpKindsTest, ShuntFaultValuesOnlyForTheirTypes) {
  Key(8, 9, 8, "SH8", {{"REALVAL2", 0.4}, {"REALVAL5", 3.0}});
  Key(9, 9, 9, "SH9", {{"REALVAL2", 0.4}, {"REALVAL5", 3.0}, {"REALVAL6", 4.0}, {"REALVAL1", 2.5}});
  const QString text = Export("s.txt");
  EXPECT_TRUE(RecordOf(text, "SH8").endsWith(",0.4,8,0,0,Qel_none,Qel_none,Qel_none")) << qPrintable(text);
  EXPECT_TRUE(RecordOf(text, "SH9").endsWith(",0.4,9,0,0,3,4,2.5")) << qPrintable(text);
  const QString xml = Export("s.xml");
  EXPECT_TRUE(xml.contains("<valz1/>") && xml.contains("<valz1>3</valz1>")) << qPrintable(xml);
}

TEST_F(LibExpKindsTest, SpectraWithAndWithoutEntries) {
  THarmonicData_CI current;
  current.AddEntry(5, 0.1f, -30);
  QByteArray blob;
  {
    TTable scratch(TDatabase(Root()), "Lib_LD.DB");
    scratch.Open();
    scratch.Append();
    current.SaveToRecord(scratch);
    blob = scratch.FieldByName("EXTRADATA1").AsBytes();
    scratch.Cancel();
  }
  Key(10, 102, 0, "H5", {{"REALVAL2", 100.0}, {"INTVAL1", 1}, {"EXTRADATA1", blob}});
  Key(11, 102, 0, "HNONE", {{"REALVAL2", 50.0}, {"INTVAL1", 0}});
  Key(12, 102, 1, "VNONE", {});
  const QString text = Export("h.txt");
  EXPECT_TRUE(RecordOf(text, "H5").endsWith(",100,1,1,5,0.1,-30")) << qPrintable(text);
  EXPECT_TRUE(RecordOf(text, "HNONE").endsWith(",50,0,0")) << qPrintable(text);
  EXPECT_TRUE(RecordOf(text, "VNONE").endsWith(",,0")) << qPrintable(text);
  const QString xml = Export("h.xml");
  // A single is widened as stored.
  EXPECT_TRUE(xml.contains("<mag>0.100000001490116</mag>")) << qPrintable(xml);
  EXPECT_TRUE(xml.contains("<harmvoltage_harm_info>\r\n        <numharmonics>0</numharmonics>\r\n      "
                           "</harmvoltage_harm_info>"))
      << qPrintable(xml);
}

} // namespace
