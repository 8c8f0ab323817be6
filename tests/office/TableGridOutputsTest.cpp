#include "office/qvTableGrid.h"

#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "components/pictures/qvMetafile.h"
#include "office/MSWord.h"
#include "office/XlApp.h"
#include "platform/officefiles/OfficeXml.h"
#include "platform/officefiles/Workbook.h"
#include "platform/officefiles/ZipPackage.h"
#include "platform/officefiles/WordDocument.h"
#include "tests/support/OfficeFixtures.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/TableGridFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray TableGridFileBytes(const QString &APath) {
  QFile file(APath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The expected lines of a file, each ending in CR LF.
QByteArray CrLfLines(const char *ALines) { return QByteArray(ALines).replace("\n", "\r\n"); }

class TableGridOutputsTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FSavedSeparator = ListSeparator();
    SetListSeparator(u';');
    Form.resize(400, 300);
    Grid = std::make_unique<TqvTableGrid>(&Form, FaultCurrentsConfig(), 96);
    FillFaultCurrents(*Grid);
  }
  void TearDown() override {
    Grid.reset();
    SetListSeparator(FSavedSeparator);
    TempEnvTest::TearDown();
  }
  QString Out(const char *AName) const { return Root() + QLatin1Char('/') + QLatin1String(AName); }

  QWidget Form;
  std::unique_ptr<TqvTableGrid> Grid;

private:
  QChar FSavedSeparator;
};

TEST_F(TableGridOutputsTest, ExportNamesJoinTheHeadingsAndTakeTheUnitsOut) {
  const TTableGridExportColumns &columns = Grid->ExportColumns();
  EXPECT_EQ(columns.Names, QStringList({"bus", "voltage", "fault_current_ik", "fault_current_ip", "fault_current_ib", "id"}));
  EXPECT_EQ(columns.JsonUnits, QStringList({"", "kV", "", "", "", ""}));
  EXPECT_EQ(columns.XmlUnits[1], "units=\"kV\"");

  // A comma in a heading takes part in the name as a comma, not as its stored escape.
  const TqvTableGridCells grid(TableGridColumnsConfig({50, 50}, {"Power, real", "Angle (° deg)"}), 96);
  const TTableGridExportColumns names = BuildExportColumnNames(grid);
  EXPECT_EQ(names.Names, QStringList({"power_real", "angle"}));
  EXPECT_EQ(names.XmlUnits[1], "units=\"&#176;&#160;deg\"");
}

// The table opened in a spreadsheet shows what the grid shows: its hidden key column stays out.
TEST_F(TableGridOutputsTest, SpreadsheetLinesLeaveOutTheHiddenColumns) {
  const QStringList lines = TableGridAsStringList(*Grid, ";", true);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[1], "\"Bus\";\"Voltage (kV)\";\"Fault current\";\"\";\"\"");
  EXPECT_EQ(lines[3], "\"Bus 1\";\"11 kV\";12.5;\"12.5 A\";\"\"");
}

// A cell's own quotes are doubled and its separators stay inside its quotes.
TEST_F(TableGridOutputsTest, SpreadsheetCellsDoubleTheirQuotes) {
  Grid->SetCellAsString(0, Grid->FixedRows(), QStringLiteral("SW \"P\"; 0.4 kV, west"));
  const QStringList lines = TableGridAsStringList(*Grid, ";", true);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\"SW \"\"P\"\"; 0.4 kV, west\";"))) << lines[3].toStdString();
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("\"Bus, 2\";"))) << lines[4].toStdString();
}

TEST_F(TableGridOutputsTest, NumbersAreTheTextsASpreadsheetReadsAsNumbers) {
  const struct {
    const char *Text;
    bool Number;
  } cases[] = {{"12.5", true}, {"-3", true}, {"0.0069", true}, {"1e-3", true},  {"12.5 A", false},
               {"", false},    {"007", false}, {"1,5", false},  {"Bus 1", false}, {"-", false}};
  for (const auto &c : cases)
    EXPECT_EQ(TableGridCellIsNumber(QString::fromLatin1(c.Text)), c.Number) << c.Text;
}

