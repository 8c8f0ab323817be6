#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class TFormStatePersist;
class TKavroShellTreeView;
class TqvDbNameEdit;

// Asks for a folder and one name for a new network database and a library beside it,
// refusing a name that a network database or a library of the folder has already.
class TDBandLibSelectionForm : public QDialog {
public:
  explicit TDBandLibSelectionForm(QWidget *parent = nullptr);
  ~TDBandLibSelectionForm() override;

  QGroupBox *GroupBox1;
  QLabel *Label2;
  TqvDbNameEdit *NameEdit;
  QLabel *Lab_Folder;
  TKavroShellTreeView *Tree;
  QTreeWidget *ListView;
  QSplitter *Splitter1;
  QPushButton *LoadButton;
  QPushButton *CancelButton;

  // With its trailing separator.
  const QString &Folder() const { return FFolder; }
  QString DatabaseName() const;

  void FormShow();
  void FolderSelected(const QString &path, bool usable);
  void RefreshList();
  void LoadButtonClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QString FFolder;
  TFormStatePersist *FormStatePersist1;
};

// Asks for the name and folder, then makes the network database and its library there;
// false on Cancel or when they could not be made (the user has been told).
bool CreateDatabaseAndLibrary(QString &name, QString &folder);
