#include "arcflash/ArcFlashCalcExportImport.h"

#include "arcflash/ArcFlashFilterOptions.h"
#include "office/foundation/DelimitedString.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString SeparatorLine = QStringLiteral("!==============================================");

class ArcFlashCalcExportTest : public ArcFlashFaultsTest {
protected:
  void SetUp() override {
    ArcFlashFaultsTest::SetUp();
    FSeparator = ListSeparator();
    Exporter.SourceFileName = QStringLiteral("Eastfield");
    Exporter.SourceFolder = QStringLiteral("/data/networks");
    Exporter.ProductText = QStringLiteral("KAVRO");
    Exporter.VersionText = QStringLiteral("7.1");
    Exporter.StudyName = QStringLiteral("Arc flash 1");
    Exporter.StudyDescription = QStringLiteral("Study originally from << network: N >> << data state: S >>");
    Exporter.SetupBy = QStringLiteral("ANNE");
    Options = std::make_unique<TArcFlashFilterOptions>();
  }
  void TearDown() override {
    SetListSeparator(FSeparator);
    Options.reset();
    ArcFlashFaultsTest::TearDown();
  }
  void RegisterCalculator(const QString &folder) {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\Drevant");
    reg.WriteString("Main Directory", folder);
  }
  TArcFlashCalcExportImport Exporter;
  std::unique_ptr<TArcFlashFilterOptions> Options;
  QChar FSeparator;
};

} // namespace

// The four blocks in order: source, study data, highlighting, locations; no "!" after the last
// two.
TEST_F(ArcFlashCalcExportTest, TheFileHoldsFourBlocksInOrder) {
  AddLowVoltageFault();
  Exporter.WriteLines(*List, *Options);
  const QStringList &l = Exporter.Lines;
  ASSERT_EQ(l.size(), 24);
  EXPECT_EQ(l[0], SeparatorLine);
  EXPECT_EQ(l[1], "! Data from...");
  EXPECT_EQ(l[2], "!   Original Filename: Eastfield");
  EXPECT_EQ(l[3], "!   Original Folder: /data/networks");
  EXPECT_TRUE(l[4].startsWith("!   Export Date: "));
  EXPECT_EQ(l[5], "!   Export Version: KAVRO V7.1");
  EXPECT_EQ(l[7], "!");
  EXPECT_EQ(l[9], "! Study Data record follows,using the following format...");
  EXPECT_EQ(l[10], "! StudyName,StudyDescription,StudyNotes,ArcFlashUnits,EnergyAtBoundaryJoules,Frequency,"
                   "MaximumClearanceTime,UseMaximumClearanceTime,SetupDate,SetupBy,RunDate,RunBy,NFPAEdition");
  EXPECT_EQ(l[13], "!");
  EXPECT_EQ(l[15], "! Highlighting Options record follows,using the following format...");
  const QStringList highlighting = l[18].split(QLatin1Char(','));
  ASSERT_EQ(highlighting.size(), 9);
  EXPECT_EQ(highlighting.mid(0, 7).join(QLatin1Char(',')), "Yes,25,20,5,0,8000,7239") << "285 in. is 7239 mm";
  EXPECT_EQ(highlighting[8], "4699") << "185 in.";
  EXPECT_EQ(l[20], "! Location Data records follow,using the following format...");
  EXPECT_EQ(l.size(), 24);
  EXPECT_TRUE(l[23].startsWith("\"SWGR-1\",\"Location SWGR-1\",\"\",")) << l[23].toStdString();
}

