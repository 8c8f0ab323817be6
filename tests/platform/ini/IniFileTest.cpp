#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
} // namespace

TEST(IniFileTest, ChangesKeepEverythingElseOfTheLayout) {
  const QByteArray original = "; shared file\r\n"
                              "[PC-ONE]\r\n"
                              "Windows User=anna\r\n"
                              "; a note\r\n"
                              "Uses Count=2\r\n"
                              "\r\n"
                              "[PC-TWO]\r\n"
                              "Windows User=ben\n"; // a bare LF is read too
  TIniFile ini = TIniFile::Parse(original);
  EXPECT_EQ(ini.Text(), "; shared file\r\n[PC-ONE]\r\nWindows User=anna\r\n; a note\r\nUses Count=2\r\n\r\n"
                        "[PC-TWO]\r\nWindows User=ben\r\n");
  ini.WriteInteger("pc-one", "USES COUNT", 3); // names ignore case and keep theirs
  ini.WriteString("PC-ONE", "Kavro User", "ADMIN");
  ini.DeleteKey("PC-TWO", "Windows User");
  ini.WriteString("PC-THREE", "Windows User", "cara");
  EXPECT_EQ(ini.Text(), "; shared file\r\n[PC-ONE]\r\nWindows User=anna\r\n; a note\r\nUses Count=3\r\n"
                        "Kavro User=ADMIN\r\n\r\n[PC-TWO]\r\n[PC-THREE]\r\nWindows User=cara\r\n");
  ini.EraseSection("pc-two");
  EXPECT_EQ(ini.Sections(), (QStringList{"PC-ONE", "PC-THREE"}));
}

TEST(IniFileTest, ValuesAndTheirDefaults) {
  const TIniFile ini = TIniFile::Parse("[S]\r\n"
                                       "Text =  padded  \r\n"
                                       "Quoted=\" kept blanks \"\r\n"
                                       "Number=42\r\nHex=0x1F\r\nBad=12abc\r\nEmpty=\r\n"
                                       "Caf\xE9=\xE9t\xE9\r\n"); // Windows-1252
  const struct {
    QString Key;
    QString Text;
    int Integer;
  } cases[] = {
      {"Text", "padded", -1},     {"Quoted", " kept blanks ", -1}, {"Number", "42", 42}, {"hex", "0x1F", 31},
      {"Bad", "12abc", -1},       {"Empty", "", -1},               {"Missing", "dflt", -1},
      {QString::fromUtf8("Café"), QString::fromUtf8("été"), -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ini.ReadString("s", c.Key, "dflt"), c.Text) << c.Key.toStdString();
    EXPECT_EQ(ini.ReadInteger("S", c.Key, -1), c.Integer) << c.Key.toStdString();
  }
  EXPECT_TRUE(ini.ValueExists("S", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("T", "Text"));
}

TEST(IniFileTest, UpdateWritesOnlyWhatTheChangeAsksFor) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Net_N.INI";
  UpdateIniFile(path, [](TIniFile &ini) {
    ini.WriteInteger("PC", "Uses Count", 1);
    return true;
  });
  EXPECT_EQ(ReadAll(path), "[PC]\r\nUses Count=1\r\n");
  UpdateIniFile(path, [](TIniFile &ini) {
    ini.WriteInteger("PC", "Uses Count", 9);
    return false; // nothing to write
  });
  EXPECT_THROW(UpdateIniFile(path,
                             [](TIniFile &ini) -> bool {
                               ini.EraseSection("PC");
                               throw EIniFile("stopped");
                             }),
               EIniFile);
  EXPECT_EQ(ReadAll(path), "[PC]\r\nUses Count=1\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Net_N.INI"}); // the lock is gone
}

TEST(IniFileTest, ReadOnlyFileIsNeitherReplacedNorChanged) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Lib_L.INI";
  WriteAll(path, "[PC]\r\nUses Count=1\r\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
  EXPECT_TRUE(TIniFile::IsReadOnly(path));
  try {
    UpdateIniFile(path, [](TIniFile &ini) {
      ini.WriteInteger("PC", "Uses Count", 2);
      return true;
    });
    FAIL() << "a read-only file was written";
  } catch (const EIniFile &e) {
    EXPECT_TRUE(e.Message().contains("read-only")) << e.what();
  }
  EXPECT_EQ(ReadAll(path), "[PC]\r\nUses Count=1\r\n");
}
