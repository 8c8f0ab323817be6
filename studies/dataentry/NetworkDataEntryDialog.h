#pragma once

#include <QDialog>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;
class TBusbarResize;
class TDataSource;
class TDBEdit;
class TFormStatePersist;
class TFrm_DocList;
class TFrm_VoltageLevels;
class TMainAppWin;
class TNetDiagWin;
class TTable;
class TUserDefinedFieldMgr;
class TVoltageLevels;
class TzrHeaderPanel;
class TzrNavigationPane;

// The buttons of the navigation pane, in the order of their page captions.
constexpr int NetworkInformationButton = 6;
constexpr int UserDefinedFieldsButton = 8;

// Edits one open network and the data state a diagram window shows: names and memos, study
// base and frequency, the load-flow settings, the two libraries, the network's documents,
// voltage levels, appearance and result options, and the user-defined field definitions.
// The two rows of the working network table are written on OK, in one transaction, and only
// then does anything else change; Cancel changes nothing.
class TNetworkDataEntryDialog : public QDialog {
public:
  TNetworkDataEntryDialog(TNetDiagWin &window, int networkId, int stateId, bool newNetwork);
  ~TNetworkDataEntryDialog() override;

  void LoadElementCounts(TNetDiagWin &window);
  // False (the dialog's result Cancel) when a row is missing or the load fails.
  bool LoadWindow();
  // The page of a button of the navigation pane: -1 the one remembered.
  void SelectStartButton(int button);
  void FormShow();
  bool EntriesValidated();
  void FinishClick();
  void CancelBtnClick();

  // Whether no element of the data state takes a key from library 2.
  bool Library2Free();
  void ChooseNetworkLibrary(int number);
  // The library chosen for slot number: refused (false, the reason shown) when it is the
  // other slot's library or its path is longer than the row holds.
  bool TakeLibrary(int number, const QString &name, const QString &folder);
  void ShowLibraries();
  void NewPublicLibButtonClick() { ChooseNetworkLibrary(1); }
  void NewPrivateLibButtonClick() { ChooseNetworkLibrary(2); }
  void But_DeselectLib2Click();
  // Whether the study settings of the rows differ from those the dialog opened with.
  bool StudySettingsChanged() const;
  bool OnlySetupWindowChanged() const;

  void btnDefaultClick();
  void But_ManualClick();
  void But_SelResFontClick();
  void PageControl1Change();
  void AutoTap_RadioClick();
  void Chk_UsePVvoltForSlackClick();
  void Chk_DisplayLoadflowSetupPanelClick();
  void Cbo_TxBaseVoltageClick();
  void NetworkMemoButtonClick();
  void DSMemoButtonClick();

  // The user-defined fields page.
  void RefreshUdefGrid();
  void PageControl2Change();
  void But_UdefAddClick();
  void But_UdefEditClick();
  void But_UdefViewClick();
  void But_UdefRemoveClick();
  void But_UdefClearClick();
  void But_UdefUpClick();
  void But_UdefDownClick();
  void Sg_UdefDblClick();
  int ActiveUdefTypecode() const;

  TTable &NetworkRow() const { return *Tbl_Network; }
  TTable &StateRow() const { return *Tbl_State; }
  TUserDefinedFieldMgr &UserDefinedFields() const { return *FUdfMgr; }
  // The library path the dialog may store: at most the width of LIBRARY_1 and LIBRARY_2.
  static constexpr int LibraryPathWidth = 255;

protected:
  void showEvent(QShowEvent *event) override;
  void reject() override;
  void done(int result) override;

private:
  void FormCreate();
  void BuildNetworkPage();
  void BuildDataStatePage();
  void BuildLoadflowPage();
  void BuildElementCountPage();
  void BuildLibrariesPage();
  void BuildVoltageLevelsPage();
  void BuildAppearancePage();
  void BuildResultsPage();
  void BuildUserDefinedFieldsPage();
  QWidget *AddPage(const char *name, const QString &caption);
  TDBEdit *AddDBEdit(QWidget *page, const char *name, TDataSource &source, const char *field);
  void OpenRows();
  void KeepLoadedValues();
  void WriteNewNetworkDefaults();
  void ShowLoadflowChoices();
  void ShowLibraryLabel(QLabel *label, const QString &path);
  void ShowOptions();
  void ShowDates();
  void RoundOnExit(TDBEdit *edit, int decimals);
  void EditState();
  void EditNetwork();
  bool Refuse(QWidget *page, QWidget *control, const QString &text);
  void StampRows();
  // The rows in one transaction; false, with the reason shown, when they were not written.
  bool CommitRows();
  void ApplyAfterCommit(bool studySettingsChanged);
  void ApplyViewingOptions();
  void ApplyLibraryChanges();
  int CurrentUdefTabOrder() const;

