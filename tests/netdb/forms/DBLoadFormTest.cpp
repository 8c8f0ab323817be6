#include "netdb/forms/DBLoadForm.h"

#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/RecordingStateHost.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The load form is the loader with a progress of its own: it follows the steps in its bar
// and still tells the main window each of them.
class DBLoadFormTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    AddNetwork(12, "Grid");
    AddState(12, 0, 0, "Base");
    AddElement(12, 0, 1, 1, "B1", 11);
  }
};

TEST_F(DBLoadFormTest, TheBarAndTheMainWindowBothFollowTheEightSteps) {
  TRecordingStateHost host;
  TDBLoadForm form;
  int net = 12;
  ASSERT_TRUE(form.LoadNetworkState(net, 0, 0, 0, 0));
  const auto *bar = Control<QProgressBar>(form, "ProgressBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 8);
  EXPECT_EQ(bar->value(), 8);
  EXPECT_TRUE(Control<QLabel>(form, "Lbl_Progress")->text().isEmpty());
  EXPECT_EQ(host.Calls, (std::vector<QString>{"progress Creating working data set 8", "progress hidden"}));
  EXPECT_EQ(host.Steps, 8);
  EXPECT_EQ(WorkingRows("ED000012000000.DB", {"ELEMENT_NAME"}), (std::vector<QString>{"B1"}));
}

TEST_F(DBLoadFormTest, LoadFlagLivesWithTheForm) {
  EXPECT_FALSE(LoadFlag());
  {
    TDBLoadForm form;
    EXPECT_TRUE(LoadFlag());
  }
  EXPECT_FALSE(LoadFlag());
}

} // namespace
