#include "netdb/forms/ChangeEditForm.h"

#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QLineEdit>

#include <gtest/gtest.h>

// OK keeps the dialog open for a blank name and for the old name in any case; the name given
// comes back trimmed.
TEST(ChangeEditForm, ANewNameMustBeGivenAndDifferFromTheOld) {
  TRecordedMessageBoxes boxes;
  QStringList refused;
  TModalDialogAnswerer answer([&](QDialog &dialog) {
    auto &form = dynamic_cast<TChangeEditForm &>(dialog);
    for (const char *typed : {"  ", "grid", "Grid 2 "}) {
      form.Ed_NewName->setText(typed);
      form.OKButtonClick();
      if (form.isVisible())
        refused << boxes.Texts().back();
    }
  });
  QString name = "Grid";
  ASSERT_TRUE(AskNewNetworkName(name));
  EXPECT_EQ(name, "Grid 2");
  EXPECT_EQ(refused, (QStringList{"Please specify a new name.", "Please ensure that the new name is not the same as the old."}));
}
