#include "protection/studies/coordination/PDResultsForm.h"

#include "foundation/MessageTable.h"
#include "tests/support/ProtectionModuleFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// The relay results window over result rows written as the protection study writes them.
class PDResultsFormTest : public ProtectionModuleTest {
protected:
  static constexpr int StudySeq = 3, Stage = 2;

  void SetUp() override {
    ProtectionModuleTest::SetUp();
    InstallMessageCatalogue();
  }
  void TearDown() override {
    Form.reset();
    FreeMessageTable();
    ProtectionModuleTest::TearDown();
  }
  // The device's result row with REALVALn = n + 0.123456.
  void ResultRow(int seq, std::initializer_list<std::pair<int, double>> overrides = {}) {
    TTable er(Working(), WorkingTableName(TNetworkTableKind::ER, Net, 0));
    er.Open();
    er.Append();
    const int key[] = {Net, 0, TProtectionModule::ProtectionStudyType, StudySeq, Stage, tcProtectionDevice, seq, 0, 0};
    for (int i = 0; i < 9; ++i)
      er.Fields(i).SetAsInteger(key[i]);
    for (int n = 1; n <= 32; ++n)
      er.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(n + 0.123456);
    for (const auto &[n, value] : overrides)
      er.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(value);
    er.Post();
  }
  TPDResultsForm &Show(int seq, int kind, int decimals) {
    Form = std::make_unique<TPDResultsForm>();
    Form->Setup(Net, 0, TProtectionModule::ProtectionStudyType, StudySeq, Stage, tcProtectionDevice, seq, kind, decimals);
    return *Form;
  }
  QStringList ShownTitles() const {
    QStringList titles;
    for (QGroupBox *group : Form->GroupBoxes)
      if (!group->isHidden())
        titles << group->title();
    return titles;
  }
  static QString Title(int number) { return GetMessageText(6, 13005, number); }

  std::unique_ptr<TPDResultsForm> Form;
};

TEST_F(PDResultsFormTest, TheDisplayFormatHoldsAHashPerDecimal) {
  const struct {
    int Decimals;
    const char *Format;
    double Value;
    const char *Shown;
  } cases[] = {{0, "0", 2.4, "2"}, {3, "0.###", 1.23456, "1.235"}, {3, "0.###", 0.5, "0.5"}, {2, "0.##", 4, "4"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(PDDisplayFormat(c.Decimals), QLatin1String(c.Format));
    EXPECT_EQ(FormatPDValue(PDDisplayFormat(c.Decimals), c.Value), QLatin1String(c.Shown));
  }
}

TEST_F(PDResultsFormTest, ARelayShowsAGroupPerStageBitInTheEnginesOrder) {
  Device(1, 4, Key(70, 4), {{"INTVAL5", 1 | 8}, {"ELEMENT_NAME", "OC-1"}});
  ResultRow(1, {{8, 1}});
  TPDResultsForm &form = Show(1, 4, 3);
  EXPECT_EQ(ShownTitles(), (QStringList{Title(1112), Title(1118)}));
  EXPECT_TRUE(form.windowTitle().endsWith(": OC-1"));
  // Group 2 shows the second block: its current (REALVAL10) in three decimals, its status whole.
  EXPECT_EQ(form.Values[1][TPDResultsForm::rI]->text(), QStringLiteral("10.123"));
  EXPECT_EQ(form.Values[1][TPDResultsForm::rStatus]->text(), QStringLiteral("9"));
  // The first block's current transformer saturates: its per-unit caption is red.
  EXPECT_TRUE(form.Captions[0][TPDResultsForm::rIpu]->styleSheet().contains("red"));
  EXPECT_FALSE(form.Captions[1][TPDResultsForm::rIpu]->styleSheet().contains("red"));
  EXPECT_EQ(form.Captions[0][TPDResultsForm::rIpu]->text(), SplitLabelText(Title(1103), 1));
}

TEST_F(PDResultsFormTest, TripUnitsAndFusesTakeTheirOwnGroups) {
  const int32_t key = Key(71, 17);
  Device(1, 17, key, {{"INTVAL4", 1}});
  Device(2, 17, key, {{"INTVAL4", 0}});
  Device(3, 11, key);
  for (int seq : {1, 2, 3})
    ResultRow(seq);
  const struct {
    int Seq, Kind;
    QStringList Titles;
  } cases[] = {{1, 17, {Title(1118)}},
               {2, 17, {Title(1112), Title(1114), Title(1113)}},
               {3, 11, {Title(1112), Title(1114), Title(1113)}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Seq);
    Show(c.Seq, c.Kind, 2);
    EXPECT_EQ(ShownTitles(), c.Titles);
  }
  EXPECT_EQ(Form->Captions[0][TPDResultsForm::rIpu]->text(), SplitLabelText(Title(1103), 2));
}

TEST_F(PDResultsFormTest, AMissingRowIsToldAndShowsNothing) {
  Device(1, 4, Key(70, 4));
  TPDResultsForm &form = Show(1, 4, 2);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{QStringLiteral("Error locating results.")});
  EXPECT_TRUE(form.Values[0][TPDResultsForm::rI]->text().isEmpty());
}

TEST_F(PDResultsFormTest, TheLabelHalvesAreTakenAroundTheBackslash) {
  EXPECT_EQ(SplitLabelText("Current / CT Rating: \\ Current / Rating:", 1), QStringLiteral("Current / CT Rating:"));
  EXPECT_EQ(SplitLabelText("Current / CT Rating: \\ Current / Rating:", 2), QStringLiteral("Current / Rating:"));
  EXPECT_EQ(SplitLabelText("Plain", 1), QStringLiteral("Plain"));
}

TEST_F(PDResultsFormTest, ClosingHidesTheWindow) {
  Device(1, 4, Key(70, 4));
  ResultRow(1);
  TPDResultsForm &form = Show(1, 4, 2);
  form.show();
  form.CloseButton->click();
  EXPECT_TRUE(form.isHidden());
}
