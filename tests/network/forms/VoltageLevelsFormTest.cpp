/*
 * Tests the form that edits voltage levels, working directly on a TVoltageLevels object that the
 * form changes in place. Text goes into a row's edit and ValidateEdit either stores it in the
 * levels or refuses it with a message box. After an accepted value the rows are refilled from the
 * sorted levels, so a value may turn up in another row than the one it was typed in.
 */
#include "network/forms/VoltageLevelsForm.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "network/VoltageLevels.h"
#include "tests/support/Controls.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>
#include <gtest/gtest.h>

class VoltageLevelsFormTest : public ::testing::Test {
protected:
  // Host is the Qt parent and deletes the form, so there is no delete here. Levels and Host are
  // declared before Form because its construction uses them, and Levels outlives Host and thus the
  // form.
  VoltageLevelsFormTest() : Form(new TFrm_VoltageLevels(&Host, 1, Levels)) {}
  QLineEdit *Edit(int n) { return Control<QLineEdit>(*Form, QString("Ed_%1").arg(n)); }
  QString Caption(int n) { return Control<QLabel>(*Form, QString("Lab_val_%1").arg(n))->text(); }

  TVoltageLevels Levels;
  QWidget Host;
  TFrm_VoltageLevels *Form;
  TRecordedMessageBoxes Boxes;
};

TEST_F(VoltageLevelsFormTest, ControlsShowTheLevels) {
  EXPECT_EQ(Form->parentWidget(), &Host);
  EXPECT_EQ(Edit(3)->text(), "11");
  EXPECT_EQ(Edit(8)->text(), "400");
  EXPECT_EQ(Form->findChild<QLineEdit *>("Ed_9"), nullptr);
  EXPECT_EQ(Caption(0), "0 kV to...");
  // A row's caption shows its lower bound, which is the voltage of the row before: row 4 starts
  // above the 11 of row 3. Row 9 has no edit and covers what lies above 400.
  EXPECT_EQ(Caption(1), "> 0.4 kV to...");
  EXPECT_EQ(Caption(4), "> 11 kV to...");
  EXPECT_EQ(Caption(9), "Above 400 kV...");
  EXPECT_EQ(Control<QLabel>(*Form, "Lab_0")->text(), "kV.");
  EXPECT_EQ(Control<QPushButton>(*Form, "But_Defaults")->text(), "&Defaults...");
}

TEST_F(VoltageLevelsFormTest, TwoColumnLayoutSetsTheUpperLevelsBeside) {
  Host.resize(500, 300);
  Host.show();
  // Positions are valid only after the layout has run, so the pending events are handled before
  // they are read.
  QApplication::processEvents();
  const QWidget *first = Control<QFrame>(*Form, "Pan_0");
  const QWidget *sixth = Control<QFrame>(*Form, "Pan_5");
  EXPECT_EQ(sixth->y(), first->y());
  EXPECT_GT(sixth->x(), first->x() + 20);
  EXPECT_EQ(Form->x(), 5);
  EXPECT_EQ(Form->y(), 1);
}

struct EditCase {
  const char *Name;
  int Level;
  const char *Text;
  const char *Message; // empty when the value is taken
};

// Lets GoogleTest print the case name instead of the raw bytes of the struct.
void PrintTo(const EditCase &c, std::ostream *os) { *os << c.Name; }

class VoltageEditTest : public VoltageLevelsFormTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(VoltageEditTest, ValueIsCheckedWhenTheEditIsLeft) {
  QLineEdit *edit = Edit(GetParam().Level);
  edit->setText(GetParam().Text);
  const bool taken = Form->ValidateEdit(edit);
  const QString message = GetParam().Message;
  EXPECT_EQ(taken, message.isEmpty());
  if (taken) {
    EXPECT_TRUE(Boxes.Texts().empty());
    EXPECT_GE(Levels.IndexOfVoltage(edit->text().toDouble()), 0);
  } else {
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], message);
    // Refused text stays in the edit fully selected, so the next typing replaces it.
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_FALSE(Levels.IsModified());
  }
}

// Both limits are exclusive: 0 and 10000 are refused, 9999 is taken. 11 belongs to row 3 and is
// refused in row 2, while row 2's own 6.6 does not count as a duplicate.
INSTANTIATE_TEST_SUITE_P(Values, VoltageEditTest,
                         ::testing::Values(EditCase{"zero", 2, "0", "Value must be greater than zero."},
                                           EditCase{"negative", 2, "-1", "Value must be greater than zero."},
                                           EditCase{"limit", 2, "10000", "Value must be less than 10000."},
                                           EditCase{"another level", 2, "11", "Value already exists."},
                                           EditCase{"own value", 2, "6.6", ""},
                                           EditCase{"new value", 2, "7.2", ""},
                                           EditCase{"just below limit", 8, "9999", ""}),
                         [](const auto &info) {
                           // GoogleTest does not accept spaces in parameter names, so they become
                           // underscores.
                           QString name = info.param.Name;
                           return name.replace(' ', '_').toStdString();
                         });

TEST_F(VoltageLevelsFormTest, NewVoltageReordersAndRefillsTheRows) {
  QLineEdit *edit = Edit(2);
  // Replacing row 2's 6.6 by 20 puts it above the 11 of row 3, so the two swap places and row 4
  // now starts above 20.
  edit->setText("20");
  ASSERT_TRUE(Form->ValidateEdit(edit));
  EXPECT_EQ(Edit(2)->text(), "11");
  EXPECT_EQ(Edit(3)->text(), "20");
  EXPECT_EQ(Caption(4), "> 20 kV to...");
  EXPECT_TRUE(Levels.IsModified());
}

TEST_F(VoltageLevelsFormTest, ColourAndDefaultsChangeTheLevels) {
  Form->GenericNewColourConfirm(Control<QFrame>(*Form, "Pan_9"), 0x123456);
  EXPECT_EQ(Levels.GetLevel(9).Colour, 0x123456);
  // The colour value holds blue in its high byte and red in its low byte, so 0x123456 is red 0x56,
  // green 0x34, blue 0x12.
  EXPECT_EQ(Control<QFrame>(*Form, "Pan_9")->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
  Edit(8)->setText("220");
  ASSERT_TRUE(Form->ValidateEdit(Edit(8)));
  // The last level has no edit of its own and follows the one before it: 220 * 100 = 22000.
  EXPECT_DOUBLE_EQ(Levels.GetLevel(9).Voltage, 22000);

  Control<QPushButton>(*Form, "But_Defaults")->click();
  EXPECT_EQ(Edit(8)->text(), "400");
  EXPECT_FALSE(Levels.IsModified());
}

TEST_F(VoltageLevelsFormTest, CancelPutsTheCapturedLevelsBack) {
  Edit(0)->setText("0.415");
  ASSERT_TRUE(Form->ValidateEdit(Edit(0)));
  ASSERT_TRUE(Levels.IsModified());
  // Restore is called on the levels themselves and brings back the 0.4 from before the edit.
  Levels.Restore();
  EXPECT_DOUBLE_EQ(Levels.GetLevel(0).Voltage, 0.4);
}
