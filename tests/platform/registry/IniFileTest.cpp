#include "platform/registry/IniFile.h"
#include "tests/support/Throws.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

} // namespace

TEST(IniFileTest, ChangesKeepTheRestOfTheFile) {
  QTemporaryDir dir;
  const QString file = WriteFile(dir.filePath("a.ini"), "; made by hand\r\n[Form_Main]\r\nLeft=10\r\nTop=20\r\n\r\n[Other]\r\nX=1\r\n");
  {
    TIniFile ini(file);
    ini.WriteInteger("form_main", "TOP", 25);
    ini.WriteString("Form_Main", "Caption", "Main window");
    ini.WriteBool("New Section", "Flag", true);
  } // written when destroyed
  EXPECT_EQ(ReadAll(file), "; made by hand\n[Form_Main]\nLeft=10\nTop=25\nCaption=Main window\n\n"
                           "[Other]\nX=1\n[New Section]\nFlag=1\n");
}

TEST(IniFileTest, ReadsFollowTheProfileRules) {
  QTemporaryDir dir;
  const QString file = WriteFile(dir.filePath("b.ini"),
                                 "[S]\n  Spaced  =  value with blanks  \nQuoted=\"  kept  \"\nHalf=\"open\n"
                                 "Hex=0x1F\nDollar=$10\nBad=12abc\nHuge=99999999999\nNeg=-7\n;Comment=1\n");
  const TIniFile ini(file);
  const std::pair<const char *, const char *> strings[] = {
      {"spaced", "value with blanks"}, {"Quoted", "  kept  "}, {"Half", "\"open"}, {"Missing", "dflt"}, {";Comment", "dflt"}};
  for (const auto &[name, value] : strings)
    EXPECT_EQ(ini.ReadString("s", name, "dflt"), value) << name;
  const std::pair<const char *, int> integers[] = {{"Hex", 31}, {"Dollar", 16}, {"Bad", -1}, {"Huge", -1}, {"Neg", -7}, {"Missing", -1}};
  for (const auto &[name, value] : integers)
    EXPECT_EQ(ini.ReadInteger("S", name, -1), value) << name;
  EXPECT_TRUE(ini.ReadBool("S", "Neg", false));
  EXPECT_EQ(ini.ReadSections(), QStringList{"S"});
  EXPECT_EQ(ini.ReadSection("S"), (QStringList{"Spaced", "Quoted", "Half", "Hex", "Dollar", "Bad", "Huge", "Neg"}));
}

TEST(IniFileTest, EightBitFilesAreWindows1252) {
  QTemporaryDir dir;
  const TIniFile ini(WriteFile(dir.filePath("c.ini"), "[S]\nName=Caf\xe9 \x80\n"));
  EXPECT_EQ(ini.ReadString("S", "Name", ""), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"));
}

TEST(IniFileTest, DeletingAndErasing) {
  QTemporaryDir dir;
  TIniFile ini(WriteFile(dir.filePath("d.ini"), "[A]\nX=1\nY=2\n[B]\nZ=3\n"));
  ini.DeleteKey("a", "x");
  ini.EraseSection("B");
  EXPECT_FALSE(ini.ValueExists("A", "X"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
  EXPECT_FALSE(ini.SectionExists("B"));
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(ini.FileName()), "[A]\nY=2\n");
}

TEST(IniFileTest, LineBreaksCannotMakeLines) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("e.ini"));
  ini.WriteString("S", "Name", "one\n[Injected]\nX=1");
  EXPECT_THROW(ini.WriteString("S", "A=B", "x"), EIniFileError);
  ini.UpdateFile();
  const TIniFile back(ini.FileName());
  EXPECT_EQ(back.ReadSections(), QStringList{"S"});
}

TEST(IniFileTest, UnwritableFileIsReportedByName) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("plain"), "x");
  TIniFile ini(dir.filePath("plain/inside.ini"));
  ini.WriteInteger("S", "X", 1);
  const QString thrown = ThrownMessage<EIniFileError>([&] { ini.UpdateFile(); });
  EXPECT_TRUE(thrown.contains(dir.filePath("plain/inside.ini")));
}
