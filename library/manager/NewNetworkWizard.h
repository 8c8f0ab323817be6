#pragma once

#include "library/wizard/KavroWizardForm.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QProgressBar;
class QRadioButton;
class QTreeWidget;
class TFrm_LibManAsChild;
class TMainAppWin;
class TqvGeneralFilterEdit;
class TqvIntegerEdit;

// The values a new network starts with: its name, its first data state with the study base
// and frequency, and its library.
struct TWizardNetwork {
  QString NetworkName;
  QString StateName;
  int StudyBase = 100;
  int StudyFrequency = 50;
  QString LibraryPath; // folder and name
};

// Writes the new network's rows of its working network table: its name and library, and the
// data state's name, study base and frequency with the defaults of a new network's study.
void WriteWizardNetworkRows(int networkId, const TWizardNetwork &values);

// A six-step wizard that makes a new network: its name, its first data state, its library
// (new or existing, optionally with keys copied from the reference library), the database it
// belongs to, and a confirmation. Finish makes the database current, creates the library,
// copies the keys, and creates and opens the network.
class TFrm_NewNetworkWizard : public TFrm_KavroWizardForm {
  Q_OBJECT
public:
  TFrm_NewNetworkWizard(TMainAppWin &main, QWidget *parent = nullptr);
  ~TFrm_NewNetworkWizard() override;

  enum TPage { wpWelcome, wpDataState, wpLibrary, wpKeys, wpDatabase, wpSummary };
  enum TDatabaseOption { dbCurrent = 0, dbNew = 1, dbOther = 2 };

  TqvGeneralFilterEdit *Ed_NetworkName;
  QCheckBox *Chk_ShowClassic;
  QWidget *Tab_DataState;
  TqvGeneralFilterEdit *Ed_DataStateName;
  TqvIntegerEdit *Ed_StudyBase;
  TqvIntegerEdit *Ed_StudyFrequency;
  QWidget *Tab_LibrarySelection;
  QLabel *Lab_Library;
  QLabel *Lab_LibraryDescription;
  QPushButton *But_CreateLib;
  QPushButton *But_SelectLib;
  QWidget *Tab_LibraryKeysSelection;
  QWidget *Pan_LibManContainer;
  QWidget *Tab_DatabaseSelection;
  QGroupBox *Rg_DBOptions;
  QRadioButton *Rb_DBOption[3];
  QLabel *Lab_DBSelectCaption;
  QLabel *Lab_DBSelectText;
  QLabel *Lab_CurrentDatabase;
  QWidget *Tab_Summary;
  QLabel *Lab_Summary;
  QGroupBox *Gb_SelectedKeys;
  QTreeWidget *LV_SelectedKeys;
  QProgressBar *ProgressBar1;

  void But_NextClick() override;
  void UpdateButtons() override;
  void But_CreateLibClick();
  void But_SelectLibClick();
  void Rg_DBOptionsClick();
  int DatabaseOption() const;
  void ResetLibraryChoice();
  // Creates the network in the working database with the wizard's values and opens it.
  bool CreateWizardNetwork();

  const QString &DatabaseName() const { return FDatabaseName; }
  const QString &DatabaseFolder() const { return FDatabaseFolder; }
  const QString &LibraryName() const { return FLibraryName; }
  const QString &LibraryFolder() const { return FLibraryFolder; }
  bool CreatesLibrary() const { return FCreateLibrary; }

private:
  bool NextFromLibrary();
  bool NextFromKeys();
  bool NextFromDatabase();
  bool Finish();
  void FillSummary();
  void ShowLibraryChoice();
  // Asks for the library until one is accepted or the user cancels.
  bool ChooseLibrary(const QString &startFolder);
  TMainAppWin &FMain;
  TFrm_LibManAsChild *FChild = nullptr;
  QString FDatabaseName, FDatabaseFolder;
  QString FLibraryName, FLibraryFolder, FLibraryDescription;
  bool FCreateLibrary = false;
  int FSelectedKeyCount = 0;
};

// Shows the wizard modally (the main window's New command when the user chose the wizard).
void ShowNewNetworkWizard(TMainAppWin &main);
