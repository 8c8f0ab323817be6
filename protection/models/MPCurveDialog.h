#pragma once

#include <QDialog>

class QBoxLayout;
class QPushButton;

// What both multi-point curve dialogs stand on: their five buttons, made once with their
// names and hints. OK, Clear, Load and Export call the dialog's handlers of those names;
// Cancel rejects.
class TMPCurveDialog : public QDialog {
  Q_OBJECT
public:
  using QDialog::QDialog;

  virtual void But_OKClick() = 0;
  virtual void But_ClearClick() = 0;
  virtual void But_LoadClick() = 0;
  virtual void But_ExportClick() = 0;

protected:
  // Makes the buttons at the end of the row.
  void AddCurveButtons(QBoxLayout *row);

  QPushButton *But_OK = nullptr;
  QPushButton *But_Clear = nullptr;
  QPushButton *But_Export = nullptr;
  QPushButton *But_Load = nullptr;
  QPushButton *But_Cancel = nullptr;
};
