/*
 * Adapts Qt's file dialogs to filters written as description and pattern pairs and chosen by a
 * 1-based index. SetFilter keeps the raw patterns beside the Qt name filters in the same order, so
 * one index serves both lists. The save dialog depends on this: when the user picks another type,
 * it looks up that pattern and changes the default extension and the typed name to match.
 */
#include "components/pictures/qvDialogs.h"

#include <QFileInfo>
#include <QLineEdit>

TqvFileDialog::TqvFileDialog(QWidget *AParent, AcceptMode AMode) : QFileDialog(AParent) {
  // The save dialog finds the name box as a child widget, which exists only in Qt's own dialog.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(AMode);
  setSizeGripEnabled(true);
}

void TqvFileDialog::SetFilter(const QString &AFilter) {
  FFilter = AFilter;
  FFilterPatterns.clear();
  QStringList names;
  const QStringList parts = AFilter.split(QLatin1Char('|'));
  // Takes the parts two at a time and ignores an odd last one. "Windows Bitmap (*.bmp)|*.BMP"
  // becomes "Windows Bitmap (*.BMP *.bmp)"; the old bracket is cut off because Qt takes the
  // patterns from the closing one.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    FFilterPatterns << parts[i + 1];
    // File names on Linux differ by letter case; the suite writes its patterns in capitals.
    QString description = parts[i];
    if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
      description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
    // The pattern as written comes first: Qt's dialog also puts it on the typed name.
    names << QStringLiteral("%1 (%2 %3)").arg(description, parts[i + 1], parts[i + 1].toLower());
  }
  setNameFilters(names);
}

// Gives 0 when no filter matches, since indexOf then returns -1.
int TqvFileDialog::FilterIndex() const { return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1; }

void TqvFileDialog::SetFilterIndex(int AIndex) {
  if (AIndex >= 1 && AIndex <= nameFilters().size())
    selectNameFilter(nameFilters()[AIndex - 1]);
}

QString TqvFileDialog::FileName() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

void TqvFileDialog::SetFileName(const QString &AFileName) { selectFile(AFileName); }

bool TqvFileDialog::Execute() { return exec() == QDialog::Accepted; }

TqvSaveDialog::TqvSaveDialog(QWidget *AParent) : TqvFileDialog(AParent, QFileDialog::AcceptSave) {
  connect(this, &QFileDialog::filterSelected, this,
          [this](const QString &AName) { TypeChange(static_cast<int>(nameFilters().indexOf(AName)) + 1); });
}

QString TqvSaveDialog::TypedName() const {
  if (const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
    return edit->text();
  return QFileInfo(FileName()).fileName();
}

void TqvSaveDialog::SetTypedName(const QString &AName) {
  if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
    edit->setText(AName);
  else
    selectFile(AName);
}

// An index outside the list, such as the 0 of an unknown filter name, changes nothing. With
// "*.BMP" chosen, "plan.v2.emf" becomes "plan.v2.BMP", as only the last extension is replaced.
void TqvSaveDialog::TypeChange(int AFilterIndex) {
  if (AFilterIndex < 1 || AFilterIndex > FFilterPatterns.size())
    return;
  const QString pattern = FFilterPatterns[AFilterIndex - 1];
  if (pattern.isEmpty())
    return;
  const QString ext = pattern.mid(1); // "*.BMP" gives ".BMP"
  SetDefaultExt(ext.mid(1));
  const QString typed = TypedName();
  if (!typed.isEmpty())
    SetTypedName(QFileInfo(typed).completeBaseName() + ext);
}

TqvOpenDialog::TqvOpenDialog(QWidget *AParent) : TqvFileDialog(AParent, QFileDialog::AcceptOpen) {
  setFileMode(QFileDialog::ExistingFiles);
  setWindowTitle(QStringLiteral("Open"));
}

void TqvOpenDialog::showEvent(QShowEvent *AEvent) {
  // Done at show time because OkButtonCaption is a public field that may be set after
  // construction.
  setLabelText(QFileDialog::Accept, OkButtonCaption);
  TqvFileDialog::showEvent(AEvent);
}
