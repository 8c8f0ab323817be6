#include "components/reports/FrmPrinter.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(PrinterStatusTextTest, StatesAndReasons) {
  struct Case {
    int State;
    QStringList Reasons;
    std::optional<QString> Text;
  };
  const Case cases[] = {
      {3, {}, "Ready"},
      {4, {}, std::nullopt}, // printing: no text of its own
      {3, {"media-empty-error"}, "Out of Paper"},
      {5, {"media-needed"}, "Out of Paper"},
      {3, {"door-open-warning"}, "Door Open"},
      {3, {"warming-up"}, "Warming Up"},
      {5, {"offline-report"}, std::nullopt},
      {5, {"media-empty-error", "door-open-error"}, std::nullopt}, // combinations leave the text
  };
  for (const Case &c : cases) {
    TPrinterAttributes a;
    a.State = c.State;
    a.StateReasons = c.Reasons;
    EXPECT_EQ(PrinterStatusText(a), c.Text) << c.Reasons.join(',');
  }
}

class FrmPrinterTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Printers.Names = {"Laser", "Plotter", "Gone"};
    Printers.Default = "Plotter";
    TPrinterAttributes laser;
    laser.Info = "Second floor";
    laser.Location = "   ";
    laser.DeviceUri = "socket://10.0.0.7";
    laser.MakeAndModel = "Generic PCL Laser";
    laser.StateReasons = {"media-empty-error"};
    laser.ColorModesSupported = {"monochrome"};
    Printers.Printers["Laser"] = laser;
    TPrinterAttributes plotter;
    plotter.Info = "A0 plotter";
    plotter.Location = "Drawing office";
    plotter.MakeAndModel = "Plotter Driver";
    plotter.ColorModesSupported = {"auto", "color", "monochrome"};
    Printers.Printers["Plotter"] = plotter;
    Printer().SetPrinter(QString());
  }
  TFixturePrintSystem Printers;
};

TEST_F(FrmPrinterTest, ShowsTheCurrentPrinterAndTheChosenPrintersState) {
  TFrm_Printer form;
  EXPECT_EQ(form.Cbo_PrinterName->count(), 3);
  EXPECT_EQ(form.Cbo_PrinterName->currentText(), "Plotter");
  EXPECT_EQ(form.Lab_Status->text(), "Ready");
  EXPECT_EQ(form.Lab_Where->text(), "Drawing office");
  EXPECT_EQ(form.Lab_Type->text(), "Plotter Driver");
  EXPECT_EQ(form.Lab_Comment->text(), "A0 plotter");

  form.Cbo_PrinterName->setCurrentText("Laser");
  EXPECT_EQ(form.Lab_Status->text(), "Out of Paper");
  EXPECT_EQ(form.Lab_Where->text(), "socket://10.0.0.7"); // a blank location gives the port
  EXPECT_EQ(form.Lab_Comment->text(), "Second floor");

  form.Cbo_PrinterName->setCurrentText("Gone"); // cannot be read: nothing changes
  EXPECT_EQ(form.Lab_Status->text(), "Out of Paper");
  EXPECT_EQ(form.Lab_Type->text(), "Generic PCL Laser");
}

TEST_F(FrmPrinterTest, OkMakesTheChoiceTheCurrentPrinterAndCancelDoesNot) {
  EXPECT_TRUE(PrinterSupportsColour()); // the default printer, the plotter
  {
    TFrm_Printer form;
    form.Cbo_PrinterName->setCurrentText("Laser");
    form.But_Cancel->click();
  }
  EXPECT_EQ(Printer().PrinterName(), "Plotter");
  {
    TFrm_Printer form;
    form.Cbo_PrinterName->setCurrentText("Laser");
    form.But_OK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Printer().PrinterIndex(), 0);
  EXPECT_FALSE(PrinterSupportsColour());
  Printer().SetPrinter("Gone");
  EXPECT_FALSE(PrinterSupportsColour());
}

} // namespace
