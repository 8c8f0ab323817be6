#include "arcflash/ArcFlashListing.h"

#include "arcflash/FrmArcFlashResult.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/Folders.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

constexpr int PageLines = 63;

class ArcFlashListingTest : public ArcFlashFaultsTest {
protected:
  static TArcFlashListingHeader Header() {
    return {QStringLiteral("1.0.0"), QStringLiteral("01/02/2026"), QStringLiteral("tester"),
            QStringLiteral("31/01/2026"), QStringLiteral("maker"),     QStringLiteral("Net A"),
            QStringLiteral("State B"),    QStringLiteral("Study C")};
  }
  static QList<TArcFlashListingParameter> General() {
    return {{"Machine reactance:", "Sub-transient"}, {"Motor contribution", "Yes"}, {"Shunts disconnected", "No"}};
  }
  QStringList Listing(const TArcFlashListingKeys &AKeys = {}) { return ArcFlashListing(Header(), General(), *List, AKeys); }
  // Locations named so that the list keeps them in the order added.
  void AddLocations(int ACount) {
    for (int i = 0; i < ACount; ++i)
      AddLowVoltageFault(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
  }
  static int LineOf(const QStringList &ALines, const QString &AText, int AFrom = 0) {
    for (int i = AFrom; i < ALines.size(); ++i)
      if (ALines[i] == AText)
        return i;
    return -1;
  }
  static QStringList ReadLines(const QString &APath) {
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
  }
  static QStringList FilesOf(const QString &APattern) {
    return QDir(Folders::UserWorkFolder()).entryList({APattern}, QDir::Files);
  }
};

} // namespace

// The listings of the two hand-worked locations, first edition in metric units and a later
// edition in imperial units, read line for line from the kept listings.
TEST_F(ArcFlashListingTest, ListingsMatchTheKeptListingsOfBothEditionsAndUnits) {
  AddLowVoltageFault();
  AddFault(QStringLiteral("MCC-2"), 0.48, 25, 455, {true, 0.05, 25}, {true, 0.2, 14}, {true, 0.3, 12});
  struct TCase {
    int Edition;
    bool Imperial;
    const char *File;
  };
  for (const TCase c : {TCase{1, false, "Edition1Metric.lst"}, TCase{3, true, "Edition2Imperial.lst"}}) {
    List->SetEdition(c.Edition);
    List->SetDisplayUnits(c.Imperial);
    const QStringList expected =
        ReadLines(QString::fromUtf8(sourcepaths::ArcFlashData()) + QStringLiteral("/listing/") + c.File);
    ASSERT_EQ(expected.size(), PageLines) << c.File;
    const QStringList lines = Listing();
    ASSERT_EQ(lines.size(), expected.size()) << c.File;
    for (int i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString()) << c.File << " line " << i + 1;
  }
}

// The parameters end on line 32 + n for n locations: after line 51 the results heading (12
// lines) no longer fits the page and starts the next one.
TEST_F(ArcFlashListingTest, ResultsStartANewPageWhenTheParametersEndAfterLine51) {
  struct TCase {
    int Locations;
    bool NewPage;
  };
  for (const TCase c : {TCase{19, false}, TCase{20, true}}) {
    List->Clear();
    AddLocations(c.Locations);
    const QStringList lines = Listing();
    const int results = LineOf(lines, QStringLiteral("ARC FLASH RISK ASSESSMENT RESULTS"));
    ASSERT_GE(results, 0);
    EXPECT_EQ(results >= PageLines, c.NewPage) << c.Locations << " locations, results at line " << results;
    EXPECT_EQ(lines.size() % PageLines, 0);
  }
}

// A page break in either table repeats the page header, five empty lines and the header
// block with the next page number, and in the results the whole results heading.
TEST_F(ArcFlashListingTest, LongTablesRepeatThePageHeaderAndTheResultsHeading) {
  AddLocations(60);
  const QStringList lines = Listing();
  const QStringList pageTitles = lines.filter(QStringLiteral("Arc Flash Risk Assessment Version: 3.9.9."));
  ASSERT_EQ(pageTitles.size(), lines.size() / PageLines);
  for (int page = 0; page < pageTitles.size(); ++page) {
    const int at = page * PageLines;
    EXPECT_EQ(lines.mid(at, 5), QStringList(5, QString())) << page;
    EXPECT_TRUE(lines[at + 5].endsWith(QStringLiteral("Page %1").arg(page + 1))) << lines[at + 5].toStdString();
    EXPECT_EQ(lines[at + 10], "Study Name: Study C");
  }
  // The fault table breaks on page 1; the results table on its own pages repeats its heading.
  EXPECT_EQ(lines[PageLines + 11].left(6), "34   B");
  const int headings = int(lines.filter(QStringLiteral("ARC FLASH RISK ASSESSMENT RESULTS")).size());
  EXPECT_GE(headings, 2);
  int previous = -1;
  for (int h = 0; h < headings; ++h) {
    previous = LineOf(lines, QStringLiteral("ARC FLASH RISK ASSESSMENT RESULTS"), previous + 1);
    EXPECT_EQ(previous % PageLines, h == 0 ? previous % PageLines : 13) << "heading " << h << " follows a page header";
  }
}

