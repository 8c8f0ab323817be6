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

// Written piece by piece, small writes gathered and large ones passed on, a file holds every
// byte in order once committed; a limit reached in the middle of the stream is told at the
// commit, and the old file stays, as it does for a writer dropped without a commit.
TEST(WholeFile, AWriterStreamsPiecesAndReplacesTheFileOnlyAtItsCommit) {
  QTemporaryDir dir;
  const QString path = dir.filePath("document.pdf");
  ASSERT_TRUE(WriteWholeFile(path, "old contents\n"));
  QByteArray expected;
  for (int i = 0; i < 300; ++i)
    expected += QByteArray(i % 7 == 0 ? 70000 : 1 + i * 13 % 5000, char('a' + i % 26));
  expected += QByteArray(3 << 20, 'z');
  const auto stream = [&](TWholeFileWriter &file) {
    qsizetype at = 0;
    for (int i = 0; at < expected.size(); ++i) {
      const qsizetype size = std::min<qsizetype>(expected.size() - at, i % 7 == 0 ? 70000 : 1 + i * 13 % 5000);
      ASSERT_EQ(file.write(expected.constData() + at, size), size);
      at += size;
    }
  };
  QString reason;
  {
    TWholeFileWriter dropped(path);
    ASSERT_TRUE(dropped.Start(&reason)) << reason.toStdString();
    stream(dropped);
  }
  EXPECT_EQ(Contents(path), "old contents\n");
  {
    const TFileSizeLimit limit(2 << 20);
    TWholeFileWriter cut(path);
    ASSERT_TRUE(cut.Start());
    stream(cut);
    EXPECT_FALSE(cut.Commit(&reason));
    EXPECT_TRUE(reason.contains("could be written")) << reason.toStdString();
  }
  EXPECT_EQ(Contents(path), "old contents\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"document.pdf"}) << "no temporary file left";

  TWholeFileWriter file(path);
  ASSERT_TRUE(file.Start());
  stream(file);
  EXPECT_EQ(Contents(path), "old contents\n") << "nothing replaced before the commit";
  ASSERT_TRUE(file.Commit(&reason)) << reason.toStdString();
  EXPECT_TRUE(Contents(path) == expected);
  EXPECT_FALSE(TWholeFileWriter(dir.filePath("no/such/folder/x.pdf")).Start(&reason));
  EXPECT_FALSE(reason.isEmpty());
}
