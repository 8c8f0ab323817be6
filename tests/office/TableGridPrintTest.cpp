#include "office/Frm_qvTableGridPrint.h"

#include "components/foundation/ColourConversions.h"
#include "office/qvTableGrid.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// A table report as the derived reports lay one out: a title band with the title label and,
// when asked, the three optional labels; a detail band of one shaded cell, column 1.
class TTestTableGridPrint : public TFrm_qvTableGridPrint {
public:
  explicit TTestTableGridPrint(bool AWithOptionalLabels) {
    auto *report = new TQuickRep(this);
    auto *title = new TQRBand(rbTitle, 30, report);
    auto *titleLabel = new TQRLabel(title);
    titleLabel->setObjectName(QStringLiteral("QRLab_RepTitle"));
    if (AWithOptionalLabels)
      for (const char *name : {"QRLab_NetName", "qrlab_dsname", "QRLab_StudyName"})
        (new TQRLabel(title))->setObjectName(QLatin1String(name));
    auto *detail = new TQRBand(rbDetail, 16, report);
    Shape = new TQRShape(detail);
    Value = new TQRLabel(detail);
    FormCreate();
  }
  void FillRecord() override {
    Printed.push_back(CurrentRecord);
    Value->Caption = Grid()->GetCellAsString(1, CurrentRecord);
    ColourCell(Shape, Value, 1);
    ShapeShown.push_back(Shape->Enabled);
    TextColours.push_back(Value->Color);
  }
  TQRShape *Shape;
  TQRLabel *Value;
  std::vector<int> Printed;
  std::vector<bool> ShapeShown;
  std::vector<QColor> TextColours;
};

class TableGridPrintTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TPrinterAttributes colour;
    colour.ColorModesSupported = {QStringLiteral("monochrome"), QStringLiteral("color")};
    TPrinterAttributes mono;
    mono.ColorModesSupported = {QStringLiteral("monochrome")};
    Printers.Names = {QStringLiteral("Colour"), QStringLiteral("Mono")};
    Printers.Default = QStringLiteral("Colour");
    Printers.Printers = {{QStringLiteral("Colour"), colour}, {QStringLiteral("Mono"), mono}};
    Printer().SetPrinter(QStringLiteral("Colour"));

    TqvTableGridConfig config(2, 2, TableGridNoIDColumn, clBtnFace);
    config.ColumnInfo(0).Width = 50;
    config.ColumnInfo(1).Width = 50;
    config.Title.Text = QStringLiteral("Busbar voltages");
    Grid = std::make_unique<TqvTableGrid>(&Form, config, 96);
    Grid->SetNumberOfRows(5);
    for (int row = 2; row < 7; ++row)
      Grid->SetCellAsString(1, row, QStringLiteral("v%1").arg(row));
    Grid->SetCellColour(1, 3, clRed);
    Grid->LoadNetworkAndStudyInfo(QStringLiteral("Demo"), QStringLiteral("Base"), QStringLiteral("Load flow"),
                                  QStringLiteral("Study 1"));
  }
  TFixturePrintSystem Printers;
  QWidget Form;
  std::unique_ptr<TqvTableGrid> Grid;
};

TEST_F(TableGridPrintTest, OneBandPerDataRowAndTheHeaderLabels) {
  for (const bool withLabels : {true, false}) {
    TTestTableGridPrint form(withLabels);
    form.LoadReport(Grid.get());
    EXPECT_EQ(form.RepTitle->Caption, "Busbar voltages");
    EXPECT_EQ(form.GetReportTitle(), "Busbar voltages");
    form.QuickRep->Prepare();
    EXPECT_EQ(form.Printed, (std::vector<int>{2, 3, 4, 5, 6})) << withLabels;
    if (withLabels) {
      EXPECT_EQ(form.QRLab_NetName->Caption, "Demo");
      EXPECT_EQ(form.QRLab_DSName->Caption, "Base");
      EXPECT_EQ(form.QRLab_StudyName->Caption, "Study 1");
    } else {
      EXPECT_EQ(form.QRLab_NetName, nullptr);
    }
  }
}

TEST_F(TableGridPrintTest, CellShapesOnColourPrintersOnly) {
  TTestTableGridPrint colour(false);
  colour.LoadReport(Grid.get());
  colour.QuickRep->Prepare();
  EXPECT_EQ(colour.ShapeShown, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(colour.Shape->Brush.color(), QColor(Qt::red));

  Printer().SetPrinter(QStringLiteral("Mono"));
  TTestTableGridPrint mono(false);
  mono.LoadReport(Grid.get());
  mono.QuickRep->Prepare();
  EXPECT_EQ(mono.ShapeShown, std::vector<bool>(5, false));
}

// A dark cell prints its text light; the plain rows after it print in the label's own colour.
TEST_F(TableGridPrintTest, TheLabelsOwnColourComesBackAfterADarkCell) {
  Grid->SetCellColour(1, 3, clNavy);
  TTestTableGridPrint form(false);
  form.Value->Color = Qt::darkGreen;
  form.LoadReport(Grid.get());
  form.QuickRep->Prepare();
  const QColor own(Qt::darkGreen);
  EXPECT_EQ(form.TextColours, (std::vector<QColor>{own, ColourToQColor(ContrastingTextColour(clNavy)), own, own, own}));
  EXPECT_NE(form.TextColours[1], own);
}

TEST_F(TableGridPrintTest, RefusesAnotherKindOfGrid) {
  TTestTableGridPrint form(false);
  QTableWidget other;
  for (QWidget *grid : {static_cast<QWidget *>(&other), static_cast<QWidget *>(nullptr)})
    EXPECT_EQ(ThrownMessage<Exception>([&] { form.LoadReport(grid); }),
              "TFrm_qvTableGridPrint.LoadReport: AGrid must be TqvTableGrid");
}

} // namespace
