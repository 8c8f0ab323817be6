#include "harmonics/controls/IMChartPanel.h"

#include "components/ValidatedEdits.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "harmonics/controls/IMChart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/RescaleForm.h"
#include "tests/support/ChartFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/HandInductionMotor.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class IMChartPanelTest : public ChartClassTest {
protected:
  void SetUp() override {
    ChartClassTest::SetUp();
    Panel->resize(600, 450);
    ChartPanel = std::make_unique<TIMChartPanel>(Panel.get());
  }
  void TearDown() override {
    ChartPanel.reset();
    ChartClassTest::TearDown();
  }
  void Update(const TIMEquivalentCircuit &circuit) {
    ChartPanel->UpdateProfiles(nullptr, nullptr, TComplex(1, 0), circuit);
  }
  void Choose(int item) { Control<QRadioButton>(*Panel, QStringLiteral("RadioButton_Profile%1").arg(item))->click(); }
  TIMChart &Chart() { return ChartPanel->Chart(); }
  std::unique_ptr<TIMChartPanel> ChartPanel;
};

void ExpectScale(const TScaleRecord &scale, double minimum, double maximum, double increment) {
  EXPECT_DOUBLE_EQ(scale.Minimum, minimum);
  EXPECT_DOUBLE_EQ(scale.Maximum, maximum);
  EXPECT_DOUBLE_EQ(scale.Increment, increment);
}

} // namespace

TEST(IMProfileAxisScaleTest, TheTopAndIncrementFollowTheLargestValue) {
  const struct {
    double Maximum, Top, Increment;
  } cases[] = {{0, 1, 0.1},    {1, 1, 0.1},      {1.6, 2, 0.2},   {2.0, 2, 0.2}, {2.01, 3, 0.5},
               {10.0, 10, 0.5}, {10.5, 20, 1},   {37, 40, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Maximum);
    ExpectScale(IMProfileAxisScale(-0.5, c.Maximum), -0.5, c.Top, c.Increment);
  }
}

TEST_F(IMChartPanelTest, EachProfileGetsItsOwnAxesAndTheTorqueAxisReachesBelowTheNegativeTorque) {
  Update(HandInductionMotor());
  const TIMProfiles &profiles = ChartPanel->Profiles();
  double leastTorque = 0;
  for (int i = 1; i <= TIMProfiles::PointCount; ++i)
    leastTorque = std::min(leastTorque, profiles.Torque(i));
  ASSERT_LT(leastTorque, 0);
  for (int k = 0; k < 3; ++k)
    ExpectScale(ChartPanel->Scale(k), 0, 2, 0.2);
  EXPECT_EQ(ChartPanel->Scale(3).Minimum, 0);
  EXPECT_DOUBLE_EQ(ChartPanel->Scale(4).Minimum, 1.05 * leastTorque);
  // The current shown first: 1024 points, titled, on the current's axes.
  EXPECT_EQ(Chart().Title, "Current vs Speed");
  EXPECT_EQ(Chart().LeftAxis().Title, "Current (pu)");
  EXPECT_EQ(Chart().BottomAxis().Title, "Speed (pu)");
  EXPECT_EQ(Chart().LineSeries()->Count(), TIMProfiles::PointCount);
  EXPECT_TRUE(Chart().LeftAxis().LabelsVisible);
  Choose(TIMChartPanel::ipTorque);
  EXPECT_EQ(Chart().Title, "Torque vs Speed");
  EXPECT_DOUBLE_EQ(Chart().GetLeftAxisScale().Minimum, 1.05 * leastTorque);
  EXPECT_DOUBLE_EQ(Chart().LineSeries()->YValue(0), profiles.Torque(1));
}

