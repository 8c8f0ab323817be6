#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>

// Chooses the file in an open or save dialog as its user would: its folder, its name typed in
// the name box, then the dialog's button. False when the dialog is no file dialog.
inline bool ChooseFile(QDialog &dialog, const QString &file) {
  auto *chooser = qobject_cast<QFileDialog *>(&dialog);
  if (!chooser)
    return false;
  chooser->setDirectory(QFileInfo(file).path());
  chooser->findChild<QLineEdit *>("fileNameEdit")->setText(QFileInfo(file).fileName());
  QMetaObject::invokeMethod(chooser, "accept");
  return true;
}
