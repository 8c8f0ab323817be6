#include "interchange/printing/NetPrinting.h"

#include "components/reports/FrmPdfSave.h"
#include "elementforms/ElementMain.h"
#include "elementforms/ShowElementData.h"
#include "foundation/ProgramSettings.h"
#include "interchange/printing/NetPrintBands.h"
#include "interchange/printing/NetPrintEngine.h"
#include "interchange/printing/PrintSelection.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartSeries.h"
#include "platform/reports/QRPrinter.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <cmath>

#include <gtest/gtest.h>

// The shipped sample ("Eastfield": busbars, a line, two cables, a bus section, two
// transformers, a grid infeed, switches and breakers, loads and two protection devices) with
// the report installed as the program installs it.
class NetPrintingOnTheSampleTest : public SampleProgramTest {
protected:
  void SetUp() override {
    SampleProgramTest::SetUp();
    Window = StartWithSample();
    ASSERT_NE(Window, nullptr);
    InstallElementForms();
    InstallNetworkPrinting();
    ProgramSettings.FullName = QStringLiteral("Ann Other");
    ProgramSettings.Address1 = QStringLiteral("1 High St");
    ProgramSettings.Address3 = QStringLiteral("Leeds");
  }
  void TearDown() override {
    ResetNetworkPrintEngine();
    SampleProgramTest::TearDown();
  }
  // The report's PDF as the PDF save form writes it, the form answered as a user answers it.
  QString SavedPdf(const std::function<void()> &save, const QString &name) {
    const QString file = Root() + QLatin1Char('/') + name;
    TModalDialogAnswerer answerer([&file](QDialog &dialog) {
      if (auto *form = qobject_cast<TFrm_PdfSave *>(&dialog)) {
        form->Ed_FileName->setText(file);
        form->Cbo_PostSaveAction->setCurrentIndex(0);
        form->But_OK->click();
      }
    });
    save();
    return file;
  }
  // The element's data form opened to view it; null when it did not open.
  TElementMainForm *ViewElementForm(int typeCode, int subtype, int seqNo) {
    QString name;
    if (!ShowElementDataForm(0, Window->NetworkID(), Window->DataStateID(), typeCode, subtype, seqNo,
                             TElementMainForm::ModeView, Window, {}, name, nullptr, nullptr))
      return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = dynamic_cast<TElementMainForm *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  static QStringList AllKinds() { return {"1", "2", "3", "4", "5", "6", "10", "8", "7", "15", "9", "11", "14"}; }

  TRecordedMessageBoxes Boxes;
  TNetDiagWin *Window = nullptr;
};

TEST_F(NetPrintingOnTheSampleTest, PrintNetworkDataPreviewsTheChosenKindsFromTheFileMenu) {
  TShownPreview shown;
  QStringList selection;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *form = qobject_cast<TPrintSelection *>(&dialog);
    if (!form)
      return;
    form->Button1->click();
    form->Box(1)->setChecked(true);
    shown = ShownPreview([form] { form->But_Print->click(); });
    selection = form->Selection;
    EXPECT_TRUE(form->But_Print->isEnabled()) << "Print comes back once the preview has closed";
  });
  Main->RunCommand(QStringLiteral("m_1_92"));
  EXPECT_EQ(answerer.Seen, QStringList({"TPrintSelection"}));
  EXPECT_EQ(selection, QStringList({"1"}));
  EXPECT_TRUE(shown.Caption.contains("KAVRO Network Data")) << shown.Caption.toStdString();
  // A4's 297 mm less margins of 10 and 15 mm are 1028 pixels at 96 to the inch, less the page
  // header (70) and footer (30) 928: the section header (34) and two busbars (426 each) fit a
  // page, three do not, so six busbars take three pages.
  EXPECT_EQ(shown.Pages, 3);
  EXPECT_TRUE(Boxes.Requests().empty());
}

