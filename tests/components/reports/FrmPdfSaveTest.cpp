#include "components/reports/FrmMail.h"
#include "components/reports/FrmPdfSave.h"
#include "components/reports/FrmPdfSaveWithOptions.h"
#include "platform/base/Folders.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class FrmPdfSaveTest : public TempEnvTest {
protected:
  // The user's documents folder.
  QString Documents() const { return Root() + "/home/Documents/"; }
  // Answers the PDF save form with OK (or Close) and the action, and records any mail form
  // the action opens.
  void AnswerSaveForm(bool ok, TPdfPostSaveAction action) {
    QTimer::singleShot(0, [this, ok, action] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TFrm_PdfSave *>(w); form && form->isVisible()) {
          form->Cbo_PostSaveAction->setCurrentIndex(action);
          WatchForMailForm();
          (ok ? form->But_OK : form->But_Close)->click();
        }
    });
  }
  void WatchForMailForm() {
    QTimer::singleShot(0, [this] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mail = qobject_cast<Tfrm_Mail *>(w); mail && mail->isVisible()) {
          MailAttachment = mail->Ed_Attachment->text();
          MailAttachmentReadOnly = mail->Ed_Attachment->isReadOnly();
          MailSubject = mail->Ed_Subject->text();
          mail->reject();
        }
    });
  }
  QString MailAttachment, MailSubject;
  bool MailAttachmentReadOnly = true;
};

TEST_F(FrmPdfSaveTest, SetFileNameMakesAPdfNameInTheUsersDocumentsFolder) {
  TFrm_PdfSave form;
  struct Case {
    QString Name, Expected;
  };
  const Case cases[] = {
      {"network1", Documents() + "network1.pdf"},
      {"/srv/out/plan.txt", "/srv/out/plan.pdf"},
      {"report.PDF", Documents() + "report.PDF"},
      {"", Documents() + "PdfPrint.pdf"},
      {"   ", Documents() + "PdfPrint.pdf"},
      {"Load Flow: Case 1", Documents() + "Load Flow Case 1.pdf"},
  };
  for (const Case &c : cases) {
    form.SetFileName(c.Name);
    EXPECT_EQ(form.GetFileName(), c.Expected) << c.Name;
    EXPECT_EQ(form.Ed_FileName->toolTip(), c.Expected);
  }
  EXPECT_FALSE(form.Ed_FileName->isReadOnly());
  EXPECT_EQ(form.PostSaveAction(), psaOpen); // the action kept by default
}

TEST_F(FrmPdfSaveTest, ATypedNameIsTakenAndAMissingFolderRefused) {
  TRecordedMessageBoxes boxes;
  TFrm_PdfSave form;
  form.SetFileName("network1");
  struct Case {
    QString Typed, Expected;
  };
  const Case cases[] = {
      {"Substation A", Documents() + "Substation A.pdf"},
      {"  plan.txt ", Documents() + "plan.pdf"},
      {Root() + "/out.pdf", Root() + "/out.pdf"},
  };
  for (const Case &c : cases) {
    form.Ed_FileName->setText(c.Typed);
    EXPECT_EQ(form.GetFileName(), c.Expected) << c.Typed;
  }
  form.Ed_FileName->setText(Root() + "/no such folder/out.pdf");
  QTimer::singleShot(0, [&] { form.But_OK->click(); });
  QTimer::singleShot(0, [&] { form.But_Close->click(); });
  EXPECT_FALSE(form.Execute());
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("no such folder")) << boxes.Texts()[0];
}

TEST_F(FrmPdfSaveTest, WithNoActionTheUserIsToldWhereTheFileWent) {
  TRecordedMessageBoxes boxes;
  AnswerSaveForm(true, psaNothing);
  SavePdfThroughForm("schedule", [](const QString &) {});
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains(Documents() + "schedule.pdf")) << boxes.Texts()[0];
}

