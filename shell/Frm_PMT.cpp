/*
 * Builds and drives the dialog in which the accounts of a user list are shown, added, edited,
 * deleted and saved. Setup must run before a row is selected or an add, edit, delete or save is
 * started, because these use the list and the signed-in user through pointers that are null until
 * then. RefreshUsers rebuilds the rows in list order, so a row's position doubles as the user's
 * index, and FSelectedIndex carries it from a selection to the edit and delete commands. Those
 * commands and adding raise FChanged, saving clears it, and done() consults it when the dialog
 * closes.
 */
#include "shell/Frm_PMT.h"

#include "components/FormStatePersist.h"
#include "foundation/ConfigTable.h"
#include "foundation/Frm_User.h"
#include "foundation/MessageBoxes.h"
#include "office/foundation/DelimitedString.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Serves both as the label of the row that starts an addition and as the text by which IsAddRow
// recognises that row.
const QString AddNewUser = QStringLiteral("Add New User");

// The five row pictures: a user, the signed-in user, the add row, another signed-in user and a
// built-in user.
QIcon UserIcon(int image) {
  // Indexed by TUserImage, so the order must follow that enumeration and image must lie in 0 to 4.
  // A new image value needs its own colour here.
  static const QColor colours[] = {QColor(90, 120, 200), QColor(40, 160, 60), QColor(230, 170, 30),
                                   QColor(200, 80, 60), QColor(130, 130, 130)};
  QPixmap pixmap(32, 32);
  // A new pixmap has undefined content, so it is cleared before anything is painted on it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colours[image]);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(10, 2, 12, 12));
  painter.drawRoundedRect(QRect(4, 16, 24, 14), 6, 6);
  // Adds a plus over the lower right of the figure: two strokes crossing at (24, 25), each
  // reaching 5 pixels to either side.
  if (image == TFrm_PMT::uiAddNewUser) {
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(24, 20, 24, 30);
    painter.drawLine(19, 25, 29, 25);
  }
  return QIcon(pixmap);
}

