#include "arcflash/FrmArcFlashLabelPrint.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "components/pictures/PictureFiles.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/ArcFlashFaultsFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/SourcePaths.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Where each label of a run went: its page, its place (left and top in points) and the
// equipment line it printed (empty for a blank place).
struct TPlacedLabel {
  int Page;
  QPointF Place;
  QString Equipment;
  bool operator==(const TPlacedLabel &) const = default;
};

// The four places of an A4 landscape page with margins of 15 mm left and 10 mm top: two
// columns 10 mm apart, two labels of 97.9 mm down each.
constexpr double Mm = 72 / 25.4;
enum TPlace { TopLeft, BottomLeft, TopRight, BottomRight };
QPointF PlaceOf(TPlace APlace) {
  const QRectF area = QRectF(0, 0, 842, 595).marginsRemoved(QMarginsF(15 * Mm, 10 * Mm, 15 * Mm, 4 * Mm));
  const double column = (area.width() - 10 * Mm) / 2;
  const bool right = APlace == TopRight || APlace == BottomRight;
  const bool bottom = APlace == BottomLeft || APlace == BottomRight;
  return {area.left() + (right ? column + 10 * Mm : 0), area.top() + (bottom ? 97.9 * Mm : 0)};
}

class ArcFlashLabelPrintTest : public ArcFlashFaultsTest {
protected:
  static QString ShippedTemplates() { return QApplication::applicationDirPath() + "/../data/templates"; }
  // Runs the report and records where each label went.
  static std::vector<TPlacedLabel> Run(TFrm_ArcFlashLabelPrint &AForm) {
    std::vector<TPlacedLabel> placed;
    TQuickRep &report = AForm.ArcFlashLabelReport();
    AForm.QRBand_Detail->OnPrint = [&](QPainter &, const QRectF &r) {
      TQRLabel *equipment = AForm.Label("QRLabel_EquipmentID");
      placed.push_back({report.QRPrinter()->PageCount() + 1, r.topLeft(), equipment->Enabled ? equipment->Caption : QString()});
    };
    report.Prepare();
    return placed;
  }
  static void ExpectPlaces(const std::vector<TPlacedLabel> &AActual, const std::vector<TPlacedLabel> &AExpected) {
    ASSERT_EQ(AActual.size(), AExpected.size());
    for (size_t i = 0; i < AActual.size(); ++i) {
      EXPECT_EQ(AActual[i].Page, AExpected[i].Page) << i;
      EXPECT_NEAR(AActual[i].Place.x(), AExpected[i].Place.x(), 1e-6) << i;
      EXPECT_NEAR(AActual[i].Place.y(), AExpected[i].Place.y(), 1e-6) << i;
      EXPECT_EQ(AActual[i].Equipment, AExpected[i].Equipment) << i;
    }
  }
  // The equipment line of the listed location.
  QString Equipment(const QString &AID) const {
    const QString type = List->GetItem(List->IndexOf(AID)).EquipmentTypeText();
    return GetArcFlashCommonMessage(1, 39) + " : " + AID + " (" + type + ")";
  }
};

} // namespace

// Position 3 prints three blank places and then the label, bottom right; a second run (a print
// from the preview) starts again from the first place.
TEST_F(ArcFlashLabelPrintTest, OneLabelLandsAtItsPlace) {
  TArcFlashFault &fault = AddLowVoltageFault();
  TFrm_ArcFlashLabelPrint form;
  form.PrepareSingleLabel(fault, 3, QString(), "Produced on KAVRO software from");
  EXPECT_EQ(form.DocumentName(), "Legacy_ArcFlash_Label");
  EXPECT_EQ(form.ArcFlashLabelReport().ReportTitle, "Print Preview - Arc Flash Hazard Warning Label");
  const std::vector<TPlacedLabel> expected = {
      {1, PlaceOf(TopLeft), ""}, {1, PlaceOf(BottomLeft), ""}, {1, PlaceOf(TopRight), ""},
      {1, PlaceOf(BottomRight), Equipment("SWGR-1")}};
  ExpectPlaces(Run(form), expected);
  ExpectPlaces(Run(form), expected);
  EXPECT_EQ(form.ArcFlashLabelReport().QRPrinter()->PageCount(), 1);
}

