/*
 * Checks the dialogs that turn a chosen type into a library subclass or a relay model number. A
 * catalogue with the transformer texts is written before each subclass test, a dialog is built
 * without being run modally, and its controls are operated directly, after which the result code
 * and the number are read. Message boxes are recorded, so a test can check that none came or which
 * text did.
 */
#include "libraryforms/LibKeySelSubclassSelection.h"
#include "libraryforms/LibRelayModelSelection.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <functional>
#include <memory>

class LibKeySelSubclassTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue("5\t8020\t45\tTwo windings\n5\t8020\t46\tThree windings\n5\t8020\t47\tFour windings\n"
                   "5\t8011\t5\tInductor\n5\t8011\t6\tCapacitor\n5\t8011\t7\tResistor\n");
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(LibKeySelSubclassTest, ChosenItemGivesTheKindsSubclass) {
  // The field chosen is a zero-based index and subclass the number it must give. The two do not
  // keep one distance: the last shunt goes from 21 to 22, but the last transformer from 2 to 4,
  // the last series element from 2 to 2 and the middle trip unit from 1 to 18.
  struct Case {
    std::function<TFrm_LibKeySel_SubclassSelection *()> make;
    const char *caption;
    int items;
    int chosen;
    int subclass;
  } cases[] = {
      {[] { return new TFrm_LibKeySel_SubclassSelection_Tx; }, "Transformer Type Selection Form", 3, 2, 4},
      {[] { return new TFrm_LibKeySel_SubclassSelection_Shunt; }, "Shunt Type Selection Form", 22, 0, 1},
      {[] { return new TFrm_LibKeySel_SubclassSelection_Shunt; }, "Shunt Type Selection Form", 22, 21, 22},
      {[] { return new TFrm_LibKeySel_SubclassSelection_SeriesElement; }, "Series Element Type Selection", 3, 2, 2},
      {[] { return new TFrm_LibKeySel_SubclassSelection_Machine; }, "Machine Type Selection Form", 2, 1, 2},
      {[] { return new TFrm_LibKeySel_SubclassSelection_Switch; }, "Circuit Breaker Type Selection Form", 6, 5, 6},
      {[] { return new TFrm_LibKeySel_SubclassSelection_TripUnit; }, "Trip Unit Type Selection Form", 3, 1, 18},
  };
  for (const Case &c : cases) {
    std::unique_ptr<TFrm_LibKeySel_SubclassSelection> form(c.make());
    EXPECT_EQ(form->windowTitle(), c.caption);
    auto *types = Control<QComboBox>(*form, "Cb_Type");
    ASSERT_EQ(types->count(), c.items) << c.caption;
    types->setCurrentIndex(c.chosen);
    Control<QPushButton>(*form, "But_OK")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted) << c.caption;
    EXPECT_EQ(form->GetSubclass(), c.subclass) << c.caption;
  }
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(LibKeySelSubclassTest, TransformerChoicesComeFromTheCatalogueInOrder) {
  TFrm_LibKeySel_SubclassSelection_Tx form;
  auto *types = Control<QComboBox>(form, "Cb_Type");
  EXPECT_EQ(types->itemText(0), "Two windings");
  EXPECT_EQ(types->itemText(2), "Four windings");
}

TEST_F(LibKeySelSubclassTest, OkWithoutAChoiceKeepsTheDialogOpen) {
  TFrm_LibKeySel_SubclassSelection_Tx form;
  EXPECT_EQ(Control<QComboBox>(form, "Cb_Type")->currentText(), "");
  EXPECT_EQ(Control<QComboBox>(form, "Cb_Type")->placeholderText(), "Please select a type...");
  Control<QPushButton>(form, "But_OK")->click();
  // A result of 0 is also what an untouched dialog has, so the recorded message is what proves
  // that the click was handled.
  EXPECT_EQ(form.result(), 0);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select a type from the drop-down box."});
}

TEST_F(LibKeySelSubclassTest, RelayModelStartsAtMultiStageAndMapsEachChoice) {
  TFrm_LibRelayModelSelection form;
  EXPECT_EQ(form.GetRelayModel(), 40);
  const int expected[] = {4, 40, 400, 4000};
  // Button ids run from 0 to 3 in the order of the models, each ten times the one before; the
  // preset 40 is id 1.
  for (int i = 0; i < 4; ++i) {
    form.Models().button(i)->click();
    EXPECT_EQ(form.GetRelayModel(), expected[i]) << form.Models().button(i)->text().toStdString();
  }
}