// The dialog's and the user list's errors are shown and the dialog stays open.
void Guarded(const std::function<void()> &command) {
  // Whatever derives from std::exception ends here instead of unwinding through Qt's signal and
  // event delivery, which does not support that.
  try {
    command();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

QAction *Action(QObject *owner, const char *name, const QString &text, const QString &hint) {
  auto *action = new QAction(text, owner);
  action->setObjectName(QLatin1String(name));
  action->setToolTip(hint);
  action->setStatusTip(hint);
  return action;
}

} // namespace

TFrm_PMT::TFrm_PMT(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_PMT"));
  setWindowTitle(QStringLiteral("Users and Passwords"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  actAdd = Action(this, "actAdd", QStringLiteral("Add..."), QStringLiteral("Add new user"));
  actEdit = Action(this, "actEdit", QStringLiteral("Edit..."), QStringLiteral("Edit user"));
  actDelete = Action(this, "actDelete", QStringLiteral("Delete..."), QStringLiteral("Delete user"));
  actSave = Action(this, "actSave", QStringLiteral("Save"), QStringLiteral("Save (Ctrl+S)"));
  actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  actLargeIcons = Action(this, "actLargeIcons", QStringLiteral("Large Icons..."), QStringLiteral("Large icon view"));
  actSmallIcons = Action(this, "actSmallIcons", QStringLiteral("Small Icons..."), QStringLiteral("Small icon view"));
  actReport = Action(this, "actReport", QStringLiteral("Report..."), QStringLiteral("Report view"));
  actExit = Action(this, "actExit", QStringLiteral("E&xit"), QStringLiteral("Exit Users and Password Management"));

  auto *menus = new QMenuBar(this);
  QMenu *file = menus->addMenu(QStringLiteral("&File"));
  file->addAction(actSave);
  file->addSeparator();
  file->addAction(actExit);
  QMenu *users = menus->addMenu(QStringLiteral("&Users"));
  users->addActions({actAdd, actEdit, actDelete});
  QMenu *view = menus->addMenu(QStringLiteral("&View"));
  view->addActions({actLargeIcons, actSmallIcons, actReport});

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->addActions({actLargeIcons, actSmallIcons, actReport, actSave, actAdd, actEdit, actDelete});
  // A separate action gives the toolbar button its own hint. It triggers actExit, so menu and
  // toolbar both end in close().
  QAction *exitButton = ToolBar1->addAction(actExit->text());
  exitButton->setToolTip(QStringLiteral("Exit User and Password Management"));
  connect(exitButton, &QAction::triggered, actExit, &QAction::trigger);

  ListView_Users = new QTreeWidget(this);
  ListView_Users->setObjectName(QStringLiteral("ListView_Users"));
  ListView_Users->setRootIsDecorated(false);
  ListView_Users->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView_Users->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Access Level"), QStringLiteral("Full Name"),
                                   QStringLiteral("Phone"), QStringLiteral("E-mail")});
  const int widths[] = {100, 85, 160, 100, 160};
  for (int c = 0; c < 5; ++c)
    ListView_Users->setColumnWidth(c, widths[c]);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menus);
  layout->addWidget(ToolBar1);
  layout->addWidget(ListView_Users, 1);
  layout->addWidget(StatusBar1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Two minutes, in milliseconds. A tick that comes before Setup does nothing, because
  // RefreshUsers returns when there is no list.
  Timer1->setInterval(120000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();

  // The commands that work on the list can throw, so they run through Guarded; the view switches
  // below only change widget settings and are connected directly.
  connect(actAdd, &QAction::triggered, this, [this] { Guarded([this] { actAddExecute(); }); });
  connect(actEdit, &QAction::triggered, this, [this] { Guarded([this] { actEditExecute(); }); });
  connect(actDelete, &QAction::triggered, this, [this] { Guarded([this] { actDeleteExecute(); }); });
  connect(actSave, &QAction::triggered, this, [this] { Guarded([this] { actSaveExecute(); }); });
  connect(actLargeIcons, &QAction::triggered, this, [this] { SetViewStyle(vsIcon); });
  connect(actSmallIcons, &QAction::triggered, this, [this] { SetViewStyle(vsSmallIcon); });
  connect(actReport, &QAction::triggered, this, [this] { SetViewStyle(vsReport); });
  // Closing a visible QDialog goes through reject() to done(), so this path also meets the
  // question about unsaved changes.
  connect(actExit, &QAction::triggered, this, &QDialog::close);
  connect(ListView_Users, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *item) { ListView_UsersSelectItem(item); });
  connect(ListView_Users, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { ListView_UsersDblClick(); }); });

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("Frm_PMT");
  FormStatePersist1->Loaded();
  resize(640, 360);
}

// Both pointers are checked before anything is stored, so a failed call leaves the earlier state
// as it was. The list and user must outlive their use here, since only the pointers are kept.
void TFrm_PMT::Setup(TUserList *list, TUserRec *user) {
  if (!list)
    throw EFrm_PMT(QStringLiteral("User list is not assigned."));
  if (!user)
    throw EFrm_PMT(QStringLiteral("Current user is not assigned."));
  FList = list;
  FUser = user;
  // Taken before any command can alter the list.
  FList->TakeSnapshot();
  FChanged = false;
  actAdd->setEnabled(FUser->AccessLevel == alSupervisor);
  actDelete->setEnabled(false);
  actEdit->setEnabled(false);
  // Supervisors, users and operators may save, except an operator signed in as Guest; a student
  // gets the action disabled.
  actSave->setEnabled(FUser->AccessLevel == alSupervisor || FUser->AccessLevel == alUser ||
                      (FUser->AccessLevel == alOperator && FUser->UserName != QLatin1String("Guest")));
  RefreshUsers();
}

// The level and ID of the signed-in user, handed to the list and the sub-dialogs along with each
// request for a change.
TActingUser TFrm_PMT::Actor() const { return {FUser->AccessLevel, FUser->ID}; }

