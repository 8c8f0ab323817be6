#pragma once

#include <QFileDialog>

// The suite's file dialogs over Qt's own (not the desktop's, so that they behave alike
// everywhere and can be driven by tests). Filters are written as the suite writes them:
// "Description|*.EXT|Description|*.EXT", chosen by a 1-based index.
class TqvFileDialog : public QFileDialog {
  Q_OBJECT
public:
  explicit TqvFileDialog(QWidget *AParent, AcceptMode AMode);

  const QString &Filter() const { return FFilter; }
  void SetFilter(const QString &AFilter);
  int FilterIndex() const;
  void SetFilterIndex(int AIndex);
  // Without the leading ".".
  QString DefaultExt() const { return defaultSuffix(); }
  void SetDefaultExt(const QString &AExt) { setDefaultSuffix(AExt); }
  QString FileName() const;
  void SetFileName(const QString &AFileName);
  QString Title() const { return windowTitle(); }
  void SetTitle(const QString &ATitle) { setWindowTitle(ATitle); }
  // Shows the dialog modally; true when a file was chosen.
  bool Execute();

protected:
  // The Qt name filter of each description and pattern pair.
  QStringList FFilterPatterns;
  QString FFilter;
};

// The save dialog: overwriting asks first. Choosing another file type makes its pattern
// the default extension and puts it on the name typed in.
class TqvSaveDialog : public TqvFileDialog {
  Q_OBJECT
public:
  explicit TqvSaveDialog(QWidget *AParent = nullptr);
  // The name box's text: the typed name, or the chosen file's name.
  QString TypedName() const;
  void SetTypedName(const QString &AName);

public slots:
  void TypeChange(int AFilterIndex);
};

// The open dialog: several existing files may be chosen; OkButtonCaption is put on the
// OK button when the dialog is shown.
class TqvOpenDialog : public TqvFileDialog {
  Q_OBJECT
public:
  explicit TqvOpenDialog(QWidget *AParent = nullptr);
  QString OkButtonCaption = QStringLiteral("&Open");
  QStringList Files() const { return selectedFiles(); }

protected:
  void showEvent(QShowEvent *AEvent) override;
};