TEST_F(NetPrintingOnTheSampleTest, TheSelectionEnablesPrintWhileAnyKindIsChecked) {
  TPrintSelection dialog(*Window, Window);
  QStringList ran;
  dialog.RunReport = [&ran](TNetDiagWin &, const QStringList &selection) { ran = selection; };
  ASSERT_EQ(dialog.CheckBoxes.size(), 13u);
  EXPECT_TRUE(dialog.But_Print->isEnabled());
  dialog.show();
  QDir().mkpath(QString::fromLocal8Bit(sourcepaths::RenderDir()));
  dialog.grab().save(QString::fromLocal8Bit(sourcepaths::RenderDir()) + "/netprint-selection.png");
  dialog.Button1->click();
  EXPECT_FALSE(dialog.But_Print->isEnabled());
  dialog.Box(8)->setChecked(true);
  EXPECT_TRUE(dialog.But_Print->isEnabled());
  dialog.But_Print->click();
  EXPECT_EQ(ran, QStringList({"8"}));
  dialog.Button2->click();
  dialog.But_Print->click();
  EXPECT_EQ(ran, AllKinds()) << "in the order the dialog holds its boxes";
}

TEST_F(NetPrintingOnTheSampleTest, ThePdfOfEveryKindHoldsTheSectionsInOrderUnderTheUsersName) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  SetNetworkPrintSubject(*Window, -1, -1);
  TNetPrintEngine engine({Window, Window->NetworkID(), Window->DataStateID(), -1, -1, AllKinds()});
  engine.PrepareReport();
  // Saved as a PDF is saved straight, without kept pages.
  const QString file = Root() + "/eastfield.pdf";
  engine.Report.SaveAsPdf(file);
  const QString text = PdfText(file);
  qsizetype at = -1;
  for (const char *title : {"Busbar Data", "PRIMARY", "Switch Data:", "CB-A", "Grid Infeed Data:", "GRID",
                            "Bus Section Data", "BS1", "Line Data:", "OHL-A", "Cable Data:", "CAB-B", "Transformer Data:",
                            "TX-A", "Protection Device Data:", "OC-A", "Shunt", "LOAD-A"}) {
    const qsizetype next = text.indexOf(QLatin1String(title), at + 1);
    EXPECT_GT(next, at) << title << " out of order";
    at = std::max(at, next);
  }
  for (const char *shown : {"Page 1", "Eastfield", "Normal running", "Ann Other", "1 High St, Leeds"})
    EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
  // The sample's line: 4.5 km of OHL100; the grid infeed's 250 MVA three-phase fault level.
  EXPECT_TRUE(text.contains("OHL100")) << text.toStdString();
  EXPECT_TRUE(Boxes.Requests().empty()) << Boxes.Texts().front().toStdString();
  const QStringList pages = RenderPdfPages(file, Root() + "/page", 80);
  ASSERT_FALSE(pages.isEmpty());
  const QString renders = QString::fromLocal8Bit(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  for (int p = 0; p < std::min(int(pages.size()), 12); ++p)
    QImage(pages[p]).save(renders + QStringLiteral("/netprint-eastfield-%1.png").arg(p + 1));
}

TEST_F(NetPrintingOnTheSampleTest, AnElementFormsPdfHoldsItsElementAlone) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  TElementMainForm *form = ViewElementForm(tcBusbar, 0, 2);
  ASSERT_NE(form, nullptr);
  const auto close = qScopeGuard([form] { form->CloseWithResult(false); });
  auto *pdf = form->findChild<QToolButton *>(QStringLiteral("SBut_pdf"));
  ASSERT_NE(pdf, nullptr);
  const QString text = PdfText(SavedPdf([pdf] { pdf->click(); }, "sub-a.pdf"));
  EXPECT_TRUE(text.contains("SUB-A")) << text.toStdString();
  EXPECT_TRUE(text.contains("Busbar Data"));
  for (const char *other : {"PRIMARY", "SUB-B", "PILLAR", "Switch Data:", "Cable Data:"})
    EXPECT_FALSE(text.contains(QLatin1String(other))) << other;
  ASSERT_EQ(Boxes.Texts().size(), 1u) << "only where the file went";
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("The PDF was saved as")) << Boxes.Texts()[0].toStdString();
}

