/*
 * Exercises the view, add and edit forms for user-defined fields against a real field manager and
 * the installed message catalogue. Modal forms run through RunForm: a handler fills in the
 * controls and presses OK while the form is open, and the result tells whether the definition was
 * accepted. The tests then compare the manager's fields with the message boxes recorded on the
 * way. A refused definition must leave the manager as it was and the form open.
 */
#include "network/forms/UserDefinedFieldForm.h"

#include "components/ValidatedEdits.h"
#include "components/foundation/NumericRanges.h"
#include "foundation/MessageTable.h"
#include "network/UserDefinedFields.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <functional>

namespace {

// Type code under which the tests file their fields; it also appears as the group number [1] in
// the duplicate caption message.
constexpr int Busbars = 1;

// Builds a definition with no limits set. A text field gets a length of 20, while other types
// carry UdfNotSet because a character count has no meaning for them.
TUserDefinedField Definition(int tabOrder, const QString &caption, uint8_t type) {
  TUserDefinedField f;
  f.Typecode = Busbars;
  f.TabOrder = tabOrder;
  f.Caption = caption;
  f.FieldType = type;
  f.MaxChars = type == ftUdfString ? 20 : UdfNotSet;
  return f;
}

// Selects by index, and the tests pass enum values as that index, so the order of the combo
// entries has to match the enums.
void Choose(QDialog &form, const char *combo, int index) { Control<QComboBox>(form, combo)->setCurrentIndex(index); }

void ClickOK(QDialog &form) { QTest::mouseClick(Control<QPushButton>(form, "But_OK"), Qt::LeftButton); }

} // namespace

class UserDefinedFieldFormTest : public CatalogueTest {
protected:
  // The catalogue must be written before a form is built, since the forms take their units and
  // questions from it.
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteInstalledCatalogue(Root(), sourcepaths::MessagesTxt());
  }
  // Runs the add or edit form on the manager; inside, the handler fills and presses as a
  // person would. Whether the form closed with OK.
  bool RunForm(const std::function<bool(TFrm_UserDefinedFieldAddEdit &)> &open,
               const std::function<void(QDialog &)> &handler) {
    // The answerer has to exist before open is called, because open does not return until the
    // modal form has ended.
    TModalDialogAnswerer answerer(handler);
    TFrm_UserDefinedFieldAddEdit form;
    return open(form);
  }
  TUserDefinedFieldMgr Manager;
  TRecordedMessageBoxes Boxes;
};

TEST_F(UserDefinedFieldFormTest, UnitsAreTheCatalogueTextsAboveFiftySorted) {
  TFrm_UserDefinedFieldView form;
  auto *units = Control<QComboBox>(form, "Cbo_Units");
  // Two entries are the least that give the loop below a pair to compare.
  ASSERT_GT(units->count(), 1);
  // Strictly smaller neighbours prove both the order and that no two units differ merely in case.
  for (int i = 1; i < units->count(); ++i)
    EXPECT_LT(units->itemText(i - 1).compare(units->itemText(i), Qt::CaseInsensitive), 0);
  // The questions of the same context are not units.
  EXPECT_EQ(units->findText(GetMessageText(5, 8036, 1)), -1);
  EXPECT_NE(units->findText("kV"), -1);
  EXPECT_EQ(units->lineEdit()->maxLength(), UdfUnitsMax);
}

