#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Goto Line": the one-based number of a line, typed in digits only.
class TFrmGoto : public QDialog {
  Q_OBJECT
public:
  explicit TFrmGoto(QWidget *AOwner);

  // The number OK read, or -1 after Cancel; 0 while the dialog has not been answered.
  qint32 LineNumber = 0;

  void OKButtonClick();
  void CancelButtonClick();

  QLineEdit *Ed_LineNumber;
  QPushButton *OKButton, *CancelButton;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
};
