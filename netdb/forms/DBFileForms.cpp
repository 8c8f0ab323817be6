#include "netdb/forms/DBFileForms.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "netdb/forms/FormControls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *NamedLabel(QWidget *owner, const char *name, const char *text) {
  auto *label = new QLabel(QLatin1String(text), owner);
  label->setObjectName(QLatin1String(name));
  return label;
}

// The base form's rows with the form's own between them and the buttons.
void LayOut(TDBForm &form, const std::vector<std::pair<QWidget *, QWidget *>> &rows) {
  auto *grid = new QGridLayout;
  grid->addWidget(form.Lab_File, 0, 0);
  grid->addWidget(form.Ed_File, 0, 1);
  grid->addWidget(form.But_Sel_File, 0, 2);
  int row = 1;
  for (const auto &[label, edit] : rows) {
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
  }
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(form.But_Action);
  buttons->addWidget(form.But_Close);
  auto *layout = new QVBoxLayout(&form);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  form.setMinimumWidth(480);
}

// A disabled edit shows in the inactive colours, an enabled one in the window's.
void SetEditEnabled(QLineEdit *edit, bool enabled) { edit->setEnabled(enabled); }

// Renames or moves files one by one; a failure puts back, last first, what was done, and
// nothing starts while a target exists. The target that stopped it, or empty.
struct TFileMoves {
  QStringList From, To;
  QString Clash;
  bool Failed = false;

