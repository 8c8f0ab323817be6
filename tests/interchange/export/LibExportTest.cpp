#include "interchange/export/LibExport.h"

#include "foundation/MarkupWriter.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/RowBuffer.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Cable keys as one record each: the key's name and its first value.
class TTestCableKeys : public TLibExp {
public:
  explicit TTestCableKeys(bool isXml) : TLibExp(isXml) {
    Title = "Cables";
    Keyword = "CableKey";
    TableTag = "cable_key";
  }
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &) override {
    const QString name = keyRow.FieldByName("KeyName").AsString();
    if (name == "BROKEN")
      throw std::runtime_error("read error");
    if (FIsXml) {
      file.Add(MarkupOpenTag(level, TableTag));
      file.Add(XmlTextElement(level + 1, "keyname", name));
      file.Add(XmlRealElement(level + 1, "rating", {}, dataRow.FieldByName("REALVAL1").AsFloat()));
      file.Add(MarkupCloseTag(level, TableTag));
      return;
    }
    if (SectionHeadPending) {
      SectionHeadPending = false;
      file.Add("! Data for " + Title + " is next.");
    }
    file.Add("\"CableKey\",\"" + name + "\"");
  }
};

// Each key as one line of what the export hands its exporter: the key row's name and count, the
// first data row's value and the child rows' values by record number ("-" for no row).
class TRowsOfKeys : public TLibExp {
public:
  explicit TRowsOfKeys(bool isXml) : TLibExp(isXml) {}
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int, const TLibExportOptions &) override {
    QString line = keyRow.Eof() ? "-" : keyRow.FieldByName("KeyName").AsString() + "#" + QString::number(keyRow.RecordCount());
    line += dataRow.Eof() ? " -" : " " + QString::number(dataRow.FieldByName("REALVAL1").AsFloat()) + "#" +
                                       QString::number(dataRow.RecordCount());
    if (!dataRow.Eof())
      for (TDataSet &children = KeyChildRows(dataRow, "RecNumber"); !children.Eof(); children.Next())
        line += " " + QString::number(children.FieldByName("REALVAL1").AsFloat());
    file.Add(line);
  }
};

class LibExportTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    for (const QString lib : {"LibA", "LibB"}) {
      TDatabase(Root()).CreateTable(lib + "_KT.DB", LibraryKeyTableSchema());
      TDatabase(Root()).CreateTable(lib + "_LD.DB", LibraryDataTableSchema());
    }
    Key("LibA", 5, 1, 3, "CAB5");
    Key("LibB", 9, 1, 3, "CAB9");
  }
  void Key(const QString &lib, int id, int version, int typeCode, const QString &name, int subclass = 0) {
    AppendTableRow(TDatabase(Root()), lib + "_KT.DB",
                   {{"KEYID", id}, {"TYPECODE", typeCode}, {"SUBCLASS", subclass}, {"KEYNAME", name}});
    AppendTableRow(TDatabase(Root()), lib + "_LD.DB",
                   {{"KEYID", id}, {"KEYVERSION", version}, {"RECNUMBER", 0}, {"TYPECODE", typeCode},
                    {"SUBCLASS", subclass}, {"REALVAL1", 1.5}});
  }
  std::unique_ptr<TLibExport> Exporter(const QString &lib) {
    auto exporter = std::make_unique<TLibExport>(lib, Root());
    exporter->RegisterExporter(3, TLibExport::AnySubclass, [](bool isXml) { return std::make_unique<TTestCableKeys>(isXml); });
    return exporter;
  }
  // Both libraries' keys in one file, as the network export's companion holds them.
  QString ExportBoth(const QString &name) {
    TExport_LibKeyList a, b;
    a.AddKey({1795, 0, 5, 1, {}});
    b.AddKey({3, 0, 9, 1, {}});
    const QString path = Root() + "/" + name;
    const TXmlLocaleScope locale(path);
    TExportFile file(path, locale.IsXml());
    const TLibExportOptions options;
    Exporter("LibA")->WriteFileStart(file, options);
    Exporter("LibA")->WriteKeys(file, a, nullptr, options);
    Exporter("LibB")->WriteKeys(file, b, nullptr, options);
    TLibExport::WriteFileEnd(file);
    file.Commit();
    QFile read(path);
    return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(LibExportTest, TwoLibrariesShareOneFile) {
  const QString xml = ExportBoth("lib.xml");
  EXPECT_EQ(xml.count("<library_data_record>"), 1) << qPrintable(xml);
  EXPECT_TRUE(xml.indexOf("CAB5") < xml.indexOf("CAB9") && xml.indexOf("CAB5") > 0);
  EXPECT_TRUE(xml.trimmed().endsWith("</library_data_record>\r\n</library_data_file>"));
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty())
    EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Root() + "/lib.xml"}), 0);
  const QString text = ExportBoth("lib.txt");
  EXPECT_EQ(text.count("KAVRO LIBRARY IMPORT FILE"), 1);
  EXPECT_EQ(text.count("! Data for Cables is next."), 2) << qPrintable(text);
  EXPECT_TRUE(text.contains("\"CableKey\",\"CAB9\""));
}

