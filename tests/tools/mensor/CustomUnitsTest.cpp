#include "tools/mensor/Form_NewUnit.h"
#include "tools/mensor/Form_configure.h"

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/MensorFixture.h"
#include "tests/support/ScopedCLocale.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

class CustomUnitsTest : public MensorTest {
protected:
  // The rows of the user's conversions: from, to, factor, offset.
  std::vector<std::tuple<int, int, double, double>> Conversions() const {
    std::vector<std::tuple<int, int, double, double>> rows;
    TTable table(TDatabase(UserFolder()), CustomConversionTableName);
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
      rows.emplace_back(table.FieldByName("tblCustomUnit_ID_From").AsInteger(),
                        table.FieldByName("tblCustomUnit_ID_To").AsInteger(), table.FieldByName("Factor").AsFloat(),
                        table.FieldByName("Offset").AsFloat());
    return rows;
  }
  QStringList UnitNames() const {
    QStringList names;
    for (const TMensorUnit &unit : Tables().CustomUnits())
      names << unit.Name;
    return names;
  }
  // The target of the name chosen in the unit dialog's list, as the user picks it.
  static void ChooseTarget(TForm_NewUnit &ADialog, const QString &AName) {
    ADialog.Cbo_to->setCurrentIndex(ADialog.Cbo_to->findText(AName));
    ADialog.Cbo_toChange();
  }
  static void Type(TqvFloatEdit *AEdit, const QString &AText) {
    AEdit->setText(AText);
    emit AEdit->textEdited(AText);
  }
  TScopedCLocale Locale;
};

TEST_F(CustomUnitsTest, DeletingAUnitDeletesItsConversionsBothWays) {
  const int a = Tables().AppendUnit("Alpha"), b = Tables().AppendUnit("Beta"), c = Tables().AppendUnit("Gamma");
  Tables().AppendConversion(a, b, 2, 0);
  Tables().AppendConversion(c, a, 3, 0);
  Tables().AppendConversion(b, c, 4, 0);
  int refills = 0;
  TForm_configure list(Tables(), nullptr, [&] { ++refills; });
  ASSERT_EQ(list.ListVUnit->topLevelItemCount(), 3);
  list.ListVUnit->setCurrentItem(list.ListVUnit->topLevelItem(0));
  Boxes.QueueAnswer(mbYes);
  list.But_DeleteClick();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Are you sure you want to delete the Custom Unit: Alpha"});
  EXPECT_EQ(UnitNames(), (QStringList{"Beta", "Gamma"}));
  EXPECT_EQ(Conversions(), (std::vector<std::tuple<int, int, double, double>>{{b, c, 4, 0}}));
  EXPECT_EQ(list.ListVUnit->topLevelItemCount(), 2);
  EXPECT_EQ(refills, 1);

  // Without a selection nothing goes.
  Boxes.Clear();
  list.ListVUnit->setCurrentItem(nullptr);
  list.But_DeleteClick();
  list.But_EditClick();
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Please select the unit to be deleted.",
                                                 "Please select the Unit to be edited."}));
}

// Typed against the stored direction, the values are stored turned round, and the pair
// reopens as typed; the window converts in the direction typed.
TEST_F(CustomUnitsTest, ValuesTypedAgainstTheStoredDirectionReopenAsTyped) {
  const int a = Tables().AppendUnit("Alpha"), b = Tables().AppendUnit("Beta");
  Tables().AppendConversion(b, a, 4, 1);
  {
    TForm_NewUnit edit(Tables(), nullptr, a);
    EXPECT_EQ(edit.windowTitle(), "Edit Custom Unit");
    EXPECT_EQ(edit.Cbo_to->count(), 1);
    ChooseTarget(edit, "Beta");
    EXPECT_EQ(edit.Ed_Factor->text(), "0.25");
    EXPECT_EQ(edit.Ed_Offset->text(), "-0.25");
    Type(edit.Ed_Factor, "2");
    Type(edit.Ed_Offset, "10");
    edit.But_ApplyClick();
    EXPECT_FALSE(edit.But_Apply->isEnabled());
  }
  EXPECT_EQ(Conversions(), (std::vector<std::tuple<int, int, double, double>>{{b, a, 0.5, -5}}));
  TForm_NewUnit again(Tables(), nullptr, a);
  ChooseTarget(again, "Beta");
  EXPECT_EQ(again.Ed_Factor->text(), "2");
  EXPECT_EQ(again.Ed_Offset->text(), "10");
  ChooseCategory("Custom Units");
  ASSERT_TRUE(ChooseUnits("Alpha", "Beta"));
  EXPECT_EQ(Convert("5"), "20");
  EXPECT_TRUE(Boxes.Texts().empty());
}

