#include "components/qvFileColl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteListedFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QStringList ListedNames(const TqvFileColl &list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.GetFile(i)->Name;
  names.sort();
  return names;
}

} // namespace

TEST(qvFileCollTest, ListsEntriesByMask) {
  QTemporaryDir dir;
  WriteListedFile(dir.filePath("Net_NT.DB"), "12345");
  WriteListedFile(dir.filePath("lib_kt.db"), "");
  WriteListedFile(dir.filePath("notes"), "");
  QDir(dir.path()).mkdir("Sub");
  TqvFileColl list;
  list.SetFolder(dir.path());
  EXPECT_TRUE(list.Folder().endsWith('/'));
  list.Refresh();
  EXPECT_EQ(ListedNames(list), (QStringList{"Net_NT.DB", "Sub", "lib_kt.db", "notes"}));
  for (int i = 0; i < list.Count(); ++i) {
    const TqvFile &f = *list.GetFile(i);
    EXPECT_EQ(f.FullName(), list.Folder() + f.Name);
    EXPECT_EQ(bool(f.Attributes & faDirectory), f.Name == "Sub");
    if (f.Name == "Net_NT.DB") {
      EXPECT_EQ(f.Size, 5);
      EXPECT_EQ(f.GetExtension(), ".DB");
    }
  }
  list.Mask = "*.DB";
  list.Refresh();
  EXPECT_EQ(ListedNames(list), (QStringList{"Net_NT.DB", "lib_kt.db"})) << "masks ignore letter case";

  list.SetFolder(dir.filePath("missing"));
  list.Refresh();
  EXPECT_EQ(list.Count(), 0);
}

TEST(qvFileCollTest, CopyAndDelete) {
  QTemporaryDir dir;
  WriteListedFile(dir.filePath("a.txt"), "new");
  WriteListedFile(dir.filePath("b.txt"), "old");
  TqvFileColl list;
  list.SetFolder(dir.path());
  list.Mask = "a.*";
  list.Refresh();
  ASSERT_EQ(list.Count(), 1);
  const TqvFile &a = *list.GetFile(0);
  EXPECT_FALSE(a.CopyTo(dir.filePath("b.txt"), 0));
  QFile b(dir.filePath("b.txt"));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), "old");
  b.close();
  EXPECT_TRUE(a.CopyTo(dir.filePath("b.txt"), 1));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), "new");
  list.DeleteAllFiles();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));
  EXPECT_TRUE(QFile::exists(dir.filePath("b.txt")));
}
