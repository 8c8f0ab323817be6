#include "interchange/export/forms/NetExportForm.h"

#include "components/pictures/BitmapSizeForm.h"
#include "components/pictures/qvDialogs.h"
#include "components/reports/FrmPdfSaveWithOptions.h"
#include "diagram/DiagramExport.h"
#include "diagram/MenuCommands.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/DxfAudit.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QPainter>

namespace {

// Answers the dialogs of an export as the user does: the save dialogs and the PDF form
// choose the file, the image-size form saves.
class TExportAnswers {
public:
  explicit TExportAnswers(const QString &fileName)
      : FAnswerer([fileName](QDialog &dialog) {
          if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
            save->SetTypedName(fileName);
            static_cast<QDialog &>(*save).accept();
          } else if (auto *pdf = qobject_cast<TFrm_PdfSaveWithOptions *>(&dialog)) {
            pdf->Ed_FileName->setText(fileName);
            pdf->But_OK->click();
          } else if (auto *size = qobject_cast<TBitmapSizeForm *>(&dialog)) {
            size->But_SaveClick();
          }
        }) {}

private:
  TModalDialogAnswerer FAnswerer;
};

class SampleExportTest : public SampleProgramTest {
protected:
  void Run(const char *command) {
    TExportAnswers answers(Out() + "/" + Target);
    RunStudyEntryPoint(QString::fromLatin1(command), *Window, 0, 0, QString::fromLatin1(command));
  }
  QString Out() const { return Root() + "/out"; }
  TNetDiagWin *Window = nullptr;
  QString Target;
  TRecordedMessageBoxes Boxes;
};

TEST_F(SampleExportTest, EveryExportAsKindWritesItsFile) {
  Window = StartWithSample();
  ASSERT_NE(Window, nullptr);
  InstallNetworkExport(*Main);
  QDir().mkpath(Out());
  const struct {
    const char *Command;
    const char *File;
  } cases[] = {{"ExportCsv", "s.csv"},   {"ExportXml", "s.xml"}, {"ExportSvg", "s.SVG"}, {"ExportHtm", "s.htm"},
               {"ExportJson", "s.json"}, {"ExportDxf", "s.dxf"}, {"ExportPng", "s.png"}, {"ExportJpg", "s.jpg"},
               {"ExportBmp", "s.bmp"},   {"ExportEmf", "s.emf"}, {"ExportPdf", "s.pdf"}};
  for (const auto &c : cases) {
    Target = QString::fromLatin1(c.File);
    Run(c.Command);
    EXPECT_TRUE(QFileInfo(Out() + "/" + Target).size() > 0) << c.Command;
  }
  for (const char *picture : {"s.png", "s.jpg", "s.bmp"}) {
    const QImage image(Out() + "/" + picture);
    EXPECT_FALSE(image.isNull()) << picture;
    // The whole drawn extent with its margin of 30 on the right and below.
    const QRect rect = ExportRectangle(*Window);
    EXPECT_EQ(image.size(), rect.size()) << picture;
  }
  QSvgRenderer svg(Out() + "/s.SVG");
  ASSERT_TRUE(svg.isValid());
  QImage render(svg.defaultSize(), QImage::Format_ARGB32);
  render.fill(Qt::white);
  QPainter painter(&render);
  svg.render(&painter);
  painter.end();
  QDir().mkpath(sourcepaths::RenderDir());
  render.save(QString(sourcepaths::RenderDir()) + "/sample-export-svg.png");
  QFile::remove(QString(sourcepaths::RenderDir()) + "/sample-export-picture.png");
  QFile::copy(Out() + "/s.png", QString(sourcepaths::RenderDir()) + "/sample-export-picture.png");
  EXPECT_TRUE(QJsonDocument::fromJson([&] {
                QFile f(Out() + "/s.json");
                f.open(QIODevice::ReadOnly);
                return f.readAll();
              }()).isObject());
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty())
    for (const char *xml : {"s.xml", "s_lib.xml", "s.SVG"})
      EXPECT_EQ(QProcess::execute(xmllint, {"--noout", Out() + "/" + xml}), 0) << xml;
  if (PdfToolsAvailable()) {
    // The page holds the whole diagram: the title and the busbars' names at its left edge.
    const QString text = PdfText(Out() + "/s.pdf");
    for (const char *word : {"Eastfield", "PRIMARY", "SUB-A LV"})
      EXPECT_TRUE(text.contains(word)) << word << "\n" << qPrintable(text);
    RenderPdfPages(Out() + "/s.pdf", QString(sourcepaths::RenderDir()) + "/sample-export-pdf", 60);
  }
  if (const std::optional<bool> audit = DxfAuditPasses(Out() + "/s.dxf"))
    EXPECT_TRUE(*audit);
}

