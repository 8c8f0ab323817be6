#pragma once

#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/UserList.h"
#include "shell/QelAppOptions.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class TDocPathList;
class TFrm_VoltageLevels;
class TMainAppWin;
class TKavroInfo;
class TUpdateCheck;
class TVoltageLevels;

// Where a setting of the dialog is kept.
enum TOptionPlace {
  opProfile,     // a field of the user's row in the user table, saved when OK is pressed
  opUserKey,     // a value of the product key of the user, written at shut-down
  opMachineKey,  // a value of the product key of the machine, written when OK is pressed
  opSystemTable  // a field of the system table, written at shut-down
};
enum TOptionKind { okCheck, okSpin, okChoice, okColour, okTrack };

// One setting of the dialog: its control, where it is kept, its default and limits (a value
// read outside them is the default), and how the running program holds it.
struct TOptionRow {
  const char *Page;
  const char *Control;
  TOptionKind Kind;
  const char *Caption; // a check box's text; a choice's items separated by "|"
  TOptionPlace Place;
  const char *Key; // "Subkey\\Value" or "Value" in the keys, the field name elsewhere
  int Default, Low, High;
  int (*Get)();
  void (*Set)(int);
};
// The settings of the dialog, in page order.
const std::vector<TOptionRow> &OptionRows();

// A font of the dialog: name, size, style mask (1 bold, 2 italic, 4 underline, 8 strike-out)
// and, for the text font, its colour.
struct TOptionFont {
  QString Name;
  int Size = 0;
  int Style = 0;
  int Colour = 0;
  friend bool operator==(const TOptionFont &, const TOptionFont &) = default;
};

// The arc-flash label options window lives above the shell: the program installs it here at
// start-up. It answers true when the user confirmed new choices.
using TArcFlashOptionsEditor = std::function<bool(QWidget *owner, TArcFlashLabelChoices &choices)>;
TArcFlashOptionsEditor &ArcFlashOptionsEditor();

// "Program Options": the program's settings on their pages.
class TUserConfigForm : public TFrm_QelAppOptions {
public:
  explicit TUserConfigForm(TMainAppWin &main);
  ~TUserConfigForm() override;

  QWidget *Tab_Security, *Tab_Colours, *Tab_Graph, *Tab_Documents, *Tab_System, *Tab_Grid, *Tab_Printing, *Tab_Fonts,
      *Tab_Results, *Tab_VoltageLevels, *Tab_General, *Tab_Appearance, *Tab_Ruler;
  QPushButton *PWEditButton;
  QCheckBox *Chk_PrintUsingVectors, *Chk_ResultsTransparent, *Chk_DbList;
  QSpinBox *Ed_DbList;
  QPushButton *But_DbListClear, *But_GridDefaults, *DefaultsButton, *But_GraphColourDefaults, *But_RulerDefaults;
  // Documents: the folders, row 0 the program's own.
  QListWidget *Sg_DocPathList;
  QPushButton *But_DocPathListAdd, *But_DocPathListRemove, *But_DocPathListUp, *But_DocPathListDown,
      *But_DocPathListClear;
  // Fonts, and the results font group that the Results page shows too.
  QGroupBox *Gb_TextFont, *Gb_ResultsFont;
  QLabel *Lab_TextFontName, *Lab_TextFontSize, *Lab_TextFontStyle, *Lab_TextFontColour;
  QLabel *Lab_ResFontName, *Lab_ResFontSize, *Lab_ResFontStyle;
  QPushButton *SelTextFontButton, *SelResFontButton;
  // General: the update-check schedule and the arc-flash options.
  QCheckBox *Chk_UpdateCheckEnabled;
  QSpinBox *Ed_UpdateCheckInterval;
  QLabel *Lab_UpdateCheckInterval, *Lab_DateLastChecked;
  QGroupBox *Gb_ArcFlashOptions;
  QLabel *Lab_ArcFlashUnits, *Lab_ArcFlashLabelFormat, *Lab_ArcFlashLabelTemplate;
  QPushButton *But_ShowArcFlashOptions;
  // System: the configuration database folder, which the next start uses.
  QLineEdit *Ed_ConfigDBFolder;
  QPushButton *But_SelectConfigDB;
  // Ruler: the preview of the ruler's colour over the window background.
  QLabel *Pb_RulerPreview = nullptr;

  // The control of a row.
  QWidget *RowControl(const TOptionRow &row) const;
  int ControlValue(const TOptionRow &row) const;
  void SetControlValue(const TOptionRow &row, int value);
  const TOptionRow *FindRow(const char *control) const;
  // The signed-in user's entry in the user list, when he has one.
  const TUserRec *UserEntry() const { return FHasEntry ? &FEntry : nullptr; }

  void UpdateControlStates() override;
  void LoadCompanyDetails() override;
  void LoadUserDetails() override;
  void LoadSettings() override;
  void SaveSettings() override;
  const TKavroInfo *GetAppInfo() override;
  bool ValidateSettings() override;

  void PWEditButtonClick();
  void Chk_PrintUsingVectorsClick();
  void Chk_UseUnzipArchiveWizardClick();
  void Chk_DbListClick();
  void But_DbListClearClick();
  void But_GridDefaultsClick();
  void DefaultsButtonClick();
  void But_GraphColourDefaultsClick();
  void CalcModeComboBoxChange();
  void CancelButtonClickRestore();
  void But_DocPathListAddClick();
  void But_DocPathListRemoveClick();
  void But_DocPathListUpClick();
  void But_DocPathListDownClick();
  void But_DocPathListClearClick();
  void But_ShowArcFlashOptionsClick();
  void Chk_UpdateCheckEnabledClick();
  void But_RulerDefaultsClick();
  void But_SelectConfigDBClick();
  void PageControl1Change();

  // What the Fonts page shows and OK stores.
  TOptionFont TextFont, ResultsFont;
  // The folders the Documents page edits.
  TDocPathList &DocPaths() { return *FDocPaths; }
  TVoltageLevels &VoltageLevels() { return *FVoltageLevels; }
  TArcFlashLabelChoices ArcFlashChoices;
  // The font chooser; tests put their own in its place.
  static std::function<bool(QWidget *owner, TOptionFont &font, bool withColour)> &FontChooser();

private:
  void BuildPages();
  void BuildDocumentsPage();
  void BuildFontsPage();
  void BuildGeneralGroups();
  void BuildConfigDBGroup();
  void BuildRulerPreview();
  void ShowDocPaths();
  void ShowFonts();
  void ShowArcFlashChoices();
  void DrawRulerPreview();
  void ResetPage(const char *page, bool coloursOnly);
  // Whether the control of the row differs from what it showed after loading.
  bool Changed(const char *control) const;
  void ApplyToDiagramWindows(bool levels, bool display, bool grid, bool cable);

  TMainAppWin &FMain;
  std::unique_ptr<TUserList> FUserList;
  TUserRec FEntry;
  bool FHasEntry = false;
  std::map<std::string, int> FLoaded;
  bool FVirtualisedAtLoading = false;
  std::unique_ptr<TKavroInfo> FInfo;
  std::unique_ptr<TDocPathList> FDocPaths;
  std::unique_ptr<TVoltageLevels> FVoltageLevels;
  TFrm_VoltageLevels *FVoltageLevelsEditor = nullptr;
  std::unique_ptr<TUpdateCheck> FUpdateCheck;
  QString FConfigDBFolderAtLoading;
};

// Tools > Options: the dialog made, loaded, shown and freed.
void ShowProgramOptions(TMainAppWin &main);
