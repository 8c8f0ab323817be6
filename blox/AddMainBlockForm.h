#pragma once

#include <QDialog>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormStatePersist;

// The common base of the block dialogs that ask for a block's label: the label box and OK
// and Cancel. A dialog built on it puts its own controls above and below the label.
class TfrmAddBlockMain : public QDialog {
public:
  static constexpr int MaxLabelLength = 20;

  explicit TfrmAddBlockMain(QWidget *AOwner);
  ~TfrmAddBlockMain() override;

  void GetLabelText(QString &AText) const;
  // Takes the text without its leading and trailing blanks.
  void SetLabelText(const QString &AText);
  QLineEdit *LabelEdit() const { return Ed_SLabel; }
  QPushButton *OKButton() const { return But_OK; }

  // OK closes only when FormCloseQuery allows it.
  void accept() override;

protected:
  virtual bool FormCloseQuery() { return true; }
  QBoxLayout *AboveLabel() const { return FAbove; }
  QBoxLayout *BelowLabel() const { return FBelow; }

  QLabel *Lab_SLabel;
  QLineEdit *Ed_SLabel;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  TFormStatePersist *FormStatePersist1;

private:
  QBoxLayout *FAbove;
  QBoxLayout *FBelow;
};