// A saved file holds the columns the page shows (not the hidden ID), numbers as numbers and
// texts in quotes, so that a spreadsheet reads the values as values.
TEST_F(TableGridOutputsTest, DelimitedFilesHoldTheShownColumnsWithNumbersBare) {
  Grid->SaveDelimitedFile(Out("t.csv"), ListSeparator());
  EXPECT_EQ(TableGridFileBytes(Out("t.csv")), CrLfLines("\"Fault currents (kA)\";\"\";\"\";\"\";\"\"\n"
                                                      "\"Bus\";\"Voltage (kV)\";\"Fault current\";\"\";\"\"\n"
                                                      "\"\";\"\";\"Ik\";\"ip\";\"Ib\"\n"
                                                      "\"Bus 1\";\"11 kV\";12.5;\"12.5 A\";\"\"\n"
                                                      "\"Bus, 2\";0.4;3;\"\";\"x\"\n"));
  EXPECT_EQ(Grid->StringListSeparator, ";");

  Grid->SetCellAsString(4, 3, QStringLiteral("say \"é\""));
  Grid->SaveDelimitedFile(Out("t.tab"), QStringLiteral("\t"));
  EXPECT_TRUE(TableGridFileBytes(Out("t.tab")).contains("\"Bus 1\"\t\"11 kV\"\t12.5\t\"12.5 A\"\t\"say \"\"\xE9\"\"\"\r\n"));
  EXPECT_EQ(Grid->StringListSeparator, ";");

  EXPECT_FALSE(ExceptionText([&] { Grid->SaveDelimitedFile(Out("no/such/folder/t.tab"), QStringLiteral("\t")); }).isEmpty());
  EXPECT_EQ(Grid->StringListSeparator, ";");
}

