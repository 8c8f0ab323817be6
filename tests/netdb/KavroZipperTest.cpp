/*
 * Exercises a zipper on real files under the test's own root, with inputs in db and the archive
 * and its log in out. Some tests run the whole job through ZipFiles; others call AddFiles and Save
 * separately, to see refusals or to change a file between the two. The views passed in feed report
 * lines and percentages back into the fixture, where they are compared with the archive's
 * contents, the thrown messages and the files left behind.
 */
#include "netdb/KavroZipper.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"
#include "tests/support/ZipArchives.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class KavroZipperTest : public TempEnvTest {
protected:
  // The local QFile closes as the function returns, so the data is on disk before a zipper is
  // given the path.
  QString Write(const QString &name, const QByteArray &data = "rows") {
    const QString path = Root() + "/db/" + name;
    QDir().mkpath(Root() + "/db");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
  }
  QString Archive() const { return Root() + "/out/Grid.zip"; }
  QString Log() const { return Root() + "/out/Grid.log"; }
  // The out folder has to exist before a zipper is built, because the constructor refuses an
  // archive path whose directory is missing.
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Root() + "/out");
  }
  // What a view of the zipper was shown: its report, one entry a line, and the last
  // percentage.
  TZipperView View() {
    // Percent is overwritten by each call while Lines grows through the whole test. Both callbacks
    // hold this, so a zipper using the view must not outlive the fixture.
    return {[this](int percent) { Percent = percent; }, [this](const QString &lines) { Lines << lines; }};
  }
  TZipperView Report() { return {nullptr, [this](const QString &lines) { Lines << lines; }}; }
  QString Shown() const { return Lines.join('\n'); }
  QStringList Lines;
  int Percent = 0;
};

TEST_F(KavroZipperTest, ZipsTheFilesUnderTheirOwnNamesAndKeepsNoLog) {
  const QStringList files{Write("Grid_NT.DB"), Write("Grid_ED.DB", QByteArray(100000, 'x'))};
  TKavroZipper zipper(Archive(), true, View(), true);
  EXPECT_TRUE(zipper.ZipFiles(files));
  EXPECT_EQ(ZipItemNames(Archive()), (std::vector<QString>{"Grid_NT.DB", "Grid_ED.DB"}));
  EXPECT_FALSE(QFile::exists(Log()));
  EXPECT_EQ(Shown(), "The zip process was successful.\nThe files were successfully zipped to:\n" + Archive());
  EXPECT_EQ(Percent, 100);
}

// Backups keep folders; stored relative, they pass the unzip's own checks.
TEST_F(KavroZipperTest, KeptFoldersAreStoredRelative) {
  const QString file = Write("Lib_KT.DB");
  TKavroZipper zipper(Archive(), true, {}, false);
  ASSERT_TRUE(zipper.ZipFiles({file}));
  const std::vector<QString> names = ZipItemNames(Archive());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_FALSE(names[0].startsWith('/'));
  // A file at /tmp/t/db/Lib_KT.DB is expected as tmp/t/db/Lib_KT.DB, so putting the slash back
  // must give the full path again.
  EXPECT_EQ("/" + names[0], QDir::cleanPath(file));
}

TEST_F(KavroZipperTest, RefusedFilesAreNamed) {
  const QString present = Write("Grid_NT.DB");
  {
    TKavroZipper zipper(Archive(), true, Report(), true);
    const QString missing = Root() + "/db/Grid_GR.DB";
    // The exception separates its lines with \r\n, while the report shown to the view uses \n
    // alone. Only the missing file is listed, not the present one passed with it.
    EXPECT_EQ(ThrownMessage<EKavroZipper>([&] { zipper.AddFiles({present, missing}); }),
              "The following files to be zipped were missing:\r\n" + missing);
    EXPECT_EQ(Shown(), "The following files to be zipped were missing:\n" + missing);
  }
  {
    TKavroZipper zipper(Archive(), false, {}, true);
    EXPECT_EQ(ThrownMessage<EKavroZipper>([&] { zipper.AddFiles({}); }), "No files were specified for zipping.");
  }
  {
    // Another program holds the table exclusively.
    const int handle = ::open(QFile::encodeName(present).constData(), O_RDONLY);
    // A flock belongs to the open file description, so the zipper's own open of the table
    // conflicts with this one even within a single process. The handle must stay open until
    // AddFiles has been refused.
    ASSERT_EQ(::flock(handle, LOCK_EX | LOCK_NB), 0);
    TKavroZipper zipper(Archive(), false, {}, true);
    EXPECT_EQ(ThrownMessage<EKavroZipper>([&] { zipper.AddFiles({present}); }),
              "The following files to be zipped could not be opened:\r\n" + present +
                             "\r\nPlease ensure the above files are not open in another application.");
    ::close(handle);
  }
  EXPECT_EQ(ThrownMessage<EKavroZipper>([&] { TKavroZipper(Root() + "/nowhere/x.zip", false, {}, true); }),
            "Unable to locate the following directory in which to save the zip file: \r\n" + Root() +
                           "/nowhere");
}

// The archive is written at close: a file gone by then fails the whole archive, which is
// not left behind, and the log names the item.
TEST_F(KavroZipperTest, AnItemThatFailsAtCloseFailsTheArchiveAndKeepsTheLog) {
  const QString kept = Write("Grid_NT.DB");
  const QString gone = Write("Grid_GR.DB");
  TKavroZipper zipper(Archive(), true, Report(), true);
  zipper.OnFailureMessageRequired = [](QString &m) { m = "Backup failed."; };
  zipper.AddFiles({kept, gone});
  // The removal has to fall between the two calls: any earlier and AddFiles would refuse the file
  // as missing, any later and Save would find it.
  QFile::remove(gone);
  EXPECT_FALSE(zipper.Save());
  EXPECT_FALSE(QFile::exists(Archive()));
  ASSERT_EQ(zipper.FailedItems.size(), 1);
  // libzip's ZIP_ER_OPEN is 11 and the system's ENOENT 2 (zip_errors(3), errno(3)).
  EXPECT_EQ(zipper.FailedItems[0], gone + ", 0, 11, 2");
  ASSERT_TRUE(QFile::exists(Log()));
  const QString memo = Shown();
  EXPECT_TRUE(memo.startsWith("Backup failed.\nA log file has been created.")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("Contents of the Item Failure list...\n====================================\n" + gone))
      << memo.toStdString();
}

} // namespace
