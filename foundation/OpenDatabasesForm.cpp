#include "foundation/OpenDatabasesForm.h"

#include "foundation/OpenDBFile.h"
#include "platform/registry/IniFile.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ProgramUserColumn = 2;

// The list view orders rows by the plain code order of the column's text, as its compare
// event does, not by the locale.
class TUserRow : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem &other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseSensitive) < 0;
  }
};

} // namespace

TOpenDatabasesForm::TOpenDatabasesForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OpenDatabasesForm"));
  List_Users = new QTreeWidget(this);
  List_Users->setObjectName(QStringLiteral("List_Users"));
  List_Users->setRootIsDecorated(false);
  List_Users->setSelectionBehavior(QAbstractItemView::SelectRows);
  List_Users->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List_Users->setHeaderLabels({QStringLiteral("Computer Name"), QStringLiteral("Windows User"),
                               QStringLiteral("KAVRO User"), QStringLiteral("Date & Time Opened"),
                               QStringLiteral("Uses Count")});
  const int widths[] = {110, 110, 110, 160, 85};
  for (int i = 0; i < 5; ++i)
    List_Users->setColumnWidth(i, widths[i]);
  List_Users->header()->setSectionsClickable(true);
  Lab_User_Count = new QLabel(this);
  Lab_User_Count->setObjectName(QStringLiteral("Lab_User_Count"));
  Lab_User_Count->setStyleSheet(QStringLiteral("color: blue"));
  But_ViewUser = new QPushButton(QStringLiteral("&View User Details..."), this);
  But_ViewUser->setObjectName(QStringLiteral("But_ViewUser"));
  But_Print = new QPushButton(QStringLiteral("&Print..."), this);
  But_Print->setObjectName(QStringLiteral("But_Print"));
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  But_ViewUser->setEnabled(false);
  But_Print->setEnabled(false);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(Lab_User_Count, 1);
  buttons->addWidget(But_ViewUser);
  buttons->addWidget(But_Print);
  buttons->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(List_Users, 1);
  layout->addLayout(buttons);

  connect(List_Users->header(), &QHeaderView::sectionClicked, this, &TOpenDatabasesForm::List_UsersColumnClick);
  connect(List_Users, &QTreeWidget::itemDoubleClicked, this, &TOpenDatabasesForm::List_UsersDblClick);
  connect(But_ViewUser, &QPushButton::clicked, this, &TOpenDatabasesForm::But_ViewUserClick);
  connect(But_Print, &QPushButton::clicked, this, &TOpenDatabasesForm::But_PrintClick);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::accept);
}

void TOpenDatabasesForm::connectNotify(const QMetaMethod &signal) {
  if (signal == QMetaMethod::fromSignal(&TOpenDatabasesForm::UserDetailsRequested))
    But_ViewUser->setEnabled(true);
  if (signal == QMetaMethod::fromSignal(&TOpenDatabasesForm::PrintRequested))
    But_Print->setEnabled(true);
}

void TOpenDatabasesForm::Fill(const QString &ADatabaseName, const TIniFile &ATrackingFile) {
  setWindowTitle(QStringLiteral("User List for Database: ") + ADatabaseName);
  List_Users->clear();
  const QStringList computers = ATrackingFile.ReadSections();
  Lab_User_Count->setText(QStringLiteral("User Count: ") + QString::number(computers.size()));
  const QString notKnown = QStringLiteral("NotKnown");
  for (const QString &computer : computers) {
    auto *row = new TUserRow(List_Users);
    row->setText(0, computer);
    row->setText(1, ATrackingFile.ReadString(computer, TOpenDBFile::KeyWindowsUser, notKnown));
    row->setText(2, ATrackingFile.ReadString(computer, TOpenDBFile::KeyProgramUser, notKnown));
    row->setText(3, ATrackingFile.ReadString(computer, TOpenDBFile::KeyOpened, notKnown));
    row->setText(4, QString::number(ATrackingFile.ReadInteger(computer, TOpenDBFile::KeyUsesCount, 0)));
  }
  Sort();
}

void TOpenDatabasesForm::Sort() {
  List_Users->sortItems(FSortColumn, Qt::AscendingOrder);
}

void TOpenDatabasesForm::List_UsersColumnClick(int AColumn) {
  FSortColumn = AColumn;
  Sort();
}

void TOpenDatabasesForm::List_UsersDblClick() {
  But_ViewUserClick();
}

void TOpenDatabasesForm::But_ViewUserClick() {
  if (QTreeWidgetItem *row = List_Users->currentItem(); row && row->isSelected())
    emit UserDetailsRequested(row->text(ProgramUserColumn));
}

void TOpenDatabasesForm::But_PrintClick() {
  emit PrintRequested(List_Users, windowTitle());
}

namespace {

TOpenDatabasesFormHook &OpenDatabasesFormHook() {
  static TOpenDatabasesFormHook hook;
  return hook;
}

} // namespace

void SetOpenDatabasesFormHook(TOpenDatabasesFormHook AHook) { OpenDatabasesFormHook() = std::move(AHook); }

void ConnectOpenDatabasesForm(TOpenDatabasesForm &AForm) {
  if (OpenDatabasesFormHook())
    OpenDatabasesFormHook()(AForm);
}
