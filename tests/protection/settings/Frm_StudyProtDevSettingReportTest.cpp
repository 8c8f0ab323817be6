#include "protection/settings/Frm_StudyProtDevSettingReport.h"

#include "components/qvGrid.h"
#include "protection/settings/core/ProtDevSettingColl.h"
#include "tests/support/SettingReportFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class StudyProtDevSettingReportTest : public SettingReportTest {
protected:
  TFrm_StudyProtDevSettingReport *OpenForm(int studySeq = NewStudySeq) {
    ShowProtSettingForm(*Window, studySeq);
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_StudyProtDevSettingReport *>(top); form && form->isVisible())
        return form;
    return nullptr;
  }
  static QStringList Names(const TProtDevSettingColl &devices) {
    QStringList names;
    for (int i = 0; i < devices.Count(); ++i)
      names << devices.GetItem(i)->ElementName;
    return names;
  }
  bool Told(const QString &text) const {
    for (const QString &shown : Boxes.Texts())
      if (shown.contains(text))
        return true;
    return false;
  }
};

TEST_F(StudyProtDevSettingReportTest, ABusbarPickTogglesItsDevicesAndTheButtonsFollowTheList) {
  TFrm_StudyProtDevSettingReport *form = OpenForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Chk_SaveResults->isChecked());
  const auto buttonsOn = [form] {
    return form->But_Run->isEnabled() && form->But_Delete->isEnabled() && form->But_Clear->isEnabled();
  };
  EXPECT_FALSE(form->But_Run->isEnabled() || form->But_Delete->isEnabled() || form->But_Clear->isEnabled());
  // Busbar 4 holds breaker 22 and fuse 33; switch 20 is no breaker and trip unit 35 no device.
  EXPECT_EQ(form->ElementPicked(tcBusbar, 4, true), 0);
  EXPECT_EQ(Names(form->Devices()), (QStringList{"ACB22", "F33"}));
  EXPECT_EQ(form->ElementPicked(tcBusbar, 4, true), 0);
  EXPECT_TRUE(Names(form->Devices()).isEmpty());
  EXPECT_EQ(form->ElementPicked(tcSwitch, 21, true), 0); // a breaker without trip units
  EXPECT_EQ(form->ElementPicked(tcSwitch, 22, true), 0);
  EXPECT_EQ(form->ElementPicked(0, 0, false), 1);
  EXPECT_EQ(form->Lab_NumDevices->text(), "1");
  EXPECT_TRUE(buttonsOn());

  form->But_AddAllClick();
  EXPECT_EQ(Names(form->Devices()), (QStringList{"ACB22", "F33", "M34", "R30", "R31", "R32"}));
  EXPECT_EQ(form->Sg_DeviceList->GetCellText(0, 2), "F33");
  form->Sg_DeviceList->MoveTo(0, 2);
  form->But_DeleteClick();
  EXPECT_EQ(form->Devices().Count(), 5);
  form->But_ClearClick();
  EXPECT_FALSE(buttonsOn());
  EXPECT_EQ(form->Sg_DeviceList->RowCount(), 2);
}

TEST_F(StudyProtDevSettingReportTest, AnEmptyChoiceIsRefusedAndARunKeepsTheChoiceAndShowsTheReport) {
  TFrm_StudyProtDevSettingReport *form = OpenForm();
  ASSERT_NE(form, nullptr);
  EnterText(*form->DBEd_StudyTitle, QStringLiteral("Settings"));
  form->But_RunClick();
  EXPECT_TRUE(Told(QStringLiteral("Please select at least one protection device or circuit breaker.")));
  EXPECT_TRUE(ShownResults.empty());

  form = OpenForm();
  ASSERT_NE(form, nullptr);
  EnterText(*form->DBEd_StudyTitle, QStringLiteral("Settings"));
  form->ElementPicked(tcBusbar, 4, true);
  const QByteArray chosen = form->Devices().SaveToBlob();
  form->But_RunClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(ShownResults.size(), 1u);
  EXPECT_EQ(std::get<0>(ShownResults[0]), TFrm_StudyProtDevSettingReport::SettingReportStudyType);
  const int studySeq = std::get<1>(ShownResults[0]);
  TTable ss(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SS, Net, State));
  ss.Open();
  ASSERT_TRUE(ss.FindKey({Net, State, 104, studySeq, 0}));
  EXPECT_EQ(ss.FieldByName("EXTRADATA1").AsBytes().toHex(), chosen.toHex());
  TTable sr(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  EXPECT_TRUE(sr.FindKey({Net, State, 104, studySeq, 0}));
}

TEST_F(StudyProtDevSettingReportTest, AStoredChoiceLoadsWithoutTheDevicesDeletedSince) {
  AddSetup(State, 5, QStringLiteral("Stored"),
           {{"EXTRADATA1", TProtDevSettingColl::BlobOfKeys({{tcProtectionDevice, 99}, {tcProtectionDevice, 33}})}}, 104);
  TFrm_StudyProtDevSettingReport *form = OpenForm(5);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Names(form->Devices()), QStringList{"F33"});
  EXPECT_EQ(form->DBEd_StudyTitle->text(), "Stored");
}

} // namespace
