#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TIniFile;

// The list of computers that have a shared database open, read from its tracking file.
// Viewing a user's details and printing the list are for the dialogs that hold the users:
// they connect to UserDetailsRequested and PrintRequested; the buttons are enabled only
// when something is connected.
class TOpenDatabasesForm : public QDialog {
  Q_OBJECT
public:
  explicit TOpenDatabasesForm(QWidget *parent = nullptr);

  // One row per section of the tracking file.
  void Fill(const QString &ADatabaseName, const TIniFile &ATrackingFile);
  int SortColumn() const { return FSortColumn; }

signals:
  void UserDetailsRequested(const QString &AProgramUser);
  void PrintRequested(QTreeWidget *AList, const QString &ATitle);

public slots:
  void List_UsersColumnClick(int AColumn);
  void List_UsersDblClick();
  void But_ViewUserClick();
  void But_PrintClick();

protected:
  void connectNotify(const QMetaMethod &signal) override;

private:
  void Sort();

  QTreeWidget *List_Users;
  QLabel *Lab_User_Count;
  QPushButton *But_ViewUser;
  QPushButton *But_Print;
  QPushButton *But_Close;
  int FSortColumn = 0;
};

// The dialogs that hold the users live above this unit: the program names once how each new
// list of open databases is connected to them.
using TOpenDatabasesFormHook = std::function<void(TOpenDatabasesForm &AForm)>;
void SetOpenDatabasesFormHook(TOpenDatabasesFormHook AHook);
void ConnectOpenDatabasesForm(TOpenDatabasesForm &AForm);