TEST_F(UserDefinedFieldFormTest, OnlyThePageOfTheChosenTypeIsShown) {
  TFrm_UserDefinedFieldView form;
  auto *pages = Control<QStackedWidget>(form, "PageControl1");
  const struct {
    int Type;
    const char *Page;
  } cases[] = {{ftUdfNotSet, "Tab_None"},
               {ftUdfFloat, "Tab_FloatProperties"},
               {ftUdfInteger, "Tab_IntegerProperties"},
               {ftUdfString, "Tab_StringProperties"}};
  // Each type value serves as the combo index, and the page is compared by object name, so the
  // order of the pages does not matter.
  for (const auto &c : cases) {
    Choose(form, "Cbo_Type", c.Type);
    EXPECT_EQ(pages->currentWidget()->objectName(), c.Page);
  }
  // The two numeric pages share the sign box and the validation choice.
  Choose(form, "Cbo_Type", ftUdfFloat);
  // The shared controls exist once and move to the page being shown, so the ancestor check is made
  // after the matching type has been chosen.
  EXPECT_TRUE(Control<QWidget>(form, "Tab_FloatProperties")->isAncestorOf(Control<QComboBox>(form, "Cbo_Validation")));
  Choose(form, "Cbo_Type", ftUdfInteger);
  EXPECT_TRUE(Control<QWidget>(form, "Tab_IntegerProperties")->isAncestorOf(Control<QCheckBox>(form, "Chk_AllowNegative")));
}

TEST_F(UserDefinedFieldFormTest, ValidationKindEnablesItsLimitsAndBlanksTheOthers) {
  TFrm_UserDefinedFieldAddEdit form;
  form.show();
  auto *intMax = Control<TqvIntegerEdit>(form, "Ed_IntMaxVal");
  auto *floatMax = Control<TqvFloatEdit>(form, "Ed_FloatMaxVal");
  auto *intMin = Control<TqvIntegerEdit>(form, "Ed_IntMinVal");
  // This kind uses both limits, so the edits can be given values that the next choice should
  // remove.
  Choose(form, "Cbo_Validation", nvBetweenMinMax);
  intMax->SetValue(9);
  floatMax->SetValue(9.5);
  intMin->SetValue(1);

  // A minimum-only kind blanks the maximum in the integer and the float edit alike, whichever page
  // is showing, and leaves the minimum of 1 untouched.
  Choose(form, "Cbo_Validation", nvGtMin);
  EXPECT_FALSE(intMax->isEnabled());
  EXPECT_FALSE(floatMax->isEnabled());
  EXPECT_FALSE(Control<QWidget>(form, "Lab_MaxVal")->isEnabled());
  EXPECT_EQ(intMax->text(), "");
  EXPECT_EQ(floatMax->text(), "");
  EXPECT_EQ(intMin->Value(), 1);

  // Back to a kind with both limits: enabled again, and still empty.
  Choose(form, "Cbo_Validation", nvBetweenMinMax);
  EXPECT_TRUE(intMax->isEnabled());
  EXPECT_TRUE(floatMax->isEnabled());
  EXPECT_EQ(intMax->text(), "");
  // An empty limit edit reads as UdfNotSet, which is how a definition records that it has no such
  // limit.
  EXPECT_EQ(intMax->Value(), UdfNotSet);

  // The mirror case: a maximum-only kind clears the minimum that had survived so far.
  Choose(form, "Cbo_Validation", nvLtEquMax);
  EXPECT_FALSE(intMin->isEnabled());
  EXPECT_EQ(intMin->text(), "");
  EXPECT_TRUE(intMax->isEnabled());
}

