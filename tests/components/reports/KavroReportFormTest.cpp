#include "components/reports/KavroReportForm.h"
#include "components/reports/qvQRPreviewForm.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ReportPreviews.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A report of numbered records, one detail band each.
class TNumberReportForm : public TKavroReportForm {
public:
  explicit TNumberReportForm(const QString &title = QStringLiteral("Numbers"), bool withTitle = true,
                             bool withReport = true) {
    if (withReport) {
      auto *report = new TQuickRep(this);
      auto *titleBand = new TQRBand(rbTitle, 30, report);
      if (withTitle) {
        auto *label = new TQRLabel(titleBand);
        label->setObjectName(QStringLiteral("qrlab_reptitle")); // letter case ignored
        label->Caption = title;
      }
      Company = new TQRLabel(titleBand);
      Company->setObjectName(QStringLiteral("QRLab_CompanyName"));
      auto *detail = new TQRBand(rbDetail, 20, report);
      Value = new TQRLabel(detail);
      Value->Geometry = QRectF(0, 0, 200, 20);
    }
    FormCreate();
  }
  void FillRecord() override {
    Filled.push_back(CurrentRecord);
    Value->Caption = QString("Record %1").arg(CurrentRecord);
  }
  void CountRecords() override {}
  QString GetReportTitle() const override { return ReportTitle; }

  std::vector<int> Filled;
  QString ReportTitle;
  TQRLabel *Company = nullptr;
  TQRLabel *Value = nullptr;
};

class KavroReportFormTest : public TempEnvTest {};

TEST_F(KavroReportFormTest, FormCreateFindsTheReportAndRefusesIncompleteForms) {
  TNumberReportForm form;
  ASSERT_NE(form.QuickRep, nullptr);
  ASSERT_NE(form.RepTitle, nullptr);
  EXPECT_EQ(form.RepTitle->Caption, "Numbers");
  EXPECT_EQ(form.Company->Caption, "Quarnel");

  struct Case {
    bool WithReport, WithTitle;
    const char *Message;
  };
  for (const Case &c : {Case{false, false, "TKavroReportForm.FormCreate: QuickRep must be assigned"},
                        Case{true, false, "TKavroReportForm.FormCreate: QuickRep must have a TQRLabel called RepTitle"}}) {
    try {
      TNumberReportForm broken(QStringLiteral("x"), c.WithTitle, c.WithReport);
      ADD_FAILURE() << c.Message;
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST_F(KavroReportFormTest, RecordsFromFirstRecordWithProgressOfTheRecordCount) {
  struct Case {
    int RecordCount, FirstRecord;
    std::vector<int> Printed;
    std::vector<int> Progress;
  };
  const Case cases[] = {
      {0, 0, {}, {100}},
      {7, 2, {2, 3, 4, 5, 6}, {42, 57, 71, 85, 100, 100}},
      {7, 9, {}, {100}}, // a first record past the end prints nothing
  };
  for (const Case &c : cases) {
    TNumberReportForm form;
    form.RecordCount = c.RecordCount;
    form.FirstRecord = c.FirstRecord;
    std::vector<int> progress;
    QObject::connect(form.QuickRep->QRPrinter(), &TQRPrinter::ProgressUpdate, [&](int p) { progress.push_back(p); });
    form.QuickRep->Prepare();
    EXPECT_EQ(form.Filled, c.Printed) << c.FirstRecord;
    EXPECT_EQ(progress, c.Progress) << c.FirstRecord;
  }
}

TEST_F(KavroReportFormTest, BeforePrintRecordsTheFormAndTakesTheCurrentPrinter) {
  TFixturePrintSystem printers;
  printers.Names = {"Laser", "Plotter"};
  printers.Default = "Plotter";
  TNumberReportForm form;
  form.ReportTitle = "Fault Report";
  form.RecordCount = 1;
  form.QuickRep->Prepare();
  EXPECT_EQ(CurrentReportForm(), &form);
  EXPECT_EQ(CurrentReportName(), "Fault Report");
  EXPECT_EQ(form.QuickRep->PrinterSettings.PrinterIndex, 1);
  EXPECT_EQ(form.QuickRep->PrinterSettings.PrinterName, "Plotter");
}

TEST_F(KavroReportFormTest, PreviewShowsThePagesUnderItsTitleAndClosesTheReportForm) {
  TNumberReportForm *form = new TNumberReportForm;
  form->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TNumberReportForm> guard(form);
  form->RecordCount = 3;
  const TShownPreview shown = ShownPreview([form] { form->Preview(); });
  EXPECT_EQ(shown.Caption, "Print Preview - Numbers");
  EXPECT_EQ(shown.Pages, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull()); // closing the preview closed the report form
}

} // namespace
