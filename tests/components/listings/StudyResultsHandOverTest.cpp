#include "components/listings/StudyResultsHandOver.h"

#include "office/MSApp.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/Workbook.h"
#include "tests/components/listings/ListingFixture.h"

#include <QTemporaryDir>

namespace {

class StudyResultsHandOverTest : public ListingTest {
protected:
  void TearDown() override {
    SetOfficeWriterFacts(TOfficeWriterFacts());
    ListingTest::TearDown();
  }
  const TStudyResultKey Study{Net, State, 1, 2, 0};
};

TEST_F(StudyResultsHandOverTest, CsvListingIsWrittenToTheWorkFolderAndOpened) {
  EXPECT_EQ(StudyCsvFileName(1), "StudyResults.csv");
  EXPECT_EQ(StudyCsvFileName(3), "StudyDeviceResults.csv");
  EXPECT_EQ(StudyCsvFileName(4), "");
  EXPECT_FALSE(OpenCsvFile(Study, 2));
  EXPECT_EQ(Boxes.Texts().back(), "Failed to find study record");

  AddStudyResults({{"CSVList_2", QByteArray("Busbar,kV\nB1,11\n")}});
  ASSERT_TRUE(OpenCsvFile(Study, 2));
  ASSERT_EQ(Shell.Opened.size(), 1);
  EXPECT_EQ(Shell.Opened[0], WorkDir() + "/StudyData.csv");
  QFile written(WorkDir() + "/StudyData.csv");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "Busbar,kV\nB1,11\n");
  EXPECT_EQ(QFileInfo(WorkDir()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

  EXPECT_FALSE(OpenCsvFile(Study, 1));
  EXPECT_EQ(Boxes.Texts().back(), "No file was produced by this study");
  EXPECT_FALSE(OpenCsvFile(Study, 7));
  EXPECT_TRUE(Boxes.Texts().back().contains("OpenCsvFile"));
}

TEST_F(StudyResultsHandOverTest, ExcelReportChecksAskOnlyWhenTheyMust) {
  struct TCase {
    int Version;
    bool VBAInstalled;
    bool RanBefore;
    TMessageButton Answer;
    bool Asked;
    bool GoAhead;
    bool AskAfterRun;
  };
  const TCase cases[] = {
      {11, true, true, mbNo, true, false, false},    // too old: asked whatever else holds
      {11, true, true, mbYes, true, true, true},
      {16, true, false, mbNo, false, true, false},   // macros can run: no question
      {16, false, true, mbNo, false, true, false},   // ran well before: no question
      {16, false, false, mbYes, true, true, true},   // macro support unknown: asked
      {16, false, false, mbNo, true, false, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Version << " " << c.VBAInstalled << " " << c.RanBefore);
    SetOfficeWriterFacts({c.Version, c.VBAInstalled});
    Boxes.Clear();
    Boxes.QueueAnswer(c.Answer);
    bool goAhead = !c.GoAhead;
    bool askAfterRun = !c.AskAfterRun;
    CheckExcelReportRequirements(c.RanBefore, 12, goAhead, askAfterRun);
    EXPECT_EQ(Boxes.Requests().size(), c.Asked ? 1u : 0u);
    EXPECT_EQ(goAhead, c.GoAhead);
    EXPECT_EQ(askAfterRun, c.AskAfterRun);
  }
  SetOfficeWriterFacts({11, false});
  bool goAhead = false;
  bool askAfterRun = false;
  Boxes.Clear();
  CheckExcelReportRequirements(false, 12, goAhead, askAfterRun);
  EXPECT_EQ(Boxes.Texts()[0], "The Excel report you have selected requires Excel 2007 or newer and we are not certain "
                              "that it will work with your version (2003)\n\nWould you like to try and run the report "
                              "anyway?");
}

TEST_F(StudyResultsHandOverTest, ReportWorkbookHoldsTheHandOverLineAndTheStudyData) {
  bool ranOk = false;
  RunExcelReport("Missing.xlsm", "x", true, ranOk);
  EXPECT_EQ(Boxes.Texts().back(), "The file does not exist: \"" + TemplateFolder() + "Missing.xlsm\".");
  EXPECT_TRUE(Shell.Opened.isEmpty());

  TWorkbook layout;
  layout.AddSheet("Report").Cell(1, 1) = {TWorkbookCell::ckText, 0, "Fault levels", {}};
  layout.Save(TemplateFolder() + "FaultReport.xlsx");
  WriteWorkFile("StudyData.csv", "Busbar,kA\nB1,12.5\n");
  Boxes.Clear();
  Boxes.QueueAnswer(mbYes);
  RunExcelReport("FaultReport.xlsx", QString::fromUtf8("12,3,\"Caf\u00e9 net\""), true, ranOk);
  EXPECT_TRUE(ranOk);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Did the report run correctly?"});
  QFile handOver(WorkDir() + "/KavroCom.csv");
  ASSERT_TRUE(handOver.open(QIODevice::ReadOnly));
  EXPECT_EQ(handOver.readAll(), "12,3,\"Caf\xe9 net\"\r\n");
  ASSERT_EQ(Shell.Opened.size(), 1);
  const auto report = TWorkbook::Read(Shell.Opened[0]);
  ASSERT_EQ(report->SheetCount(), 3);
  EXPECT_EQ(report->Sheet(0).FindCell(1, 1)->Text, "Fault levels");
  EXPECT_EQ(report->Sheet(1).Name(), "KavroCom");
  EXPECT_EQ(report->Sheet(1).FindCell(1, 3)->Text, QString::fromUtf8("Caf\u00e9 net"));
  EXPECT_EQ(report->Sheet(2).Name(), "StudyData");
  EXPECT_DOUBLE_EQ(report->Sheet(2).FindCell(2, 2)->Number, 12.5);

  // Without the question the answer kept from before stays; a failed start says so.
  Shell.Succeeds = false;
  ranOk = true;
  RunExcelReport("FaultReport.xlsx", "x", false, ranOk);
  EXPECT_TRUE(ranOk);
  EXPECT_EQ(Boxes.Texts().back(),
            "Sorry. Unable to start Excel with \"" + TemplateFolder() + "FaultReport.xlsx\".");
}

TEST_F(StudyResultsHandOverTest, GraphReportReplacesAPlantedLinkAndChartsTheDataSheet) {
  // A link planted under the hand-over's name points outside the work folder.
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("outside.csv");
  Folders::EnsurePrivateFolder(WorkDir());
  {
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("untouched");
  }
  ASSERT_TRUE(QFile::link(outside, WorkDir() + "/TransientGraphData.csv"));
  bool ranOk = false;
  RunGraphExcelReport(
      "TransientGraph.xlsx", "TransientGraphData.csv", "1,0.1,0.5,\r\n2,0.2,0.6,\r\n",
      [](TWorkbook &, TWorksheet &data) {
        TWorkbookScatterChart chart;
        chart.Series.push_back({"1", {1, 2, 2, 2}, {1, 3, 2, 3}});
        data.AddScatterChart(chart);
      },
      false, ranOk);
  QFile target(outside);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "untouched");
  const QFileInfo written(WorkDir() + "/TransientGraphData.csv");
  EXPECT_FALSE(written.isSymLink());
  QFile data(written.filePath());
  ASSERT_TRUE(data.open(QIODevice::ReadOnly));
  EXPECT_EQ(data.readAll(), "1,0.1,0.5,\r\n2,0.2,0.6,\r\n");
  // Without a template in the folder the workbook is the data sheet and its chart.
  ASSERT_EQ(Shell.Opened.size(), 1);
  const auto report = TWorkbook::Read(Shell.Opened[0]);
  ASSERT_EQ(report->SheetCount(), 1);
  EXPECT_EQ(report->Sheet(0).Name(), "TransientGraphData");
  EXPECT_DOUBLE_EQ(report->Sheet(0).FindCell(2, 3)->Number, 0.6);
  // The chart is a part of the package (the reader takes back cells only).
  QFile package(Shell.Opened[0]);
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  EXPECT_TRUE(package.readAll().contains("xl/charts/chart1.xml"));

  // With the product's template the workbook opens on its sheet, the data and chart after it.
  QDir().mkpath(TemplateFolder());
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/TransientGraph.xlsx",
                          TemplateFolder() + "TransientGraph.xlsx"));
  RunGraphExcelReport("TransientGraph.xlsx", "TransientGraphData.csv", "1,0.1,0.5,\r\n", nullptr, false, ranOk);
  ASSERT_EQ(Shell.Opened.size(), 2);
  const auto templated = TWorkbook::Read(Shell.Opened[1]);
  ASSERT_EQ(templated->SheetCount(), 2);
  EXPECT_EQ(templated->Sheet(0).Name(), "TransientGraph");
  EXPECT_EQ(templated->Sheet(0).DisplayText(1, 1), "Transient Stability Graph");
  EXPECT_EQ(templated->Sheet(1).Name(), "TransientGraphData");
}

} // namespace