void TFrm_PMT::ReadUsersLoggedOn() {
  QStringList lines;
  // Without a configuration table, or when the read fails, partial results are dropped and nobody
  // counts as signed in.
  if (TConfigTable *config = ConfigTable(); !config || !config->ReadUsersLoggedOn(lines))
    lines.clear();
  FLoggedOn.clear();
  // A line of several fields names the signed-in user in its second.
  TDelimitedString fields;
  fields.SetDelimiter(QLatin1Char(','));
  fields.SetTextQualifier(QLatin1Char('"'));
  for (const QString &line : lines) {
    fields.SetText(line);
    // A line such as "A1,Ann" yields Ann, while a line with the single field "Ann" is taken whole.
    FLoggedOn << (fields.Count() > 1 ? fields.GetStrField(1) : line);
  }
}

bool TFrm_PMT::IsSignedIn(const QString &name) const { return FLoggedOn.contains(name, Qt::CaseInsensitive); }

bool TFrm_PMT::IsAddRow(const QTreeWidgetItem *item) const {
  return item && item->text(0).compare(AddNewUser, Qt::CaseInsensitive) == 0;
}

void TFrm_PMT::RefreshUsers() {
  if (!FList)
    return;
  ReadUsersLoggedOn();
  // Clearing and refilling would otherwise send selection changes to ListView_UsersSelectItem.
  // With signals blocked, FSelectedIndex keeps its value although the rows it was taken from are
  // replaced.
  const QSignalBlocker quiet(ListView_Users);
  ListView_Users->clear();
  int others = 0;
  for (int i = 0; i < FList->Count(); ++i) {
    const TUserRec &user = FList->Items(i);
    auto *row = new QTreeWidgetItem(ListView_Users, {user.UserName, AccessLevelName(user.AccessLevel), user.FullName,
                                                     user.Telephone, user.EMail});
    int image = uiUser;
    // The user's own name is tested first, so it is not counted in others; the title adds it back
    // with the + 1.
    if (user.UserName == FUser->UserName)
      image = uiSignedIn;
    else if (IsSignedIn(user.UserName)) {
      image = uiOtherSignedIn;
      ++others;
    } else if (IsBuiltInUserName(user.UserName))
      image = uiBuiltIn;
    row->setData(0, ImageRole, image);
    row->setIcon(0, UserIcon(image));
  }
  // With others at 0 the title reads "1 user is logged on", with 2 it reads "3 users are logged
  // on".
  setWindowTitle(QStringLiteral("User & Password Management [%1 user%2 logged on]")
                     .arg(others + 1)
                     .arg(others == 0 ? QStringLiteral(" is") : QStringLiteral("s are")));
  // The add row comes after the users, so the earlier row positions still equal list indexes.
  // ListView_UsersDblClick also relies on it being last.
  if (FUser->AccessLevel == alSupervisor) {
    auto *add = new QTreeWidgetItem(ListView_Users, {AddNewUser});
    add->setData(0, ImageRole, int(uiAddNewUser));
    add->setIcon(0, UserIcon(uiAddNewUser));
  }
}

void TFrm_PMT::ListView_UsersSelectItem(QTreeWidgetItem *item) {
  // When no row is current, the last index and the state of the actions stay as they are.
  if (!item)
    return;
  // Read again here because somebody may have signed in since the last refresh, and such a user
  // must not be offered for deletion.
  ReadUsersLoggedOn();
  FSelectedIndex = ListView_Users->indexOfTopLevelItem(item);
  const bool addRow = IsAddRow(item);
  actEdit->setEnabled(!addRow);
  const QString name = item->text(0);
  actDelete->setEnabled(FUser->AccessLevel == alSupervisor && !IsBuiltInUserName(name) && !IsSignedIn(name) &&
                        !addRow);
}

// Making the row current raises currentItemChanged, which updates FSelectedIndex and the actions.
// An index without a row is ignored, as topLevelItem returns null for it.
void TFrm_PMT::SelectRow(int index) {
  if (QTreeWidgetItem *item = ListView_Users->topLevelItem(index))
    ListView_Users->setCurrentItem(item);
}

void TFrm_PMT::actAddExecute() {
  TFrm_User form(this);
  form.SetUserList(FList, Actor());
  if (form.exec() != QDialog::Accepted)
    return;
  FSelectedIndex = FList->Count() - 1;
  RefreshUsers();
  // Must follow the refresh, which discards the old rows and with them any selection.
  SelectRow(FList->LastIndex());
  FChanged = true;
}

