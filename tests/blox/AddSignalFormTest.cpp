#include "blox/AddSignalForm.h"

#include "blox/core/BloxSignal.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr uint8_t AVR = 0, MechanicalLoad = 4;

// The input signals an AVR model is offered, in the table's order.
std::vector<TBloxSignalEntry> OfferedInputs() {
  std::vector<TBloxSignalEntry> offered;
  for (int i = 0; i < InputSignals().Count(); ++i)
    if (SignalOffered(InputSignals().GetItem(i), AVR))
      offered.push_back(InputSignals().GetItem(i));
  return offered;
}

class AddSignalTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Dialog = std::make_unique<TfrmAddSignal>(nullptr);
    Offered = OfferedInputs();
    ASSERT_GE(Offered.size(), 3u);
  }
  QString Label() const { return Dialog->LabelEdit()->text(); }
  QString Code() const { return Dialog->CodeEdit()->text(); }
  void Choose(int AIndex) { Dialog->SignalList()->setCurrentIndex(AIndex); }

  void TearDown() override {
    Dialog.reset();
    TempEnvTest::TearDown();
  }

  TRecordedMessageBoxes Boxes;
  std::vector<TBloxSignalEntry> Offered;
  std::unique_ptr<TfrmAddSignal> Dialog;
};

} // namespace

TEST_F(AddSignalTest, ANewBlockGetsTheFirstOfferedSignalWithItsDefaults) {
  Dialog->SetUp(InputSignals(), AVR, NoSignalChosen, QString(), QString(), "Input Signal");
  EXPECT_EQ(Dialog->windowTitle(), "Input Signal");
  EXPECT_EQ(Dialog->SelectLabel()->text(), "Please select an Input Signal:");
  ASSERT_EQ(Dialog->SignalList()->count(), int(Offered.size()));
  EXPECT_EQ(Dialog->SignalList()->currentIndex(), 0);
  EXPECT_EQ(Dialog->GetSignalNo(), Offered[0].Number);
  EXPECT_EQ(Code(), Offered[0].Code);
  EXPECT_EQ(Label(), Offered[0].ShortName);
  EXPECT_TRUE(Dialog->LabelIsDefault && Dialog->CodeIsDefault);
  EXPECT_TRUE(Dialog->DefaultButton()->isEnabled());
}

TEST_F(AddSignalTest, ALabelOfTheUsersOwnSurvivesAnotherChoiceUntilDefaults) {
  Dialog->SetUp(InputSignals(), AVR, NoSignalChosen, QString(), QString(), "Input Signal");
  Dialog->LabelEdit()->setText("Field volts");
  Dialog->Ed_SLabelExit();
  Choose(1);
  EXPECT_EQ(Label(), "Field volts");
  EXPECT_EQ(Code(), Offered[1].Code);
  Dialog->DefaultButton()->click();
  EXPECT_EQ(Label(), Offered[1].ShortName);
  Choose(2);
  EXPECT_EQ(Label(), Offered[2].ShortName) << "the label follows the choice again";
  EXPECT_EQ(Code(), Offered[2].Code);
}

TEST_F(AddSignalTest, ABlocksOwnSignalIsSelectedAndItsTextsKeptWhateverTheirCase) {
  Dialog->SetUp(InputSignals(), AVR, Offered[2].Number, Offered[2].Code.toLower(), "Mine", "Input Signal");
  EXPECT_EQ(Dialog->SignalList()->currentIndex(), 2);
  EXPECT_TRUE(Dialog->CodeIsDefault);
  EXPECT_FALSE(Dialog->LabelIsDefault);
  Choose(0);
  EXPECT_EQ(Label(), "Mine");
  EXPECT_EQ(Code(), Offered[0].Code);
}

TEST_F(AddSignalTest, OKNeedsASelectedSignal) {
  Dialog->SetUp(InputSignals(), AVR, NoSignalChosen, QString(), QString(), "Input Signal");
  Dialog->show();
  Choose(-1);
  Dialog->OKButton()->click();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select a valid Input Signal"});
  EXPECT_TRUE(Dialog->isVisible());
  EXPECT_EQ(Dialog->GetSignalNo(), NoSignalChosen);
  Choose(0);
  Dialog->OKButton()->click();
  EXPECT_EQ(Dialog->result(), QDialog::Accepted);
}

TEST_F(AddSignalTest, ATableWithNothingForTheModelTypeLeavesOnlyCancel) {
  ASSERT_EQ(InputSignals().CountForSimType(MechanicalLoad), 0);
  Dialog->SetUp(InputSignals(), MechanicalLoad, NoSignalChosen, QString(), QString(), "Input Signal");
  EXPECT_EQ(Dialog->SignalList()->count(), 0);
  EXPECT_FALSE(Dialog->OKButton()->isEnabled());
  EXPECT_FALSE(Dialog->DefaultButton()->isEnabled());
  EXPECT_TRUE(Dialog->findChild<QPushButton *>("But_Cancel")->isEnabled());
  EXPECT_TRUE(Dialog->SelectLabel()->text().startsWith("No Input Signal")) << Dialog->SelectLabel()->text().toStdString();
}