TEST_F(NetPrintingOnTheSampleTest, ABusbarTheArcFlashListRefusesPrintsNotApplicable) {
  {
    TTable table(QString::fromLatin1(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, Window->NetworkID(),
                                                                       Window->DataStateID()));
    table.SetIndexName("TCIndex");
    table.Open();
    ASSERT_TRUE(table.FindKey({1, 6}));
    table.Edit();
    table.FieldByName("REALVAL1").SetAsFloat(0.2);
    table.Post();
  }
  InstallNetPrintBands();
  TNetPrintEngine engine({Window, Window->NetworkID(), Window->DataStateID(), -1, -1, {"1"}});
  engine.LoadCaptions();
  engine.OpenTables();
  engine.OpenLibraries();
  engine.EnableSections();
  const auto equipment = [&engine](int seq) {
    TQuery &master = engine.Master();
    for (master.First(); !master.Eof(); master.Next())
      if (master.FieldByName("SEQNO").AsInteger() == seq) {
        TNetPrintBands bands;
        NetPrintSectionLayout(0)(engine, master, bands);
        const QStringList texts = [&bands] {
          QStringList t;
          for (const auto &text : bands.at(0).Sheet.Texts)
            t << text.Text;
          return t;
        }();
        return texts.value(texts.indexOf("Equipment Type / Class:") + 1);
      }
    return QString();
  };
  EXPECT_EQ(equipment(6), "not applicable") << "PILLAR at 0.2 kV";
  EXPECT_NE(equipment(4), "not applicable") << "SUB-A LV at 0.4 kV";
  EXPECT_FALSE(equipment(4).isEmpty());
}

