#include "components/qvComboBox.h"

#include "foundation/MessageTable.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

TTableSchema ComboKeysSchema() {
  TTableSchema s;
  s.Fields = {{"ID", TFieldType::ftInteger}, {"NAME", TFieldType::ftString, 120}};
  s.KeyFieldCount = 1;
  return s;
}

TTableSchema ComboRowSchema() {
  TTableSchema s;
  s.Fields = {{"ID", TFieldType::ftInteger}, {"MATERIAL", TFieldType::ftInteger}, {"SIZE", TFieldType::ftFloat}};
  s.KeyFieldCount = 1;
  return s;
}

} // namespace

class qvComboBoxTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Db = std::make_unique<TDatabase>(Root());
    Db->CreateTable("Keys.DB", ComboKeysSchema());
    Db->CreateTable("Rows.DB", ComboRowSchema());
    Rows = std::make_unique<TTable>(*Db, "Rows.DB");
    Rows->Open();
    Rows->Append();
    Rows->FieldByName("ID").SetAsInteger(1);
    Rows->FieldByName("MATERIAL").SetAsInteger(2);
    Rows->FieldByName("SIZE").SetAsFloat(1.5);
    Rows->Post();
  }
  void AddKey(int id, const QString &name) {
    TTable keys(*Db, "Keys.DB");
    keys.Open();
    keys.Append();
    keys.FieldByName("ID").SetAsInteger(id);
    keys.FieldByName("NAME").SetAsString(name);
    keys.Post();
  }
  // The catalogue of the product key "KAVRO" in the configuration folder.
  void InstallCatalogue(const QString &source) {
    QFile file(Root() + "/messages.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.toUtf8());
    file.close();
    QDir().mkpath(Root() + "/cfg");
    WriteMessageCatalogue(Root() + "/messages.txt", Root() + "/cfg/messages.db");
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\KAVRO");
    reg.WriteString("Configuration Directory", Root() + "/cfg/");
  }
  std::unique_ptr<TDatabase> Db;
  std::unique_ptr<TTable> Rows;
};

TEST_F(qvComboBoxTest, SortedKeysAndLongTexts) {
  AddKey(1, "B");
  AddKey(2, "A");
  AddKey(3, QString(100, 'x'));
  TQuery query(*Db);
  query.SetSQL("SELECT ID, NAME FROM Keys.DB ORDER BY ID");
  TqvComboBox box;
  box.SetSorted(true);
  box.SetQuery(&query);
  box.LoadItems();
  EXPECT_FALSE(query.Active());
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemText(0), "A");
  EXPECT_EQ(box.itemText(2), QString(80, 'x'));
  box.SetSelectedKey(2);
  EXPECT_EQ(box.currentText(), "A");
  EXPECT_EQ(box.GetSelectedKey(), 2);
  box.SetSelectedKey(99);
  EXPECT_EQ(box.GetSelectedKey(), 2) << "an unknown key keeps the selection";
  box.SetSelectedKey(-1);
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.GetSelectedKey(), -1);
}

TEST_F(qvComboBoxTest, LookupBoxKeepsTheMessageNumberInItsField) {
  InstallCatalogue("12\t4\t1\tsteel\n12\t4\t2\tAluminium\n12\t4\t3\tCopper\n");
  TqvMessagesLookupComboBox box;
  box.setObjectName("Cmb_Material");
  box.SetMessageType(12);
  box.SetMessageContext(9);
  box.Loaded();
  EXPECT_EQ(box.count(), 0) << "a context without messages";
  EXPECT_EQ(box.GetSelectedKey(), -1);
  box.SetMessageContext(4);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemText(0), "Aluminium");

  box.SetDataSource(Rows.get());
  box.SetDataField("MATERIAL");
  EXPECT_EQ(box.currentText(), "Aluminium");

  box.show();
  QApplication::setActiveWindow(&box);
  box.setFocus();
  box.setCurrentIndex(box.findText("Copper"));
  emit box.activated(box.currentIndex());
  EXPECT_EQ(Rows->State(), TDataSetState::dsEdit);
  box.clearFocus();
  QApplication::processEvents();
  EXPECT_EQ(Rows->FieldByName("MATERIAL").AsInteger(), 3);

  QTest::keyRelease(&box, Qt::Key_Delete);
  EXPECT_TRUE(Rows->FieldByName("MATERIAL").IsNull());
  EXPECT_EQ(box.currentIndex(), -1);
  Rows->Cancel();
  box.DataLink().DataChanged();
  EXPECT_EQ(box.currentText(), "Aluminium");

  box.SetReadOnly(true);
  QTest::keyClick(&box, Qt::Key_Down);
  QTest::keyRelease(&box, Qt::Key_Delete);
  EXPECT_EQ(box.currentText(), "Aluminium");
  EXPECT_EQ(Rows->State(), TDataSetState::dsBrowse);
}

TEST_F(qvComboBoxTest, FloatBoxShowsItsDecimals) {
  TqvFloatComboBox box;
  box.SetDecimalPlaces(2);
  const struct {
    double Value;
    const char *Text;
  } cases[] = {{1.256, "1.26"}, {2.50, "2.5"}, {3, "3"}, {-4, "0"}};
  for (const auto &c : cases) {
    box.SetValue(c.Value);
    EXPECT_EQ(box.currentText(), c.Text) << c.Value;
  }
  box.SetDecimalPlaces(9);
  EXPECT_EQ(box.DecimalPlaces(), 6);
}

TEST_F(qvComboBoxTest, NumericBoxTakesWholeNumbersAndHonoursAReadOnlyField) {
  TqvNumericComboBox box;
  box.AddItem("12");
  box.AddItem("1a");
  box.AddItem("-3");
  EXPECT_EQ(box.count(), 1);
  box.lineEdit()->clear();
  QTest::keyClicks(box.lineEdit(), "4-x2");
  EXPECT_EQ(box.currentText(), "42");

  box.SetDataSource(Rows.get());
  box.SetDataField("MATERIAL");
  EXPECT_EQ(box.currentText(), "2");
  box.DataLink().SetFieldReadOnly(true);
  QTest::keyClicks(box.lineEdit(), "7");
  EXPECT_EQ(box.currentText(), "2");
  EXPECT_EQ(Rows->State(), TDataSetState::dsBrowse);

  box.DataLink().SetFieldReadOnly(false);
  box.lineEdit()->end(false);
  QTest::keyClicks(box.lineEdit(), "7");
  EXPECT_EQ(box.currentText(), "27");
  EXPECT_EQ(Rows->State(), TDataSetState::dsEdit);
  box.DataLink().UpdateRecord();
  EXPECT_EQ(Rows->FieldByName("MATERIAL").AsInteger(), 27);
}
