#pragma once

#include "components/PageControl.h"
#include "libraryforms/records/LibraryMStageCurvePage.h"
#include "libraryforms/records/LibraryMStageProtDevice.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "foundation/ProgramSettings.h"
#include "tests/support/RecordFormFixture.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QTreeWidget>

#include <utility>
#include <vector>

// The multi-stage device forms on the library "Lib", shown, their tree and curve page driven
// as a person would.
class MsDeviceFormTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    // The installation's white, for the pictures.
    FSavedBackground = std::exchange(ProgramSettings.GraphBgColour, 0xFFFFFF);
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramSettings.GraphBgColour = FSavedBackground;
    RecordFormTest::TearDown();
  }
  template <class TForm> std::unique_ptr<TForm> Open(int subClass, int mode, int keyId = 0) {
    auto form = Load<TForm>(tcProtectionDevice, subClass, mode, keyId);
    form->show();
    return form;
  }
  // Gives the curves of each stage the types, stage by stage: the first curve of a stage is
  // there already, the others are added. Ends on the root node, so the last curve is checked.
  static void SetCurveTypes(TLibraryMStageProtDeviceForm &form, const std::vector<std::vector<int>> &types) {
    for (size_t s = 0; s < types.size(); ++s) {
      QTreeWidgetItem *stage = form.RootNode()->child(int(s));
      for (size_t c = 0; c < types[s].size(); ++c) {
        if (c >= size_t(stage->childCount())) {
          ASSERT_TRUE(form.SelectNode(stage));
          form.actAddCurve->trigger();
        }
        ASSERT_TRUE(form.SelectNode(stage->child(int(c))));
        QComboBox *type = form.CurvePage().Cbo_CurveType;
        type->setCurrentIndex(types[s][c]);
        emit type->activated(types[s][c]);
      }
    }
    ASSERT_TRUE(form.SelectNode(form.RootNode()));
  }
  static void ExpectSameDevice(TMsDevice &saved, TMsDevice &reopened) {
    QStringList lines;
    EXPECT_FALSE(reopened.ListDifferences(saved, lines)) << lines.join('\n').toStdString();
  }
  // Shows the device graph and leaves a picture of it in build/renders; the number of points
  // of the characteristic drawn.
  static int RenderDeviceGraph(TLibraryMStageProtDeviceForm &form, const QString &name) {
    form.SelectNode(form.RootNode());
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    QDir().mkpath(sourcepaths::RenderDir());
    form.DeviceGraph->PaintBox()->grab().save(QString(sourcepaths::RenderDir()) + "/" + name + ".png");
    return form.NetDevice().Characteristic().Count();
  }
  // Shows the graph page of the curve (numbers from 1) and leaves a picture of the whole window
  // in build/renders; the number of points of the curve drawn.
  static int RenderCurvePage(TLibraryMStageProtDeviceForm &form, int stage, int curve, const QString &name) {
    if (!form.SelectNode(form.RootNode()->child(stage - 1)->child(curve - 1)))
      return 0;
    TMsCurvePage &page = form.CurvePage();
    page.PageControl3->setCurrentWidget(page.Tab_CurveGraph);
    QDir().mkpath(sourcepaths::RenderDir());
    form.grab().save(QString(sourcepaths::RenderDir()) + "/" + name + ".png");
    return page.CurvePoints.Count;
  }

private:
  qint32 FSavedBackground = 0;
};