TEST_F(UserDefinedFieldFormTest, AddedFieldTakesTheNextTabOrderAndTheLowestFreeNumber) {
  TUserDefinedField first = Definition(0, "Owner", ftUdfString);
  TUserDefinedField second = Definition(1, "Year", ftUdfInteger);
  Manager.AddField(first);
  Manager.AddField(second);
  // Removing Owner frees its number and moves Year up to tab order 0. The next field therefore
  // gets tab order 1, which is why it is looked up there further down.
  Manager.DeleteField(Busbars, 0);

  const bool added = RunForm([&](TFrm_UserDefinedFieldAddEdit &f) { return f.Add(Manager, Busbars); },
                             [](QDialog &form) {
                               EXPECT_EQ(form.windowTitle(), "User-defined Field [Add]");
                               TypeIntoEdit(form, "Ed_Caption", "Rating");
                               // The type is chosen before the validation kind, and both before
                               // the limit, so that the float page is showing and its minimum edit
                               // is enabled when the text is typed.
                               Choose(form, "Cbo_Type", ftUdfFloat);
                               Choose(form, "Cbo_Validation", nvGtEquMin);
                               TypeIntoEdit(form, "Ed_FloatMinVal", "2.5");
                               Control<QLineEdit>(form, "Ed_Symbol")->setText("Ir");
                               Control<QComboBox>(form, "Cbo_Units")->setCurrentText("kA");
                               ClickOK(form);
                             });
  ASSERT_TRUE(added);
  const TUserDefinedField *rating = Manager.FindByTabOrder(Busbars, 1);
  ASSERT_NE(rating, nullptr);
  EXPECT_EQ(rating->Caption, "Rating");
  EXPECT_EQ(rating->Number(), 1); // the deleted field's number is free again
  EXPECT_EQ(rating->Validation, nvGtEquMin);
  EXPECT_FLOAT_EQ(rating->MinValue, 2.5f);
  // The chosen kind has no maximum, so the field keeps the not-set marker, converted to float
  // because the limits are stored as floats.
  EXPECT_EQ(rating->MaxValue, float(UdfNotSet));
  EXPECT_EQ(rating->Symbol, "Ir");
  EXPECT_EQ(rating->Units, "kA");
}

TEST_F(UserDefinedFieldFormTest, RefusedDefinitionKeepsTheFormOpenWithItsReason) {
  // The first case has Field 0 and Field 1 in place, and "field 1" collides with the latter
  // because captions are compared without regard to case. The second fills the group to its
  // maximum, so no free number is left and the message reports 0.
  const struct {
    const char *Name;
    int Existing; // fields of the kind before the add
    const char *Caption;
    const char *Message;
  } cases[] = {
      {"duplicate caption", 2, "field 1", "The caption [field 1] is being used by another field in the group [1]. "
                                          "Duplicates are not allowed."},
      {"eleventh field", MaxUserDefinedFields, "New", "Invalid field number: 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one fixture, so fields and recorded boxes of the previous case must go
    // first.
    Manager.Clear();
    Boxes.Clear();
    for (int i = 0; i < c.Existing; ++i) {
      TUserDefinedField f = Definition(i, QString("Field %1").arg(i), ftUdfInteger);
      Manager.AddField(f);
    }
    bool stayedOpen = false;
    const bool added = RunForm([&](TFrm_UserDefinedFieldAddEdit &f) { return f.Add(Manager, Busbars); },
                               [&](QDialog &form) {
                                 TypeIntoEdit(form, "Ed_Caption", c.Caption);
                                 Choose(form, "Cbo_Type", ftUdfInteger);
                                 ClickOK(form);
                                 // Visibility is read inside the handler, directly after OK,
                                 // because the form is gone once RunForm returns.
                                 stayedOpen = form.isVisible();
                               });
    EXPECT_FALSE(added);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Message});
    EXPECT_EQ(Manager.Count(), c.Existing);
  }
}

TEST_F(UserDefinedFieldFormTest, EditToADuplicateCaptionIsRefused) {
  TUserDefinedField a = Definition(0, "Owner", ftUdfString);
  TUserDefinedField b = Definition(1, "Year", ftUdfInteger);
  Manager.AddField(a);
  Manager.AddField(b);
  bool stayedOpen = false;
  // The field at tab order 1 is Year; renaming it to OWNER clashes with Owner at tab order 0,
  // again regardless of case.
  const bool edited = RunForm([&](TFrm_UserDefinedFieldAddEdit &f) { return f.Edit(Manager, Busbars, 1); },
                              [&](QDialog &form) {
                                EXPECT_EQ(form.windowTitle(), "User-defined Field [Edit]");
                                EXPECT_EQ(Control<QLineEdit>(form, "Ed_Caption")->text(), "Year");
                                TypeIntoEdit(form, "Ed_Caption", "OWNER");
                                ClickOK(form);
                                stayedOpen = form.isVisible();
                              });
  EXPECT_FALSE(edited);
  EXPECT_TRUE(stayedOpen);
  // Stops the test before the first text is read if no box or more than one was recorded.
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("The caption [OWNER] is being used"));
  EXPECT_EQ(Manager.FindByTabOrder(Busbars, 1)->Caption, "Year");
}

