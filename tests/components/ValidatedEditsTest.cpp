/*
 * Checks edits that limit what can be entered, at two points. Characters, pasted texts and set
 * texts are filtered as they arrive, which the tests try on edits without a window. Ranges are
 * checked only when the focus leaves, so those tests use EditHost, which supplies a real active
 * window and buttons to move to, and read the recorded message boxes.
 */
#include "components/ValidatedEdits.h"

#include <gtest/gtest.h>

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window holding the edit under test, an OK and a Cancel button, active so that the
// focus moves as it does for a person.
class EditHost {
public:
  // Puts the edit above the buttons. The window owns it, so the pointer is good only as long as
  // the host. As the window is already shown, Qt makes the new edit visible from the event loop,
  // which FocusOn runs.
  template <class TEdit>
  TEdit *Add() {
    auto *edit = new TEdit(&FWindow);
    edit->setObjectName("Edit_Value");
    FLayout->insertWidget(0, edit);
    return edit;
  }
  EditHost() : FLayout(new QVBoxLayout(&FWindow)) {
    OK = new QPushButton("OK", &FWindow);
    Cancel = new QPushButton("Cancel", &FWindow);
    FLayout->addWidget(OK);
    FLayout->addWidget(Cancel);
    FWindow.show();
    QApplication::setActiveWindow(&FWindow);
    // Without an active window no widget receives the focus, and the checks on leaving would not
    // run.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&FWindow));
  }
  // Events are processed before returning, so the caller sees the outcome of the check, including
  // a focus taken back by the edit that was left.
  void FocusOn(QWidget *w) {
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QApplication::processEvents();
  }
  QPushButton *OK;
  QPushButton *Cancel;

private:
  // Must stay declared before FLayout, whose initializer builds the layout on this window.
  QWidget FWindow;
  QVBoxLayout *FLayout;
};

} // namespace

TEST(ValidatedEditsTest, LeavingAnIntegerEditChecksItsRange) {
  TRecordedMessageBoxes boxes;
  EditHost host;
  auto *edit = host.Add<TqvIntegerEdit>();
  edit->SetValidation(nvBetweenOrEquMinMax);
  edit->SetMaxValue(10);
  edit->SetMinValue(1);
  // Moving to this button skips the check, so the user can leave with a wrong value.
  edit->SetCancelButton(host.Cancel);

  host.FocusOn(edit);
  // Equal to the maximum, which this validation still allows.
  edit->SetValue(10);
  host.FocusOn(host.OK);
  EXPECT_TRUE(boxes.Texts().empty());

  host.FocusOn(edit);
  // SetValue takes a value above the maximum without complaint; the message comes on leaving.
  edit->SetValue(11);
  host.FocusOn(host.OK);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Please enter a value that is between or equal to 1 and 10");
  EXPECT_EQ(QApplication::focusWidget(), edit);

  host.FocusOn(host.Cancel);
  // The edit still holds 11, yet the count stays at the one earlier message.
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), host.Cancel);
}

TEST(ValidatedEditsTest, FloatEditGreaterThanItsMinimum) {
  TRecordedMessageBoxes boxes;
  EditHost host;
  auto *edit = host.Add<TqvFloatEdit>();
  edit->SetValidation(nvGtMin);
  edit->SetMinValue(0.5);
  // Exactly the minimum, so it fails a strict comparison.
  edit->SetValue(0.5);
  host.FocusOn(edit);
  host.FocusOn(host.OK);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Please enter a value that is greater than 0.5");
}

TEST(ValidatedEditsTest, ShownTexts) {
  TqvIntegerEdit integer;
  // For whole numbers the precision is the least number of digits, filled up with zeros.
  integer.SetPrecision(3);
  integer.SetValue(7);
  EXPECT_EQ(integer.text(), "007");
  integer.SetValue(-7);
  EXPECT_EQ(integer.text(), "000") << "a negative value without AllowNegative shows 0";

  TqvFloatEdit real;
  real.SetDecimalPlaces(2);
  const struct {
    double Value;
    const char *Text;
  } cases[] = {{1.256, "1.26"}, {2.5, "2.5"}, {3, "3"}, {0.001, "0"}};
  for (const auto &c : cases) {
    real.SetValue(c.Value);
    EXPECT_EQ(real.text(), c.Text) << c.Value;
  }
}

TEST(ValidatedEditsTest, BlankValueShowsAnEmptyField) {
  TqvIntegerEdit integer;
  integer.SetHasBlankValue(true);
  integer.SetBlankValue(-1);
  // The blank value is kept even though negative values are not allowed here.
  integer.SetValue(-1);
  EXPECT_EQ(integer.text(), "");
  EXPECT_EQ(integer.Value(), -1);

  TqvFloatEdit real;
  real.SetAllowNegative(true);
  real.SetHasBlankValue(true);
  real.SetBlankValue(-1);
  // The match with the blank value is not exact: -0.8 is taken as -1, and Value then gives -1,
  // while -0.4 stays a number.
  real.SetValue(-0.8);
  EXPECT_EQ(real.text(), "");
  EXPECT_EQ(real.Value(), -1);
  real.SetValue(-0.4);
  EXPECT_EQ(real.text(), "-0.4");
}

