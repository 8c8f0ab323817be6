/*
 * Checks the form that edits a multi-point curve, both on its own and as the modal dialog opened
 * by the data's Edit. Points are loaded from a text file written to a temporary folder. The form
 * works on its own copy of the points, so the tests compare that copy with the caller's data,
 * which may change only through OK.
 */
#include "protection/models/Frm_MPCurve.h"

#include "office/foundation/DelimitedString.h"
#include "protection/models/charts/MpChart.h"
#include "protection/models/charts/MpGrid.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TChartPoints = std::vector<std::pair<double, double>>;

TChartPoints Points(const TMpChartData &data) {
  TChartPoints points;
  for (int i = 0; i < data.GetCount(); ++i)
    points.emplace_back(data.GetX(i), data.GetY(i));
  return points;
}

class Frm_MPCurveTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The files here hold lines such as 2,50, meaning x 2 and y 50, so the comma must separate
    // values and the point must be the decimal sign, whatever the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    SetListSeparator(u',');
    for (const auto &[x, y] : TChartPoints{{1, 100}, {10, 1}, {20, 0.5}})
      Data.AddPoint(x, y);
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  QString Write(const QByteArray &text) {
    // The file closes when this object goes out of scope, so the text is on disk before the form
    // reads it.
    QFile file(Dir.filePath("curve.csv"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
  }
  TMpChartData_PD Data;
  QTemporaryDir Dir;
  TRecordedMessageBoxes Boxes;
};

} // namespace

// The third line's x of 0 is refused: lines count from 0, and what came before stays.
TEST_F(Frm_MPCurveTest, ARefusedLineIsReportedByItsIndexAndEndsTheLoad) {
  // The refused 0,10 has index 2, and the valid 8,5 after it is never loaded.
  const QString name = Write("2,50\r\n4,20\r\n0,10\r\n8,5\r\n");
  TFrm_MPCurve form;
  form.SetChartData(Data);
  form.LoadFromFile(name);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  const QString text = Boxes.Texts()[0];
  EXPECT_TRUE(text.startsWith("The following problem occurred whilst loading data from file: error at line no.2: "))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(". Please correct this before proceeding.")) << text.toStdString();
  EXPECT_EQ(Points(form.GetChartData()), (TChartPoints{{2, 50}, {4, 20}}));
  EXPECT_EQ(form.Grid()->GetCellText(1, 2), "4");
  EXPECT_EQ(Points(Data), (TChartPoints{{1, 100}, {10, 1}, {20, 0.5}}));
}

TEST_F(Frm_MPCurveTest, TheCallersDataChangesOnlyOnOk) {
  const QString name = Write("! heading\r\n3,30\r\n6,3\r\n");
  // Cancel comes first because it leaves Data as SetUp made it; OK then replaces the points.
  for (const char *button : {"But_Cancel", "But_OK"}) {
    SCOPED_TRACE(button);
    // The answerer must exist before Edit is called, since Edit does not return until a button
    // closes the dialog.
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto &form = dynamic_cast<TFrm_MPCurve &>(dialog);
      EXPECT_EQ(form.windowTitle(), "Multi-Point Curve");
      Control<QPushButton>(form, "But_Clear")->click();
      EXPECT_EQ(form.GetChartData().GetCount(), 0);
      form.LoadFromFile(name);
      Control<QPushButton>(form, button)->click();
    });
    const bool ok = Data.Edit();
    EXPECT_EQ(ok, QString(button) == "But_OK");
    const TChartPoints expected = ok ? TChartPoints{{3, 30}, {6, 3}} : TChartPoints{{1, 100}, {10, 1}, {20, 0.5}};
    EXPECT_EQ(Points(Data), expected);
  }
}
