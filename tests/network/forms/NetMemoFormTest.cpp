/*
 * Opens the memo form on a one-record table and checks how its text travels between the MEMO
 * column and the edit box. In view mode the form shows the text and offers no way to store it. In
 * edit mode Apply or OK writes the text into the record but leaves the record unposted, so the
 * caller has to call Post.
 */
#include "network/forms/NetMemoForm.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/Controls.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class NetMemoFormTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TTableSchema schema;
    schema.Fields = {{"ID", TFieldType::ftInteger}, {"MEMO", TFieldType::ftMemo}};
    schema.KeyFieldCount = 1;
    TDatabase db(Root());
    db.CreateTable("Nets.DB", schema);
    Table = std::make_unique<TTable>(db, "Nets.DB");
    Table->Open();
    // The record is posted here, so a later dsEdit state can come only from the form.
    Table->Append();
    Table->FieldByName("ID").SetAsInteger(1);
    Table->FieldByName("MEMO").SetAsString("first line\nsecond line");
    Table->Post();
  }
  std::unique_ptr<TTable> Table;
};

TEST_F(NetMemoFormTest, ViewShowsTheMemoReadOnly) {
  TNetMemoForm form;
  form.Setup("Network Memo", "MEMO", *Table, true);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Network Memo [VIEW]");
  EXPECT_EQ(Control<QPlainTextEdit>(form, "Memo1")->toPlainText(), "first line\nsecond line");
  EXPECT_TRUE(Control<QPlainTextEdit>(form, "Memo1")->isReadOnly());
  EXPECT_FALSE(Control<QPushButton>(form, "But_OK")->isVisible());
  EXPECT_FALSE(Control<QPushButton>(form, "But_Apply")->isVisible());
  EXPECT_TRUE(Control<QPushButton>(form, "But_Print")->isVisible());
  EXPECT_EQ(Control<QPushButton>(form, "But_Cancel")->text(), "&Close");
}

TEST_F(NetMemoFormTest, EditAppliesIntoTheColumn) {
  TNetMemoForm form;
  form.Setup("Network Memo", "MEMO", *Table, false);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Network Memo [EDIT]");
  auto *apply = Control<QPushButton>(form, "But_Apply");
  EXPECT_FALSE(apply->isEnabled());
  auto *memo = Control<QPlainTextEdit>(form, "Memo1");
  // The cursor goes to the end first, so the typed character lands after the existing text.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "!");
  EXPECT_TRUE(apply->isEnabled());
  QTest::mouseClick(apply, Qt::LeftButton);
  // The column holds the new text while the table is still in edit state; Post in the last line
  // completes the change.
  EXPECT_EQ(Table->State(), TDataSetState::dsEdit);
  EXPECT_EQ(Table->FieldByName("MEMO").AsString(), "first line\nsecond line!");
  EXPECT_FALSE(apply->isEnabled());
  Table->Post();
}

TEST_F(NetMemoFormTest, ShowNetMemoFormReturnsTheModalResult) {
  // ShowNetMemoForm blocks until the form closes, so the input is queued beforehand. The zero
  // timer fires inside the modal event loop, when the form can be found among the top-level
  // widgets.
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TNetMemoForm *>(w)) {
        auto *memo = Control<QPlainTextEdit>(*form, "Memo1");
        memo->selectAll();
        QTest::keyClicks(memo, "replaced");
        QTest::mouseClick(Control<QPushButton>(*form, "But_OK"), Qt::LeftButton);
      }
  });
  EXPECT_EQ(ShowNetMemoForm("Study Memo", "MEMO", *Table, false), QDialog::Accepted);
  EXPECT_EQ(Table->FieldByName("MEMO").AsString(), "replaced");
  Table->Post();
}
