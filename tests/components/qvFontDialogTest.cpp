#include "components/qvFontDialog.h"

#include "tests/support/ModalDialogs.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>

#include <gtest/gtest.h>

// The font given stays exactly as given (even one the machine lacks) until the user confirms
// another in the dialog; the colour is kept beside it.
TEST(qvFontDialog, TheFontChangesOnlyWhenTheUserConfirms) {
  TqvFontDialog dialog;
  QFont given(QStringLiteral("No Such Font Family"));
  given.setPointSize(12);
  given.setBold(true);
  dialog.SetFont(given);
  dialog.SetColour(0x0000FF);
  QFont chosen = QApplication::font();
  chosen.setPointSize(20);
  for (const auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
    TModalDialogAnswerer answerer([&](QDialog &shown) {
      shown.findChild<QFontDialog *>()->setCurrentFont(chosen);
      shown.findChild<QDialogButtonBox *>()->button(button)->click();
    });
    const bool confirmed = dialog.Execute();
    EXPECT_EQ(confirmed, button == QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.Font().family(), confirmed ? chosen.family() : given.family());
    EXPECT_EQ(dialog.Font().pointSize(), confirmed ? 20 : 12);
    EXPECT_EQ(dialog.Colour(), 0x0000FF);
  }
}
