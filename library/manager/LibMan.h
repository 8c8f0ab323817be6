#pragma once

#include "library/shared/LibKeyStaging.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QSplitter;
class QTimer;
class TFormStatePersist;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TLibDBTables;
class TManufacturerList;
class TTable;

// A key gathered into the shared selection.
using TSelectedLibKey = TStagedLibKey;

// What identifies a key in a selection: type code, subclass and key id, in that order.
using TLibKeyIdentity = std::tuple<int, int, int>;

// The keys gathered across several kinds by the key lists of the copy, report and export
// windows, ordered by type code, subclass and key id; a key is held once.
class TSharedKeySelection {
public:
  // False when an entry of the same type code, subclass and key id is there already.
  bool Add(const TSelectedLibKey &key);
  void Remove(const TLibKeyIdentity &key) { FEntries.erase(key); }
  bool Contains(const TLibKeyIdentity &key) const { return FEntries.count(key) != 0; }
  // The entry itself, to be given its new name or key id; nullptr when there is none.
  TSelectedLibKey *Find(const TLibKeyIdentity &key);
  void Clear() { FEntries.clear(); }
  int Count() const { return int(FEntries.size()); }
  std::vector<TSelectedLibKey> Entries() const;

private:
  std::map<TLibKeyIdentity, TSelectedLibKey> FEntries;
};
// The program's one shared selection, made when the program starts.
TSharedKeySelection &SharedKeySelection();

// The data of a row of the key list.
struct TL_Data {
  int KeyId = 0;
  int KeyVersion = 0;
  int SubClass = 0;
  int TypeCode = 0; // of the tree node that listed the key
  bool Deleted = false;
};

// The libraries of the network active in the main window, for the list of libraries.
struct TActiveNetworkLibraries {
  bool Active = false;
  QString Library1; // folder and name
  QString Library2; // empty when the network names no second library
};
// The main window and the library chooser lie above the key lists: they hand in these calls
// when the program starts. Without the chooser "Change Library..." is disabled.
struct TLibManCalls {
  std::function<TActiveNetworkLibraries()> ActiveNetworkLibraries;
  std::function<bool(QString &name, QString &folder)> SelectOrCreateLibrary;
  std::function<void()> CloseNetworkLibraries;
  // The installation's Libraries folder, which holds the reference library.
  std::function<QString()> ReferenceLibrariesFolder;
  // True, after telling the user, while the block-model editor works on a model.
  std::function<bool(const QString &text)> WarnIfEditorRunning;
};
TLibManCalls &LibManCalls();

// The manufacturer node of the keys of no listed manufacturer.
inline constexpr const char *MiscellaneousNodeCaption = "<Miscellaneous>";

// The reference library shipped with the program, in the installation's Libraries folder.
QString ReferenceLibraryPath();
// Whether the reference library is installed: a fresh installation has none.
bool ReferenceLibraryExists();

// Brings the key table of a library up to date (DESCRIPTION 80 characters wide, DocList).
void AddKeyTableFields(const QString &libraryName, const QString &folder);

// The base of every list of library keys: one library shown by its name and folder, a tree
// of equipment kinds and the keys of the kind chosen in the tree. Mode 0 is the library key
// management window, 1 the key selection of the copy wizards, 2 the key report and 3 the key
// export window; modes 1 to 3 gather keys of several kinds in the shared selection.
class TLibManForm : public QDialog {
  Q_OBJECT
public:
  enum TMode { lmManager = 0, lmAsChild = 1, lmReporter = 2, lmExporter = 3 };
  // The two values a tree node carries; a subclass below 0 marks a group node.
  struct TNode {
    int TypeCode = 0;
    int SubClass = 0;
  };

  explicit TLibManForm(int mode, QWidget *owner = nullptr);
  ~TLibManForm() override;