TEST(ValidatedEditsTest, TypingSignsAndEsc) {
  TqvIntegerEdit edit;
  edit.selectAll();
  QTest::keyClicks(&edit, "-5");
  EXPECT_EQ(edit.text(), "5");
  edit.SetAllowNegative(true);
  edit.SetText("");
  EXPECT_EQ(edit.text(), "5") << "an empty text is refused without a blank value";
  edit.selectAll();
  QTest::keyClicks(&edit, "-");
  // A lone sign must be let in, or no negative number could be typed. Until a digit follows it
  // counts as 0.
  EXPECT_EQ(edit.text(), "-");
  EXPECT_EQ(edit.Value(), 0);
  QTest::keyClicks(&edit, "4x");
  EXPECT_EQ(edit.Value(), -4);

  edit.SetValue(12);
  edit.selectAll();
  QTest::keyClicks(&edit, "99");
  // Esc drops the typed 99 and brings back the value set before it.
  QTest::keyClick(&edit, Qt::Key_Escape);
  EXPECT_EQ(edit.Value(), 12);
}

TEST(ValidatedEditsTest, PasteTakesOnlyValidEntries) {
  TqvIntegerEdit edit;
  edit.SetValue(3);
  // With the cursor at the end, a paste is added after the 3.
  edit.end(false);
  QApplication::clipboard()->setText("1a");
  QTest::keySequence(&edit, QKeySequence::Paste);
  // One wrong character refuses the whole paste; the valid 1 is not picked out of it.
  EXPECT_EQ(edit.text(), "3");
  QApplication::clipboard()->setText("12");
  QTest::keySequence(&edit, QKeySequence::Paste);
  EXPECT_EQ(edit.text(), "312");
  EXPECT_EQ(QApplication::clipboard()->text(), "12");
}

namespace {

// Types characters that have no key of their own, as an input method delivers them.
void TypeCharacters(QWidget *widget, const QString &text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

} // namespace

TEST(ValidatedEditsTest, NameEditRules) {
  TqvDbNameEdit edit;
  QTest::keyClicks(&edit, " 1a b");
  EXPECT_EQ(edit.text(), "ab") << "a blank is refused, and a digit as the first character";
  // Unlike the integer edit, this one can be emptied by SetText.
  edit.SetText("");
  // The limit is not the size of the character code: the euro sign, 20AC, is taken and 0100 is
  // not, as in Windows-1252.
  TypeCharacters(&edit, QString::fromUtf8("_1é\u20AC"));
  EXPECT_EQ(edit.text(), QString::fromUtf8("_1é\u20AC"));
  TypeCharacters(&edit, QString::fromUtf8("\u0100"));
  EXPECT_EQ(edit.text(), QString::fromUtf8("_1é\u20AC")) << "beyond the names' code page";
  // A set text is refused whole and the old one stays, whereas typing drops single characters.
  edit.SetText("9net");
  EXPECT_EQ(edit.text(), QString::fromUtf8("_1é\u20AC"));
  edit.SetText("net9");
  EXPECT_EQ(edit.text(), "net9");
}

TEST(ValidatedEditsTest, GeneralFilterRefusesItsCharacters) {
  TqvGeneralFilterEdit edit;
  // The filter is a plain set of characters, a dot and a backslash, not a pattern, so blanks and
  // letters pass.
  edit.SetFilter(".\\");
  QTest::keyClicks(&edit, "a.b\\c d");
  EXPECT_EQ(edit.text(), "abc d");
}

TEST(ValidatedEditsTest, RaisingTheMinimumMovesTheValueOnlyForALowerLimit) {
  const struct {
    TNumericEditValidation Validation;
    int Expected;
  } cases[] = {{nvGtEquMin, 5}, {nvLtMax, 3}};
  for (const auto &c : cases) {
    TqvIntegerEdit edit;
    edit.SetMaxValue(100);
    edit.SetValidation(c.Validation);
    edit.SetValue(3);
    // The validation must be set before this call, as it decides whether 3 is raised to 5.
    edit.SetMinValue(5);
    EXPECT_EQ(edit.Value(), c.Expected) << c.Validation;
  }
}

TEST(ValidatedEditsTest, CreateAtRunTimePlacesTheEdit) {
  QWidget parent;
  // The numbers are left, top, width and tag; the parent owns the edit.
  auto *edit = TqvFilteredEdit::CreateAtRunTime<TqvFloatEdit>(&parent, "Edit_R", 10, 20, 80, 7);
  EXPECT_EQ(edit->parent(), &parent);
  EXPECT_EQ(edit->objectName(), "Edit_R");
  EXPECT_EQ(edit->geometry().topLeft(), QPoint(10, 20));
  EXPECT_EQ(edit->width(), 80);
  EXPECT_EQ(edit->Tag(), 7);
}
