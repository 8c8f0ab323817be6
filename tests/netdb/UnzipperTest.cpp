/*
 * Checks how archive items are sorted into databases, libraries and unknown files, and how an
 * archive is unpacked into a folder. The extraction tests write a small zip file under a temporary
 * root, unpack it into a target folder beside it and then judge the result by the files found on
 * disk. They cover refused names, replaced files, single failures and a file that is no archive.
 */
#include "netdb/Unzipper.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"
#include "tests/support/ZipArchives.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Joins without a separator, so each ending brings its own underscore: "Grid" with "_NT.DB" gives
// "Grid_NT.DB".
QStringList NamesOf(const QString &name, const QStringList &endings) {
  QStringList items;
  for (const QString &ending : endings)
    items << name + ending;
  return items;
}

TEST(ArchiveContentsTest, CompleteDatabasesAndLibrariesAreRecognised) {
  const QStringList grid = NamesOf("Grid", NetworkDatabaseEndings());
  const QStringList plant = NamesOf("sub/Plant", NetworkDatabaseEndings());
  const QStringList lib = NamesOf("Lib", LibraryEndings());
  struct Case {
    const char *Name;
    QStringList Items;
    QStringList Databases, Libraries, Unknown;
    int UnknownCount;
  };
  // A database counts as complete only with all eight tables. Dropping the first leaves seven
  // files, which are expected in UnknownCount but not in UnknownItems, whereas a lone library
  // table appears in both.
  const Case cases[] = {
      {"two databases and a library with the rest", grid + plant + lib + QStringList{"readme.txt"},
       {"Grid", "sub/Plant"}, {"Lib"}, {"readme.txt"}, 1},
      {"only the sets", grid + lib, {"Grid"}, {"Lib"}, {}, 0},
      {"one table missing", grid.mid(1) + lib, {}, {"Lib"}, {}, 7},
      {"endings in lower case", NamesOf("g", {"_ed.db", "_er.db", "_gr.db", "_nt.db", "_sr.db", "_ss.db", "_tx.db", "_vo.db"}),
       {"g"}, {}, {}, 0},
      {"a library's data table alone", {"Lib_LD.DB"}, {}, {}, {"Lib_LD.DB"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const TArchiveContents contents = RecogniseArchiveContents(c.Items);
    EXPECT_EQ(contents.Databases, c.Databases);
    EXPECT_EQ(contents.Libraries, c.Libraries);
    EXPECT_EQ(contents.UnknownItems, c.Unknown);
    EXPECT_EQ(contents.UnknownCount, c.UnknownCount);
  }
}

// In "a/Grid_nt.db" the extension ".db" and the three characters before it give "_NT.DB" in upper
// case. "x" has no extension and is too short, so the whole name is returned.
TEST(ArchiveContentsTest, AnItemsEndingIsItsExtensionAndThreeMoreCharacters) {
  EXPECT_EQ(ItemEnding("a/Grid_nt.db"), "_NT.DB");
  EXPECT_EQ(ItemEnding("Lib_KT.VAL"), "_KT.VAL");
  EXPECT_EQ(ItemEnding("x"), "X");
}

class UnzipperTest : public TempEnvTest {
protected:
  QString Archive() const { return Root() + "/in.zip"; }
  QString Target() const { return Root() + "/target"; }
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Target());
  }
  // Hidden and system entries are included so that stray temporary files or broken links show up
  // as well. A folder that does not exist gives an empty list.
  QStringList FilesUnder(const QString &folder) const {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
      files << QDir(folder).relativeFilePath(it.next());
    return files;
  }
  static QByteArray Read(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
};

TEST_F(UnzipperTest, HostileItemsAreRefusedWithNothingWritten) {
  struct Case {
    const char *Name;
    TArchiveItemSpec Hostile;
  };
  const Case cases[] = {
      {"a parent folder", {"../x", "escape"}},
      {"an absolute name", {"/etc/x", "escape"}},
      {"a drive letter", {"C:\\x", "escape"}},
      {"backslashes climbing out", {"a\\..\\..\\x", "escape"}},
      {"a symbolic link", {"link", "/etc/passwd", true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // The hostile item comes last: nothing before it may be written either.
    WriteZipArchive(Archive(), {{"Grid_NT.DB", "rows"}, c.Hostile});
    TUnzipper unzipper(Archive());
    const QString message = ThrownMessage<EUnzipper>([&] { unzipper.ExtractAll(Target(), nullptr, nullptr); });
    EXPECT_TRUE(message.contains(c.Hostile.Name)) << message.toStdString();
    // From the target folder, both "../x" and "a\..\..\x" lead to x directly under the root, and
    // "/etc/x" could be re-rooted to etc there, so those places are checked too.
    EXPECT_EQ(FilesUnder(Target()), QStringList());
    EXPECT_EQ(FilesUnder(Root() + "/etc"), QStringList());
    EXPECT_FALSE(QFile::exists(Root() + "/x"));
  }
}

// A table another program has open keeps the file it opened; the folder gets the new one.
TEST_F(UnzipperTest, AnOpenTableKeepsItsOldFile) {
  QFile old(Target() + "/sub/Grid_NT.DB");
  QDir().mkpath(Target() + "/sub");
  old.open(QIODevice::WriteOnly);
  old.write("old rows");
  old.close();
  // Opened before the extraction: a descriptor stays with the file it opened, so it reads the old
  // rows only if the new table replaces that file instead of being written into it.
  const int held = ::open(QFile::encodeName(old.fileName()).constData(), O_RDONLY);
  WriteZipArchive(Archive(), {{"sub/Grid_NT.DB", "new rows"}, {"sub/", ""}});
  int lastPercent = -1;
  TUnzipper unzipper(Archive());
  EXPECT_TRUE(unzipper.ExtractAll(Target(), [&](int p) { lastPercent = p; }, nullptr));
  // Zero-filled and longer than the 8 bytes read, so the text ends correctly when turned into a
  // QByteArray.
  char buffer[16] = {};
  EXPECT_EQ(::read(held, buffer, sizeof buffer), 8);
  EXPECT_EQ(QByteArray(buffer), "old rows");
  ::close(held);
  EXPECT_EQ(Read(old.fileName()), "new rows");
  EXPECT_EQ(lastPercent, 100);
  // Also shows that no temporary file stays behind.
  EXPECT_EQ(FilesUnder(Target()), QStringList{"sub/Grid_NT.DB"});
}

TEST_F(UnzipperTest, AFailedItemIsReportedAndLeavesItsTargetWhileTheOthersGoOn) {
  // A folder stands where the item's file would go.
  QDir().mkpath(Target() + "/Grid_GR.DB");
  // The failing item comes first, so finding Grid_NT.DB afterwards proves that extraction went on
  // past it.
  WriteZipArchive(Archive(), {{"Grid_GR.DB", "graphics"}, {"Grid_NT.DB", "rows"}});
  QStringList failed;
  TUnzipper unzipper(Archive());
  EXPECT_FALSE(unzipper.ExtractAll(Target(), nullptr, [&](const QString &item, const QString &) { failed << item; }));
  EXPECT_EQ(failed, QStringList{"Grid_GR.DB"});
  EXPECT_TRUE(QFileInfo(Target() + "/Grid_GR.DB").isDir());
  EXPECT_EQ(Read(Target() + "/Grid_NT.DB"), "rows");
}

TEST_F(UnzipperTest, AFileThatIsNoArchiveIsRefused) {
  QFile f(Archive());
  f.open(QIODevice::WriteOnly);
  f.write("not a zip");
  f.close();
  // The constructor itself throws, before any extraction is asked for.
  EXPECT_TRUE(ThrownMessage<EUnzipper>([&] { TUnzipper u(Archive()); }).startsWith("Unable to read the zip archive "));
}

} // namespace