  TNetDiagWin &FWindow;
  int FNetworkId;
  int FStateId;
  bool FNewNetwork;
  int FStartButton = -1;
  int FLastButtonSelected = NetworkInformationButton;
  bool FAutoTapLoading = false;
  int FChangeFlags = 0;

  std::unique_ptr<TTable> Tbl_Network, Tbl_State;
  std::unique_ptr<TDataSource> Src_Network, Src_State;
  std::unique_ptr<TUserDefinedFieldMgr> FUdfMgr;
  // The levels before the dialog, put back on Cancel.
  std::unique_ptr<TVoltageLevels> FSavedLevels;
  // What the dialog opened with: the study settings by column, the names, the libraries.
  std::map<QString, double> FKeptSettings;
  QString FKeptNetworkName, FKeptStateName, FKeptLibrary1, FKeptLibrary2;
  int FResultFontStyle = 0;

  TzrNavigationPane *NavigationPane;
  TzrHeaderPanel *HeaderPanel;
  QTabWidget *PageControl1;
  QWidget *Tab_Network, *Tab_DataState, *Tab_Loadflow, *Tab_ElementCount, *Tab_Libraries, *Tab_DocList,
      *Tab_VoltageLevels, *Tab_Appearance, *Tab_ResultsOptions, *Tab_UserDefinedFields;
  QPushButton *Finish, *CancelBtn;
  TDBEdit *NetworkTitleDBEdit, *DataTitleDBEdit, *MVA_DBEdit, *FreqDBEdit, *PMultiplierDBEdit, *QMultiplierDBEdit,
      *ConvTolDBEdit, *OLFlagDBEdit, *IterCountDBEdit, *BusLV_DBEdit, *BusHV_DBEdit;
  QLabel *Lab_DateNetCreated, *Lab_DateNetModified, *Lab_DateStateCreated, *Lab_DateStateModified;
  QLabel *Lab_DatabaseName, *Lab_DatabasePath;
  QPushButton *NetworkMemoButton, *DSMemoButton;
  QGroupBox *Gb_ArcFlashUnits;
  QComboBox *Cbo_ArcFlashUnits, *Cbo_TxBaseVoltage;
  QGroupBox *LineRatingRadioGroup, *AutoTapGroupBox;
  QRadioButton *Radio_Winter, *Radio_SpringAutumn, *Radio_Summer, *Radio_Off, *Radio_On, *Radio_Study;
  QCheckBox *Chk_UsePVvoltForSlack, *Chk_DisplayLoadflowSetupPanel;
  QPushButton *btnDefault, *But_Manual;
  QGroupBox *PublicGroupBox, *PrivateGroupBox;
  QLabel *Lab_PublicLibrary, *Lab_PrivateLibrary;
  QPushButton *NewPublicLibButton, *NewPrivateLibButton, *But_DeselectLib2;
  TFrm_DocList *FDocList = nullptr;
  QWidget *Pan_VoltageLevels;
  TFrm_VoltageLevels *FVoltageLevelsForm = nullptr;
  QCheckBox *Chk_VoltageLevelKey;
  QSpinBox *Ed_GridXSpace, *Ed_GridYSpace, *Ed_NumDecimalPlaces;
  TBusbarResize *BusbarResize1;
  QLabel *Lab_BusSize;
  QCheckBox *Chk_IsolatedAreas, *Chk_CablesDashed, *Chk_ShowDirectionArrows, *Chk_ShowProtDirectionArrows,
      *Chk_ShowProtDirectionIDs, *Chk_ShowSymbol, *Chk_ShowUnits;
  QLabel *Lab_ResFontName, *Lab_ResFontSize, *Lab_ResFontStyle;
  QPushButton *But_SelResFont;
  QTabWidget *PageControl2;
  QWidget *Pan_Udef;
  QTableWidget *Sg_Udef;
  QPushButton *But_UdefAdd, *But_UdefEdit, *But_UdefRemove, *But_UdefClear, *But_UdefView, *But_UdefUp,
      *But_UdefDown;
  QCheckBox *Chk_ShowUdfValuesPage;
  TFormStatePersist *FormStatePersist1;
};

// The dialog for the network and data state of the window, opened on a page (6 Network
// Information for a network just made, 8 the user-defined fields, -1 the page last shown);
// true when OK closed it. Other windows of the main window follow a renamed state.
bool ShowNetworkDataEntry(int networkId, int stateId, bool newNetwork, int startButton, TNetDiagWin &window);

// The diagram window's Network Properties, a new network's opening and the main window's
// queued action 3 open the dialog.
void InstallNetworkDataEntry(TMainAppWin &mainWindow);
