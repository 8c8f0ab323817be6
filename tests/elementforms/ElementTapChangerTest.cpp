/*
 * Drives the tap changer form through its controls: a test sets up a library key, opens the form
 * on a winding, waits until it is ready, types target voltages, presses Accept and reads back the
 * stored row or the recorded message boxes. The key has to be chosen before the form opens,
 * because a new form asks for it by itself while it gets ready.
 */
#include "elementforms/ElementTapChanger.h"
#include "tests/support/ElementKeyFormFixture.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

// Tap changers on transformer T1's windings, whose winding 2 stands on busbar 2.
class ElementTapChangerFormTest : public ElementKeyFormTest {
protected:
  // A key from -10 % to +10 % in 1.25 % steps with the additional taps given.
  int32_t TapKey(int keyId, double additionalTaps) {
    return ChooseKey(tcTapChanger, 0, keyId,
                     {{"REALVAL1", -10.0}, {"REALVAL2", 10.0}, {"REALVAL3", 1.25}, {"REALVAL4", additionalTaps}});
  }
  // INTVAL1 of the stored row later tells which winding was passed: 2 for tcWinding2, 1 for
  // tcWinding1.
  TElementMainForm *NewTapChanger(int seq, int winding = tcWinding2) {
    return OpenForm(tcTapChanger, 0, seq, TElementMainForm::ModeNew, {2, 0, winding});
  }
  // Clears the boxes before typing, so the returned texts come from this attempt alone and an
  // empty result means it was not refused.
  std::vector<QString> Accept(TElementMainForm *form, const QString &low, const QString &high) {
    Boxes.Clear();
    Type(form, "DBEdit_LoTargetV", low);
    Type(form, "DBEdit_HiTargetV", high);
    Click(form, "Button_Accept");
    return Boxes.Texts();
  }
};

TEST(TapChangerAdditionalTapsText, OnlyNoneTwoAndFourHaveAText) {
  // The odd counts catch a lookup that rounds to 2 or 4, and -2 catches one that drops the sign.
  for (int taps : {1, 3, 5, -2})
    EXPECT_TRUE(TapChangerAdditionalTapsText(taps).isEmpty()) << taps;
}

TEST_F(ElementTapChangerFormTest, ANewTapChangerSitsOnItsWindingAndControlsItsBusbar) {
  TapKey(1, 2);
  TElementMainForm *form = NewTapChanger(1);
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  // One selection has run although no button was clicked.
  EXPECT_EQ(Selections, 1);
  EXPECT_EQ(Control<QLabel>(form, "Label_AddTaps_val")->text(), GetMessageText(5, 8013, 11));
  EXPECT_EQ(Control<QLabel>(form, "Label_TapInc_val")->text(), "1.25");
  EXPECT_EQ(Control<QLabel>(form, "Label_CtrlBus_val")->text(), "BUS33");
  EXPECT_TRUE(Accept(form, "0.95", "1.05").empty());
  EXPECT_EQ(Stored(tcTapChanger, 1, "INTVAL1").toInt(), 2);
  EXPECT_EQ(Stored(tcTapChanger, 1, "BUSBAR1").toInt(), 2);
  EXPECT_EQ(Stored(tcTapChanger, 1, "BUSBAR2").toInt(), 2);
}

TEST_F(ElementTapChangerFormTest, TargetsAndCompensationAreChecked) {
  TapKey(1, 0);
  TElementMainForm *form = NewTapChanger(1);
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  int count = 0;
  // The & marks the shortcut letter in a caption; the messages name the field without it.
  const QString low = GetMessageText(5, 8013, 2).remove('&'), high = GetMessageText(5, 8013, 3).remove('&');
  const QString between = FormatMessageText(5, 8001, 18, {low, "0", high}, count);
  // The low target must lie strictly between 0 and the high one, so equal targets and a low target
  // of 0 give the same message.
  EXPECT_EQ(Accept(form, "1.05", "1.05"), std::vector<QString>{between});
  EXPECT_EQ(form->focusWidget()->objectName(), "DBEdit_LoTargetV");
  EXPECT_EQ(Accept(form, "0", "1.05"), std::vector<QString>{between});
  // The high target is compared with 0 first: 0.95 is not below 0 either, yet only this message
  // appears.
  EXPECT_EQ(Accept(form, "0.95", "0"), std::vector<QString>{FormatMessageText(5, 8001, 17, {high, "0"}, count)});
  // With compensation the impedance must not be negative; without it negative values are not
  // looked at, and stay hidden.
  auto *compensation = Control<QComboBox>(form, "ComboBox_CompInd");
  compensation->setCurrentIndex(1);
  EXPECT_TRUE(Control(form, "DBEdit_CompR")->isVisibleTo(form));
  Type(form, "DBEdit_CompR", "-1");
  Type(form, "DBEdit_CompX", "-2");
  // Both values are negative but one box comes up, so checking stops at the first refusal.
  EXPECT_EQ(Accept(form, "0.95", "1.05"),
            std::vector<QString>{FormatMessageText(5, 8001, 19, {GetMessageText(5, 8013, 30).remove('&'), "0"}, count)});
  compensation->setCurrentIndex(0);
  EXPECT_FALSE(Control(form, "DBEdit_CompR")->isVisibleTo(form));
  EXPECT_TRUE(Accept(form, "0.95", "1.05").empty());
  // The hidden -1 is stored all the same; INTVAL3 of 0 records that compensation is off.
  EXPECT_DOUBLE_EQ(Stored(tcTapChanger, 1, "REALVAL3").toDouble(), -1);
  EXPECT_EQ(Stored(tcTapChanger, 1, "INTVAL3").toInt(), 0);
}

TEST_F(ElementTapChangerFormTest, AnUnknownNumberOfAdditionalTapsIsReported) {
  TapKey(1, 3);
  TElementMainForm *form = NewTapChanger(1, tcWinding1);
  ASSERT_NE(form, nullptr);
  AwaitFormReady(form);
  // The report comes while the form gets ready and does not block the Accept below.
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Invalid AddTaps value"});
  EXPECT_TRUE(Control<QLabel>(form, "Label_AddTaps_val")->text().isEmpty());
  EXPECT_TRUE(Accept(form, "0.95", "1.05").empty());
  EXPECT_EQ(Stored(tcTapChanger, 1, "INTVAL1").toInt(), 1);
}
