#include "platform/base/WholeFile.h"

#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Contents(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(WholeFile, ReplacesTheFileOnlyWhenEveryByteIsWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("listing.csv");
  QString reason;
  ASSERT_TRUE(WriteWholeFile(path, "old contents\n", &reason)) << reason.toStdString();
  EXPECT_TRUE(reason.isEmpty());

  // Small and large writes both cut short: the small one would sit whole in a buffered
  // device's buffer and fail only at the flush.
  for (const qsizetype size : {qsizetype(10000), qsizetype(200000)}) {
    {
      const TFileSizeLimit limit(4096);
      EXPECT_FALSE(WriteWholeFile(path, QByteArray(size, 'x'), &reason)) << size;
    }
    EXPECT_TRUE(reason.contains("4096 of " + QString::number(size))) << reason.toStdString();
    EXPECT_EQ(Contents(path), "old contents\n") << size;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"listing.csv"}) << "no temporary file left";
  }

  ASSERT_TRUE(WriteWholeFile(path, "new\n"));
  EXPECT_EQ(Contents(path), "new\n");
  EXPECT_FALSE(WriteWholeFile(dir.filePath("no/such/folder/file.csv"), "x", &reason));
  EXPECT_FALSE(reason.isEmpty());
}