// A text that a spreadsheet would run as a formula is written with a leading quote, so that
// opening the file shows the text; numbers, negative ones too, stay numbers.
TEST_F(TableGridOutputsTest, DelimitedTextsThatStartAFormulaAreQuotedAsText) {
  const struct {
    const char *Text;
    const char *Written;
  } cases[] = {{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
               {"+1+2", "\"'+1+2\""},
               {"-2+3", "\"'-2+3\""},
               {"@SUM(A1)", "\"'@SUM(A1)\""},
               {"-3", "-3"},
               {"a=b", "\"a=b\""},
               {"", "\"\""}};
  for (const auto &c : cases) {
    Grid->SetCellAsString(4, 3, QString::fromLatin1(c.Text));
    Grid->SaveDelimitedFile(Out("f.csv"), QStringLiteral(";"));
    const QByteArray bytes = TableGridFileBytes(Out("f.csv"));
    EXPECT_TRUE(bytes.contains("\"Bus 1\";\"11 kV\";12.5;\"12.5 A\";" + QByteArray(c.Written) + "\r\n"))
        << c.Text << ": " << bytes.constData();
  }
  // A cell keeps no leading blank, but a text from elsewhere may start with a tab or a return.
  EXPECT_EQ(SpreadsheetSafeText(QStringLiteral("\tcmd")), "'\tcmd");
  EXPECT_EQ(SpreadsheetSafeText(QStringLiteral("\rcmd")), "'\rcmd");
}

TEST_F(TableGridOutputsTest, JsonFile) {
  Grid->WriteJsonFile(Out("t.json"));
  EXPECT_EQ(TableGridFileBytes(Out("t.json")), CrLfLines(R"({
  "fault_currents_ka_": {
    "rows": [
      {
        "bus": "Bus 1",
        "voltage": {
          "value": "11 kV",
          "units": "kV"
        },
        "fault_current_ik": 12.5,
        "fault_current_ip": "12.5 A",
        "fault_current_ib": "",
        "id": 7
      },
      {
        "bus": "Bus, 2",
        "voltage": {
          "value": 0.4,
          "units": "kV"
        },
        "fault_current_ik": 3,
        "fault_current_ip": "",
        "fault_current_ib": "x",
        "id": 8
      }
    ]
  }
}
)"));
  Grid->SetTitleText(QStringLiteral("  "));
  EXPECT_EQ(TableGridRootName(*Grid), "table");
}

TEST_F(TableGridOutputsTest, XmlFile) {
  Grid->SetCellAsString(4, 4, QStringLiteral("<2°>"));
  Grid->WriteXmlFile(Out("t.xml"));
  EXPECT_EQ(TableGridFileBytes(Out("t.xml")), CrLfLines(R"(<?xml version="1.0" encoding="utf-8"?>
<fault_currents_ka_>
  <row>
    <bus>Bus&#160;1</bus>
    <voltage units="kV">11&#160;kV</voltage>
    <fault_current_ik>12.5</fault_current_ik>
    <fault_current_ip>12.5&#160;A</fault_current_ip>
    <fault_current_ib/>
    <id>7</id>
  </row>
  <row>
    <bus>Bus,&#160;2</bus>
    <voltage units="kV">0.4</voltage>
    <fault_current_ik>3</fault_current_ik>
    <fault_current_ip/>
    <fault_current_ib>&lt;2&#176;&gt;</fault_current_ib>
    <id>8</id>
  </row>
</fault_currents_ka_>
)"));
}

TEST_F(TableGridOutputsTest, WebPage) {
  Grid->WriteHtmlFile(Out("t.htm"));
  EXPECT_EQ(TableGridFileBytes(Out("t.htm")),
            CrLfLines(R"html(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en">
  <head>
    <meta http-equiv="content-type" content="text/html"/>
    <title>Fault currents (kA)</title>
    <style type="text/css">
      body {
        font-family:Verdana;
        font-size:1em;
      }
      h1 {
        font-size:2em;
      }
      table {
        border-collapse:separate;
        border-spacing:1px 1px;
        font-size:0.8em;
      }
      tbody {
        white-space:nowrap;
      }
    </style>
  </head>
  <body>
    <h1>Fault currents (kA)</h1>
    <table border="1">
      <thead>
        <tr>
          <th rowspan="2" style="text-align:left">Bus</th>
          <th rowspan="2" style="text-align:center">Voltage (kV)</th>
          <th colspan="3" style="text-align:center">Fault current</th>
        </tr>
        <tr>
          <th style="text-align:center">Ik</th>
          <th style="text-align:center">ip</th>
          <th style="text-align:center">Ib</th>
        </tr>
      </thead>
      <tbody>
        <tr style="background-color:rgb(255,255,255)">
          <td style="text-align:left">Bus 1</td>
          <td style="text-align:center">11 kV</td>
          <td style="text-align:center">12.5</td>
          <td style="text-align:center">12.5 A</td>
          <td style="text-align:center">&nbsp;</td>
        </tr>
        <tr style="background-color:rgb(192,192,192)">
          <td style="text-align:left">Bus, 2</td>
          <td style="text-align:center">0.4</td>
          <td style="text-align:center; background-color:rgb(255,0,0)">3</td>
          <td style="text-align:center">&nbsp;</td>
          <td style="text-align:center">x</td>
        </tr>
      </tbody>
    </table>
  </body>
</html>
)html"));
}

TEST_F(TableGridOutputsTest, SaveCommandProposesTheTitleAndTellsWhereTheFileWent) {
  const QString file = Out("chosen.csv");
  QString proposed;
  QString noticeFile;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<TqvSaveDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    proposed = QFileInfo(dialog->FileName()).fileName();
    dialog->selectFile(file);
    QTimer::singleShot(0, [&] {
      auto *notice = qobject_cast<TFrm_ExportComplete *>(QApplication::activeModalWidget());
      ASSERT_TRUE(notice);
      noticeFile = notice->FileName();
      notice->reject();
    });
    static_cast<QDialog *>(dialog)->accept();
  });
  Grid->MiSaveAsCSV()->trigger();
  EXPECT_EQ(proposed, "Fault currents (kA).csv");
  EXPECT_EQ(noticeFile, file);
  EXPECT_TRUE(TableGridFileBytes(file).startsWith("\"Fault currents (kA)\";"));
  EXPECT_EQ(Grid->StringListSeparator, ";");

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  Grid->MiSaveAsJSON()->trigger(); // cancelled: nothing written, no notice
  EXPECT_FALSE(QFile::exists(Out("Fault currents (kA).json")));
}

TEST_F(TableGridOutputsTest, MenusFollowTheConfigurationAndTheHandlers) {
  const auto captions = [](const QMenu *AMenu) {
    QStringList list;
    for (const QAction *action : AMenu->actions())
      if (!action->isSeparator())
        list << action->text();
    return list;
  };
  EXPECT_EQ(captions(Grid->MiSaveAs()->menu()).size(), 6);
  TqvTableGridConfig config = FaultCurrentsConfig();
  config.IncludeSaveAsEMF = true;
  QWidget form;
  TqvTableGrid withEmf(&form, config, 96);
  EXPECT_EQ(captions(withEmf.MiSaveAs()->menu()).last(), "Enhanced &Metafile (*.emf)...");
  EXPECT_EQ(captions(withEmf.SaveAsMenu()).last(), "Save Table as Enhanced &Metafile (*.emf)...");

  EXPECT_FALSE(Grid->MiPrint()->isVisible());
  EXPECT_FALSE(Grid->PrintProc());
  int printed = 0;
  Grid->SetPrintProc([&] { ++printed; });
  EXPECT_TRUE(Grid->MiPrint()->isVisible());
  Grid->MiPrint()->trigger();
  EXPECT_EQ(printed, 1);
  EXPECT_FALSE(Grid->MiSendToWord()->isVisible());
  Grid->SetWordTemplate(QStringLiteral("report.dotx"));
  EXPECT_TRUE(Grid->MiSendToWord()->isVisible());

  // Column 0 is never offered; a spanning heading is one item for its columns.
  EXPECT_EQ(captions(Grid->ViewColumnsMenu()), QStringList({"Voltage (kV)", "Fault current"}));
  QAction *currents = Grid->ViewColumnsMenu()->actions().at(1);
  currents->trigger();
  EXPECT_FALSE(currents->isChecked());
  for (int col = 2; col < 6; ++col)
    EXPECT_EQ(Grid->Config().ColumnInfo(col).Width, 0) << col;
  currents->trigger();
  EXPECT_EQ(Grid->Config().ColumnInfo(2).Width, 50);
  EXPECT_EQ(Grid->Config().ColumnInfo(4).Width, 50);
  EXPECT_EQ(Grid->Config().ColumnInfo(5).Width, 0);
}

TEST_F(TableGridOutputsTest, HandedOverFilesGoToThePrivateWorkFolder) {
  TRecordedShell shell;
  Grid->AddSpreadsheetHeader = [](QStringList &ALines) { ALines << QStringLiteral("Network: Demo"); };
  Grid->OpenInSpreadsheetViewer();
  Grid->OpenInBrowser();
  ASSERT_EQ(shell.Opened.size(), 2);
  EXPECT_EQ(QFileInfo(shell.Opened[0]).fileName(), "TableGrid.csv");
  EXPECT_EQ(QFileInfo(shell.Opened[1]).fileName(), "TableGrid.html");
  EXPECT_TRUE(shell.Opened[0].startsWith(WorkDir())) << shell.Opened[0];
  EXPECT_TRUE(TableGridFileBytes(shell.Opened[0]).startsWith("Network: Demo\r\n\r\n\"Fault currents (kA)\";"));

  Grid->SpreadsheetFilename = QStringLiteral("no/such/folder/x.csv");
  EXPECT_EQ(ThrownMessage<ETableGrid>([&] { Grid->OpenInSpreadsheetViewer(); }),
            "Unable to produce result file. Please ensure it is not open.");
}

} // namespace

