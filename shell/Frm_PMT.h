#pragma once

#include "foundation/UserList.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFormStatePersist;

KAVRO_EXCEPTION(EFrm_PMT, Exception)

// The users and passwords dialog: every user of the list with access level and contact
// details; adding, editing, viewing, deleting and saving, each within the rights of the
// signed-in user's level.
class TFrm_PMT : public QDialog {
public:
  // The images of the rows.
  enum TUserImage { uiUser = 0, uiSignedIn = 1, uiAddNewUser = 2, uiOtherSignedIn = 3, uiBuiltIn = 4 };
  enum TViewStyle { vsIcon, vsSmallIcon, vsReport };
  static constexpr int ImageRole = Qt::UserRole + 1;

  explicit TFrm_PMT(QWidget *owner = nullptr);

  QTreeWidget *ListView_Users;
  QToolBar *ToolBar1;
  QStatusBar *StatusBar1;
  QTimer *Timer1;
  QAction *actAdd, *actEdit, *actDelete, *actSave, *actLargeIcons, *actSmallIcons, *actReport, *actExit;
  TFormStatePersist *FormStatePersist1;

  // The list and the signed-in user's record stay the caller's.
  void Setup(TUserList *list, TUserRec *user);
  void RefreshUsers();
  bool Changed() const { return FChanged; }
  TViewStyle ViewStyle() const { return FViewStyle; }
  int SelectedIndex() const { return FSelectedIndex; }

  void actAddExecute();
  void actEditExecute();
  void actDeleteExecute();
  void actSaveExecute();
  void SetViewStyle(TViewStyle style);
  void ListView_UsersSelectItem(QTreeWidgetItem *item);
  void ListView_UsersDblClick();
  void Timer1Timer();

  // Closing with unsaved changes asks whether to save them; No goes back to the last saved list.
  void done(int result) override;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void ReadUsersLoggedOn();
  bool IsSignedIn(const QString &name) const;
  bool IsAddRow(const QTreeWidgetItem *item) const;
  void SelectRow(int index);
  TActingUser Actor() const;

  TUserList *FList = nullptr;
  TUserRec *FUser = nullptr;
  int FSelectedIndex = -1;
  bool FChanged = false;
  QStringList FLoggedOn;
  TViewStyle FViewStyle = vsReport;
};
