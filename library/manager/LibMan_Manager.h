#pragma once

#include "library/manager/LibMan.h"

#include <cstdint>

class QLabel;
class TMainAppWin;
struct TLibKeyCreated;

// What the bottom bar of the management window offers for the state it is in.
struct TManagerButtonStates {
  bool New = false;
  bool Copy = false;
  bool Delete = false;
  bool Duplicate = false;
  bool Edit = false;
  bool Memo = false;
  bool EditViews = false;    // Edit opens the key for viewing only
  bool DeleteRestores = false; // Delete reads "Undelete"
};
// keysChosen: rows chosen in the list (-1 right after the list was filled); copyAvailable:
// whether keys can be copied in from another library at all; newForm: whether a key New makes
// on the node has a record form to be created in; keyForm: whether the chosen key has one to
// be edited, viewed and duplicated in.
TManagerButtonStates ManagerButtonStates(bool writable, int keysChosen, bool deleted, int nodeTypeCode,
                                         bool copyAvailable, bool newForm, bool keyForm);

// The library key management window: the keys of one library by kind, created, edited,
// viewed, duplicated, deleted and restored through the per-kind record forms.
class TFrm_LibManManager : public TLibManForm {
  Q_OBJECT
public:
  explicit TFrm_LibManManager(QWidget *owner = nullptr);
  ~TFrm_LibManManager() override;

  bool PrepareWindow(int typeCode, int subClass);
  // Opens the record form of the key's kind on the library the connection reaches; true when
  // the form saved. keyName and libCode are the key shown on the way in, the key saved on the
  // way out.
  bool EditLibraryKey(int typeCode, int subClass, bool refreshList, TLibDBTables &library, QString &keyName,
                      int32_t &libCode, int editMode);
  // Deletes (-1) or restores (0) the key the window's connection stands on, all its versions,
  // in one transaction. A key whose name a live key of its kind has taken meanwhile is not
  // restored: false after saying so.
  bool SetKeyStatus(int status);
  int32_t NextVersionCode(int keyId);
  QString GetSelectedManufacturer() const;
  bool HasDeletedKeys();

  void OpenLibrary(const QString &name, const QString &folder) override;
  void LoadListView() override;

  void ListView1Change();
  void ButtonNewClick();
  void ButtonCopyClick();
  void ButtonEditClick();
  void ButtonDuplicateClick();
  void ButtonDeleteClick();
  void ButtonMemoClick();
  void ZipButtonClick();
  void miShowDeletedKeysClick();

  QPushButton *ZipButton, *ButtonNew, *ButtonCopy;
  QWidget *Pan_EmptyList;
  QLabel *Lab_EmptyList;
  QAction *miShowDeletedKeys;

  // The window ShowLibraryKeyManagement shows, while it shows it.
  static TFrm_LibManManager *Instance;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ApplyButtonStates(const TManagerButtonStates &states);
  TManagerButtonStates ButtonStates(int keysChosen, bool deleted) const;
  // The caption and Edit's caption and hint for a library that may or may not be written.
  void ShowLibraryState();
  bool AskSubClass(int typeCode, int &subClass);
  // How a new transformer key of the winding count is entered (the record form's entry method).
  int AskTransformerDataEntryMethod(int windings);
  bool MoveConnectionToChosenKey();
  // Edit (or view) or Duplicate on the chosen key.
  void OpenChosenKey(bool duplicate);
  void SelectRowsOfKey(int keyId);
  QTreeWidgetItem *ChosenRow() const;

  int FInitialTypeCode = -1;
  int FInitialSubClass = -1;
  bool FEmptyListShown = false;
};

// The entry points the rest of the program reaches the window through.
void ShowLibraryKeyManagement(const QString &libraryName, const QString &folder, int typeCode, int subClass);
void ViewLibraryKeyData(int typeCode, int subClass, TLibDBTables &library);
bool CreateLibraryKey(int typeCode, int subClass, const QString &libraryName, const QString &folder,
                      TLibKeyCreated &key);
// Hands the entry points to the main window, the key selection dialogs and the key lists.
void InstallLibraryKeyManagement(TMainAppWin &main);
// The code of the key's next version: one above the highest the library holds.
int32_t NextLibraryVersionCode(TLibDBTables &library, int keyId);