// The keys after the results: the category key in the first edition, then the keys of the
// markers met, the first as it stands and the others set in by two blanks.
TEST_F(ArcFlashListingTest, KeysFollowTheMarkersMet) {
  AddLowVoltageFault();
  const TArcFlashListingKeys keys{{true, true, false, true},
                                  {"FNC   Fault Not Cleared", "*   by several", "#   by a fuse", "^   capped"}};
  struct TCase {
    int Edition;
    TArcFlashListingKeys Keys;
    QStringList Expected;
  };
  for (const TCase &c : {TCase{1, {}, {"HRC   Hazard / Risk Category"}},
                         TCase{2, {}, {}},
                         TCase{1, keys, {"HRC   Hazard / Risk Category", "FNC   Fault Not Cleared", "  *   by several",
                                         "  ^   capped"}}}) {
    List->SetEdition(c.Edition);
    const QStringList lines = Listing(c.Keys);
    const int end = int(lines.lastIndexOf(QString(c.Edition == 1 ? 156 : 140, QLatin1Char('-'))));
    ASSERT_GT(end, 0);
    EXPECT_EQ(lines[end + 1], "");
    EXPECT_EQ(lines.mid(end + 2, c.Expected.size()), c.Expected);
    EXPECT_EQ(lines.value(end + 2 + int(c.Expected.size())), "") << "nothing else follows";
  }
}

TEST_F(ArcFlashListingTest, LayoutsPadByCharactersAndLongValuesWidenTheLine) {
  EXPECT_EQ(FormatListingLine("%-3d|%5s|%-4s|", {"7", "J/cm²", "ab"}), "7  |J/cm²|ab  |");
  EXPECT_EQ(FormatListingLine("%3d %-4s|", {"1", "LONGER NAME"}), "  1 LONGER NAME|");
  const QString longLabel = QStringLiteral("The clearance time of every protection device is capped at the maximum "
                                           "time of the study");
  const QStringList wrapped = ListingParameterLines(longLabel, QStringLiteral("Yes"));
  ASSERT_EQ(wrapped.size(), 2);
  EXPECT_EQ(wrapped[0].size(), 64);
  EXPECT_TRUE(wrapped[1].startsWith(QLatin1Char(' ')));
  EXPECT_EQ((wrapped[0] + wrapped[1].left(64)).simplified(), longLabel.simplified());
  EXPECT_TRUE(wrapped[1].endsWith(QStringLiteral("Yes")));
  EXPECT_EQ(ListingParameterLines(QStringLiteral("Short:"), QStringLiteral("No")),
            QStringList{QStringLiteral("Short:").leftJustified(64) + "No"});
}

// The result file: header without page number, the study parameters, the table as delimited
// lines and the keys as quoted pairs, all by the list separator.
TEST_F(ArcFlashListingTest, ResultFileKeysAreQuotedPairsByTheListSeparator) {
  AddLowVoltageFault();
  List->SetEdition(1);
  const TArcFlashListingKeys keys{{true, false, false, false}, {"FNC   Fault Not Cleared", "", "", ""}};
  const QStringList lines = ArcFlashResultFile(Header(), *List, {"\"a\";\"b\""}, keys, QLatin1Char(';'));
  ASSERT_EQ(lines.size(), 13);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Version: 3.9.9.") + QString(30, QLatin1Char(' '))));
  EXPECT_TRUE(lines[7].startsWith(GetArcFlashCommonMessage(1, 57) + ";5.0;("));
  EXPECT_EQ(lines[8], "Network Frequency:;" + List->NetworkFrequencyText());
  EXPECT_EQ(lines[9], GetArcFlashCommonMessage(1, 101) + ";No");
  EXPECT_EQ(lines[11], "\"a\";\"b\"");
  EXPECT_EQ(lines[12], "\r\n\"HRC\";\"Hazard / Risk Category\"\r\n\"FNC\";\"Fault Not Cleared\"\r\n");
}

// The window's files: a number each window claims, one result file at a time, the opener
// given the newest, both gone when the window closes.
TEST_F(ArcFlashListingTest, WindowsNumberTheirListingsAndKeepOneResultFile) {
  AddFault(QStringLiteral("Say \"A\""), 0.48, 32, 610, {true, 0.1, 30}, {true, 0.1, 20}, {true, 0.1, 17});
  TListResultWindow first(*List), second(*List);
  for (TListResultWindow *w : {&first, &second}) {
    w->BuildResultsGrid();
    w->FillResultsGrid();
    w->ProduceListing();
  }
  EXPECT_EQ(first.ListingNumber(), 1);
  EXPECT_EQ(second.ListingNumber(), 2);
  EXPECT_TRUE(first.ListingPath().endsWith("/ArcFlashHazardListing1.lst"));
  for (int i = 0; i < 3; ++i)
    first.ProduceResultFile();
  EXPECT_EQ(FilesOf("ArcFlashResults*.csv"), QStringList{"ArcFlashResults1.csv"});
  QFile csv(first.ResultFilePath());
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_TRUE(csv.readAll().contains("\"Say \"\"A\"\"\"")) << "a quote in a location doubles";
  TRecordedShell shell;
  first.OpenResultFile();
  EXPECT_EQ(shell.Opened, QStringList{first.ResultFilePath()});

  first.DeleteListingAndResultFile();
  EXPECT_EQ(FilesOf("ArcFlash*"), QStringList{"ArcFlashHazardListing2.lst"});
  try {
    first.OpenResultFile();
    FAIL() << "opened a deleted result file";
  } catch (const EFrm_ArcFlashResult &e) {
    EXPECT_EQ(MessageOf(e), "Result file does not exist.");
  }
}