TEST_F(SampleExportTest, CopyToSavesAPngAndUnsavedChangesBlock) {
  Window = StartWithSample();
  ASSERT_NE(Window, nullptr);
  QDir().mkpath(Out());
  Target = "copy.png";
  Run("CopyDiagramTo");
  EXPECT_FALSE(QImage(Out() + "/copy.png").isNull());
  Window->SetChangeFlag(1);
  Target = "blocked.csv";
  Run("ExportCsv");
  EXPECT_FALSE(QFileInfo::exists(Out() + "/blocked.csv"));
  const std::vector<QString> told{"Please save your changes before exporting."};
  EXPECT_EQ(Boxes.Texts(), told);
  Window->ClearChangeFlags();
}

TEST_F(SampleExportTest, TheDialogHidesTheLibraryOptionsForPicturesOfData) {
  TForm_NetExport form;
  form.Setup(3, 0, "Plant", Root());
  EXPECT_EQ(form.Ed_OutFile->text(), Root() + "/Plant_3_0.csv");
  form.show();
  const int full = form.height();
  QDir().mkpath(sourcepaths::RenderDir());
  form.grab().save(QString(sourcepaths::RenderDir()) + "/net-export-dialog-csv.png");
  form.SetOutputFile(Root() + "/x.svg");
  form.grab().save(QString(sourcepaths::RenderDir()) + "/net-export-dialog-svg.png");
  EXPECT_TRUE(form.IsSvg);
  EXPECT_FALSE(form.Gb_LibOptions->isVisible());
  EXPECT_LT(form.height(), full);
  form.SetOutputFile(Root() + "/x.csv");
  EXPECT_TRUE(form.Gb_LibOptions->isVisible());
  EXPECT_EQ(form.height(), full);
}

TEST_F(SampleExportTest, TheDialogExportsTheSample) {
  Window = StartWithSample();
  ASSERT_NE(Window, nullptr);
  InstallNetworkExport(*Main);
  QDir().mkpath(Out());
  TForm_NetExport form;
  form.Setup(Window->NetworkID(), Window->DataStateID(), ProgramSettings.NetworkDB, ProgramSettings.NetDBPath);
  form.SetOutputFile(Out() + "/dialog.xml");
  TModalDialogAnswerer closeCompletion;
  form.But_OKClick();
  EXPECT_TRUE(QFileInfo(Out() + "/dialog.xml").size() > 0);
  EXPECT_TRUE(QFileInfo(Out() + "/dialog_lib.xml").size() > 0);
  EXPECT_TRUE(closeCompletion.Seen.contains("Frm_ExportComplete") || !closeCompletion.Seen.isEmpty());
  EXPECT_FALSE(form.isVisible());
}

TEST(DiagramExportRules, NamesRectanglesAndTheSummaryBox) {
  EXPECT_EQ(DefaultExportFileName("Plant", 12, 3, "csv"), "Plant_12_3.csv");
  EXPECT_EQ(DefaultExportFileName(QString(60, 'P'), 1, 0, "svg"), QString(50, 'P') + "_1_0.svg");
  // Elements from x 20 export from 0, not from -10; the right and bottom keep their margin.
  EXPECT_EQ(ExportRectangle(QRect(QPoint(20, 100), QPoint(400, 300))), QRect(QPoint(0, 70), QPoint(430, 330)));
  const std::pair<double, bool> scales[] = {{1.0, true}, {0.75, true}, {0.6875, true}, {0.625, false}, {0.5625, false}};
  for (const auto &[scale, shown] : scales)
    EXPECT_EQ(SummaryBoxReadable(scale), shown) << scale;
}

} // namespace
