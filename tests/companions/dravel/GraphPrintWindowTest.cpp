#include "companions/dravel/GraphPrintWindow.h"

#include "components/listings/DllInterfacePrinter.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/reports/PrintSystem.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/PdfGraphPrintService.h"
#include "tests/support/PdfTools.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(GraphPrintPage, TheGraphTakesThreeFifthsOfThePageBelowTheNames) {
  const TGraphPageLayout both = LayGraphPage(QRect(0, 0, 1000, 1460), 60, true);
  EXPECT_EQ(both.Heading, QRect(0, 0, 1000, 60));
  EXPECT_EQ(both.Graph, QRect(0, 60, 1000, 840));
  EXPECT_EQ(both.Legend, QRect(0, 900, 1000, 560));
  const TGraphPageLayout alone = LayGraphPage(QRect(0, 0, 1000, 1460), 60, false);
  EXPECT_EQ(alone.Graph, QRect(0, 60, 1000, 1400));
  EXPECT_TRUE(alone.Legend.isEmpty());
}

// The program's graph windows print through the library: their Windows-1252 names reach the
// page, and the routines draw at the printer's scale.
class GraphPrintLibraryTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net),
           {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", QStringLiteral("Nörd €")}});
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net),
           {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"NAME", "Summer"}});
    Printers.Names = {"First", "Second"};
    Printers.Default = "First";
  }
  TFixturePrintSystem Printers;
};

TEST_F(GraphPrintLibraryTest, PrintThroughDllPrinterWritesThePageThroughTheLibrary) {
  const QString pdf = Root() + "/graph.pdf";
  TPdfGraphPrintService service(pdf);
  Printer().SetPrinterIndex(1);
  QWidget form;
  form.setGeometry(30, 40, 500, 300);
  struct {
    int Calls = 0, Value1 = -1, Value2 = -1;
    double Scale = 0;
    QRect Rect;
  } graph, legend;
  const auto routine = [](auto &AWhat, const char *AText) {
    return [&AWhat, AText](QPainter &canvas, int value1, int value2, bool, double scale, const QRect &rect) {
      ++AWhat.Calls;
      AWhat.Value1 = value1;
      AWhat.Value2 = value2;
      AWhat.Scale = scale;
      AWhat.Rect = rect;
      canvas.drawText(rect, Qt::AlignCenter, QString::fromLatin1(AText));
    };
  };
  TGraphPrintRequest request;
  request.GraphForm = &form;
  request.NetworkID = Net;
  request.DataStateID = State;
  request.GraphRoutine = routine(graph, "GraphBody");
  request.LegendRoutine = routine(legend, "LegendBody");
  request.Value = 8;
  request.Title = QStringLiteral("Voltage ½");
  PrintThroughDllPrinter(request);

  EXPECT_EQ(service.Shown, 1);
  EXPECT_EQ(service.Owner, form.geometry());
  EXPECT_EQ(graph.Calls, 1);
  EXPECT_EQ(legend.Calls, 1);
  EXPECT_DOUBLE_EQ(graph.Scale, 300.0 / 96.0);
  EXPECT_EQ(graph.Value1, 0) << "portrait";
  EXPECT_EQ(graph.Value2, 2) << "the harmonic profiles print both charts";
  EXPECT_LT(graph.Rect.bottom(), legend.Rect.top()) << "graph above legend";
  EXPECT_EQ(Printer().PrinterIndex(), 1) << "the printer printed on";
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "pdftotext is not installed";
  const QString text = PdfText(pdf);
  for (const char *expected : {"Nörd €", "Summer", "Voltage ½", "GraphBody", "LegendBody"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(GraphPrintLibraryTest, ClosingWithoutPrintingKeepsThePrinterAndDrawsNothing) {
  TPdfGraphPrintService service(Root() + "/none.pdf");
  service.Print = false;
  Printer().SetPrinterIndex(1);
  int drawn = 0;
  TGraphPrintRequest request;
  request.NetworkID = Net;
  request.DataStateID = State;
  request.GraphRoutine = [&drawn](QPainter &, int, int, bool, double, const QRect &) { ++drawn; };
  request.Legend = false;
  PrintThroughDllPrinter(request);
  EXPECT_EQ(service.Shown, 1);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(Printer().PrinterIndex(), 1);
}

} // namespace
