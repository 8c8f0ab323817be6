#include "blox/DiagramProperties.h"

#include "tests/support/BloxWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class DiagramPropertiesTest : public BloxWindowTest {
protected:
  // The answer to the new diagram's properties: the element type and key given, then OK.
  static std::function<void(QDialog &)> Give(const QString &AType, const QString &AKey) {
    return [AType, AKey](QDialog &ADialog) {
      ADialog.findChild<QComboBox *>("cb_ElementType")->setCurrentText(AType);
      auto *key = ADialog.findChild<QLineEdit *>("Ed_Key");
      key->clear();
      QTest::keyClicks(key, AKey);
      ADialog.findChild<QPushButton *>("But_OK")->click();
    };
  }
};

} // namespace

TEST_F(DiagramPropertiesTest, ANewGovernorDiagramIsWrittenAndReopenedAsAGovernor) {
  {
    const TModalDialogAnswerer answer(Give("Governor", "GOVERNOR1234567"));
    Start().FileNew();
    ASSERT_EQ(answer.Seen, QStringList{"frmDiagramProperties"});
  }
  TDiagram &diagram = *Window().Diagram();
  EXPECT_EQ(diagram.Key, "GOVERNOR1234") << "a key keeps its first 12 characters";
  EXPECT_EQ(diagram.ModelTypeName, "Governor");
  EXPECT_EQ(diagram.SimType, 1);
  // A block, so that the model can be written.
  diagram.ReadTextLine("Gain,NewSim,150,90,1,True,Gain,-30,60,1.5");
  SaveAnswer = Root() + "/governor.dta";
  Window().SaveDiagram();
  ASSERT_TRUE(Window().Saved());
  Main->FileOpen(SaveAnswer);
  EXPECT_EQ(Window().Diagram()->SimType, 1);
  EXPECT_EQ(Window().Diagram()->ModelTypeName, "Governor");
}

TEST_F(DiagramPropertiesTest, FACTSKeepsTheDiagramsModelType) {
  const TModalDialogAnswerer answer(Give("FACTS", "F1"));
  Start().FileNew();
  EXPECT_EQ(Window().Diagram()->ModelTypeName, "FACTS");
  EXPECT_EQ(Window().Diagram()->SimType, 0);
}

TEST_F(DiagramPropertiesTest, CancelClosesTheNewWindowAgain) {
  const TModalDialogAnswerer answer([](QDialog &ADialog) { ADialog.reject(); });
  Boxes.QueueAnswer(mbCancel);
  Start().FileNew();
  EXPECT_EQ(Texts(), std::vector<QString>{"Do you wish to save changes?"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return Main->DiagramWindows().isEmpty(); })) << "whatever the answer";
}

TEST_F(DiagramPropertiesTest, TheReadOnlyDialogShowsNoDatesAndOnlyOneButton) {
  Start().FileOpen(LoopText());
  TfrmDiagramProperties properties(Main.get());
  properties.LoadDiagram(false, *Window().Diagram());
  properties.show();
  EXPECT_EQ(properties.findChild<QLabel *>("lab_ElementType")->text(), "AVR");
  EXPECT_EQ(properties.findChild<QLabel *>("lab_Key")->text(), "LOOP1");
  EXPECT_EQ(properties.findChild<QLabel *>("lab_NumberOfBlocks")->text(), "4");
  for (const char *name : {"lab_DateCreated", "lab_DateModified", "lab_FileName"})
    EXPECT_FALSE(properties.RowVisible(properties.findChild<QWidget *>(name))) << name;
  EXPECT_TRUE(properties.RowVisible(properties.findChild<QWidget *>("lab_NumberOfBlocks")));
  EXPECT_TRUE(properties.findChild<QComboBox *>("cb_ElementType")->isHidden());
  EXPECT_TRUE(properties.findChild<QPushButton *>("But_OK")->isHidden());
  EXPECT_EQ(properties.findChild<QPushButton *>("But_Cancel")->text(), "&OK");
}
