#include "protection/studies/grading/PGCurvesOpeners.h"

#include "protection/models/core/PgGrid.h"
#include "protection/studies/PGCurveFormState.h"
#include "protection/studies/grading/PGCurves.h"
#include "tests/support/GradingWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QAction>
#include <QMenu>

#include <cmath>

namespace {

// The openers the protection studies call: a study stage's devices referred to its fault
// current, and a stability check's failing device.
class PGCurvesOpenersTest : public GradingWindowTest {
protected:
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(PGCurvesOpenersTest, AStudyStagesDevicesMeetOnItsFaultLineAndOpenTheirResults) {
  std::vector<TPDResultsRequest> requests;
  QPointer<QWidget> resultsWindow;
  SetPDResultsForm([&](const TPDResultsRequest &request) {
    requests.push_back(request);
    return new QWidget;
  });
  TpgGraphOpening opening = Opening({1, 2});
  opening.StudySeq = 2;
  opening.StudyStage = 3;
  // The stage's fault of 3000 A passes 1500 A through the fuse and 2000 A through the relay.
  std::array<double, 40> block{};
  block[0] = 1500;
  block[4] = 2000;
  TpgCurveFormState state;
  int result = 0;
  double fuseTime = 0, relayTime = 0;
  QStringList key, items;
  QString resultsCaption;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto &form = static_cast<TPGCurvesForm &>(dialog);
    EXPECT_EQ(form.Mode(), 3);
    EXPECT_EQ(form.GraphName(), "Stage 3");
    EXPECT_DOUBLE_EQ(form.FaultLines()[0], 3000);
    fuseTime = form.Grid()->GetCurveTime(1, 3000);
    relayTime = form.Grid()->GetCurveTime(2, 3000);
    key = form.GraphKeyLines();
    form.SetHoveredCurve(2);
    form.ShowPopupMenu(1, -1, -1);
    QAction *results = form.PopupMenu()->findChild<QAction *>("PU6");
    ASSERT_TRUE(results->isVisible());
    resultsCaption = results->text();
    results->trigger();
    results->trigger();
    resultsWindow = form.ResultsWindow(2);
    form.actEditCurveSelectionExecute();
  });
  OpenPostProtectionGraph(opening, &state, result, true, block, 3000, "Stage 3");
  SetPDResultsForm({});

  // Each device's operating point lies on the fault line: the fuse at 15 x its 100 A rating
  // (0.1 s), the relay at 10 x its 200 A pick-up, 0.1 x 0.14 / (10^0.02 - 1) = 0.297 s.
  EXPECT_NEAR(fuseTime, 0.1, 1e-6);
  EXPECT_NEAR(relayTime, 0.1 * 0.14 / (std::pow(10.0, 0.02) - 1), 1e-3);
  EXPECT_TRUE(key.contains("Offset: 2")) << key.join("|").toStdString();
  EXPECT_TRUE(key.contains("Offset: 1.5"));
  EXPECT_EQ(resultsCaption, GetMessageText(5, 8025, 76));
  ASSERT_EQ(requests.size(), 1u) << "an open results window is shown again";
  EXPECT_EQ(requests[0].StudyType, 5);
  EXPECT_EQ(requests[0].StudySeq, 2);
  EXPECT_EQ(requests[0].Stage, 3);
  EXPECT_EQ(requests[0].TypeCode, 11);
  EXPECT_EQ(requests[0].SeqNo, 2);
  EXPECT_EQ(requests[0].Subclass, 4);
  EXPECT_TRUE(resultsWindow.isNull()) << "the results windows close with the graph";
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(state.Held);
}

TEST_F(PGCurvesOpenersTest, AStabilityCheckAppliesTheFailingDevicesChangeOnlyOnOK) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    int mode = 0, devices = 0;
    double loadLine = 0;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto &form = static_cast<TPGCurvesForm &>(dialog);
      mode = form.Mode();
      devices = form.Grid()->GetDeviceCount();
      loadLine = form.LoadLines()[0];
      form.SetHoveredCurve(form.CurveToChange());
      form.StartSettingChange();
      form.HorzUpDownClick(false);
      if (ok)
        form.OKButtonClick();
      else
        form.CancelButtonClick();
    });
    OpenStabilityCheckGraph(Opening({2, 3}), 150);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(devices, 1) << "the first chosen device only";
    EXPECT_DOUBLE_EQ(loadLine, 150);
    EXPECT_DOUBLE_EQ(ElementReal(2, 5), ok ? 1.05 : 1.0);
    EXPECT_EQ(ElementInt(2, "CONTROL"), ok ? 1 : 0);
    EXPECT_TRUE(Boxes.Texts().empty()) << "a stability check closes without asking";
  }
}