// With ";" as the list separator every record and every format line uses it; a quote inside a
// text is doubled; a run that did not clear writes FNC beside a numeric time; a capped time is
// written as calculated; a study never run writes an empty quoted run date.
TEST_F(ArcFlashCalcExportTest, SeparatorQuotesUnclearedAndCappedTimes) {
  SetListSeparator(QLatin1Char(';'));
  List->SetEmployMaxClearanceTime(true);
  List->SetMaxClearanceTime(2.0);
  AddFault(QStringLiteral("BB\"7"), 13.8, 153, 910, {true, 2.5, 20}, {false, 0.3, 19}, {true, 0.3, 16});
  Exporter.WriteLines(*List, *Options);
  ASSERT_FALSE(Exporter.Lines.isEmpty());
  const QStringList &l = Exporter.Lines;
  ASSERT_EQ(l.size(), 24);
  for (int format : {9, 10, 15, 16, 20, 21})
    EXPECT_FALSE(l[format].contains(QLatin1Char(','))) << l[format].toStdString();
  EXPECT_EQ(l[16].count(QLatin1Char(';')), 8);
  TDelimitedString record;
  record.SetDelimiter(QLatin1Char(';'));
  const std::pair<int, int> records[] = {{12, 13}, {18, 9}, {23, 13}};
  for (const auto &[line, fields] : records) {
    record.SetText(l[line]);
    EXPECT_EQ(record.Count(), fields) << l[line].toStdString();
  }
  EXPECT_EQ(Exporter.Lines[15], "! Highlighting Options record follows;using the following format...");
  const QString location = Exporter.Lines.last();
  TDelimitedString fields;
  fields.SetDelimiter(QLatin1Char(';'));
  fields.SetText(location);
  ASSERT_EQ(fields.Count(), 13) << location.toStdString();
  EXPECT_TRUE(location.startsWith("\"BB\"\"7\";")) << location.toStdString();
  EXPECT_EQ(fields.GetStrField(4), "13.8");
  EXPECT_EQ(fields.GetStrField(8), "20");
  EXPECT_EQ(fields.GetStrField(9), "2.5") << "the bolted time as calculated, above the 2 s cap";
  EXPECT_EQ(fields.GetStrField(10), "FNC");
  EXPECT_EQ(fields.GetStrField(11), "N/A") << "no reduced case from 1 kV";
  const QString study = Exporter.Lines[12];
  EXPECT_TRUE(study.contains(";\"\";\"\";3")) << "empty run date and run by, edition 3: " << study.toStdString();
  EXPECT_TRUE(study.contains(";\"ANNE\";")) << study.toStdString();
  EXPECT_TRUE(study.contains(";5;50;2;Yes;")) << study.toStdString();
}

// The file's lines end in CRLF; the notice offers the import only when the calculator is
// installed, and starts only the calculator's own program of its folder with the file.
TEST_F(ArcFlashCalcExportTest, SavedWithCrLfAndImportedOnlyByTheInstalledCalculator) {
  AddLowVoltageFault();
  Exporter.WriteLines(*List, *Options);
  const QString file = Root() + "/Eastfield.csv";
  TRecordedMessageBoxes boxes;
  TRecordedShell shell;
  QStringList buttons;
  {
    TModalDialogAnswerer answerer([&](QDialog &d) {
      buttons << d.findChild<QPushButton *>("But_Open")->text();
      d.findChild<QPushButton *>("But_Open")->click();
    });
    ASSERT_TRUE(Exporter.SaveFile(file));
  }
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_TRUE(bytes.startsWith(SeparatorLine.toLatin1() + "\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), Exporter.Lines.size());
  EXPECT_EQ(buttons, QStringList{"&Open"});
  EXPECT_EQ(shell.Opened, QStringList{file}) << "opened with its associated program";

  const QString folder = Root() + "/drevant";
  QDir().mkpath(folder);
  RegisterCalculator(folder);
  QFile program(folder + "/Drevant");
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile outside(Root() + "/elsewhere");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.close();
  outside.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  {
    TFrm_ExportComplete_ArcFlashCalc notice(QStringLiteral("KAVRO"), file);
    EXPECT_TRUE(notice.ImportOffered());
    EXPECT_EQ(notice.findChild<QPushButton *>("But_Open")->text(), "&Import into Drevant");
    notice.But_OpenClick();
    ASSERT_EQ(shell.Commands.size(), 1u);
    EXPECT_EQ(shell.Commands[0], (QStringList{QFileInfo(folder + "/Drevant").canonicalFilePath(), file}));
  }
  {
    TFrm_ExportComplete_ArcFlashCalc other(QStringLiteral("OTHER"), file);
    EXPECT_FALSE(other.ImportOffered()) << "only this program's files are imported";
  }
  QFile::remove(folder + "/Drevant");
  ASSERT_TRUE(QFile::link(Root() + "/elsewhere", folder + "/Drevant"));
  shell.Commands.clear();
  TFrm_ExportComplete_ArcFlashCalc linked(QStringLiteral("KAVRO"), file);
  linked.But_OpenClick();
  EXPECT_TRUE(shell.Commands.empty()) << "a link leaving the folder is refused";
  EXPECT_TRUE(boxes.Texts().back().startsWith("The application does not exist: "));
}