void TFrm_PMT::actEditExecute() {
  if (FList->Count() == 0)
    throw EFrm_PMT(QStringLiteral("The collection contains no value to edit."));
  const TUserRec &selected = FList->Items(FSelectedIndex);
  const bool self = selected.ID == FUser->ID;
  // Decides between altering and merely viewing. Students may alter nothing, supervisors may alter
  // others, and the rest only themselves. A record listed as signed in is closed to everyone but
  // its own user, Guest and Web are closed to all, and Supervisor opens only to the account of
  // that name. A user-level account with ID 7 thus gets true for record 7 and false for record 8.
  const bool mayChange = FUser->AccessLevel != alStudent && (FUser->AccessLevel == alSupervisor || self) &&
                         (!IsSignedIn(selected.UserName) || self) && selected.UserName != QLatin1String("Guest") &&
                         selected.UserName != QLatin1String("Web") &&
                         (selected.UserName != QLatin1String("Supervisor") ||
                          FUser->UserName == QLatin1String("Supervisor"));
  const bool locked = selected.UserName == QLatin1String("Supervisor");
  TFrm_EditUser form(this);
  form.Setup(FList, FSelectedIndex, Actor(), !mayChange, locked);
  if (form.exec() != QDialog::Accepted)
    return;
  RefreshUsers();
  // The flag is only raised here, so accepting an edit that changed nothing does not hide earlier
  // unsaved changes.
  if (form.Changed())
    FChanged = true;
}

void TFrm_PMT::actDeleteExecute() {
  if (FList->Count() == 0)
    throw EFrm_PMT(QStringLiteral("The collection is empty."));
  const QString name = FList->Items(FSelectedIndex).UserName;
  if (!ConfirmYesNo(QStringLiteral("Are you sure you want to delete ") + name))
    return;
  // If the list refuses by throwing, the lines below are skipped and FChanged is not raised.
  FList->Delete(FSelectedIndex, Actor());
  RefreshUsers();
  FChanged = true;
}

void TFrm_PMT::actSaveExecute() {
  FList->Save();
  // Cleared only once Save has returned; if it throws, closing still asks about the changes.
  FChanged = false;
}

// The same tree widget serves all three styles. Outside the report the header and all columns but
// the name are hidden, and only vsIcon uses 32-pixel icons.
void TFrm_PMT::SetViewStyle(TViewStyle style) {
  FViewStyle = style;
  ListView_Users->setHeaderHidden(style != vsReport);
  for (int c = 1; c < ListView_Users->columnCount(); ++c)
    ListView_Users->setColumnHidden(c, style != vsReport);
  const int size = style == vsIcon ? 32 : 16;
  ListView_Users->setIconSize(QSize(size, size));
}

void TFrm_PMT::ListView_UsersDblClick() {
  // Only a supervisor has the add row. With four users it stands at index 4 of 5 rows, so 4 == 5 -
  // 1 starts an addition; for other levels the last row is an ordinary user.
  if (FUser->AccessLevel == alSupervisor && FSelectedIndex == ListView_Users->topLevelItemCount() - 1)
    actAddExecute();
  else
    actEditExecute();
}

void TFrm_PMT::Timer1Timer() { RefreshUsers(); }

void TFrm_PMT::keyPressEvent(QKeyEvent *event) {
  // The key calls the command directly rather than through the action, so the enabled state set by
  // the selection has to be tested here.
  if (event->key() == Qt::Key_Delete && actDelete->isEnabled() && FUser && FUser->AccessLevel == alSupervisor) {
    Guarded([this] { actDeleteExecute(); });
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrm_PMT::done(int result) {
  if (FChanged && FList) {
    // Any answer other than Yes reverts the list.
    if (MessageDialog(TMessageKind::Confirmation, QStringLiteral("Would you like to save the changes you have made?"),
                      mbYes | mbNo) == mbYes)
      actSaveExecute();
    else
      FList->RevertChanges();
    // Reset on both branches, so a further call to done() does not ask again.
    FChanged = false;
  }
  QDialog::done(result);
}
