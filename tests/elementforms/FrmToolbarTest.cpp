#include "components/dataforms/FrmToolbar.h"
#include "tests/support/DiagramWindowFixture.h"

#include <QAction>
#include <QToolButton>

#include <gtest/gtest.h>

// The bar in a host panel under the main window, whose converter commands it starts.
class FrmToolbarTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    Main->show();
    host.resize(500, 40);
    bar = new TFrm_Toolbar(
        &host, [this] { calls << "pdf"; }, [this] { calls << "preview"; }, [this] { calls << "print"; });
  }
  QToolButton *Button(const char *name) const { return bar->findChild<QToolButton *>(QLatin1String(name)); }

  QWidget host;
  TFrm_Toolbar *bar = nullptr;
  QStringList calls;
};

TEST_F(FrmToolbarTest, ManualAndHelpNeedAnEntryAndATopic) {
  EXPECT_EQ(host.height(), TFrm_Toolbar::BarHeight);
  EXPECT_FALSE(Button("SBut_Manual")->isEnabled());
  EXPECT_FALSE(Button("SBut_Help")->isEnabled());
  bar->SetHelpTopic("   ");
  EXPECT_FALSE(Button("SBut_Help")->isEnabled());
  bar->SetHelpTopic(" Element_Data_Busbar ");
  EXPECT_EQ(bar->HelpTopic(), "Element_Data_Busbar");
  EXPECT_TRUE(Button("SBut_Help")->isEnabled());
  bar->SetManualPage(1);
  EXPECT_TRUE(Button("SBut_Manual")->isEnabled());
  bar->SetManualPage(0);
  EXPECT_FALSE(Button("SBut_Manual")->isEnabled());
}

TEST_F(FrmToolbarTest, HostsHandlersAndMainWindowCommandsRunOnClick) {
  auto *z1 = new QAction(Main.get());
  z1->setObjectName("Z1");
  int converted = 0;
  QObject::connect(z1, &QAction::triggered, [&converted] { ++converted; });
  Button("SBut_ConvImpedance")->click();
  for (const char *name : {"SBut_Print", "SBut_PrintPreview", "SBut_pdf"})
    Button(name)->click();
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(calls, (QStringList{"print", "preview", "pdf"}));
}

TEST_F(FrmToolbarTest, AppendedCalculatorMovesTheButtonsAfterTheConverters) {
  const char *moved[] = {"Sbut_MsCalc", "SBut_Print", "SBut_pdf", "SBut_Manual", "SBut_Help"};
  std::vector<int> before;
  for (const char *name : moved)
    before.push_back(Button(name)->x());
  const int converters = Button("SBut_ConvUnits")->x();
  bar->AddInertiaCalculator();
  const QFrame *separator = bar->findChild<QFrame *>("Bev1");
  // One separator with its gaps and one button.
  const int shift = 3 + separator->width() + 3 + TFrm_Toolbar::ButtonWidth;
  for (size_t i = 0; i < std::size(moved); ++i)
    EXPECT_EQ(Button(moved[i])->x(), before[i] + shift) << moved[i];
  EXPECT_EQ(Button("SBut_ConvUnits")->x(), converters);
  EXPECT_EQ(Button("SBut_Help")->x(), Button("SBut_Manual")->geometry().right() + 1);
  QToolButton *inertia = nullptr;
  for (QToolButton *b : bar->findChildren<QToolButton *>())
    if (b->toolTip() == "Inertia Constant Calculator")
      inertia = b;
  ASSERT_NE(inertia, nullptr);
  EXPECT_EQ(inertia->size(), Button("SBut_Print")->size());
}
