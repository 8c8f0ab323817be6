#include "components/pictures/qvDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(qvDialogsTest, ChoosingAnotherFileTypeRenamesTheTypedName) {
  TqvSaveDialog dialog;
  dialog.SetFilter("Windows Bitmap (*.bmp)|*.BMP|JPEG File (*.jpg)|*.JPG");
  EXPECT_EQ(dialog.nameFilters(), QStringList({"Windows Bitmap (*.BMP *.bmp)", "JPEG File (*.JPG *.jpg)"}));
  dialog.SetTypedName("plot.bmp");
  dialog.TypeChange(2);
  EXPECT_EQ(dialog.TypedName(), "plot.JPG");
  EXPECT_EQ(dialog.DefaultExt(), "JPG");
  // The user picks the first type in the dialog's own list.
  auto *types = dialog.findChild<QComboBox *>("fileTypeCombo");
  ASSERT_TRUE(types);
  types->setCurrentIndex(0);
  emit types->activated(0);
  EXPECT_EQ(dialog.FilterIndex(), 1);
  EXPECT_EQ(dialog.TypedName(), "plot.BMP");
}

TEST(qvDialogsTest, OpenDialogShowsItsOkCaption) {
  TqvOpenDialog dialog;
  dialog.SetTitle("Add Document");
  dialog.OkButtonCaption = "&Add";
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
  QString shown;
  QTimer::singleShot(0, [&] {
    shown = dialog.labelText(QFileDialog::Accept);
    dialog.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(shown, "&Add");
  EXPECT_EQ(dialog.Title(), "Add Document");
}