  // The library's folder and name together.
  void SetLibraryPath(const QString &path) { FLibraryPath = path; }
  const QString &LibraryPath() const { return FLibraryPath; }
  QString LibraryName() const;
  QString LibraryFolder() const;
  TLibDBTables &Library() const { return *FLibrary; }
  bool Writable() const { return FWritable; }
  int Mode() const { return FMode; }
  bool ShowDeletedKeys() const { return FShowDeletedKeys; }
  void SetShowDeletedKeys(bool show) { FShowDeletedKeys = show; }
  const TNode &Node() const { return FNode; }
  static TNode NodeOf(const QTreeWidgetItem &item);
  static TL_Data RowData(const QTreeWidgetItem &item);

  virtual void LoadListView();
  virtual bool AcceptKeyKind(int, int) { return true; }
  virtual bool LoadWindow();
  // Opens another library in the window; raises when it cannot.
  virtual void OpenLibrary(const QString &name, const QString &folder);

  // Copies the keys of the shared selection from the window's library into the target; true
  // when the copy was written. Each copied entry then holds its new key id.
  bool CopyKeys(const QString &targetName, const QString &targetFolder, QProgressBar *progress = nullptr);
  // True when no data row of the target lacks its key row; otherwise says which do.
  bool CheckTargetConsistency(const QString &targetName, const QString &targetFolder);
  // Copies the keys of the collection from the library at the source path (folder and name)
  // into the library at the target path, through the window's connection. A name a live key
  // of its kind carries in the target refuses the copy: the caller renames first.
  bool LoadKeysFromLibrary(TSharedKeySelection &keys, const QString &sourcePath, const QString &targetPath);

  void AddKeyToSelection(int typeCode, int subClass, const QString &keyName, int keyVersion, int keyId);
  void UpdateSharedKeySelection();
  void UpdateListSelection();
  void SelectAllListedKeys();
  void SelectAllKeysInLibrary();
  void ClearKeySelection();
  void OpenMemoTable();
  void CloseMemoTable();

  void ButtonLibMemoClick();
  void ButtonChangeClick();
  void Cbo_LibListSelect(int index);
  void ElemTreeChange();
  int ListView1Compare(const QTreeWidgetItem &a, const QTreeWidgetItem &b, int column) const;
  void miShowDetailsClick();
  void miNaturalTextComparisonClick();

  QWidget *Pan_LibList;
  QComboBox *Cbo_LibList;
  QLabel *LibNameLabel, *libNameLabel1, *LibPathLabel, *libPathLabel1;
  QPushButton *ButtonLibMemo, *ButtonChange;
  QTreeWidget *ElemTree;
  QTreeWidget *Listview1;
  QWidget *Panel3;
  QPushButton *ButtonDelete, *ButtonDuplicate, *ButtonEdit, *ButtonFinish, *ButtonMemo;
  QMenu *PopupMenu1;
  QAction *miShowDetails, *miNaturalTextComparison;
  QTimer *Timer1;
  TFormStatePersist *FormStatePersist1;

  void done(int result) override;

protected:
  void closeEvent(QCloseEvent *event) override;
  // Applies the detail columns and the kept sort.
  void showEvent(QShowEvent *event) override;
  // The key query's lines up to its WHERE clause and the kind's condition, as the node asks.
  QStringList BaseKeyQueryLines() const;
  void BuildTree();
  void ApplyDetailColumns();
  // Opens the library connection on the library and takes whether both tables can be written.
  void ConnectLibrary(const QString &name, const QString &folder);

  std::unique_ptr<TLibDBTables> FLibrary;
  std::unique_ptr<TTable> FMemoTable;

private:
  void MakeLibraryTheLast(const QString &name, const QString &folder);
  void FillLibraryList();
  QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &caption, int typeCode, int subClass);
  void AddManufacturerNodes(QTreeWidgetItem *parent, int typeCode, int subClass);
  // The tree's width, the detail columns' widths and the sort, kept in the section "LibMan".
  void RestoreListState(TFormStatePersist &state);
  void SaveListState(TFormStatePersist &state);

  int FMode;
  QString FLibraryPath;
  bool FWritable = false;
  bool FShowDeletedKeys = false;
  TNode FNode;
  std::set<TLibKeyIdentity> FContribution;
  std::vector<int> FColumnWidths;
  QSplitter *FSplitter = nullptr;
  int FSortColumn = 0;
  bool FSortAscending = true;
  std::unique_ptr<TManufacturerList> FManufacturers;
};
