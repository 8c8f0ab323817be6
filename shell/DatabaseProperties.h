#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TOpenDBFile;

// The size of a database as the properties window writes it: megabytes with two decimals
// above one megabyte, otherwise whole kilobytes, then the bytes with their thousands marked.
QString DatabaseSizeText(qint64 bytes);
// The bytes of every file of the network database's tables (folder with its separator).
qint64 NetworkDatabaseSize(const QString &folder, const QString &name);

// The name, place and size of the current network database, and its networks with the
// libraries each uses.
class TForm_DatabaseProperties : public QDialog {
public:
  explicit TForm_DatabaseProperties(QWidget *parent = nullptr);

  // Who has the database open; none leaves "View Users" disabled.
  void SetTracker(TOpenDBFile *tracker) { FTracker = tracker; }

  QLabel *Lab_DbName;
  QLabel *Lab_DbLocation;
  QLabel *Lab_DbSize;
  QPlainTextEdit *Memo;
  QPushButton *But_ViewUsers;
  QPushButton *But_Print;
  QPushButton *But_Close;

  void FormShow();
  void But_ViewUsersClick();
  void Lab_DbLocationClick();
  void But_PrintClick();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ListNetworks(const QString &folder, const QString &name);
  TOpenDBFile *FTracker = nullptr;
  QString FFolder;
};