TEST_F(UserDefinedFieldFormTest, TypeChangesThatLoseValuesAsk) {
  // Question is the number of the expected catalogue text: 2 for dropping decimals, 1 for leaving
  // the string type. Going from integer to float asks nothing.
  const struct {
    const char *Name;
    uint8_t From, To;
    int Question; // 0: none asked
  } cases[] = {
      {"integer to float", ftUdfInteger, ftUdfFloat, 0},
      {"float to integer", ftUdfFloat, ftUdfInteger, 2},
      {"string to integer", ftUdfString, ftUdfInteger, 1},
      {"string to float", ftUdfString, ftUdfFloat, 1},
  };
  for (const auto &c : cases) {
    // Both answers are run for each type change. Where nothing is asked, the queued answer must
    // make no difference.
    for (const TMessageButton answer : {mbNo, mbYes}) {
      SCOPED_TRACE(std::string(c.Name) + (answer == mbYes ? ", yes" : ", no"));
      Manager.Clear();
      Boxes.Clear();
      TUserDefinedField f = Definition(0, "Value", c.From);
      Manager.AddField(f);
      Boxes.QueueAnswer(answer);
      const bool edited = RunForm([&](TFrm_UserDefinedFieldAddEdit &form) { return form.Edit(Manager, Busbars, 0); },
                                  [&](QDialog &form) {
                                    Choose(form, "Cbo_Type", c.To);
                                    ClickOK(form);
                                  });
      const bool asked = c.Question != 0;
      EXPECT_EQ(Boxes.Texts(), asked ? std::vector<QString>{GetMessageText(5, 8036, c.Question)} : std::vector<QString>{});
      // The change goes through if no question came up or the answer was yes. For float to integer
      // with mbNo, asked is true and accepted false, so Edit returns false and the stored type
      // stays float.
      const bool accepted = !asked || answer == mbYes;
      EXPECT_EQ(edited, accepted);
      EXPECT_EQ(Manager.FindByTabOrder(Busbars, 0)->FieldType, accepted ? c.To : c.From);
      EXPECT_EQ(Manager.Count(), 1);
    }
  }
}

TEST_F(UserDefinedFieldFormTest, ViewShowsTheDefinitionWithOnlyCancelUsable) {
  TUserDefinedField f = Definition(3, "Length", ftUdfFloat);
  f.Validation = nvBetweenOrEquMinMax;
  // 1.5 and 7.25 have exact binary forms, so they pass from float to double unchanged and can be
  // compared as doubles below.
  f.MinValue = 1.5f;
  f.MaxValue = 7.25f;
  f.Required = true;
  f.Units = "km";
  TFrm_UserDefinedFieldView form;
  form.SetField(f);
  // The form must be shown before the search below, since isVisible is false for all children of a
  // hidden window.
  form.show();
  EXPECT_EQ(form.windowTitle(), "User-defined Field [View]");
  EXPECT_EQ(Control<QLineEdit>(form, "Ed_Caption")->text(), "Length");
  EXPECT_DOUBLE_EQ(Control<TqvFloatEdit>(form, "Ed_FloatMaxVal")->Value(), 7.25);
  EXPECT_EQ(Control<QComboBox>(form, "Cbo_Units")->currentText(), "km");
  EXPECT_TRUE(Control<QCheckBox>(form, "Chk_Required")->isChecked());
  QStringList usable;
  // Gathers what a user could reach with the Tab key. isEnabled and isVisible also take the
  // parents into account, so controls on a disabled or hidden page drop out.
  for (QWidget *w : form.findChildren<QWidget *>())
    if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
      usable << w->objectName();
  EXPECT_EQ(usable, QStringList{"But_Cancel"});
  EXPECT_EQ(Control<QPushButton>(form, "But_Cancel")->text(), "&Cancel");
  // The view form has no OK button at all, rather than a hidden one.
  EXPECT_EQ(form.findChild<QPushButton *>("But_OK"), nullptr);
}
