#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class TFormStatePersist;
class TKavroShellTreeView;

// A table file marked read-only, or whose folder is marked so and cannot take the journal a
// write leaves beside it, cannot be changed. The marks are read, not the current user's
// rights, which an administrator would have whatever the marks.
bool IsReadOnlyFile(const QString &fileName);

// The widths of the library list's two shown columns for a client width: the name column as
// wide as the user left it unless the description would fall below its least width, the
// description taking the rest.
struct TLibSelectColumnWidths {
  int Name = 0;
  int Description = 0;
  int NameMaximum = 0;
};
inline constexpr int LibSelectColumnMinimum = 55;
TLibSelectColumnWidths FitLibSelectColumns(int clientWidth, int nameWidth);

// Fills and manages the selector's library list: one row per library of the chosen folder
// (name, description or why it cannot be read, and a hidden "no"/"yes" for errors). The name
// column may be widened by the user, the description takes the rest, and the list never
// scrolls sideways.
class TLibSelectListViewHelper : public QObject {
public:
  // Raises Exception unless the list has exactly three columns.
  TLibSelectListViewHelper(QTreeWidget *listView, QLabel *folderLabel);
  ~TLibSelectListViewHelper() override;

  void LoadLibraryList(const QString &folder);
  // True when no row is chosen or the chosen library could be read; otherwise offers to send
  // the library to the maker and answers false.
  bool CheckLibraryUsable();
  void SendLibraryToMaker();
  void Fit();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QTreeWidget *FListView;
  QLabel *FFolderLabel;
  bool FFitting = false;
};

// The library selector: a folder tree and the libraries of the chosen folder.
class TLibSelector : public QDialog {
public:
  explicit TLibSelector(QWidget *parent = nullptr);
  ~TLibSelector() override;

  QWidget *Pan_Top;
  QLabel *Lab_Folder;
  QWidget *Pan_Left;
  QWidget *Panel2;
  QLabel *Label1;
  QSplitter *Splitter1;
  QWidget *Pan_Right;
  QTreeWidget *ListView;
  QLineEdit *file_edit;
  QPushButton *select_button;
  QPushButton *close_button;
  TKavroShellTreeView *Tree = nullptr;
  TFormStatePersist *FormStatePersist1;
  // Accept a library even when it cannot be read.
  bool AcceptUnusable = false;

  void FormShow();
  void FolderChanged();
  void ListViewSelectItem();
  void file_editChange();
  void ListViewDblClick();
  void select_buttonClick();
  TLibSelectListViewHelper *ListHelper() const { return FHelper.get(); }
  // The chosen library: its name and its folder with a trailing separator.
  QString ChosenName() const;
  QString ChosenFolder() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  std::unique_ptr<TLibSelectListViewHelper> FHelper;
};

// Shows the selector; true with the library's name and folder (with its trailing separator)
// when the user selected one. The values are left as they are otherwise.
bool SelectLibrary(QString &name, QString &folder, bool acceptUnusable);
// What SelectLibrary runs: the selector, unless a test put a chooser of its own in its place.
std::function<bool(QString &name, QString &folder, bool acceptUnusable)> &LibraryChooser();
