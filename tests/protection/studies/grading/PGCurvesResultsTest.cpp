#include "protection/studies/grading/PGCurves.h"

#include "components/reports/FrmPdfSave.h"
#include "foundation/MessageTable.h"
#include "network/NetUtils.h"
#include "protection/models/core/PgGrid.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/ConstantI2tWithstand.h"
#include "tests/support/GradingWindowFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// A page prepared from the diagram's protection pop-up prints the first device's results of
// the protection study the diagram shows.
class PGCurvesResultsTest : public GradingWindowTest {
protected:
  void SetUp() override {
    GradingWindowTest::SetUp();
    // R2 (CT 200 A; phase 1.0 x TM 0.1, earth 0.2 x TM 0.1, IEC standard inverse) carries
    // 2.5 kA in stage 1 of study 2: 12.5 x its phase pick-up, 0.014 / (12.5^0.02 - 1) =
    // 0.270 s; 62.5 x its 40 A earth pick-up, 0.014 / (62.5^0.02 - 1) = 0.162 s.
    AddRow(WorkingTableName(TNetworkTableKind::ER, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 5}, {"STUDYSEQ", 2}, {"STUDYSTAGE", 1},
            {"TYPECODE", tcProtectionDevice}, {"SEQNO", 2}, {"PHASE", 0}, {"RECTYPE", 0}, {"INTVAL1", 0},
            {"REALVAL1", 3.0}, {"REALVAL2", 2.5}, {"REALVAL3", 12.5}, {"REALVAL4", 0.2702}, {"REALVAL5", 12.5},
            {"REALVAL6", 100.0}, {"REALVAL7", 0.0}, {"REALVAL9", 3.0}, {"REALVAL10", 2.5}, {"REALVAL11", 12.5},
            {"REALVAL12", 0.1624}, {"REALVAL13", 62.5}, {"REALVAL14", 100.0}, {"REALVAL15", 0.0}});
  }
  void TearDown() override {
    SetDiagramWindowLister({});
    GradingWindowTest::TearDown();
  }
  // Diagram windows: of the two on the data state the later shows study 2 at stage 1; a third
  // shows another data state.
  void ShowStudyInDiagrams() {
    SetDiagramWindowLister([] {
      std::vector<TDiagramWindowSlot> windows(3);
      windows[0] = {Net, State, nullptr, {}, 5, 1, 1};
      windows[1] = {Net, State, nullptr, {}, 5, 2, 1};
      windows[2] = {Net, State + 1, nullptr, {}, 5, 7, 1};
      return windows;
    });
  }
  std::unique_ptr<TPGCurvesForm> Prepared(const std::vector<int> &seqNos, TWithstandCurveColl *withstand = nullptr,
                                          const TPGDeviceColl *devices = nullptr) {
    auto form = std::make_unique<TPGCurvesForm>();
    const auto hits = Hits(seqNos);
    if (!form->PrepareForOutput(Net, State, 3000, 11, Library.get(), nullptr, Elements.get(), withstand, nullptr,
                                hits.get(), devices ? *devices : *Devices(seqNos)))
      return nullptr;
    return form;
  }
  TRecordedMessageBoxes Boxes;
};

int Inked(const QImage &image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      inked += image.pixel(x, y) != qRgb(255, 255, 255);
  return inked;
}

} // namespace

TEST(PGCurvesResultsRules, TheColumnsFollowTheSubclassAndTheFittedElements) {
  struct Case {
    int Subclass, Intval4, Intval5;
    bool Laid;
    std::vector<int> Messages;
    int Variant;
  };
  const Case cases[] = {
      {4, 0, 9, true, {1112, 1118}, 1},
      // Bits 1, 4 and 2 give phases L1, L3 and L2 in that order.
      {400, 0, 7, true, {1112, 1113, 1114}, 1},
      {40, 0, 1 | 2 | 4 | 8, true, {1112, 1113, 1114, 1118}, 1},
      {4000, 0, 1 | 2 | 4 | 16 | 8, false, {}, 1},
      {4, 0, 127, false, {}, 1},
      {18, 1, 0, true, {1118}, 1},
      {17, 0, 0, true, {1112, 1113, 1114}, 1},
      {11, 0, 9, true, {1112, 1113, 1114}, 2},
      {0, 0, 0, true, {1112, 1113, 1114}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Subclass << " " << c.Intval4 << " " << c.Intval5);
    std::vector<int> messages;
    int variant = 0;
    EXPECT_EQ(ResultsColumns(c.Subclass, c.Intval4, c.Intval5, messages, variant), c.Laid);
    if (c.Laid) {
      EXPECT_EQ(messages, c.Messages);
      EXPECT_EQ(variant, c.Variant);
    }
  }
  std::vector<int> order;
  for (int place = 0; place < 8; ++place)
    order.push_back(MapResultRow(place));
  EXPECT_EQ(order, (std::vector<int>{5, 2, 3, 4, 7, 6, 1, 8}));
}

TEST_F(PGCurvesResultsTest, TheTableTakesTheLastDiagramShowingTheStudyAndTheFittedElements) {
  ShowStudyInDiagrams();
  auto form = Prepared({2, 1});
  ASSERT_TRUE(form);
  TpgResultsTable table;
  ASSERT_TRUE(form->MakeResultsTable(table));
  EXPECT_EQ(table.Titles, (QStringList{"Phase L1", "Earth Fault"}));
  EXPECT_EQ(table.Labels[2], "Current / CT Rating:");
  EXPECT_EQ(table.Labels[4], "Plug Setting Multiplier:");
  ASSERT_EQ(table.Values.size(), 2u);
  EXPECT_EQ(table.Values[0], (std::array<QString, 8>{"3", "2.5", "12.5", "0.27", "12.5", "100", "0", "0"}));
  EXPECT_EQ(table.Values[1][3], "0.162");
  EXPECT_EQ(table.Values[1][4], "62.5");
}

