#include "components/listings/DllInterfacePrinter.h"

#include "foundation/qvDllLoader.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/reports/PrintSystem.h"
#include "tests/components/listings/ListingFixture.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/TestGraphPrinter.h"

#include <QPainter>
#include <QWidget>

namespace {

class DllInterfacePrinterTest : public ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    qputenv("KAVRO_GRAPHPRINT_LOG", (Root() + "/graphprint.log").toLocal8Bit());
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Northfield"}});
    AddRow(WorkingTableName(TNetworkTableKind::NT, Net), {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"NAME", "Summer"}});
    Printers.Names = {"First", "Second"};
    Printers.Default = "First";
  }
  void TearDown() override {
    qunsetenv("KAVRO_GRAPHPRINT_LOG");
    ListingTest::TearDown();
  }
  QStringList Log() const {
    QFile log(Root() + "/graphprint.log");
    if (!log.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  TFixturePrintSystem Printers;
};

TEST_F(DllInterfacePrinterTest, LibraryGetsTheArgumentsInOrderAndCallsBack) {
  QWidget graphForm;
  graphForm.setGeometry(10, 20, 300, 200);
  struct TDrawn {
    int Value1 = 0;
    int Value2 = 0;
    bool BlackAndWhite = false;
    double Scale = 0;
    QRect Rect;
  } drawn;
  TGraphPrintRequest request;
  request.GraphForm = &graphForm;
  request.NetworkID = Net;
  request.DataStateID = State;
  request.GraphRoutine = [&drawn](QPainter &, int AValue1, int AValue2, bool ABlackAndWhite, double AScale,
                                  const QRect &ARect) { drawn = {AValue1, AValue2, ABlackAndWhite, AScale, ARect}; };
  request.Value = 4;
  request.Title = "Rotor angles";
  request.Legend = true; // and no legend routine: its callback does nothing
  Printer().SetPrinterIndex(0);
  {
    TTestGraphPrinter printer;
    printer.Print(request);
    EXPECT_EQ(Printer().PrinterIndex(), 1);
  }
  EXPECT_EQ(Log(), (QStringList{"show 10 20 300 200 1 0 4 legend Northfield|Summer|Rotor angles|0",
                                "callbacks returned", "printer index", "clean up"}));
  EXPECT_EQ(drawn.Value1, 7);
  EXPECT_EQ(drawn.Value2, 8);
  EXPECT_TRUE(drawn.BlackAndWhite);
  EXPECT_DOUBLE_EQ(drawn.Scale, 1.5);
  EXPECT_EQ(drawn.Rect, QRect(QPoint(1, 2), QPoint(30, 21)));

  request.Legend = false;
  {
    TTestGraphPrinter printer;
    printer.Print(request);
  }
  EXPECT_TRUE(Log()[4].contains(" nolegend "));
  EXPECT_EQ(Log().count("clean up"), 2);
}

// A printing library the program folder does not hold.
class TMissingGraphPrinter : public TDllInterfacePrinter {
public:
  TMissingGraphPrinter() : TDllInterfacePrinter(false) { LoadDll(); }

protected:
  QString GetDllName() const override { return QStringLiteral("libkavronographprint.so"); }
};

TEST_F(DllInterfacePrinterTest, MissingPrintingLibraryStopsBeforePrinting) {
  try {
    TMissingGraphPrinter printer;
    printer.Print(TGraphPrintRequest());
    ADD_FAILURE() << "printed without the library";
  } catch (const EqvDllLoader &e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot locate Dll (")) << e.what();
  }
  EXPECT_TRUE(Log().isEmpty());
}

} // namespace
