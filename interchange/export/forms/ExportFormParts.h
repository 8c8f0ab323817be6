#pragma once

#include <QString>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TFormStatePersist;

// The controls the export dialogs are made of: the output file with its Select... button, the
// progress, the three library options and OK and Close.
struct TExportFormParts {
  QLabel *Lab_OutFile = nullptr;
  QLineEdit *Ed_OutFile = nullptr;
  QPushButton *But_Select = nullptr;
  QLabel *Lab_Progress = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QCheckBox *Chk_IncKeyIDandVersion = nullptr;
  QCheckBox *Chk_IncMemo = nullptr;
  QCheckBox *Chk_IncDocList = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Close = nullptr;
  TFormStatePersist *FormStatePersist1 = nullptr;

  // Puts the controls on the form in its layout, which then keeps the form at its size: the
  // options in the group box when one is given, else straight below the progress. The options
  // are checked at first; the form's state keeps them as "IncKeyIDandVersion", "IncMemo" and
  // "IncDocList" and is restored at once.
  void MakeExportFormParts(QDialog &form, QVBoxLayout &layout, QWidget *optionsBox = nullptr);
  // The save dialog over the form on the output file: the filter, the remembered filter index
  // and the current extension as its default. True when the user chose a file; the index is
  // then the one chosen.
  bool SelectExportFile(QDialog &form, const QString &filter, int &filterIndex, const QString &currentExt,
                        QString &fileName) const;
};