TEST_F(FrmPdfSaveTest, EmailActionMailsTheWrittenFileAndCloseRunsNoAction) {
  QString written;
  AnswerSaveForm(true, psaEmail);
  SavePdfThroughForm("schedule", [&](const QString &file) { written = file; });
  EXPECT_EQ(written, Documents() + "schedule.pdf");
  EXPECT_EQ(MailAttachment, written);
  EXPECT_EQ(MailSubject, "PDF");
  EXPECT_FALSE(MailAttachmentReadOnly);

  written.clear();
  MailAttachment.clear();
  AnswerSaveForm(false, psaEmail);
  SavePdfThroughForm("schedule", [&](const QString &file) { written = file; });
  EXPECT_TRUE(written.isEmpty());
  EXPECT_TRUE(MailAttachment.isEmpty());

  // A failed write runs no action either.
  AnswerSaveForm(true, psaEmail);
  EXPECT_THROW(SavePdfThroughForm("schedule", [](const QString &) { throw Exception("disk full"); }), Exception);
  EXPECT_TRUE(MailAttachment.isEmpty());
}

TEST_F(FrmPdfSaveTest, OpenActionOpensTheWrittenFile) {
  TRecordedShell shell;
  AnswerSaveForm(true, psaOpen);
  SavePdfThroughForm("schedule", [](const QString &file) {
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  });
  EXPECT_EQ(shell.Opened, QStringList{Documents() + "schedule.pdf"});
}

TEST_F(FrmPdfSaveTest, ChosenActionIsKeptForTheNextForm) {
  TRecordedMessageBoxes boxes;
  AnswerSaveForm(true, psaNothing);
  SavePdfThroughForm("x", [](const QString &) {});
  TFrm_PdfSave next;
  EXPECT_EQ(next.PostSaveAction(), psaNothing);
}

TEST_F(FrmPdfSaveTest, PaperSizesAndOptions) {
  TFrm_PdfSaveWithOptions form;
  EXPECT_EQ(form.Cbo_PaperSize->currentText(), "A4");
  EXPECT_EQ(form.Options().PaperMM, QSizeF(210, 297));
  EXPECT_FALSE(form.Ed_PaperWidth->isEnabled());
  form.Cbo_PaperSize->setCurrentText("A0");
  EXPECT_EQ(form.Options().PaperMM, QSizeF(841, 1189));
  form.Cbo_PaperSize->setCurrentText("User Defined");
  EXPECT_TRUE(form.Ed_PaperWidth->isEnabled());
  EXPECT_TRUE(form.Lab_mm->isEnabled());
  EXPECT_EQ(form.Options().PaperMM, QSizeF(841, 1189)); // the values are kept

  EXPECT_TRUE(form.ChkB_IncludeBorder->isChecked());
  EXPECT_FALSE(form.But_LegendDetails->isEnabled());
  form.ChkB_IncludeLegend->click();
  EXPECT_TRUE(form.But_LegendDetails->isEnabled());
  EXPECT_TRUE(form.Options().IncludeLegend);
  form.ChkB_IncludeBorder->click();
  EXPECT_FALSE(form.ChkB_IncludeLegend->isChecked());
  EXPECT_FALSE(form.ChkB_IncludeLegend->isEnabled());
  EXPECT_FALSE(form.But_LegendDetails->isEnabled());
  form.ChkB_IncludeBorder->click();
  EXPECT_TRUE(form.ChkB_IncludeLegend->isEnabled());
  EXPECT_FALSE(form.ChkB_IncludeLegend->isChecked());
}

TEST_F(FrmPdfSaveTest, DiagramFormWritesTheDrawingInBlackAndWhiteWhenAsked) {
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "poppler-utils are not installed";
  TFrm_PdfSaveWithOptions form;
  bool askedBlackAndWhite = false;
  form.Setup("Substation A", [&](bool blackAndWhite) {
    askedBlackAndWhite = blackAndWhite;
    auto picture = std::make_unique<QPicture>();
    QPainter painter(picture.get());
    painter.drawText(QPointF(10, 20), "Busbar 11kV");
    painter.end();
    picture->setBoundingRect(QRect(0, 0, 400, 200));
    return picture;
  });
  form.ChkB_BlackWhite->setChecked(true);
  form.RB_Landscape->setChecked(true);
  form.Cbo_PostSaveAction->setCurrentIndex(psaNothing);
  QTimer::singleShot(0, [&] { form.But_OK->click(); });
  ASSERT_TRUE(form.Execute());
  EXPECT_TRUE(askedBlackAndWhite);
  EXPECT_EQ(form.GetFileName(), Documents() + "Substation A.pdf");
  EXPECT_TRUE(PdfInfoValue(form.GetFileName(), "Page size").startsWith("842 x 595 pts"));
  EXPECT_TRUE(PdfText(form.GetFileName()).contains("Busbar 11kV"));
}

} // namespace
