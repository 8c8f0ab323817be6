#include "elementforms/controls/GroupComboBox.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Switches in groups 2 and 7 (one deleted row in group 5), a bus section in group 2 and a
// switch without a group, the element table on the second switch.
class GroupComboBoxTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    AddElement(tcSwitch, 1, "SW1", {{"INTVAL2", 2}});
    AddElement(tcSwitch, 2, "SW2", {{"INTVAL2", 7}});
    AddElement(tcSwitch, 3, "SW3", {{"INTVAL2", 5}, {"RECTYPE", -1}});
    AddElement(tcBusSection, 1, "BS1", {{"INTVAL2", 2}});
    AddElement(tcSwitch, 4, "SW4");
    AddElement(tcLine, 1, "L1", {{"INTVAL2", 9}});
    table = std::make_unique<TTable>(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    table->SetIndexName("TCIndex");
    table->Open();
    ASSERT_TRUE(table->FindKey({tcSwitch, 2}));
  }
  TGroupComboBox *Create(bool editable = true) {
    return TGroupComboBox::CreateInKAVRO(&parent, table.get(), 8, 20, 80, {tcSwitch, tcBusSection},
                                         QStringLiteral("INTVAL2"), editable, true,
                                         [this](bool changed) { changes += changed ? 1 : 0; });
  }
  static QStringList Items(const QComboBox &box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
      items << box.itemText(i);
    return items;
  }

  QWidget parent;
  std::unique_ptr<TTable> table;
  int changes = 0;
};

TEST_F(GroupComboBoxTest, OffersTheGroupsInUseAndShowsTheRowsGroup) {
  TGroupComboBox *box = Create();
  EXPECT_EQ(Items(*box), (QStringList{"2", "7"}));
  EXPECT_EQ(box->currentText(), "7");
  EXPECT_EQ(changes, 0);
}

TEST_F(GroupComboBoxTest, DigitsOnlyTypedOrPasted) {
  TGroupComboBox *box = Create();
  QLineEdit *edit = box->lineEdit();
  edit->clear();
  QTest::keyClicks(edit, "a");
  EXPECT_EQ(box->currentText(), "");
  const struct {
    const char *Clipboard, *Shown;
  } pastes[] = {{"12", "12"}, {"1-2", ""}};
  for (const auto &p : pastes) {
    edit->clear();
    QGuiApplication::clipboard()->setText(QLatin1String(p.Clipboard));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->currentText(), QLatin1String(p.Shown)) << p.Clipboard;
  }
  box->SetText("12");
  box->SetText("4x");
  EXPECT_EQ(box->currentText(), "12");
  box->SetText("3");
  EXPECT_EQ(box->currentText(), "3");
  EXPECT_GT(changes, 0);
}

TEST_F(GroupComboBoxTest, StoresTheGroupOrNone) {
  TGroupComboBox *box = Create();
  box->SetText("3");
  box->StoreValue();
  EXPECT_EQ(table->State(), TDataSetState::dsEdit);
  EXPECT_EQ(table->FieldByName("INTVAL2").AsInteger(), 3);
  box->SetText("");
  box->StoreValue();
  EXPECT_TRUE(table->FieldByName("INTVAL2").IsNull());
}

TEST_F(GroupComboBoxTest, MembersOfTheShownGroupDeletedRowsIncluded) {
  AddElement(tcSwitch, 5, "SW5", {{"INTVAL2", 0}});
  TGroupComboBox *box = Create();
  const struct {
    const char *Group;
    int Members;
  } cases[] = {{"2", 2}, {"5", 1}, {"7", 1}, {"9", 0}, {"", 1}};
  for (const auto &c : cases) {
    box->SetText(QLatin1String(c.Group));
    EXPECT_EQ(box->MemberCount(), c.Members) << c.Group;
  }
}

TEST_F(GroupComboBoxTest, NeedsATable) {
  try {
    TGroupComboBox::CreateInKAVRO(&parent, nullptr, 0, 0, 50, {tcSwitch}, "INTVAL2", true, true, {});
    FAIL() << "created without a table";
  } catch (const EGroupComboBox &e) {
    EXPECT_EQ(MessageOf(e), "TGroupComboBox.CreateInKAVRO: Table must be assigned.");
  }
}
