#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class TFormStatePersist;

// A library key the network's elements take from the library being replaced.
struct TKeyToFind {
  int32_t LibraryTypeCode = 0;
  // 0 and the trip-unit subclasses 17 to 19 match any subclass.
  int32_t Subclass = 0;
  int32_t KeyId = 0;
  // The highest version any element uses.
  int32_t KeyVersion = 0;
  QString KeyName;
};

// One row of a library's key table, as the test of a library reads it.
struct TLibraryKeyRow {
  int32_t KeyId = 0;
  int32_t CurrentVersion = 0;
  int32_t TypeCode = 0;
  int32_t Subclass = 0;
};
// Whether the row serves the key: same id and kind, a current version not older, the same
// subclass where the key's subclass matters. A deleted key serves like any other.
bool LibraryKeyServes(const TLibraryKeyRow &row, const TKeyToFind &key);

// "Select Alternative Library": collects the keys the network's live elements take from one
// of its libraries and tests whether a chosen library holds them all. It changes no element;
// OK means the chosen library serves every key.
class TReselectorForm : public QDialog {
public:
  explicit TReselectorForm(QWidget *parent = nullptr);
  ~TReselectorForm() override;

  QToolBar *ToolBar1;
  QAction *TBut_Print;
  QAction *TBut_SelectPrinter;
  QLabel *label1;
  QLineEdit *lib_path_edit_box;
  QPushButton *browse_button;
  QLabel *label2;
  QProgressBar *progress_bar;
  QLabel *label3;
  QPlainTextEdit *output_memo_box;
  QPushButton *But_OK;
  QPushButton *But_Close;
  QTimer *Timer1;
  TFormStatePersist *FormStatePersist1;

  // Fills the keys to find from the live element rows of the table (in key order), for the
  // library number. A failure is shown and raised again.
  void LoadKeys(const QString &database, const QString &elementTable, int libraryNumber);
  int Count() const { return int(FKeys.size()); }
  const std::vector<TKeyToFind> &Keys() const { return FKeys; }
  // The chosen library: its name and its folder with a trailing separator.
  const QString &LibraryName() const { return FLibraryName; }
  const QString &LibraryFolder() const { return FLibraryFolder; }
  // Takes a library as the choice, as Browse does after the selector.
  void ChooseLibrary(const QString &name, const QString &folder);

  void FormShow();
  void browse_buttonClick();
  void But_OKClick();
  void lib_path_edit_boxChange();
  void Timer1Timer();
  void TBut_PrintClick();
  void TBut_SelectPrinterClick();
  // Tests the chosen library: true when it serves every key; the keys not found go to the memo.
  bool TestLibrary();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void AddKey(const TKeyToFind &key);
  std::vector<TKeyToFind> FKeys;
  QString FLibraryName;
  QString FLibraryFolder;
  bool FShown = false;
};

// Installs the alternative library selection where the network loader asks for one, and the
// library selector where the database dialogs ask for a library (the program gives the
// library health check the selector too).
void InstallLibrarySelection();