// A save with a factor but no offset keeps the unit it saved and asks for the offset; a
// factor of 0 is asked for again; the first conversion added closes the dialog.
TEST_F(CustomUnitsTest, ASaveStoresTheUnitFirstAndTheConversionOnlyWhenWhole) {
  Tables().AppendUnit("Alpha");
  TForm_NewUnit add(Tables(), nullptr, 0);
  EXPECT_EQ(add.windowTitle(), "Add a New Custom Unit");
  EXPECT_FALSE(add.Ed_Factor->isEnabled());
  add.Ed_UnitName->setText("Beta");
  ChooseTarget(add, "Alpha");
  EXPECT_TRUE(add.Ed_Factor->isEnabled());
  Type(add.Ed_Factor, "3");
  add.But_ApplyClick();
  EXPECT_EQ(UnitNames(), (QStringList{"Alpha", "Beta"}));
  EXPECT_TRUE(add.EditMode());
  Type(add.Ed_Factor, "0");
  Type(add.Ed_Offset, "0");
  add.But_OkClick();
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Please specify the Offset.", "Please specify the Factor."}));
  EXPECT_TRUE(Conversions().empty());
  EXPECT_EQ(add.result(), QDialog::Rejected);
  Type(add.Ed_Factor, "3");
  add.But_OkClick();
  EXPECT_EQ(add.result(), QDialog::Accepted);
  EXPECT_EQ(Conversions(), (std::vector<std::tuple<int, int, double, double>>{{2, 1, 3, 0}}));
  EXPECT_EQ(UnitNames(), (QStringList{"Alpha", "Beta"}));
}

// Names are compared without regard to letter case, and stored exactly as typed: quotes and
// the table's own column names included.
TEST_F(CustomUnitsTest, NamesAreUniqueWhateverTheirCaseAndStoredAsTyped) {
  Tables().AppendUnit("Alpha");
  TForm_NewUnit add(Tables(), nullptr, 0);
  add.Ed_UnitName->setText("ALPHA");
  EXPECT_FALSE(add.SaveUnit());
  add.Ed_UnitName->setText("");
  EXPECT_FALSE(add.SaveUnit());
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"The unit name already exists. Please specify a different name.",
                                                 "Please specify a unit name."}));
  add.Ed_UnitName->setText("Name");
  EXPECT_TRUE(add.SaveUnit());
  add.Ed_UnitName->setText("5\" pipe 'x'");
  EXPECT_TRUE(add.SaveUnit());
  EXPECT_EQ(UnitNames(), (QStringList{"Alpha", "5\" pipe 'x'"}));
}

// Entering the target list with a new name asks to create the unit; the dialog then edits it.
TEST_F(CustomUnitsTest, EnteringTheTargetListOffersToCreateTheUnitNamed) {
  Tables().AppendUnit("Alpha");
  TForm_NewUnit add(Tables(), nullptr, 0);
  add.Ed_UnitName->setText("alpha");
  Boxes.QueueAnswer(mbYes);
  add.Cbo_toEnter();
  add.Ed_UnitName->setText("Beta");
  Boxes.QueueAnswer(mbYes);
  add.Cbo_toEnter();
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Would you like to create the unit name you specfied",
                                                 "The unit name exist. Please specify a different name",
                                                 "Would you like to create the unit name you specfied"}));
  EXPECT_EQ(UnitNames(), (QStringList{"Alpha", "Beta"}));
  EXPECT_TRUE(add.EditMode());
  EXPECT_EQ(add.UnitId(), 2);
  EXPECT_FALSE(add.But_Apply->isEnabled());
}

} // namespace