TEST_F(LibExportTest, KindsWithoutExporterAndBrokenKeys) {
  Key("LibA", 6, 1, 6, "SW6", 9);
  Key("LibA", 7, 1, 12, "SILENT");
  Key("LibA", 8, 1, 77, "ODD");
  TExport_LibKeyList keys;
  for (const TExportLibKey &key : {TExportLibKey{6, 9, 6, 1, {}}, TExportLibKey{12, 0, 7, 1, {}},
                                   TExportLibKey{77, 0, 8, 1, {}}, TExportLibKey{3, 0, 5, 1, {}}})
    keys.AddKey(key);
  Exporter("LibA")->ExportKeys(Root() + "/k.txt", keys, nullptr, {});
  const std::vector<QString> expected{"Unknown switch subclass: 9", "TLibExport.ExportKeys: Unknown typecode: 77"};
  EXPECT_EQ(Boxes.Texts(), expected);

  QFile::copy(Root() + "/k.txt", Root() + "/before.txt");
  Key("LibA", 10, 1, 3, "BROKEN");
  keys.AddKey({3, 0, 10, 1, {}});
  EXPECT_ANY_THROW(Exporter("LibA")->ExportKeys(Root() + "/k.txt", keys, nullptr, {}));
  QFile before(Root() + "/before.txt"), after(Root() + "/k.txt");
  ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
  EXPECT_EQ(before.readAll(), after.readAll());
}

TEST_F(LibExportTest, EachKeyGetsItsKeyRowAndItsVersionsDataRowsOrNone) {
  const auto keyRow = [this](int id, const QString &name) {
    AppendTableRow(TDatabase(Root()), "LibA_KT.DB", {{"KEYID", id}, {"TYPECODE", 3}, {"SUBCLASS", 0}, {"KEYNAME", name}});
  };
  const auto dataRow = [this](int id, int version, int recNumber, double value) {
    AppendTableRow(TDatabase(Root()), "LibA_LD.DB",
                   {{"KEYID", id}, {"KEYVERSION", version}, {"RECNUMBER", recNumber}, {"TYPECODE", 3}, {"REALVAL1", value}});
  };
  // Children stored out of order and a row of another version; a key row without data rows;
  // data rows without a key row; a key in neither table.
  keyRow(11, "K11");
  dataRow(11, 2, 2, 1.2);
  dataRow(11, 1, 0, 9.9);
  dataRow(11, 2, 0, 1.5);
  dataRow(11, 2, 1, 1.1);
  keyRow(12, "K12");
  dataRow(13, 1, 0, 2.5);
  dataRow(13, 1, 1, 2.6);
  TExport_LibKeyList keys;
  for (const int id : {5, 11, 12, 13, 14})
    keys.AddKey({3, 0, id, id == 11 ? 2 : 1, {}});
  TLibExport exporter("LibA", Root());
  exporter.RegisterExporter(3, TLibExport::AnySubclass, [](bool isXml) { return std::make_unique<TRowsOfKeys>(isXml); });
  exporter.ExportKeys(Root() + "/rows.txt", keys, nullptr, {});
  QFile file(Root() + "/rows.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString &line) {
                return line.isEmpty() || line.startsWith('!') || line.startsWith('"');
              }),
              lines.end());
  EXPECT_EQ(lines, QStringList({"CAB5#1 1.5#1", "K11#1 1.5#1 1.1 1.2", "K12#1 -", "- 2.5#1 2.6", "- -"}));
}

} // namespace