// Five locations: four to the first page, down the left column and then the right, in the
// list's order; the fifth on the second page.
TEST_F(ArcFlashLabelPrintTest, AllLabelsRunFourToAPage) {
  for (const char *id : {"B1", "B2", "B3", "B4", "B5"})
    AddLowVoltageFault(id);
  TFrm_ArcFlashLabelPrint_2015 form;
  form.PrepareAllLabels(*List, "credit", "Study 1_Labels", "2026-12-17T10:30:00");
  EXPECT_EQ(form.DocumentName(), "Study 1_Labels");
  ExpectPlaces(Run(form), {{1, PlaceOf(TopLeft), Equipment("B1")},
                           {1, PlaceOf(BottomLeft), Equipment("B2")},
                           {1, PlaceOf(TopRight), Equipment("B3")},
                           {1, PlaceOf(BottomRight), Equipment("B4")},
                           {2, PlaceOf(TopLeft), Equipment("B5")}});
  EXPECT_EQ(form.Label("QRLabel_DateOfAnalysis_val")->Caption, QLocale().toString(QDate(2026, 12, 17), QLocale::ShortFormat));
}

// The texts of a label: the shock hazard leaves out a glove class that does not apply, the
// equipment line shows a doubled ampersand once.
TEST_F(ArcFlashLabelPrintTest, ShockHazardAndEquipmentTexts) {
  TArcFlashFault &high = AddFault("T&&1", 66, 153, 910, {true, 0.1, 10}, {true, 0.1, 10}, {true, 0.1, 10}, 0);
  TArcFlashFault &low = AddLowVoltageFault();
  ASSERT_TRUE(high.GloveClassText().contains("not applicable", Qt::CaseInsensitive));
  TFrm_ArcFlashLabelPrint form;
  form.PrepareSingleLabel(high, 0, "Label", "credit");
  Run(form);
  EXPECT_EQ(form.Label("QRLabel_ShockHazard_val")->Caption, high.VoltageClassText());
  EXPECT_TRUE(form.Label("QRLabel_EquipmentID")->Caption.contains(" : T&1 (")) << form.Label("QRLabel_EquipmentID")->Caption;
  EXPECT_EQ(form.Label("QRLabel_ShockHazard")->Caption, GetArcFlashCommonMessage(1, 32));
  form.PrepareSingleLabel(low, 0, "Label", "credit");
  Run(form);
  EXPECT_EQ(form.Label("QRLabel_ShockHazard_val")->Caption, low.VoltageClassText() + " (" + low.GloveClassText() + ")");
  EXPECT_EQ(form.Label("QRLabel_IncidentEnergy_val")->Caption, low.IncidentEnergy().Combined);
  EXPECT_EQ(form.Label("QRLab_CompanyName")->Caption, "Quarnel");
}

// A second-edition European label of a location with no safe PPE: the red band across the
// label, no symbol, headline 3 26 high at 91; with a category, the blue band and its symbol.
TEST_F(ArcFlashLabelPrintTest, EuropeanLaterEditionCategoryXTakesTheRedBand) {
  List->SetEdition(2);
  TArcFlashFault &none = AddFault("MV", 13.8, 153, 910, {true, 0.5, 15}, {false, 0.5, 12}, {false, 0.5, 10});
  TArcFlashFault &low = AddLowVoltageFault();
  ASSERT_EQ(none.Category(), QLatin1Char('X'));
  TFrm_ArcFlashLabelPrint_European_2015 form;
  form.PrepareSingleLabel(none, 0, "Label", "credit", QString(), ShippedTemplates());
  Run(form);
  TQRLabel *headline3 = form.Label("QRLabel_Headline3");
  EXPECT_TRUE(form.Shape("QRShape_LabelHeader3")->Enabled);
  EXPECT_FALSE(form.Shape("QRShape_LabelHeader2")->Enabled);
  EXPECT_TRUE(form.Image("QRImage_Symbol2")->Picture.isNull());
  EXPECT_DOUBLE_EQ(headline3->Geometry.top(), (4 + 91) * 0.75);
  EXPECT_DOUBLE_EQ(headline3->Geometry.height(), 26 * 0.75);
  EXPECT_EQ(headline3->Caption, GetHazardLabelText(3, QLatin1Char('X'), 0, 2));

  form.PrepareSingleLabel(low, 0, "Label", "credit", QString(), ShippedTemplates());
  Run(form);
  EXPECT_FALSE(form.Shape("QRShape_LabelHeader3")->Enabled);
  EXPECT_TRUE(form.Shape("QRShape_LabelHeader2")->Enabled);
  EXPECT_FALSE(form.Image("QRImage_Symbol2")->Picture.isNull());
  EXPECT_DOUBLE_EQ(headline3->Geometry.height(), 52 * 0.75);
}