namespace {

QString TableGridRangeText(const TWorkbookRange &ARange) {
  return WorkbookColumnLetters(ARange.FirstColumn) + QString::number(ARange.FirstRow) + QLatin1Char(':') +
         WorkbookColumnLetters(ARange.LastColumn) + QString::number(ARange.LastRow);
}

TEST_F(TableGridOutputsTest, WorkbookFromB2WithTheShownColumnsOnly) {
  TRecordedShell shell;
  TXlApp excel;
  excel.SetShowOnDestroy(false);
  TXLWorkBook *book = excel.WorkBooks().Add(true);
  Grid->WriteToExcelWorksheet(*book->WorkSheets().Items(0));
  const TWorksheet &written = book->WorkBook()->Sheet(0);
  EXPECT_EQ(written.FindCell(6, 4)->Format.Fill, 0xFF0000); // the red cell
  EXPECT_EQ(written.FindCell(6, 2)->Format.Fill, 0xC0C0C0); // the second data row
  EXPECT_EQ(written.ColumnWidths().at(2), 60);
  book->SaveAs(Out("t.xlsx"));

  const std::unique_ptr<TWorkbook> read = TWorkbook::Read(Out("t.xlsx"));
  const TWorksheet &sheet = read->Sheet(0);
  QStringList merges;
  for (const TWorkbookRange &range : sheet.Merges())
    merges << TableGridRangeText(range);
  merges.sort();
  // The title over the five shown columns; Bus and Voltage down both heading rows; the
  // currents heading over its three columns, the hidden identifier column not written.
  EXPECT_EQ(merges, QStringList({"B2:F2", "B3:B4", "C3:C4", "D3:F3"}));
  EXPECT_EQ(sheet.DisplayText(2, 2), "Fault currents (kA)");
  EXPECT_EQ(sheet.DisplayText(4, 4), "Ik");
  EXPECT_EQ(sheet.DisplayText(5, 2), "Bus 1");
  ASSERT_TRUE(sheet.FindCell(5, 4));
  EXPECT_EQ(sheet.FindCell(5, 4)->Kind, TWorkbookCell::ckNumber);
  EXPECT_EQ(sheet.FindCell(5, 4)->Number, 12.5);
  EXPECT_EQ(sheet.FindCell(5, 7), nullptr);
}

TEST_F(TableGridOutputsTest, ExcelCommandHandsTheWorkbookOverAndResetsTheProgressBar) {
  TRecordedShell shell;
  QProgressBar bar;
  int steps = 0;
  QObject::connect(&bar, &QProgressBar::valueChanged, [&](int AValue) { steps += AValue > 0 ? 1 : 0; });
  Grid->ProgressBar = &bar;
  Grid->MiSaveAsExcel()->trigger();
  ASSERT_EQ(shell.Opened.size(), 1);
  EXPECT_TRUE(shell.Opened[0].endsWith(".xlsx")) << shell.Opened[0];
  EXPECT_EQ(TWorkbook::Read(shell.Opened[0])->Sheet(0).DisplayText(6, 2), "Bus, 2");
  EXPECT_EQ(steps, 2); // one step per data row
  EXPECT_EQ(bar.maximum(), Grid->RowCount());
  EXPECT_EQ(bar.value(), 0);
  EXPECT_TRUE(bar.isHidden());
}

TEST_F(TableGridOutputsTest, SendToWordFillsTheTemplatesTable) {
  // The template's table: the two configured heading rows and one data row of five cells.
  QByteArray rows;
  for (int row = 0; row < 3; ++row) {
    rows += "<w:tr>";
    for (int col = 0; col < 5; ++col)
      rows += "<w:tc><w:p/></w:tc>";
    rows += "</w:tr>";
  }
  const QByteArray document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
      "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"TableTitle\"/><w:bookmarkEnd w:id=\"0\"/></w:p>"
      "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"NetworkName\"/><w:bookmarkEnd w:id=\"1\"/></w:p>"
      "<w:tbl><w:tblGrid>" + QByteArray("<w:gridCol w:w=\"1000\"/>").repeated(5) + "</w:tblGrid>" + rows +
      "</w:tbl><w:p/></w:body></w:document>";
  WriteWordPackage(Out("report.dotx"), true, document);
  TRecordedShell shell;
  Grid->SetWordTemplate(Out("report.dotx"));
  Grid->LoadNetworkAndStudyInfo(QStringLiteral("Demo"), QStringLiteral("Base"), QStringLiteral("Faults"),
                                QStringLiteral("Study 1"));
  // The user is asked where the document goes.
  QString proposed;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<TqvSaveDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    proposed = QFileInfo(dialog->FileName()).fileName();
    dialog->selectFile(Out("published.docx"));
    static_cast<QDialog *>(dialog)->accept();
  });
  Grid->MiSendToWord()->trigger();

  EXPECT_EQ(proposed, "Fault currents (kA).docx");
  ASSERT_EQ(shell.Opened, QStringList{Out("published.docx")});
  const std::unique_ptr<TWordDocument> filled = TWordDocument::Open(shell.Opened[0]);
  const TWordTable table = filled->Table(1);
  ASSERT_EQ(table.RowCount(), 4);
  EXPECT_EQ(table.CellText(3, 1), "Bus 1");
  EXPECT_EQ(table.CellText(4, 1), "Bus, 2");
  EXPECT_EQ(table.CellText(4, 3), "3");
  EXPECT_EQ(table.CellText(4, 5), "x");
  const ox::TXmlDocPtr xml = ox::Parse(TZipPackage::Read(shell.Opened[0]).Part(QStringLiteral("word/document.xml")),
                                      QStringLiteral("word/document.xml"));
  QStringList texts;
  for (const xmlNode *node : ox::Descendants(xmlDocGetRootElement(xml.get()), "t")) {
    xmlChar *content = xmlNodeGetContent(node);
    texts << ox::Text(content);
    xmlFree(content);
  }
  EXPECT_EQ(texts.mid(0, 2), QStringList({"Fault currents (kA)", "Demo"}));

  // Cancelled, nothing is written or opened.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  Grid->MiSendToWord()->trigger();
  EXPECT_EQ(shell.Opened.size(), 1);
}

TEST_F(TableGridOutputsTest, MetafileHoldsEveryRow) {
  Grid->SetNumberOfRows(200);
  Grid->WriteEmfFile(Out("t.emf"));
  TqvMetafile metafile(1.0);
  metafile.LoadFromFile(Out("t.emf"));
  EXPECT_EQ(metafile.Width(), 60 + 60 + 50 * 3 + 6 + 20);
  // Title 56, two heading rows of 20 and 200 rows of 17, each with its line.
  EXPECT_EQ(metafile.Height(), 57 + 2 * 21 + 200 * 18 + 20);
}

} // namespace