// The sample's relay OC-A (IEC standard inverse on a 100/1 A CT at plug setting 1 and TM 0.1,
// earth 0.2 and 0.1, red, yellow, blue and earth elements), its fuse FU-B (63 A) and its loads
// (600 kW and 120 kW at 0.95 at 0.4 kV), with the relay's curves checked point by point
// against t = TM x 0.14 / ((I / Is)^0.02 - 1).
TEST_F(NetPrintingOnTheSampleTest, TheSamplesProtectionAndLoadsPrintTheirDataAndCurves) {
  InstallNetPrintBands();
  TNetPrintEngine engine({Window, Window->NetworkID(), Window->DataStateID(), -1, -1, {"11", "9"}});
  engine.PrepareReport();
  const auto bandsOf = [&engine](int typeCode, int seq, size_t section) {
    TQuery &master = engine.Master();
    for (master.First(); !master.Eof(); master.Next())
      if (master.FieldByName("TYPECODE").AsInteger() == typeCode && master.FieldByName("SEQNO").AsInteger() == seq) {
        TNetPrintBands bands;
        NetPrintSectionLayout(section)(engine, master, bands);
        return bands;
      }
    return TNetPrintBands();
  };
  const auto after = [](const TNetPrintBand &band, const char *caption) {
    for (size_t i = 0; i + 1 < band.Sheet.Texts.size(); ++i)
      if (band.Sheet.Texts[i].Text == QLatin1String(caption))
        return band.Sheet.Texts[i + 1].Text;
    return QString();
  };
  const TNetPrintBands relay = bandsOf(11, 1, 11);
  ASSERT_EQ(relay.size(), 3u);
  EXPECT_EQ(after(relay[0], "Library Key Name:"), "OC-SI-1A");
  EXPECT_EQ(after(relay[1], "CT ratio (A):"), "100");
  EXPECT_EQ(after(relay[1], "Phase elements:"), "Red / Yellow / Blue");
  EXPECT_EQ(after(relay[1], "Earth Elements:"), "Yes");
  EXPECT_EQ(after(relay[2], "Curve:"), "Standard inverse");
  ASSERT_EQ(relay[2].Sheet.Charts.size(), 1u);
  TChart chart;
  relay[2].Sheet.Charts[0].Fill(chart);
  ASSERT_EQ(chart.SeriesCount(), 2);
  const double settings[] = {100 * 1.0, 100 * 0.2};
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(chart.Series(s)->Count(), 50) << s;
    // The first multiple is 1.1 times setting: 7.34 s.
    EXPECT_NEAR(chart.Series(s)->XValue(0), 1.1 * settings[s], 1e-6);
    EXPECT_NEAR(chart.Series(s)->YValue(0), 7.3375, 0.001);
    for (int i = 0; i < 50; ++i) {
      const double current = chart.Series(s)->XValue(i);
      EXPECT_NEAR(chart.Series(s)->YValue(i), 0.1 * 0.14 / (std::pow(current / settings[s], 0.02) - 1), 1e-9);
    }
  }
  const TNetPrintBands fuse = bandsOf(11, 2, 11);
  ASSERT_EQ(fuse.size(), 2u);
  EXPECT_EQ(after(fuse[1], "Rating (A):"), "63");
  EXPECT_EQ(after(fuse[1], "Recovery (%):"), "100");
  EXPECT_EQ(after(fuse[1], "Rated voltage (kV):"), "12");
  const TNetPrintBands load = bandsOf(9, 1, 13);
  ASSERT_FALSE(load.empty());
  EXPECT_EQ(after(load[0], "Shunt type:"), "Fixed PQ - kW/Power Factor");
  EXPECT_EQ(after(load[0], "P (kW):"), "600");
  EXPECT_EQ(after(load[0], "Power factor:"), "0.95");
  EXPECT_EQ(after(load[0], "Rated Voltage (kV):"), "0.4");
  EXPECT_EQ(after(load[0], "Busbar:"), "SUB-A LV");
  EXPECT_TRUE(Boxes.Requests().empty());

  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  engine.Report.Prepare();
  const QString file = Root() + "/eastfield-protection.pdf";
  engine.Report.QRPrinter()->SaveAsPdf(file);
  const QStringList pages = RenderPdfPages(file, Root() + "/protection", 80);
  ASSERT_FALSE(pages.isEmpty());
  const QString renders = QString::fromLocal8Bit(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  for (int p = 0; p < pages.size(); ++p)
    QImage(pages[p]).save(renders + QStringLiteral("/netprint-eastfield-protection-%1.png").arg(p + 1));
}

// The relay's element form previews the relay alone: its device page, then its curve page.
TEST_F(NetPrintingOnTheSampleTest, ARelaysFormPreviewsItsCurve) {
  TElementMainForm *form = ViewElementForm(tcProtectionDevice, 4, 1);
  ASSERT_NE(form, nullptr);
  const auto close = qScopeGuard([form] { form->CloseWithResult(false); });
  auto *preview = form->findChild<QToolButton *>(QStringLiteral("SBut_PrintPreview"));
  ASSERT_NE(preview, nullptr);
  int pages = 0;
  QImage curvePage;
  QTimer::singleShot(0, [&pages, &curvePage] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *shown = qobject_cast<TFrm_qvQRPreview *>(w); shown && shown->isVisible()) {
        pages = shown->PageCount();
        shown->resize(900, 1100);
        shown->btnNext->click();
        shown->SBut_ZoomToFit->click();
        QApplication::processEvents();
        curvePage = shown->grab().toImage();
        shown->btnFirst->click();
        QApplication::processEvents();
        shown->grab().save(QString::fromLocal8Bit(sourcepaths::RenderDir()) + "/netprint-relay-preview-1.png");
        shown->close();
      }
  });
  preview->click();
  EXPECT_EQ(pages, 2) << "the device page and its curve page";
  ASSERT_FALSE(curvePage.isNull());
  const QString renders = QString::fromLocal8Bit(sourcepaths::RenderDir());
  QDir().mkpath(renders);
  curvePage.save(renders + "/netprint-relay-preview.png");
  EXPECT_TRUE(Boxes.Requests().empty());
}