  bool Run() {
    for (const QString &target : To)
      if (QFileInfo::exists(target)) {
        Clash = target;
        return false;
      }
    for (qsizetype i = 0; i < From.size(); ++i)
      if (!QFile::rename(From[i], To[i])) {
        Failed = true;
        for (qsizetype j = i - 1; j >= 0; --j)
          QFile::rename(To[j], From[j]);
        return false;
      }
    return true;
  }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TMoveDBForm::TMoveDBForm(QWidget *parent) : TDBForm(opMove, parent) {
  setObjectName(QStringLiteral("MoveDBForm"));
  setWindowTitle(QStringLiteral("Move Database"));
  Lab_NewLoc = NamedLabel(this, "Lab_NewLoc", "New Location:");
  Ed_NewLoc = ReadOnlyEdit(this, "Ed_NewLoc");
  But_Bro_Loc = NamedButton(this, "But_Bro_Loc", "Browse...");
  But_Action->setText(QStringLiteral("Move"));
  LayOut(*this, {{Lab_NewLoc, Ed_NewLoc}});
  static_cast<QGridLayout *>(layout()->itemAt(0)->layout())->addWidget(But_Bro_Loc, 1, 2);
  connect(But_Bro_Loc, &QPushButton::clicked, this, [this] { But_Bro_LocClick(); });
  connect(But_Action, &QPushButton::clicked, this, [this] { But_ActionClick(); });
}

void TMoveDBForm::FormShow() {
  TDBForm::FormShow();
  But_Bro_Loc->setEnabled(false);
  SetEditEnabled(Ed_NewLoc, false);
}

void TMoveDBForm::DatabaseChosen() {
  SetEditEnabled(Ed_NewLoc, true);
  But_Bro_Loc->setEnabled(true);
  But_Bro_Loc->setFocus();
}

void TMoveDBForm::But_Bro_LocClick() {
  if (!ChooseDestinationFolder())
    return;
  Ed_NewLoc->setText(NewFolder());
  But_Action->setFocus();
}

void TMoveDBForm::But_ActionClick() {
  const TWaitCursor wait;
  TFileMoves moves;
  for (const QString &file : Files()) {
    moves.From << file;
    moves.To << NewFolder() + QFileInfo(file).fileName();
  }
  if (Files().isEmpty() || NewFolder().isEmpty() || !moves.Run()) {
    ShowInfoMessage(QStringLiteral("Unable to move ") + Kind() + QStringLiteral(" Database") +
                    (moves.Clash.isEmpty() ? QString()
                                           : QStringLiteral(": file named: ") + QFileInfo(moves.Clash).fileName() +
                                                 QStringLiteral(" already exists")));
    return;
  }
  ShowInfoMessage(Kind() + QStringLiteral(" Database successfully moved to ") + DoubleQuoteStr(NewFolder()));
  accept();
}

// ---------------------------------------------------------------------------------------------

TRenameDBForm::TRenameDBForm(QWidget *parent) : TDBForm(opRename, parent) {
  setObjectName(QStringLiteral("RenameDBForm"));
  setWindowTitle(QStringLiteral("Rename Database"));
  Lab_NewName = NamedLabel(this, "Lab_NewName", "New Name:");
  Ed_NewName = new TqvDbNameEdit(this);
  Ed_NewName->setObjectName(QStringLiteral("Ed_NewName"));
  But_Action->setText(QStringLiteral("Rename"));
  LayOut(*this, {{Lab_NewName, Ed_NewName}});
  connect(Ed_NewName, &QLineEdit::textChanged, this, [this] { Ed_NewNameChange(); });
  connect(But_Action, &QPushButton::clicked, this, [this] { But_ActionClick(); });
}

void TRenameDBForm::FormShow() {
  TDBForm::FormShow();
  SetEditEnabled(Ed_NewName, false);
}

void TRenameDBForm::DatabaseChosen() {
  Ed_NewName->setMaxLength(GetNewNameLimit());
  SetEditEnabled(Ed_NewName, true);
  Ed_NewName->setFocus();
}

void TRenameDBForm::Ed_NewNameChange() { But_Action->setEnabled(!Ed_NewName->text().isEmpty()); }

void TRenameDBForm::But_ActionClick() {
  const QString name = Ed_NewName->text();
  if (name.isEmpty() || Files().isEmpty())
    return;
  TFileMoves renames;
  for (int i = 0; i < Files().size(); ++i) {
    renames.From << Files()[i];
    renames.To << DatabaseFolder() + name + Suffixes()[i];
  }
  if (renames.Run()) {
    ShowInfoMessage(Kind() + QStringLiteral(" Database successfully renamed to ") + DoubleQuoteStr(name));
    accept();
    return;
  }
  if (!renames.Clash.isEmpty())
    ShowInfoMessage(QStringLiteral("Unable to Rename: file named: ") + QFileInfo(renames.Clash).fileName() +
                    QStringLiteral(" already exists"));
  Ed_NewName->clear();
  ShowInfoMessage(QStringLiteral("Unable to complete Rename operation: Database restored to original state"));
}

// ---------------------------------------------------------------------------------------------

TCopyDBForm::TCopyDBForm(QWidget *parent) : TDBForm(opCopy, parent) {
  setObjectName(QStringLiteral("CopyDBForm"));
  setWindowTitle(QStringLiteral("Copy Database"));
  Lab_Loc = NamedLabel(this, "Lab_Loc", "Location to copy to:");
  Ed_Loc = ReadOnlyEdit(this, "Ed_Loc");
  But_Bro_Loc = NamedButton(this, "But_Bro_Loc", "Browse...");
  Lab_NewName = NamedLabel(this, "Lab_NewName", "New Name (optional):");
  Ed_NewName = new TqvDbNameEdit(this);
  Ed_NewName->setObjectName(QStringLiteral("Ed_NewName"));
  But_Action->setText(QStringLiteral("Copy"));
  LayOut(*this, {{Lab_Loc, Ed_Loc}, {Lab_NewName, Ed_NewName}});
  static_cast<QGridLayout *>(layout()->itemAt(0)->layout())->addWidget(But_Bro_Loc, 1, 2);
  connect(But_Bro_Loc, &QPushButton::clicked, this, [this] { But_Bro_LocClick(); });
  connect(But_Action, &QPushButton::clicked, this, [this] { But_ActionClick(); });
}

void TCopyDBForm::FormShow() {
  TDBForm::FormShow();
  Ed_Loc->clear();
  Ed_NewName->clear();
  But_Bro_Loc->setEnabled(false);
  SetEditEnabled(Ed_Loc, false);
  SetEditEnabled(Ed_NewName, false);
}

void TCopyDBForm::DatabaseChosen() {
  SetEditEnabled(Ed_Loc, true);
  But_Bro_Loc->setEnabled(true);
  But_Bro_Loc->setFocus();
}

void TCopyDBForm::But_Bro_LocClick() {
  if (!ChooseDestinationFolder())
    return;
  Ed_Loc->setText(NewFolder());
  SetEditEnabled(Ed_NewName, true);
  Ed_NewName->setFocus();
  Ed_NewName->setMaxLength(GetNewNameLimit());
}

void TCopyDBForm::But_ActionClick() {
  const QString newName = Ed_NewName->text().trimmed();
  const QString target = newName.isEmpty() ? DatabaseName() : newName;
  const QString keyTable = Kind() == QLatin1String("Network") ? QStringLiteral("_NT*") : QStringLiteral("_KT*");
  if (!QDir(NewFolder()).entryList({target + keyTable}, QDir::Files).isEmpty()) {
    ShowInfoMessage(QStringLiteral("A database with the same name already exists in the folder you have selected. "
                                   "Please provide a different name."));
    Ed_NewName->setFocus();
    return;
  }
  const TWaitCursor wait;
  QStringList copies;
  QString failure;
  for (int i = 0; i < Files().size() && failure.isEmpty(); ++i) {
    const QString copy = NewFolder() + (newName.isEmpty() ? QFileInfo(Files()[i]).fileName() : newName + Suffixes()[i]);
    QFile source(Files()[i]);
    if (QFileInfo::exists(copy) || !source.copy(copy))
      failure = QFileInfo::exists(copy) && !copies.contains(copy) ? QStringLiteral("File exists") : source.errorString();
    else
      copies << copy;
  }
  if (!failure.isEmpty() || Files().isEmpty()) {
    for (const QString &copy : copies)
      QFile::remove(copy);
    ShowInfoMessage(QStringLiteral("Unable to copy ") + Kind() + QStringLiteral(" Database: ") + failure);
    return;
  }
  ShowInfoMessage(Kind() + QStringLiteral(" Database successfully copied to ") + DoubleQuoteStr(NewFolder()));
  accept();
}

void ShowDatabaseFileForm(int operation, const QString &kind, QWidget *parent) {
  std::unique_ptr<TDBForm> form;
  if (operation == 0)
    form = std::make_unique<TMoveDBForm>(parent);
  else if (operation == 1)
    form = std::make_unique<TRenameDBForm>(parent);
  else
    form = std::make_unique<TCopyDBForm>(parent);
  form->SetDatabaseKind(kind);
  form->exec();
}