// A symbol picture missing from the templates folder ends the print with the reader's error.
TEST_F(ArcFlashLabelPrintTest, AMissingSymbolPictureEndsThePrint) {
  TArcFlashFault &fault = AddLowVoltageFault();
  TFrm_ArcFlashLabelPrint_American form;
  form.PrepareSingleLabel(fault, 0, "Label", "credit", QString(), Root() + "/nothing");
  try {
    form.ArcFlashLabelReport().Prepare();
    FAIL() << "printed without its symbol";
  } catch (const EPictureFile &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Symbol_AnsiWarning.png")) << e.what();
  }
}

// Every form's sheet of five labels as a PDF file and its first page as a picture, to look at:
// two A4 landscape pages holding every location's equipment line.
TEST_F(ArcFlashLabelPrintTest, EveryFormPrintsItsSheet) {
  AddLowVoltageFault("SWGR-1");
  AddFault("MV", 13.8, 153, 910, {true, 0.5, 15}, {false, 0.5, 12}, {false, 0.5, 10});
  AddFault("MCC-2", 0.48, 25, 455, {true, 0.05, 18}, {true, 0.05, 12}, {true, 0.08, 10}, 3);
  AddFault("PANEL-3", 0.208, 25, 455, {true, 0.02, 8}, {true, 0.02, 5}, {true, 0.02, 4}, 4);
  AddFault("TX&&4", 4.16, 104, 910, {true, 0.3, 20}, {true, 0.3, 18}, {true, 0.3, 15});
  QDir().mkpath(sourcepaths::RenderDir());
  const QDir renders(sourcepaths::RenderDir());
  for (int edition : {1, 2})
    for (int format : {0, 1, 2}) {
      List->SetEdition(edition);
      std::unique_ptr<TFrm_ArcFlashLabelPrint> form = NewArcFlashLabelPrint(format, edition);
      form->PrepareAllLabels(*List, "Produced on KAVRO software from", QString(), "2026-12-17", ShippedTemplates());
      TQuickRep &report = form->ArcFlashLabelReport();
      report.Prepare();
      ASSERT_EQ(report.QRPrinter()->PageCount(), 2);
      const QString name = QStringLiteral("ArcFlashLabels_%1_%2").arg(format).arg(edition);
      const QString pdf = renders.filePath(name + ".pdf");
      report.QRPrinter()->SaveAsPdf(pdf);
      const QSizeF points = report.PageSizePoints();
      QImage page(int(points.width() * 2), int(points.height() * 2), QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter painter(&page);
      painter.scale(2, 2);
      report.QRPrinter()->DrawPage(painter, 1);
      painter.end();
      EXPECT_TRUE(page.save(renders.filePath(name + ".png")));
      if (!PdfToolsAvailable())
        continue;
      EXPECT_TRUE(PdfInfoValue(pdf, "Page size").startsWith("842 x 595")) << PdfInfoValue(pdf, "Page size");
      const QString text = PdfText(pdf).simplified();
      for (const char *id : {"SWGR-1", "MV", "MCC-2", "PANEL-3", "TX&4"})
        EXPECT_TRUE(text.contains(QString(" : ") + id)) << name << " " << id;
    }
}