TEST_F(PGCurvesResultsTest, AFuseTakesTheRatingLabelsAndADeviceWithoutResultsHasNoValues) {
  // Without a diagram showing a protection study no result row is found.
  auto form = Prepared({1, 2});
  ASSERT_TRUE(form);
  TpgResultsTable table;
  ASSERT_TRUE(form->MakeResultsTable(table));
  EXPECT_EQ(table.Titles, (QStringList{"Phase L1", "Phase L3", "Phase L2"}));
  EXPECT_EQ(table.Labels[2], "Current / Rating:");
  EXPECT_EQ(table.Labels[4], "Multiple of Rating:");
  ASSERT_EQ(table.Values.size(), 3u);
  for (const auto &column : table.Values)
    for (const QString &value : column)
      EXPECT_TRUE(value.isEmpty()) << value.toStdString();
}

TEST_F(PGCurvesResultsTest, ACablesTableHoldsItsCurrentsAndWithstandUsedOnly) {
  TWithstandCurveColl withstand(Net);
  auto cable = std::make_unique<TConstantI2tWithstand>(1e8, 1000);
  cable->Typecode = 3;
  cable->SeqNo = 9;
  cable->Voltage = 11;
  cable->Name = "C9";
  cable->FaultCurrent = {2500, 2400, 2450};
  cable->WithstandUsed = {6.25f, 5.76f, 6.0f};
  TWithstandCurve *curve = cable.get();
  withstand.AddItem(std::move(cable));
  TPGDeviceColl devices;
  devices.AddDevice(pgdkWithstand, 3, 9);
  auto form = Prepared({}, &withstand, &devices);
  ASSERT_TRUE(form);
  TpgResultsTable table;
  ASSERT_TRUE(form->MakeResultsTable(table));
  ASSERT_EQ(table.Values.size(), 3u);
  EXPECT_EQ(table.Labels[4], GetMessageText(6, 8034, 1));
  EXPECT_EQ(table.Labels[1], GetMessageText(6, 8034, 2));
  EXPECT_TRUE(table.Labels[0].isEmpty());
  EXPECT_EQ(table.Values[0][4], "2500");
  EXPECT_EQ(table.Values[1][4], "2400");
  EXPECT_EQ(table.Values[2][1], curve->GetResultPercentText(2));
  EXPECT_TRUE(table.Values[0][3].isEmpty());

  // A characteristic of another element kind has no table.
  curve->Typecode = 2;
  EXPECT_THROW(
      {
        try {
          form->MakeResultsTable(table);
        } catch (const Exception &e) {
          EXPECT_EQ(e.Message(), "TPGCurvesForm.PrintLegend: invalid typecode");
          throw;
        }
      },
      Exception);
}

TEST_F(PGCurvesResultsTest, AGraphWithoutDevicesHasNoTable) {
  auto form = Prepared({});
  ASSERT_TRUE(form);
  TpgResultsTable table;
  try {
    form->MakeResultsTable(table);
    FAIL() << "no device to tabulate";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "TPGCurvesForm.PrintLegend: invalid devtype");
  }
}

TEST_F(PGCurvesResultsTest, MoreThanFourColumnsLeaveTheLegendEmptyWithoutAMessage) {
  ShowStudyInDiagrams();
  ASSERT_TRUE(Elements->Locate("TYPECODE;SEQNO", {tcProtectionDevice, 2}));
  Elements->Edit();
  Elements->FieldByName("INTVAL5").SetAsInteger(1 | 2 | 4 | 8 | 16);
  Elements->Post();
  auto form = Prepared({2});
  ASSERT_TRUE(form);
  QImage legend(600, 300, QImage::Format_RGB32);
  legend.fill(Qt::white);
  {
    QPainter canvas(&legend);
    form->PrintLegend(canvas, false, false, 1, legend.rect());
  }
  EXPECT_EQ(Inked(legend), 0);
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(PGCurvesResultsTest, ThePreparedPageIsSavedWithTheResultsTable) {
  ShowStudyInDiagrams();
  InstallGradingWindow();
  auto form = Prepared({2, 1});
  ASSERT_TRUE(form);
  QImage page(1100, 800, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter canvas(&page);
    form->PrintGraph(canvas, false, 1, QRect(2, 2, 1096, 560));
    form->PrintLegend(canvas, false, false, 1, QRect(2, 570, 1096, 228));
  }
  EXPECT_TRUE(page.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/grading_results_page.png"));
  EXPECT_GT(Inked(page.copy(0, 570, 1100, 228)), 500);

  form->SetGraphName("Results");
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *save = qobject_cast<TFrm_PdfSave *>(w); save && save->isVisible()) {
        save->Cbo_PostSaveAction->setCurrentIndex(psaNothing);
        save->But_OK->click();
      }
  });
  form->SaveAsPdf(true);
  const QString file = Root() + "/home/Documents/Results.pdf";
  ASSERT_TRUE(QFileInfo::exists(file));
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "the PDF tools are not installed";
  EXPECT_EQ(PdfInfoValue(file, "Pages"), "1");
  // The page is a picture: its lower part holds the table.
  const QStringList pages = RenderPdfPages(file, Root() + "/results", 60);
  ASSERT_EQ(pages.size(), 1);
  const QImage rendered(pages[0]);
  rendered.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/grading_results_pdf.png");
}