TEST_F(IMChartPanelTest, MissingDataShowsZeroPointsOnPlainAxesWithoutLabels) {
  TIMEquivalentCircuit circuit = HandInductionMotor();
  circuit.Xm = 0;
  Update(circuit);
  ASSERT_EQ(Chart().LineSeries()->Count(), TIMProfiles::PointCount);
  for (int i = 0; i < TIMProfiles::PointCount; ++i) {
    ASSERT_EQ(Chart().LineSeries()->XValue(i), 0);
    ASSERT_EQ(Chart().LineSeries()->YValue(i), 0);
  }
  ExpectScale(Chart().GetLeftAxisScale(), 0, 1, 0.1);
  ExpectScale(Chart().GetBottomAxisScale(), 0, 2, 0.2);
  EXPECT_FALSE(Chart().LeftAxis().LabelsVisible);
  EXPECT_FALSE(Chart().BottomAxis().LabelsVisible);
}

TEST_F(IMChartPanelTest, AFailedCalculationLeavesTheChartAsItWas) {
  Update(HandInductionMotor());
  const TScaleRecord before = Chart().GetLeftAxisScale();
  const double firstY = Chart().LineSeries()->YValue(0);
  TIMEquivalentCircuit circuit = HandInductionMotor();
  circuit.Units = 2;
  EXPECT_THROW(Update(circuit), EIMProfiles);
  EXPECT_EQ(Chart().GetLeftAxisScale().Maximum, before.Maximum);
  EXPECT_EQ(Chart().LineSeries()->YValue(0), firstY);
}

TEST_F(IMChartPanelTest, ARescaleSurvivesSwitchingToAnotherProfileAndBack) {
  Update(HandInductionMotor());
  Choose(TIMChartPanel::ipTorque);
  QTimer::singleShot(0, [] {
    auto *form = qobject_cast<TRescaleForm *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    Control<TqvFloatEdit>(*form, "Edit_LeftYMin")->SetValue(-1);
    Control<TqvFloatEdit>(*form, "Edit_LeftYMax")->SetValue(3);
    Control<QPushButton>(*form, "But_OK")->click();
  });
  Chart().UpdateMenuItems();
  Chart().RescaleItem()->trigger();
  Choose(TIMChartPanel::ipCurrent);
  EXPECT_EQ(Chart().GetLeftAxisScale().Minimum, 0);
  Choose(TIMChartPanel::ipTorque);
  EXPECT_EQ(Chart().GetLeftAxisScale().Minimum, -1);
  EXPECT_EQ(Chart().GetLeftAxisScale().Maximum, 3);
}

TEST_F(IMChartPanelTest, SwitchingProfilesTurnsTheTraceOff) {
  Update(HandInductionMotor());
  Chart().TraceItem()->trigger();
  ASSERT_TRUE(Chart().TraceOn());
  Choose(TIMChartPanel::ipPowerFactor);
  EXPECT_FALSE(Chart().TraceOn());
  EXPECT_EQ(Chart().Title, "Power Factor vs Speed");
}

TEST_F(IMChartPanelTest, TheSaveCommandExportsEveryProfile) {
  Update(HandInductionMotor());
  QTemporaryDir dir;
  const QString name = dir.filePath("Out.csv");
  QTimer::singleShot(0, [name] {
    auto *dialog = qobject_cast<TqvSaveDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Title(), "Export Induction Machine Profiles");
    EXPECT_EQ(dialog->TypedName(), "IMProfilesData.csv");
    dialog->SetFileName(name);
    QMetaObject::invokeMethod(dialog, "accept");
    QTimer::singleShot(0, [] {
      if (auto *notice = qobject_cast<TFrm_ExportComplete *>(QApplication::activeModalWidget()))
        notice->reject();
    });
  });
  Chart().UpdateMenuItems();
  Chart().SaveItem()->trigger();
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).size(), 5 + TIMProfiles::PointCount);
}

TEST_F(IMChartPanelTest, TheThreeProfilesAreRenderedToBeLookedAt) {
  Update(HandInductionMotor());
  QDir().mkpath(sourcepaths::RenderDir());
  const char *names[] = {"IMProfileCurrent.png", "IMProfileTorque.png", "IMProfilePowerFactor.png"};
  for (int item = 0; item < 3; ++item) {
    Choose(item);
    const QImage image = Chart().ToImage(QSize(600, 400));
    EXPECT_TRUE(image.save(QDir(sourcepaths::RenderDir()).filePath(names[item])));
  }
}
