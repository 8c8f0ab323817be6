#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTreeWidget;
class TFormStatePersist;
class TKavroShellTreeView;
class TLibSelectListViewHelper;

// The folder of the last library chosen through SelectOrCreateLibrary or SelectNewLibrary
// (at most 200 characters); empty until one is chosen.
QString &LastLibraryFolder();

// The old DOS libraries of a folder: the upper-case prefixes of every "???LIB.INX" whose
// "???LIB.DTA" lies beside it, in any letter case, sorted.
QStringList DosLibrariesInFolder(const QString &folder);

// Picks an old DOS library: a folder and the three-character prefix of its index and data files.
class TDosLibSelectionForm : public QDialog {
public:
  explicit TDosLibSelectionForm(QWidget *parent = nullptr);
  ~TDosLibSelectionForm() override;

  QWidget *Panel4;
  QSplitter *Splitter1;
  QLabel *Lab_Folder;
  QTreeWidget *ListView;
  QPushButton *LoadButton;
  QPushButton *CancelButton;
  TKavroShellTreeView *Tree = nullptr;
  TFormStatePersist *FormStatePersist1;

  void FormShow();
  void ListRefresh();
  void LoadButtonClick();
  QString Folder() const;
  QString DosLibName() const;

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
};

// The old DOS networks of a folder: for every "???SYS.SDF" whose record 1 carries "Z*" at its
// bytes 4 and 5, the upper-case network name and its 80-character title (NULs as blanks).
struct TDosNetworkEntry {
  QString Name;
  QString Title;
};
std::vector<TDosNetworkEntry> DosNetworksInFolder(const QString &folder);

// Picks an old DOS network: a folder and the three-character name its files start with.
class TKAVROSelectionForm : public QDialog {
public:
  explicit TKAVROSelectionForm(QWidget *parent = nullptr);
  ~TKAVROSelectionForm() override;

  QWidget *Panel4;
  QSplitter *Splitter1;
  QLabel *Lab_Folder;
  QTreeWidget *ListView;
  QPushButton *LoadButton;
  QPushButton *CancelButton;
  TKavroShellTreeView *Tree = nullptr;
  TFormStatePersist *FormStatePersist1;

  void FormShow();
  void FormResize();
  void ReloadNetworkList();
  // Rewrites the list in the order of the (title, name) pairs.
  void SortList();
  void ListViewColumnClick(int column);
  void ListViewMouseUp(const QPoint &position);
  void LoadButtonClick();
  QString Folder() const;
  QString NetworkName() const;

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::vector<std::pair<QString, QString>> FSortList;
};

// True with the folder and the network's name when the user loaded one.
bool SelectDosNetwork(QString &folder, QString &networkName);

// Picks an existing library of a folder, or names a new one to be created there.
class TLibSelectionForm : public QDialog {
public:
  // An empty start folder starts in the last library folder chosen.
  TLibSelectionForm(bool createNew, const QString &startFolder, QWidget *parent = nullptr);
  ~TLibSelectionForm() override;

  QWidget *Panel1;
  QRadioButton *AddRadioButton;
  QRadioButton *NewRadioButton;
  QWidget *Panel4;
  QSplitter *Splitter1;
  QLabel *Lab_Folder;
  QTreeWidget *ListView;
  QLineEdit *NameEdit;
  QLineEdit *DescEdit;
  QPushButton *MemoButton;
  QPushButton *LoadButton;
  QPushButton *CancelButton;
  TKavroShellTreeView *Tree = nullptr;
  TFormStatePersist *FormStatePersist1;

  void FormShow();
  void ListRefresh();
  void FolderChanged(bool special);
  void FolderRefused();
  void RadioButtonClick();
  void ListViewSelectItem();
  void MemoButtonClick();
  void LoadButtonClick();
  void CancelButtonClick();

  QString StartFolder() const { return FStartFolder; }
  QString LibraryName() const;
  QString Folder() const;
  QString Description() const;
  bool CreateNew() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void UpdateButtons();
  void ShowRow(const class QTreeWidgetItem *row);

  std::unique_ptr<TLibSelectListViewHelper> FHelper;
  QString FStartFolder;
  bool FCreateNew;
  bool FBusy = false;
  bool FFolderUsable = false;
  bool FShown = false;
};

// True with the folder and the DOS library's prefix when the user loaded one.
bool SelectDosLibrary(QString &folder, QString &dosLibName);
// True with the chosen library's name and folder; a new library asked for is created at once,
// and a creation that fails answers false.
bool SelectOrCreateLibrary(QString &name, QString &folder, bool createNew);
// Only a folder, a new name and a description can be given; nothing is created.
bool SelectNewLibrary(QString &name, QString &folder, QString &description, bool &newLibrary);
// Tells the user, without refusing anything, when the library is one the installation ships.
void WarnIfShippedLibrary(const QString &name, const QString &folder);
