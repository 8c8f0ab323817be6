#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TFormStatePersist;
class TTable;

// Shows or edits one memo column of a table's current row. The caller posts the row.
class TNetMemoForm : public QDialog {
  Q_OBJECT
public:
  explicit TNetMemoForm(QWidget *AParent = nullptr);

  void Setup(const QString &ACaption, const QString &AColumnName, TTable &ATable, bool AReadOnly);

public slots:
  void FormShow();
  void Memo1Change();
  void But_ApplyClick();
  void But_OKClick();
  void But_PrintClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QPlainTextEdit *Memo1;
  QPushButton *But_OK;
  QPushButton *But_Print;
  QPushButton *But_Apply;
  QPushButton *But_Cancel;
  TFormStatePersist *FormStatePersist1;
  TTable *FTable = nullptr;
  QString FColumnName;
};

// Makes the form, sets it up and shows it modally; the form frees itself when it closes.
int ShowNetMemoForm(const QString &ACaption, const QString &AColumnName, TTable &ATable, bool AReadOnly);
