// The sequence of operation of the shipped sample's protection study, opened as a user opens it
// (Results > Sequence of Operation after Protection Coordination > Study, a three-phase fault at
// SUB-A LV), with the stage's finish time against relay OC-A's IEC curve worked by hand and
// CB-TXA's opening time.

#include "companions/sequor/FrmSequor.h"
#include "companions/sequor/SequorResult.h"
#include "companions/sequor/SequorStage.h"
#include "companions/sequor/SequorTimeline.h"
#include "office/qvTableGrid.h"
#include "protection/studies/coordination/PostProtection.h"
#include "shell/CompanionInterfaces.h"
#include "tests/support/PdfGraphPrintService.h"
#include "tests/support/PdfTools.h"
#include "tests/support/SampleProtectionStudy.h"
#include "tests/support/SequorStudyFixture.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SampleSequenceOfOperationTest : public SampleProtectionStudyFixture {
protected:
  void SetUp() override {
    SampleProtectionStudyFixture::SetUp();
    InstallPostProtection();
  }
  void TearDown() override {
    FreePostProtectionStudy();
    SequorEvents() = {};
    PostProtectionHooks() = {};
    RegisterStudyStarter(qcPostProtectionRestart, nullptr);
    SampleProtectionStudyFixture::TearDown();
  }
};

TEST_F(SampleSequenceOfOperationTest, TheStageClearsTheFaultInOcAsCurveTimeAndCbTxasOpening) {
  const auto hand = HandValues();
  ASSERT_EQ(hand.size(), 8u) << "the hand-worked values are read";
  ASSERT_NE(RunLoadFlow(), nullptr);
  Boxes.Clear();
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("Three-phase fault at SUB-A LV"))) << BoxTexts(Boxes);
  ASSERT_NE(PostProtectionStudy(), nullptr) << BoxTexts(Boxes);
  Main->RunCommand(QStringLiteral("m_6_28"));
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();
  TFrm_Sequor *form = SequorWindowOfLibrary();
  ASSERT_NE(form, nullptr);

  const TSequorStageColl &stages = form->Timeline().StudyStages();
  ASSERT_EQ(stages.Count(), 1);
  const TSequorStage &stage = *stages.Stages()[0];
  EXPECT_TRUE(stage.Information().contains("Opened: CB-TXA (")) << stage.Information().toStdString();
  EXPECT_TRUE(stage.Information().endsWith(". Fault Cleared")) << stage.Information().toStdString();
  // The fault clears when CB-TXA has opened, its 100 ms after OC-A's time at the multiple worked
  // by hand: 0.1 x 0.14 / (7.9709^0.02 - 1) = 0.3303 s.
  const double relay = OcACurveTime(hand, hand.at("psm").first);
  EXPECT_NEAR(relay, hand.at("operating_time_s").first, 1e-4);
  EXPECT_NEAR(stage.ElapsedTime(), relay + 0.100, hand.at("psm").second * relay);
  const TqvTableGrid &table = form->SequorTable();
  ASSERT_GT(table.RowCount(), 3);
  EXPECT_EQ(table.GetCellAsString(0, 3), "1");
  EXPECT_EQ(table.GetCellAsString(3, table.RowCount() - 1), "Fault Cleared");
  EXPECT_EQ(form->SequorTable().StudyName, "Three-phase fault at SUB-A LV");
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(form->grab().save(QDir(sourcepaths::RenderDir()).filePath("sequor_sample.png")));

  // Printed through the graph-printing library; the program's study shows the stage again after.
  const QString pdf = Root() + "/sample-sequence.pdf";
  TPdfGraphPrintService service(pdf);
  form->But_Print->click();
  Settle();
  EXPECT_EQ(service.Shown, 1);
  EXPECT_TRUE(Boxes.Texts().empty());
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "pdftotext is not installed";
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("Opened: CB-TXA")) << text.toStdString();
  EXPECT_TRUE(text.contains("Three-phase fault at SUB-A LV")) << text.toStdString();
  const QStringList pages = RenderPdfPages(pdf, Root() + "/sample-page", 60);
  ASSERT_FALSE(pages.isEmpty());
  EXPECT_TRUE(QImage(pages[0]).save(QDir(sourcepaths::RenderDir()).filePath("sequor_sample_print.png")));
}

} // namespace
