#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/XmlLookupList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(XmlLookupList, KeysInNaturalOrderCutToWidthWithoutDuplicates) {
  TXmlLookupList list;
  list.SetListName("convind");
  list.AddInt(10, "ten");
  list.AddInt(2, "two");
  list.AddInt(1, "");
  list.Add(QString(61, 'k'), QString(121, 'v'));
  EXPECT_EQ(list.KeyAt(3).size(), 60);
  EXPECT_EQ(list.ValueAt(3).size(), 120);
  try {
    list.AddInt(1, "again");
    FAIL() << "a duplicate key was taken";
  } catch (const EXmlLookupList &e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              "The value of Key [1] has already been specified. Duplicates are not allowed.");
  }
  ASSERT_EQ(list.Count(), 4);
  QTemporaryDir dir;
  {
    TExportFile file(dir.path() + "/l.xml", true);
    list.WriteTo(file, 1);
    file.Commit();
  }
  QFile file(dir.path() + "/l.xml");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(file.readAll());
  const qsizetype one = xml.indexOf("<key>1</key>"), two = xml.indexOf("<key>2</key>"), ten = xml.indexOf("<key>10</key>");
  EXPECT_TRUE(one > 0 && one < two && two < ten) << qPrintable(xml);
  EXPECT_TRUE(xml.startsWith("  <convind>\r\n    <count>4</count>"));
  EXPECT_TRUE(xml.contains("<key>1</key>\r\n      <value/>")) << qPrintable(xml);
}

TEST(ExportLibKeyList, OneVersionOfAKeyInKindOrder) {
  TExport_LibKeyList keys;
  keys.AddNamedKey(4, 0, (7 << 16) | 2, "TX7 V2");
  keys.AddNamedKey(4, 0, (7 << 16) | 1, "TX7 V1");
  keys.AddNamedKey(1795, 0, (3 << 16) | 1, "EMBEDDED CABLE LONG NAME");
  keys.AddNamedKey(2, 0, 0, "NO KEY");
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.GetItem(0)->TypeCode, 3);
  EXPECT_EQ(keys.GetItem(0)->Name, "EMBEDDED CAB");
  EXPECT_EQ(keys.GetItem(1)->KeyVersion, 2);
  EXPECT_EQ(keys.GetKeyName(2051, (3 << 16) | 9), "EMBEDDED CAB");
  EXPECT_EQ(keys.GetKeyName(4, 8 << 16), "Key Not Found");
  EXPECT_EQ(keys.GetItem(2), nullptr);
}

TEST(ExportFile, ABlankTextLineIsAComment) {
  QTemporaryDir dir;
  TExportFile file(dir.path() + "/n.txt", false);
  file.AddLines("a\n\nb\n");
  file.Commit();
  QFile read(dir.path() + "/n.txt");
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.readAll(), "a\r\n!\r\nb\r\n");
}

} // namespace
