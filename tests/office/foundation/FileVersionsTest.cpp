#include "office/foundation/FileVersions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

const QByteArray Block = QByteArray("\x7f" "ELF binary bytes\0\0", 19) + VersionBlockStart +
                         "\\\\VarFileInfo\\\\Translation=080904e4\n"
                         "\\\\StringFileInfo\\\\080904E4\\\\FileVersion=11.2.3.4567\n"
                         "\\\\StringFileInfo\\\\080904E4\\\\LegalCopyright=(c) Qel\n" +
                         VersionBlockEnd + QByteArray("\0more", 5);

} // namespace

TEST(FileVersionsTest, ValuesOfTheFirstTranslation) {
  EXPECT_EQ(GetVersionTranslation(Block), "080904E4");
  EXPECT_EQ(GetVersionInfoValue(Block, "FileVersion"), "11.2.3.4567");
  EXPECT_EQ(GetVersionInfoValue(Block, "ProductName"), "");
  const QByteArray noTranslation = "\\\\StringFileInfo\\\\080904E4\\\\FileVersion=1.0\n";
  EXPECT_EQ(GetVersionTranslation(noTranslation), "");
  EXPECT_EQ(GetVersionInfoValue(noTranslation, "FileVersion"), "");
}

TEST(FileVersionsTest, FilesWithAndWithoutABlock) {
  QTemporaryDir dir;
  const QString withBlock = WriteFile(dir.filePath("engine.so"), Block);
  const QString without = WriteFile(dir.filePath("plain.so"), "no version here");
  const QString unreadable = WriteFile(dir.filePath("locked.so"), Block);
  chmod(QFile::encodeName(unreadable).constData(), 0);
  const bool canLock = !QFile(unreadable).open(QIODevice::ReadOnly); // not when run as root
  const struct {
    QString File;
    QString Version, Copyright;
  } cases[] = {
      {withBlock, "11.2.3.4567", "(c) Qel"},
      {without, "<<<?>>>", "??????????????"},
      {dir.filePath("missing.so"), "<<<?>>>", "??????????????"},
      {unreadable, canLock ? "!" : "11.2.3.4567", canLock ? "!!!!!!!!!!!!" : "(c) Qel"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(GetFileVersion(c.File), c.Version) << c.File;
    EXPECT_EQ(GetFileCopyright(c.File), c.Copyright) << c.File;
  }
}

// A file's block is read once while the file stays as it was: a file replaced, or written
// again in place to another size, is read anew.
TEST(FileVersionsTest, AFileChangedSinceItWasReadIsReadAgain) {
  QTemporaryDir dir;
  QByteArray second = Block;
  second.replace("11.2.3.4567", "12.0.1");
  const QString path = WriteFile(dir.filePath("engine.so"), Block);
  EXPECT_EQ(GetFileVersion(path), "11.2.3.4567");
  EXPECT_EQ(GetFileVersion(path), "11.2.3.4567");
  WriteFile(path, second);
  EXPECT_EQ(GetFileVersion(path), "12.0.1");
  const QString other = WriteFile(dir.filePath("other.so"), Block);
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(other, path));
  EXPECT_EQ(GetFileVersion(path), "11.2.3.4567");
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(GetFileVersion(path), "<<<?>>>");
}

// A program file is megabytes long: its block is found wherever it lies, also where it runs
// over a multiple of 64 KiB (the size the file is read in), and after markers that stand on
// their own where the file holds the code that reads blocks.
TEST(FileVersionsTest, TheBlockIsFoundWhereverItLiesInALargeFile) {
  QTemporaryDir dir;
  const QByteArray stray = QByteArray(VersionBlockStart) + "no values\n" + VersionBlockEnd;
  const qsizetype piece = 64 * 1024;
  const qsizetype lead = Block.indexOf(VersionBlockStart);
  // Where the start marker lies.
  for (const qsizetype at : {lead, piece - 3, piece - qsizetype(sizeof VersionBlockStart) + 2, piece, 3 * piece - 40,
                             5 * piece + 17}) {
    QByteArray bytes(at - lead, 'x');
    // A stray marker ahead of the blocks that lie far in.
    if (at > 2 * piece)
      bytes.replace(at / 2, stray.size(), stray);
    bytes += Block + QByteArray(2 * piece, 'y');
    const QString path = WriteFile(dir.filePath(QStringLiteral("engine%1.so").arg(at)), bytes);
    EXPECT_EQ(GetFileVersion(path), "11.2.3.4567") << at;
    EXPECT_EQ(GetFileCopyright(path), "(c) Qel") << at;
  }
  // An end marker that runs over the edge of a piece ends the block there.
  QByteArray bytes(2 * piece, 'x');
  const QByteArray block = Block.left(Block.indexOf(VersionBlockEnd));
  bytes.replace(piece - block.size() - 5, block.size(), block);
  bytes.replace(piece - 5, qsizetype(sizeof VersionBlockEnd) - 1, VersionBlockEnd);
  EXPECT_EQ(GetFileVersion(WriteFile(dir.filePath("edge.so"), bytes)), "11.2.3.4567");
  // A start marker with no end after it is no block.
  EXPECT_EQ(GetFileVersion(WriteFile(dir.filePath("open.so"), QByteArray(piece, 'x') + VersionBlockStart +
                                                                   "\\\\VarFileInfo\\\\Translation=080904E4\n")),
            "<<<?>>>");
}
