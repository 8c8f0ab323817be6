/*
 * Builds the Program Options dialog, loads the current settings into its controls and stores what
 * the user changed. Simple options come from one table, OptionRows: BuildPages makes a control for
 * each row, LoadSettings fills it through the row's getter and remembers the value shown in
 * FLoaded, and SaveSettings calls the setter for rows whose value differs. Fonts, document
 * folders, voltage levels, update checks and arc-flash choices are edited in members of the form
 * and stored in SaveSettings as well. ShowProgramOptions needs LoadOptions to run before exec.
 * After saving, ApplyToDiagramWindows carries the chosen changes to the open diagrams and redraws
 * them.
 */
#include "shell/UserConfigForm.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/FontStyles.h"
#include "components/foundation/qvHistoryList.h"
#include "components/pictures/qvImagePanel.h"
#include "foundation/ConfigTable.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/QelAppRegistry.h"
#include "library/shared/DocList.h"
#include "netdb/forms/FolderSelect.h"
#include "network/ElementDraw.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/forms/VoltageLevelsForm.h"
#include "shell/Frm_PMT.h"
#include "shell/MainAppWin.h"
#include "shell/ShellDiagramWindow.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// Expands to two initialisers, the getter and the setter that end a row of OptionRows. Values
// travel as int, so the setter casts back to the field's own type, which may be a bool or a
// narrower integer.
#define SETTING(field)                                                                                                 \
  [] { return int(ProgramSettings.field); }, [](int v) { ProgramSettings.field = decltype(ProgramSettings.field)(v); }
// The same pair for a global variable, assigned from int without a cast.
#define GLOBAL(name) [] { return int(name); }, [](int v) { name = v; }

// A stored value outside low..high is replaced by the fallback and not clamped to the nearer
// limit: with fallback 1 and range 0..1, a stored 7 reads as 1.
int ReadMachineValue(const char *name, int fallback, int low, int high) {
  TKavroRegistry reg;
  const int value = reg.ReadInteger(QLatin1String(name), fallback);
  return value < low || value > high ? fallback : value;
}
// Writes without a range check; the values come from dialog controls that are already limited to
// their row's range.
void WriteMachineValue(const char *name, int value) {
  TKavroRegistry reg;
  reg.WriteInteger(QLatin1String(name), value);
}
// Getter and setter for a value kept in the machine key, which is read and written directly with
// no copy in ProgramSettings. The fallback and limits repeat the row's default, low and high, so
// change both places together.
#define MACHINE(name, fallback, low, high)                                                                             \
  [] { return ReadMachineValue(name, fallback, low, high); }, [](int v) { WriteMachineValue(name, v); }

// The values that the dialog keeps in the machine key.
constexpr const char *UseVirtualisedDisplayValue = "Use Virtualised Display";

// The pages after User and Company Details, in the navigation pane's order; an empty
// caption is the catalogue's.
const char *const Pages[][2] = {{"Tab_Security", "Security"},
                                {"Tab_Colours", "Colours"},
                                {"Tab_Graph", "Graph"},
                                {"Tab_Documents", "Documents"},
                                {"Tab_System", ""},
                                {"Tab_Grid", "Grid"},
                                {"Tab_Printing", "Printing"},
                                {"Tab_Fonts", "Fonts"},
                                {"Tab_Results", "Results"},
                                {"Tab_VoltageLevels", "Voltage Levels"},
                                {"Tab_General", "General"},
                                {"Tab_Appearance", ""},
                                {"Tab_Ruler", "Ruler"}};

// The ruler options exist from start-up to shut-down; a dialog opened without them (a test)
// works on fresh ones.
TRulerOptions &Ruler() {
  if (!ProgramSettings.RulerOptions) {
    ProgramSettings.RulerOptions = std::make_unique<TRulerOptions>();
    ProgramSettings.RulerOptions->Load();
  }
  return *ProgramSettings.RulerOptions;
}
// Calls Ruler() anew on each access, so a row holds no pointer to the options object and works
// even if that object is first created by the access.
#define RULER(field) [] { return int(Ruler().field); }, [](int v) { Ruler().field = decltype(Ruler().field)(v); }

// Resolves the catalogue references in a caption and leaves plain text as it is. "#22|#23" becomes
// messages 5/18000/22 and 5/18000/23 joined by a bar, and "#8021/25" becomes message 5/8021/25.
// The bar stays as the separator because BuildPages splits a choice's caption on it again, so a
// message used in a choice must not contain one.
QString ChoiceText(const char *caption) {
  // A choice item "#n" is message 5/18000/n of the catalogue, "#c/n" message 5/c/n.
  QStringList items;
  // A caption without a bar gives one item, so check box, colour and spin captions pass through
  // the same code as choices.
  for (const QString &item : QString::fromLatin1(caption).split(QLatin1Char('|'))) {
    if (!item.startsWith(QLatin1Char('#'))) {
      items << item;
      continue;
    }
    // Two parts after the "#" mean the catalogue group is named; one part means group 18000.
    const QStringList parts = item.mid(1).split(QLatin1Char('/'));
    items << (parts.size() == 2 ? GetMessageText(5, parts[0].toInt(), parts[1].toInt())
                                : GetMessageText(5, 18000, parts[0].toInt()));
  }
  return items.join(QLatin1Char('|'));
}

// The label beside a choice: the page's own text, "#n" message 5/18000/n of the catalogue.
QString ChoiceLabel(const char *control) {
  // Choice rows use their Caption column for the items of the list, so the text beside the list
  // has to come from here. A new okChoice row needs an entry too, or its label stays empty.
  static const std::pair<const char *, const char *> labels[] = {
      {"Rg_MonoLineStyle", "Graph Line Style for Printing in Black and White:"},
      {"CalcModeComboBox", "#21"},
      {"Rg_ConvergenceControl", "Convergence Control:"},
      {"Rg_GridStyle", "Grid Style:"},
      {"Cbo_DefaultReactance", "Default Reactance Selection:"},
      {"Rg_CableStyle", "#41"},
      {"Rg_DirectionArrows", "#44"},
      {"Rg_ProtGridStyle", "#48"},
      {"Rg_ProtUnitsStyle", "#51"},
      {"Cbo_RulerUnits", "Units:"}};
  // Compares by content with qstrcmp, since equal literals need not share an address.
  for (const auto &[name, label] : labels)
    if (qstrcmp(name, control) == 0)
      return ChoiceText(label);
  return {};
}

// The "Colour" property is the value that ControlValue reads back; the style sheet merely shows
// it. Set colours through this function so that the two cannot drift apart.
void PaintColour(QPushButton *panel, int colour) {
  panel->setProperty("Colour", colour);
  panel->setStyleSheet(QStringLiteral("background-color: %1;").arg(ColourToQColor(colour).name()));
}

} // namespace

// The table that drives the dialog. Its columns are page, control name, kind, caption, storage
// place and value name, default, low, high, getter and setter. Rows of one page appear in table
// order. The control name serves as the widget's object name and as the key in FLoaded, so it must
// be unique. The page name must be one that BuildPages knows. For a choice, the value is the list
// position, so "Dot|Solid Line|Cross" goes with the range 0..2.
const std::vector<TOptionRow> &OptionRows() {
  // Built at the first call and kept for the life of the program, so the row pointers that FindRow
  // hands out stay valid.
  static const std::vector<TOptionRow> rows = {
      {"Tab_UserDetails", "Chk_SaveStudyResults", okCheck, "Save study results", opUserKey, "Save Study Results", 1, 0, 1, SETTING(SaveStudyResults)},
      {"Tab_UserDetails", "Chk_UseSourceNames", okCheck, "Use source name for copied elements", opUserKey, "Use Source Names For Copy", 0, 0, 1, SETTING(UseSourceNamesForCopy)},
      {"Tab_UserDetails", "Chk_UseNewNetworkWizard", okCheck, "Use the Wizard for creating new networks", opUserKey, "Use New Network Wizard", 1, 0, 1, SETTING(UseNewNetworkWizard)},
      {"Tab_UserDetails", "Chk_PrintTransientEventList", okCheck, "Print the Transient events list", opUserKey, "Print Transient Event List", 1, 0, 1, SETTING(PrintTransientEventList)},
      {"Tab_UserDetails", "Chk_ShowEditSettingMsg", okCheck, "See a message before editing protection device settings", opUserKey, "Show Edit Setting Msg", 1, 0, 1, SETTING(ShowEditSettingMsg)},
      // Lines belong to the systems the suite has no later Windows name for, this one among them.
      {"Tab_UserDetails", "Chk_ShowExplorerLines", okCheck, "Show lines in the explorer controls", opUserKey, "Show Explorer Lines", 1, 0, 1, SETTING(ShowExplorerLines)},
      {"Tab_UserDetails", "Chk_UseUnzipArchiveWizard", okCheck, "Use the Wizard for unzipping KAVRO archives", opUserKey, "Use Unzip Archive Wizard", 1, 0, 1, SETTING(UseUnzipArchiveWizard)},
      {"Tab_UserDetails", "Chk_AutoExpandExplorer", okCheck, "Automatically expand nodes in the explorer controls", opUserKey, "Auto Expand Explorer", 0, 0, 1, SETTING(AutoExpandExplorer)},
      {"Tab_UserDetails", "Chk_AlwaysShowUDFPage", okCheck, "Always display the User Defined Fields page in the element data forms", opUserKey, "Always Show UDF Page", 1, 0, 1, SETTING(AlwaysShowUDFPage)},
      {"Tab_UserDetails", "Chk_ShowArcFlashNotes", okCheck, "Display notes in a popup window each time I use Arc Flash.", opUserKey, "Show Arc Flash Notes", 1, 0, 1, SETTING(ShowArcFlashNotes)},
      {"Tab_UserDetails", "Chk_ShowTransientSimpleSyncMsg", okCheck, "Display the simple synchronous machine message each time I use Transient.", opUserKey, "Show Transient Simple Sync Machine Msg", 1, 0, 1, SETTING(ShowTransientSimpleSyncMachineMsg)},
      {"Tab_UserDetails", "Chk_SelectElementsFromList", okCheck, "Select elements from a list as well as the diagram.", opUserKey, "Select Elements from List", 0, 0, 1, SETTING(SelectElementsFromList)},
      {"Tab_UserDetails", "Chk_TxClassicAndNameplate", okCheck, "Define two winding transformers using classic data entry as well as nameplate.", opUserKey, "Tx Classic and Nameplate", 0, 0, 1, SETTING(TxClassicAndNameplate)},
      {"Tab_Security", "Chk_PasswordControl", okCheck, "#20", opSystemTable, "SingleUserMode", 1, 0, 1, GLOBAL(SingleUserMode)},
      {"Tab_Colours", "Panel_1", okColour, "#62", opProfile, "WINCOLOUR", 0xFFFFFF, 0, 0xFFFFFF, SETTING(WindowColour)},
      {"Tab_Colours", "Panel_2", okColour, "#63", opProfile, "OVERLOADCOLOUR", 255, 0, 0xFFFFFF, SETTING(OverloadColour)},
      {"Tab_Colours", "Panel_3", okColour, "#64", opProfile, "GREYOUTCOLOUR", 0xC0C0C0, 0, 0xFFFFFF, SETTING(GreyOutColour)},
      {"Tab_Colours", "Panel_4", okColour, "#104", opUserKey, "Zoom Box Colour", 0xC0C0C0, 0, 0xFFFFFF, SETTING(ZoomBoxColour)},
      {"Tab_Colours", "Panel_5", okColour, "#109", opUserKey, "Prot Link Colour", 0, 0, 0xFFFFFF, SETTING(ProtLinkColour)},
      {"Tab_Colours", "Panel_6", okColour, "Window Background for Selecting", opUserKey, "Network BgColour Select", 0xEAEAEA, 0, 0xFFFFFF, SETTING(NetworkBgColourSelect)},
      {"Tab_Graph", "Panel_7", okColour, "#106", opUserKey, "Graph\\BgColour", 0xFFFFFF, 0, 0xFFFFFF, SETTING(GraphBgColour)},
      {"Tab_Graph", "Panel_8", okColour, "Line 1", opUserKey, "Graph\\Line0", 0, 0, 0xFFFFFF, SETTING(GraphLineColours[0])},
      {"Tab_Graph", "Panel_9", okColour, "Line 2", opUserKey, "Graph\\Line1", 128, 0, 0xFFFFFF, SETTING(GraphLineColours[1])},
      {"Tab_Graph", "Panel_10", okColour, "Line 3", opUserKey, "Graph\\Line2", 255, 0, 0xFFFFFF, SETTING(GraphLineColours[2])},
      {"Tab_Graph", "Panel_11", okColour, "Line 4", opUserKey, "Graph\\Line3", 33023, 0, 0xFFFFFF, SETTING(GraphLineColours[3])},
      {"Tab_Graph", "Panel_12", okColour, "Line 5", opUserKey, "Graph\\Line4", 0x15D5D5, 0, 0xFFFFFF, SETTING(GraphLineColours[4])},
      {"Tab_Graph", "Panel_13", okColour, "Line 6", opUserKey, "Graph\\Line5", 65280, 0, 0xFFFFFF, SETTING(GraphLineColours[5])},
      {"Tab_Graph", "Panel_14", okColour, "Line 7", opUserKey, "Graph\\Line6", 0xFF0000, 0, 0xFFFFFF, SETTING(GraphLineColours[6])},
      {"Tab_Graph", "Panel_15", okColour, "Line 8", opUserKey, "Graph\\Line7", 0xC080FF, 0, 0xFFFFFF, SETTING(GraphLineColours[7])},
      {"Tab_Graph", "Panel_16", okColour, "Line 9", opUserKey, "Graph\\Line8", 0x808080, 0, 0xFFFFFF, SETTING(GraphLineColours[8])},
      {"Tab_Graph", "Panel_17", okColour, "Line 10", opUserKey, "Graph\\Line9", 0xAFAFAF, 0, 0xFFFFFF, SETTING(GraphLineColours[9])},
      {"Tab_Graph", "Rg_MonoLineStyle", okChoice, "Dots and Dashes|Greyscale", opUserKey, "Graph\\MonoLineStyle", 1, 0, 1, SETTING(MonoLineStyle)},
      {"Tab_Graph", "Ed_LineWidth", okSpin, "Line Width:", opUserKey, "Graph\\LineWidth", 2, 1, 3, SETTING(GraphLineWidth)},
      {"Tab_Graph", "Ed_AxisWidth", okSpin, "Axis Width:", opUserKey, "Graph\\AxisWidth", 2, 1, 3, SETTING(GraphAxisWidth)},
      {"Tab_System", "CalcModeComboBox", okChoice, "#22|#23", opSystemTable, "CalculationMode", 0, 0, 1, GLOBAL(CalculationMode)},
      {"Tab_System", "Rg_ConvergenceControl", okChoice, "Method 1|Method 2", opMachineKey, "Convergence Control", 1, 0, 1, MACHINE("Convergence Control", 1, 0, 1)},
      {"Tab_System", "Chk_UseVirtualisedDisplay", okCheck, "Use Windows virtualised display", opMachineKey, UseVirtualisedDisplayValue, 0, 0, 1, MACHINE(UseVirtualisedDisplayValue, 0, 0, 1)},
      {"Tab_Grid", "Chk_ShowGrid", okCheck, "Show Grid", opUserKey, "Grid\\Visible", 1, 0, 1, SETTING(GridVisible)},
      {"Tab_Grid", "Panel_GridColour", okColour, "Grid Colour:", opUserKey, "Grid\\Colour", 0xFCFAD8, 0, 0xFFFFFF, SETTING(GridColour)},
      {"Tab_Grid", "Rg_GridStyle", okChoice, "Dot|Solid Line|Cross", opUserKey, "Grid\\Style", 1, 0, 2, SETTING(GridStyle)},
      {"Tab_Grid", "Ed_GridX", okSpin, "Horizontal:", opUserKey, "Grid\\X Space", 20, 4, 50, SETTING(GridXSpace)},
      {"Tab_Grid", "Ed_GridY", okSpin, "Vertical:", opUserKey, "Grid\\Y Space", 20, 4, 50, SETTING(GridYSpace)},
      {"Tab_Grid", "Chk_SnapToGrid", okCheck, "Snap elements to grid", opUserKey, "Grid\\Enabled", 1, 0, 1, SETTING(GridEnabled)},
      {"Tab_Grid", "Chk_SnapText", okCheck, "Snap text to grid", opUserKey, "Grid\\Snap Text to Grid", 0, 0, 1, SETTING(SnapTextToGrid)},
      {"Tab_Grid", "Chk_SnapResults", okCheck, "Snap results to grid", opUserKey, "Grid\\Snap Results to Grid", 0, 0, 1, SETTING(SnapResultsToGrid)},
      {"Tab_Grid", "Chk_SnapID", okCheck, "Snap identifiers to grid", opUserKey, "Grid\\Snap ID to Grid", 0, 0, 1, SETTING(SnapIDToGrid)},
      {"Tab_Printing", "Chk_PrintUsingVectors", okCheck, "Use Vectors", opMachineKey, "Print Using Vectors", 0, 0, 1,
       [] { return int(ElementDrawState().PrintUsingVectors); }, [](int v) { ElementDrawState().PrintUsingVectors = v != 0; }},
      {"Tab_Printing", "Chk_ResultsTransparent", okCheck, "Results Transparent", opUserKey, "Results\\Transparent", 0, 0, 1, SETTING(ResultsTransparent)},
      {"Tab_Results", "Chk_IncludeSymbols", okCheck, "Include Symbols", opUserKey, "Results\\Show Symbol", 1, 0, 1, SETTING(ResultsShowSymbol)},
      {"Tab_Results", "Chk_IncludeUnits", okCheck, "Include Units", opUserKey, "Results\\Show Units", 1, 0, 1, SETTING(ResultsShowUnits)},
      {"Tab_Results", "Ed_Decimals", okSpin, "Number of Decimal Places:", opUserKey, "Results\\Number Decimals", 3, 0, 5, SETTING(ResultsNumberDecimals)},
      {"Tab_General", "Chk_LoadLastNetwork", okCheck, "Load Last Network", opUserKey, "Load Last Network", 1, 0, 1, SETTING(LoadLastNetwork)},
      {"Tab_General", "Chk_HighlightFolders", okCheck, "Highlight Folders that contain an KAVRO Database and/or Library", opMachineKey, HighlightKavroFoldersValue, 1, 0, 1, MACHINE(HighlightKavroFoldersValue, 1, 0, 1)},
      // The reactance option is stored as the list position + 1.
      {"Tab_General", "Cbo_DefaultReactance", okChoice, "#8021/25|#8021/26|#8021/48", opMachineKey, "Prot Default Reactance Option", 1, 0, 2,
       [] { return std::clamp(ProgramSettings.ProtDefaultReactanceOption, 1, 3) - 1; },
       [](int v) { ProgramSettings.ProtDefaultReactanceOption = v + 1; WriteMachineValue("Prot Default Reactance Option", v + 1); }},
      {"Tab_General", "Chk_IncludeXsd", okCheck, "Include data validation checks in XML, SVG and HTM Export", opMachineKey, "Include XSD in XML Export", 0, 0, 1,
       [] { return int(ProgramSettings.IncludeXsdInXmlExport); },
       [](int v) { ProgramSettings.IncludeXsdInXmlExport = v != 0; WriteMachineValue("Include XSD in XML Export", v); }},
      {"Tab_Appearance", "Rg_CableStyle", okChoice, "#42|#43", opProfile, "CABLESTYLE", 0, 0, 1, SETTING(CableStyle)},
      {"Tab_Appearance", "Rg_DirectionArrows", okChoice, "#45|#46", opProfile, "DIRECTIONARROWS", 0, 0, 1, SETTING(DirectionArrows)},
      {"Tab_Appearance", "Rg_ProtGridStyle", okChoice, "#49|#50", opUserKey, "ProtGraph\\Grid Style", 1, 0, 1, SETTING(ProtGraphGridStyle)},
      {"Tab_Appearance", "Rg_ProtUnitsStyle", okChoice, "#52|#53", opUserKey, "ProtGraph\\Axis Units", 1, 0, 1, SETTING(ProtGraphAxisUnits)},
      {"Tab_Appearance", "Chk_ExtendLines", okCheck, "Extend Lines", opUserKey, "ProtGraph\\Extend Lines", 1, 0, 1, SETTING(ProtGraphExtendLines)},
      {"Tab_Appearance", "Chk_ShowLabels", okCheck, "Show Labels", opUserKey, "ProtGraph\\Show Labels", 1, 0, 1, SETTING(ProtGraphShowLabels)},
      {"Tab_Appearance", "Chk_ShowInfoBox", okCheck, "Display the Boxes", opUserKey, "ProtGraph\\Show InfoBox", 0, 0, 1, SETTING(ShowInfoBox)},
      {"Tab_Appearance", "Chk_InfoBoxIDOnly", okCheck, "Display Identifier Only", opUserKey, "ProtGraph\\InfoBox ID Only", 0, 0, 1, SETTING(InfoBoxIDOnly)},
      {"Tab_Appearance", "Chk_InfoBoxTextBlack", okCheck, "Display Text Black", opUserKey, "ProtGraph\\InfoBox Text Black", 0, 0, 1, SETTING(InfoBoxTextBlack)},
      {"Tab_Appearance", "Ed_OtherLineWidth", okSpin, "Width for Fault Line, Load Line and Discrimination Line:", opUserKey, "ProtGraph\\Other Line Width", 2, 1, 3, SETTING(OtherLineWidth)},
      {"Tab_Appearance", "Chk_GeneratorNeutrals", okCheck, "#99", opUserKey, "Show Generator Neutrals", 1, 0, 1, SETTING(ShowGeneratorNeutrals)},
      {"Tab_Appearance", "Chk_2WindingNeutrals", okCheck, "#100", opUserKey, "Show 2 Winding Neutrals", 1, 0, 1, SETTING(Show2WindingNeutrals)},
      {"Tab_Appearance", "Chk_3WindingNeutrals", okCheck, "#101", opUserKey, "Show 3 Winding Neutrals", 1, 0, 1, SETTING(Show3WindingNeutrals)},
      {"Tab_Appearance", "Chk_4WindingNeutrals", okCheck, "#102", opUserKey, "Show 4 Winding Neutrals", 1, 0, 1, SETTING(Show4WindingNeutrals)},
      {"Tab_Appearance", "Chk_HighlightCoreTypeTx", okCheck, "#107", opUserKey, "Highlight Core Type Tx", 1, 0, 1, SETTING(HighlightCoreTypeTx)},
      {"Tab_Appearance", "Chk_HighlightProtStatus", okCheck, "#108", opUserKey, "Highlight Prot Status", 1, 0, 1, SETTING(HighlightProtStatus)},
      {"Tab_Appearance", "Ed_BusbarThickness", okSpin, "Default busbar thickness for new networks:", opUserKey, "Busbar\\Default Thickness", 4, 2, 22, SETTING(BusbarDefaultThickness)},
      {"Tab_Appearance", "Ed_BusbarLength", okSpin, "Default busbar length for new networks:", opUserKey, "Busbar\\Default Length", 100, 2, 10000, SETTING(BusbarDefaultLength)},
      {"Tab_Ruler", "Chk_RulerVisible", okCheck, "Visible", opUserKey, "Ruler\\Visible", 0, 0, 1, RULER(Visible)},
      {"Tab_Ruler", "Cbo_RulerUnits", okChoice, "Pixels|Millimetres|Centimetres|Inches", opUserKey, "Ruler\\Units", 2, 0, 3, RULER(Units)},
      {"Tab_Ruler", "Pan_RulerColour", okColour, "Colour:", opUserKey, "Ruler\\Colour", 0xD3882C, 0, 0xFFFFFF, RULER(Colour)},
      {"Tab_Ruler", "Tb_RulerTransparency", okTrack, "Transparency:", opUserKey, "Ruler\\Transparency", 40, 0, 100, RULER(Transparency)},
  };
  return rows;
}

#undef RULER
#undef SETTING
#undef GLOBAL
#undef MACHINE

// Prepares the controls and the user entry but loads no settings; LoadOptions must be called
// before the dialog is shown, as ShowProgramOptions does.
TUserConfigForm::TUserConfigForm(TMainAppWin &main) : TFrm_QelAppOptions(&main), FMain(main) {
  setObjectName(QStringLiteral("UserConfigForm"));
  setWindowTitle(QStringLiteral("Program Options"));
  setWindowFlags(windowFlags() | Qt::Tool);
  // Must come before the lines below, which use PWEditButton, a control that BuildPages creates.
  BuildPages();
  // The user list and the signed-in user's entry in it; a user without an entry (or the
  // guest) keeps his details in his profile only.
  FUserList = std::make_unique<TUserList>();
  // A user list that fails to load is reported and the dialog still opens, so the other options
  // remain reachable.
  try {
    FUserList->Load();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  // A negative index means that the user has no entry. FEntry then keeps its initial state, and
  // LoadUserDetails takes the details from ProgramSettings instead.
  const int index = FUserList->IndexOf(ProgramSettings.UserName);
  FHasEntry = index >= 0;
  if (FHasEntry)
    FEntry = FUserList->Items(index);
  // The comparison is exact, including case. SaveSettings repeats the same test before it touches
  // the user list, so the two must stay alike.
  const bool guest = ProgramSettings.UserName.Text() == QLatin1String("Guest");
  // The password dialog works on the user's entry in the list, so it needs one to exist.
  PWEditButton->setEnabled(FHasEntry && !guest);
  // The guest can see these details but not type in them.
  for (QLineEdit *edit : {FullNameEdit, PhoneEdit, FaxEdit, EMailEdit})
    edit->setReadOnly(guest);
}

// Destroying the unique_ptr members needs their complete types, which this file has because it
// also creates those objects.
TUserConfigForm::~TUserConfigForm() = default;

// Creates the pages, then one control per table row, then the groups that do not fit the table,
// and connects the signals last. Widgets are appended to page layouts as they are made, so the
// order of the calls here is the order from top to bottom on the page, except where a group is
// inserted at position 0.
void TUserConfigForm::BuildPages() {
  std::map<QString, QWidget *> pages{{QStringLiteral("Tab_UserDetails"), Tab_UserDetails},
                                     {QStringLiteral("Tab_CompanyDetails"), Tab_CompanyDetails}};
  // Runs parallel to Pages: entry i here receives the page made from Pages[i]. Adding, removing or
  // moving a page means changing both lists in the same way, as the loop runs over the size of
  // Pages alone.
  QWidget **members[] = {&Tab_Security, &Tab_Colours,       &Tab_Graph,   &Tab_Documents,  &Tab_System,
                         &Tab_Grid,     &Tab_Printing,      &Tab_Fonts,   &Tab_Results,    &Tab_VoltageLevels,
                         &Tab_General,  &Tab_Appearance,    &Tab_Ruler};
  // Tabs are added in this order, after the two pages that exist before this method runs.
  for (size_t i = 0; i < std::size(Pages); ++i) {
    const char *name = Pages[i][0];
    QString caption = QLatin1String(Pages[i][1]);
    // Message 4 is the caption for Tab_System and message 5 for the other page with an empty
    // caption, Tab_Appearance. A third empty caption would also get message 5.
    if (caption.isEmpty())
      caption = GetMessageText(5, 18000, qstrcmp(name, "Tab_System") == 0 ? 4 : 5);
    *members[i] = AddPage(name, caption);
    // The table refers to pages by name, so each one is registered for the lookup in the row loop.
    pages[QLatin1String(name)] = *members[i];
  }
  PWEditButton = new QPushButton(GetMessageText(2, 18002, 106), Tab_Security);
  PWEditButton->setObjectName(QStringLiteral("PWEditButton"));
  auto *access = new QGroupBox(QStringLiteral("Access"), Tab_Security);
  (new QVBoxLayout(access))->addWidget(PWEditButton);
  // Added before the row loop, which places the group above the page's check box.
  Tab_Security->layout()->addWidget(access);

  // One form layout per page, made when the first row of that page turns up; pages without rows
  // get none.
  std::map<QString, QFormLayout *> forms;
  for (const TOptionRow &row : OptionRows()) {
    // Throws std::out_of_range if a row names an unknown page, so a misspelt page name shows up as
    // soon as the dialog is built.
    QWidget *page = pages.at(QLatin1String(row.Page));
    // A reference into the map: a new key starts as null, and assigning to form below stores the
    // layout for the page's later rows.
    QFormLayout *&form = forms[QLatin1String(row.Page)];
    if (!form) {
      auto *group = new QWidget(page);
      form = new QFormLayout(group);
      page->layout()->addWidget(group);
    }
    const QString caption = ChoiceText(row.Caption);
    QWidget *control = nullptr;
    switch (row.Kind) {
    case okCheck:
      control = new QCheckBox(caption, page);
      form->addRow(control);
      break;
    case okSpin: {
      auto *spin = new QSpinBox(page);
      // The widget enforces the row's limits while the user types, so a value read from it is
      // within range.
      spin->setRange(row.Low, row.High);
      control = spin;
      form->addRow(caption, control);
      break;
    }
    case okChoice: {
      auto *choice = new QComboBox(page);
      // The position of an item becomes the stored value, so reordering the items in a caption
      // would change the meaning of values already saved.
      choice->addItems(caption.split(QLatin1Char('|')));
      control = choice;
      form->addRow(ChoiceLabel(row.Control), control);
      break;
    }
    case okColour: {
      auto *panel = new QPushButton(page);
      panel->setFixedSize(60, 20);
      connect(panel, &QPushButton::clicked, this, [this, panel] {
        // The picker starts from the colour now on the button, which may be one the user chose
        // earlier without saving.
        const QColor chosen = QColorDialog::getColor(ColourToQColor(panel->property("Colour").toInt()), panel);
        // An invalid colour means that the picker was cancelled, and the button keeps what it had.
        if (chosen.isValid()) {
          PaintColour(panel, QColorToColour(chosen));
          // Two of the colour buttons feed the preview, the window background and the ruler
          // colour. Redrawing after any colour change covers both without telling them apart.
          DrawRulerPreview();
        }
      });
      control = panel;
      form->addRow(caption, control);
      break;
    }
    case okTrack: {
      auto *track = new QSlider(Qt::Horizontal, page);
      track->setRange(row.Low, row.High);
      // valueChanged is also emitted when code moves the slider, so loading and resetting refresh
      // the preview as well as dragging does.
      connect(track, &QSlider::valueChanged, this, [this] { DrawRulerPreview(); });
      control = track;
      form->addRow(caption, control);
      break;
    }
    }
    // RowControl, and the findChild calls below, find the widget by this name. Until it is set the
    // control cannot be looked up.
    control->setObjectName(QLatin1String(row.Control));
  }
  // These two depend on each other, so they are kept in members; the lookup works only after the
  // row loop has named them.
  Chk_PrintUsingVectors = findChild<QCheckBox *>(QStringLiteral("Chk_PrintUsingVectors"));
  Chk_ResultsTransparent = findChild<QCheckBox *>(QStringLiteral("Chk_ResultsTransparent"));

  // The recently used databases of the main window.
  Chk_DbList = new QCheckBox(QStringLiteral("Recently Used Database List:"), Tab_General);
  Chk_DbList->setObjectName(QStringLiteral("Chk_DbList"));
  Ed_DbList = new QSpinBox(Tab_General);
  Ed_DbList->setObjectName(QStringLiteral("Ed_DbList"));
  // Zero entries stands for the list being switched off, which is why the check box and the number
  // are kept in step below.
  Ed_DbList->setRange(0, 25);
  Ed_DbList->setSuffix(QStringLiteral(" entries"));
  But_DbListClear = new QPushButton(QStringLiteral("&Clear List"), Tab_General);
  But_DbListClear->setObjectName(QStringLiteral("But_DbListClear"));
  auto *dbList = new QHBoxLayout;
  dbList->addWidget(Chk_DbList);
  dbList->addWidget(Ed_DbList);
  dbList->addWidget(But_DbListClear);
  // Assumes that AddPage gives each page a QVBoxLayout; the other casts of page layouts in this
  // file rest on the same thing.
  static_cast<QVBoxLayout *>(Tab_General->layout())->addLayout(dbList);

  // Appends a button to the end of a page, so whatever should stand above it must be added first.
  const auto defaults = [this](QWidget *page, const char *name, const QString &text) {
    auto *button = new QPushButton(text, page);
    button->setObjectName(QLatin1String(name));
    page->layout()->addWidget(button);
    return button;
  };
  But_GridDefaults = defaults(Tab_Grid, "But_GridDefaults", QStringLiteral("&Defaults"));
  But_GridDefaults->setToolTip(QStringLiteral("Set grid controls to their default values"));
  DefaultsButton = defaults(Tab_Colours, "DefaultsButton", GetMessageText(5, 18000, 68));
  But_GraphColourDefaults = defaults(Tab_Graph, "But_GraphColourDefaults", GetMessageText(5, 18000, 68));
  // Called before the ruler's Defaults button is made so that the preview stands above it.
  BuildRulerPreview();
  But_RulerDefaults = defaults(Tab_Ruler, "But_RulerDefaults", QStringLiteral("Defaults..."));
  BuildDocumentsPage();
  BuildFontsPage();
  BuildGeneralGroups();
  BuildConfigDBGroup();
  // The voltage level editor, which LoadSettings adds later, then fills the page to its edges.
  Tab_VoltageLevels->layout()->setContentsMargins(0, 0, 0, 0);

  connect(PWEditButton, &QPushButton::clicked, this, [this] { PWEditButtonClick(); });
  connect(Chk_PrintUsingVectors, &QCheckBox::clicked, this, [this] { Chk_PrintUsingVectorsClick(); });
  connect(findChild<QCheckBox *>(QStringLiteral("Chk_UseUnzipArchiveWizard")), &QCheckBox::clicked, this,
          [this] { Chk_UseUnzipArchiveWizardClick(); });
  // Compares with the state at loading, not with the previous click. If the option was off at
  // loading, ticking it shows the message and unticking it again does not.
  connect(findChild<QCheckBox *>(QStringLiteral("Chk_UseVirtualisedDisplay")), &QCheckBox::clicked, this, [this] {
    if (ControlValue(*FindRow("Chk_UseVirtualisedDisplay")) != int(FVirtualisedAtLoading))
      ShowInfoMessage(QStringLiteral("In order to apply the new DPI setting you will need to restart KAVRO"));
  });
  // activated is emitted for a choice by the user and not for setCurrentIndex, so loading the
  // dialog does not run the handler.
  connect(findChild<QComboBox *>(QStringLiteral("CalcModeComboBox")), &QComboBox::activated, this,
          [this] { CalcModeComboBoxChange(); });
  connect(Chk_DbList, &QCheckBox::clicked, this, [this] { Chk_DbListClick(); });
  // Runs for typed and programmatic changes alike. The check box's handler listens to clicked,
  // which setChecked does not emit, so the two cannot call each other in a circle.
  connect(Ed_DbList, &QSpinBox::valueChanged, this, [this](int value) {
    Chk_DbList->setChecked(value > 0);
    But_DbListClear->setEnabled(value > 0);
  });
  connect(But_DbListClear, &QPushButton::clicked, this, [this] { But_DbListClearClick(); });
  connect(But_GridDefaults, &QPushButton::clicked, this, [this] { But_GridDefaultsClick(); });
  connect(DefaultsButton, &QPushButton::clicked, this, [this] { DefaultsButtonClick(); });
  connect(But_GraphColourDefaults, &QPushButton::clicked, this, [this] { But_GraphColourDefaultsClick(); });
  connect(But_RulerDefaults, &QPushButton::clicked, this, [this] { But_RulerDefaultsClick(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  // Drops the button's existing connections to this form so that a click runs just the handler
  // connected next, which restores the database list before it closes the dialog.
  disconnect(CancelButton, nullptr, this, nullptr);
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClickRestore(); });
}

// Returns null for a name that is not in the table. Several callers dereference the result
// directly with a fixed name, so renaming such a control means updating those strings too.
const TOptionRow *TUserConfigForm::FindRow(const char *control) const {
  for (const TOptionRow &row : OptionRows())
    if (qstrcmp(row.Control, control) == 0)
      return &row;
  return nullptr;
}

// Searches the whole form, not one page, so a control is found wherever its group currently
// stands.
QWidget *TUserConfigForm::RowControl(const TOptionRow &row) const {
  return findChild<QWidget *>(QLatin1String(row.Control));
}

// Reads a control in the same integer scale as the row's default and limits: 0 or 1 for a check,
// the list position for a choice, the colour number for a colour. The casts rely on BuildPages
// having made the widget type that belongs to the kind.
int TUserConfigForm::ControlValue(const TOptionRow &row) const {
  QWidget *control = RowControl(row);
  switch (row.Kind) {
  case okCheck:
    return static_cast<QCheckBox *>(control)->isChecked() ? 1 : 0;
  case okSpin:
    return static_cast<QSpinBox *>(control)->value();
  case okChoice:
    return static_cast<QComboBox *>(control)->currentIndex();
  case okColour:
    return control->property("Colour").toInt();
  case okTrack:
    return static_cast<QSlider *>(control)->value();
  }
  // Reached only by a kind without a case above.
  return row.Default;
}

// The counterpart of ControlValue, used for loading and for the Defaults buttons. It changes the
// control alone; the setting itself waits for SaveSettings.
void TUserConfigForm::SetControlValue(const TOptionRow &row, int value) {
  // A value outside the range shows the default and not the nearest limit: a horizontal grid
  // spacing of 60, with range 4..50 and default 20, shows 20. This also keeps a choice from being
  // given a list position it does not have.
  if (value < row.Low || value > row.High)
    value = row.Default;
  QWidget *control = RowControl(row);
  switch (row.Kind) {
  case okCheck:
    static_cast<QCheckBox *>(control)->setChecked(value != 0);
    break;
  case okSpin:
    static_cast<QSpinBox *>(control)->setValue(value);
    break;
  case okChoice:
    static_cast<QComboBox *>(control)->setCurrentIndex(value);
    break;
  case okColour:
    PaintColour(static_cast<QPushButton *>(control), value);
    break;
  case okTrack:
    static_cast<QSlider *>(control)->setValue(value);
    break;
  }
}

// The entry in the user list takes precedence over the profile's copy of the details. It also runs
// after the password dialog, to show what that dialog left in the entry.
void TUserConfigForm::LoadUserDetails() {
  UserNameEdit->setText(ProgramSettings.UserName);
  const bool entry = FHasEntry;
  FullNameEdit->setText(entry ? FEntry.FullName : ProgramSettings.FullName.Text());
  PhoneEdit->setText(entry ? FEntry.Telephone : ProgramSettings.Telephone.Text());
  FaxEdit->setText(entry ? FEntry.Fax : ProgramSettings.Fax.Text());
  EMailEdit->setText(entry ? FEntry.EMail : ProgramSettings.EMail.Text());
}

void TUserConfigForm::LoadCompanyDetails() {
  CoNameEdit->setText(ProgramSettings.Company);
  CoAddress1Edit->setText(ProgramSettings.Address1);
  CoAddress2Edit->setText(ProgramSettings.Address2);
  CoAddress3Edit->setText(ProgramSettings.Address3);
  PostCodeEdit->setText(ProgramSettings.Postcode);
  CountryEdit->setText(ProgramSettings.Country);
  // Without a logo the panel receives a null image, which empties it; SaveSettings turns an empty
  // panel back into a null pointer.
  ImagePanel->SetPicture(ProgramSettings.CompanyLogo ? *ProgramSettings.CompanyLogo : QImage());
}

// Fills the option controls and creates the working objects that SaveSettings relies on, so it
// must run before SaveSettings. It adds a new voltage level editor to the page at each call, so it
// is meant to run once for a form.
void TUserConfigForm::LoadSettings() {
  for (const TOptionRow &row : OptionRows()) {
    const int value = row.Get();
    SetControlValue(row, value);
    // Remembers what the control shows, not what was stored. With a stored grid spacing of 60 the
    // control shows 20 and 20 is remembered, so saving without touching it leaves the 60 alone.
    FLoaded[row.Control] = ControlValue(row);
  }
  // Read from the control after the loop has filled it; the restart message and its condition
  // depend on this value.
  FVirtualisedAtLoading = ControlValue(*FindRow("Chk_UseVirtualisedDisplay")) != 0;
  // Vector printing excludes transparent results. This follows the loop because the loop would
  // tick the box again. If transparency was stored as on, FLoaded holds 1 and the control now 0,
  // so SaveSettings stores it as off.
  if (Chk_PrintUsingVectors->isChecked()) {
    Chk_ResultsTransparent->setChecked(false);
    Chk_ResultsTransparent->setEnabled(false);
  }
  // The snapshot is needed because Clear List works on the main window's live list at once; Cancel
  // puts the entries back from it.
  if (TqvHistoryList *list = FMain.DBHistoryList()) {
    list->TakeSnapshot();
    Ed_DbList->setValue(list->MaxEntries());
  }
  // Set explicitly because the spin box emits no valueChanged when the number stays the same. With
  // no entries, 0 set over 0 would otherwise leave the Clear button enabled.
  Chk_DbList->setChecked(Ed_DbList->value() > 0);
  But_DbListClear->setEnabled(Chk_DbList->isChecked());

  // The working copy of the default voltage levels, which Cancel discards.
  FVoltageLevels = std::make_unique<TVoltageLevels>();
  FVoltageLevels->LoadFromRegistry();
  FVoltageLevels->Capture();
  // The editor works directly on the working copy, so edits reach FVoltageLevels without a step to
  // copy them back. It is made here because the copy does not exist when the pages are built.
  FVoltageLevelsEditor = new TFrm_VoltageLevels(Tab_VoltageLevels, 1, *FVoltageLevels);
  FVoltageLevelsEditor->setObjectName(QStringLiteral("Frm_VoltageLevels"));
  Tab_VoltageLevels->layout()->addWidget(FVoltageLevelsEditor);
  FVoltageLevelsEditor->ShowLevels();

  // Both fonts are edited in these members, and ProgramSettings keeps the old ones until
  // SaveSettings.
  TextFont = {ProgramSettings.TextFontName, ProgramSettings.TextFontSize, ProgramSettings.TextFontStyle,
              ProgramSettings.TextFontColour};
  // The results font has no colour choice. Its colour is set to 0 here and in the comparison in
  // SaveSettings, so colour cannot make the two differ.
  ResultsFont = {ProgramSettings.ResultsFontName, ProgramSettings.ResultsFontSize, ProgramSettings.ResultsFontStyle, 0};
  ShowFonts();

  FUpdateCheck = std::make_unique<TUpdateCheck>();
  Chk_UpdateCheckEnabled->setChecked(FUpdateCheck->Enabled());
  Ed_UpdateCheckInterval->setValue(FUpdateCheck->Interval());
  // A date of zero or less counts as no check so far, and the label is left blank.
  Lab_DateLastChecked->setText(FUpdateCheck->DateLastRun() > 0 ? FUpdateCheck->GetDateLastRunText() : QString());

  ArcFlashChoices = {ProgramSettings.ArcFlashLabelFormat, ProgramSettings.ArcFlashLabelTemplate,
                     ProgramSettings.ArcFlashUnits};
  ShowArcFlashChoices();

  // A separate list for the dialog: the buttons of the Documents page change it, and SaveSettings
  // writes it to the registry.
  FDocPaths = std::make_unique<TDocPathList>();
  ShowDocPaths();
  {
    TKavroRegistry machine;
    // The machine key's value comes first, and the folder in ProgramSettings is used where the key
    // has none. SaveSettings compares with this text to see whether the folder was changed.
    FConfigDBFolderAtLoading = machine.ReadString(QStringLiteral("ConfigDB Directory"), ProgramSettings.ConfigDBFolder);
  }
  Ed_ConfigDBFolder->setText(FConfigDBFolderAtLoading);
  // Drawn last, when the background, ruler colour and transparency all have their loaded values.
  DrawRulerPreview();
}

// The interval and the date last checked mean something only while updates are checked.
void TUserConfigForm::UpdateControlStates() {
  const bool checking = Chk_UpdateCheckEnabled->isChecked();
  for (QWidget *control : std::initializer_list<QWidget *>{Ed_UpdateCheckInterval, Lab_UpdateCheckInterval, Lab_DateLastChecked})
    control->setEnabled(checking);
}

// The base class checks first, and its refusal skips the editor's check. The voltage level editor
// exists only after LoadSettings, so without it there is no open edit to test.
bool TUserConfigForm::ValidateSettings() {
  return TFrm_QelAppOptions::ValidateSettings() && (!FVoltageLevelsEditor || FVoltageLevelsEditor->ValidateActiveEdit());
}

// Created when first asked for and kept; the form owns the object, so the caller must not delete
// it.
const TKavroInfo *TUserConfigForm::GetAppInfo() {
  if (!FInfo)
    FInfo = std::make_unique<TKavroInfo>(true);
  return FInfo.get();
}

// Keeps the rule that LoadSettings applies at the start: transparent results cannot be chosen with
// vector printing. Turning vectors off makes the box available again but does not bring back an
// earlier tick.
void TUserConfigForm::Chk_PrintUsingVectorsClick() {
  const bool vectors = Chk_PrintUsingVectors->isChecked();
  if (vectors)
    Chk_ResultsTransparent->setChecked(false);
  Chk_ResultsTransparent->setEnabled(!vectors);
}

// The message appears when the wizard is switched off, not when it is switched on.
void TUserConfigForm::Chk_UseUnzipArchiveWizardClick() {
  if (!findChild<QCheckBox *>(QStringLiteral("Chk_UseUnzipArchiveWizard"))->isChecked())
    ShowInfoMessage(GetMessageText(2, 18003, 1));
}

// The number carries the state. Unticking sets it to 0, and ticking raises 0 to 1 because 0 would
// mean off. The valueChanged handler then updates the Clear button.
void TUserConfigForm::Chk_DbListClick() {
  if (!Chk_DbList->isChecked())
    Ed_DbList->setValue(0);
  else if (Ed_DbList->value() == 0)
    Ed_DbList->setValue(1);
}

// Acts on the live list without waiting for a save; the snapshot taken in LoadSettings is what
// lets Cancel undo it.
void TUserConfigForm::But_DbListClearClick() {
  if (TqvHistoryList *list = FMain.DBHistoryList())
    list->ClearEntries();
}

// The list must be put back before the dialog closes, since Clear List may already have emptied
// it. Edits held in controls and working copies need no undoing and go with the form.
void TUserConfigForm::CancelButtonClickRestore() {
  if (TqvHistoryList *list = FMain.DBHistoryList())
    list->RestoreSnapshot();
  reject();
}

void TUserConfigForm::CalcModeComboBoxChange() {
  CalculationMode = findChild<QComboBox *>(QStringLiteral("CalcModeComboBox"))->currentIndex();
}

// Puts a page's table rows back to their defaults, in the controls alone, so the user can still
// cancel. Controls that do not come from the table are left as they are.
void TUserConfigForm::ResetPage(const char *page, bool coloursOnly) {
  for (const TOptionRow &row : OptionRows())
    if (qstrcmp(row.Page, page) == 0 && (!coloursOnly || row.Kind == okColour))
      SetControlValue(row, row.Default);
}

void TUserConfigForm::But_GridDefaultsClick() { ResetPage("Tab_Grid", false); }
void TUserConfigForm::DefaultsButtonClick() { ResetPage("Tab_Colours", true); }
// Colours only: the line style and the line and axis widths on the same page keep their values.
void TUserConfigForm::But_GraphColourDefaultsClick() { ResetPage("Tab_Graph", true); }

void TUserConfigForm::PWEditButtonClick() {
  // Details typed on the user page but not yet saved go into the entry first, so the password
  // dialog starts from them and not from older ones.
  FEntry.UserName = ProgramSettings.UserName;
  FEntry.FullName = FullNameEdit->text();
  FEntry.Telephone = PhoneEdit->text();
  FEntry.Fax = FaxEdit->text();
  FEntry.EMail = EMailEdit->text();
  TFrm_PMT users(this);
  // The dialog works on this form's own list and entry through pointers. Both outlive it, as it is
  // a local object run modally.
  users.Setup(FUserList.get(), &FEntry);
  users.exec();
  // Read again from the list because the dialog was given that list to work on. If the user is no
  // longer found there, the entry and the edit boxes stay as they are.
  if (const TUserRec *again = FUserList->FindByName(ProgramSettings.UserName)) {
    FEntry = *again;
    LoadUserDetails();
  }
}

// Tells whether the control differs from what LoadSettings showed. An unknown name counts as
// unchanged. Before LoadSettings has run, FLoaded is empty and at() throws.
bool TUserConfigForm::Changed(const char *control) const {
  const TOptionRow *row = FindRow(control);
  return row && ControlValue(*row) != FLoaded.at(row->Control);
}

// Stores everything the dialog holds. The order matters: differences are worked out before the old
// values are overwritten, ProgramSettings is complete before the profile is saved, and the
// diagrams come after that because they copy from ProgramSettings. An exception from the user list
// or the profile is reported, and the remaining steps still run.
void TUserConfigForm::SaveSettings() {
  FDocPaths->SaveToRegistry();
  if (TqvHistoryList *list = FMain.DBHistoryList()) {
    // The new limit is set first so that the list is written with it.
    list->SetMaxEntries(Ed_DbList->value());
    list->SaveToRegistry();
  }
  // The questions about applying changes to diagrams are asked only while a diagram window is
  // active. Without one the changes are stored as settings and no question appears.
  const bool windowActive = FMain.ActiveWindow() != nullptr;
  // Asked before SaveToRegistry below, while the working copy still stands as the user left it.
  const bool levelsChanged = FVoltageLevels->IsModified();
  const bool applyLevels =
      windowActive && levelsChanged && MessageDialog(TMessageKind::Confirmation, GetMessageText(5, 18000, 111), mbYes | mbNo) == mbYes;
  // Saved whatever the answer was: the question decides about the open diagrams, not about the
  // defaults.
  FVoltageLevels->SaveToRegistry();
  // The old results font must be captured before the assignments below replace it, or the
  // comparison would find no difference.
  const TOptionFont resultsFontBefore{ProgramSettings.ResultsFontName, ProgramSettings.ResultsFontSize,
                                      ProgramSettings.ResultsFontStyle, 0};
  // The three controls and the results font are the changes that lead to the question about the
  // display of results.
  const bool displayChanged = Changed("Chk_IncludeSymbols") || Changed("Chk_IncludeUnits") || Changed("Ed_Decimals") ||
                              !(ResultsFont == resultsFontBefore);
  ProgramSettings.ArcFlashUnits = ArcFlashChoices.Units;
  ProgramSettings.ArcFlashLabelFormat = quint8(ArcFlashChoices.Format);
  ProgramSettings.ArcFlashLabelTemplate = ArcFlashChoices.Template;
  // Fonts are not in the option table, so they are copied by hand.
  ProgramSettings.TextFontName = TextFont.Name;
  ProgramSettings.TextFontSize = TextFont.Size;
  ProgramSettings.TextFontStyle = TextFont.Style;
  ProgramSettings.TextFontColour = TextFont.Colour;
  ProgramSettings.ResultsFontName = ResultsFont.Name;
  ProgramSettings.ResultsFontSize = ResultsFont.Size;
  ProgramSettings.ResultsFontStyle = ResultsFont.Style;
  // Just the spacing counts, as it is the part of the grid options that ApplyToDiagramWindows
  // copies into a network; the other grid options raise no question.
  const bool gridChanged = Changed("Ed_GridX") || Changed("Ed_GridY");
  const bool cableChanged = Changed("Rg_CableStyle");
  // Only what the user changed is stored: a value the dialog cannot show stays as it is.
  for (const TOptionRow &row : OptionRows())
    if (ControlValue(row) != FLoaded.at(row.Control))
      row.Set(ControlValue(row));
  const bool guest = ProgramSettings.UserName.Text() == QLatin1String("Guest");
  // The guest's entry is left alone, in line with the read-only edit boxes.
  if (FHasEntry && !guest) {
    FEntry.FullName = FullNameEdit->text();
    FEntry.Telephone = PhoneEdit->text();
    FEntry.Fax = FaxEdit->text();
    FEntry.EMail = EMailEdit->text();
    try {
      // The position is looked up again because the password dialog works on the same list and may
      // have changed it since the constructor ran. Without an entry the update is skipped.
      const int index = FUserList->IndexOf(FEntry.UserName);
      if (index >= 0)
        FUserList->UpdateUser(index, FEntry, {FEntry.AccessLevel, FEntry.ID});
      FUserList->Save();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  }
  // The profile receives its own copy for users with a list entry too; LoadUserDetails falls back
  // on it when there is no entry.
  ProgramSettings.FullName = FullNameEdit->text();
  ProgramSettings.Telephone = PhoneEdit->text();
  ProgramSettings.Fax = FaxEdit->text();
  ProgramSettings.EMail = EMailEdit->text();
  ProgramSettings.Company = CoNameEdit->text();
  ProgramSettings.Address1 = CoAddress1Edit->text();
  ProgramSettings.Address2 = CoAddress2Edit->text();
  ProgramSettings.Address3 = CoAddress3Edit->text();
  ProgramSettings.Postcode = PostCodeEdit->text();
  ProgramSettings.Country = CountryEdit->text();
  // An empty panel stores a null pointer, the form in which LoadCompanyDetails recognises that
  // there is no logo.
  ProgramSettings.CompanyLogo = ImagePanel->Empty() ? nullptr : std::make_unique<QImage>(ImagePanel->Picture());
  // Like the next two questions, this decides only whether the open diagrams follow; the settings
  // have already been changed above.
  const bool applyDisplay =
      windowActive && displayChanged && MessageDialog(TMessageKind::Confirmation, GetMessageText(5, 18000, 110), mbYes | mbNo) == mbYes;
  const bool applyGrid =
      windowActive && gridChanged && MessageDialog(TMessageKind::Confirmation, GetMessageText(5, 18000, 112), mbYes | mbNo) == mbYes;
  const bool applyCable =
      windowActive && cableChanged && MessageDialog(TMessageKind::Confirmation, GetMessageText(5, 18000, 113), mbYes | mbNo) == mbYes;
  // Comes after the assignments to ProgramSettings; moved further up, it would run while the old
  // values were still in place. Without a configuration table the step is skipped.
  if (TConfigTable *config = ConfigTable()) {
    try {
      config->SaveUserProfile();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  }
  // Case is ignored, so a folder picked again in other capitals, such as C:/Data for c:/data,
  // counts as unchanged: nothing is written and no message appears.
  if (Ed_ConfigDBFolder->text().compare(FConfigDBFolderAtLoading, Qt::CaseInsensitive) != 0) {
    TKavroRegistry machine;
    machine.WriteString(QStringLiteral("ConfigDB Directory"), Ed_ConfigDBFolder->text());
    ShowInfoMessage(GetMessageText(5, 18000, 95));
  }
  // The ruler rows put their values into these options in the row loop above, so saving them has
  // to follow it.
  SaveRulerOptions(Ruler());
  // Runs even if each answer is no, because the diagrams are redrawn in any case.
  ApplyToDiagramWindows(applyLevels, applyDisplay, applyGrid, applyCable);
  FUpdateCheck->SetEnabled(Chk_UpdateCheckEnabled->isChecked());
  FUpdateCheck->SetInterval(Ed_UpdateCheckInterval->value());
  FUpdateCheck->Save();
  // Last, so that it passes on the user and company details assigned above.
  if (TKavroProperty *properties = FMain.KavroProperty())
    properties->SetUserFromProfile(ProgramSettings);
}

// Each flag says whether the user agreed to apply that group to the open networks. Values are
// taken from ProgramSettings and the levels from the working copy, so SaveSettings must have
// stored the rows first.
void TUserConfigForm::ApplyToDiagramWindows(bool levels, bool display, bool grid, bool cable) {
  // Slots are numbered from 1. A slot without a window, network or viewing options is passed over.
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
    TShellDiagramWindow *window = FMain.GetDiagramWindow(slot);
    if (!window || !window->Network() || !window->Network()->ViewingOptions)
      continue;
    TViewingOptions &options = *window->Network()->ViewingOptions;
    // Starts from the window's present flags and only adds bits, so changes already marked are
    // kept. Bit 1 goes with levels, cable style and grid, bit 2 with the display of results: from
    // 0, applying display and grid gives 3.
    int flags = window->ChangeFlags();
    if (levels && window->Network()->VoltageLevels) {
      window->Network()->VoltageLevels->Assign(*FVoltageLevels);
      flags |= 1;
    }
    if (display) {
      options.IncludeSymbols = ProgramSettings.ResultsShowSymbol;
      options.IncludeUnits = ProgramSettings.ResultsShowUnits;
      options.DecimalPlaces = ProgramSettings.ResultsNumberDecimals;
      options.ResultFontName = ProgramSettings.ResultsFontName;
      options.ResultFontSize = ProgramSettings.ResultsFontSize;
      options.ResultFontStyle = ProgramSettings.ResultsFontStyle;
      options.ArcFlashUnits = uint8_t(ProgramSettings.ArcFlashUnits);
      flags |= 2;
    }
    if (cable) {
      // The setting is a list position and the network's option a bool: position 1 is true,
      // position 0 false.
      options.CableStyle = ProgramSettings.CableStyle == 1;
      flags |= 1;
    }
    if (grid) {
      options.GridX = ProgramSettings.GridXSpace;
      options.GridY = ProgramSettings.GridYSpace;
      flags |= 1;
    }
    // Skipped when no new bit was added, for example when bit 1 was already set and only the cable
    // style is applied.
    if (flags != window->ChangeFlags())
      window->SetChangeFlag(flags);
    // Done for each window with a network, whatever the flags, since colours and other options are
    // not covered by the questions and can alter the drawing too.
    window->RefreshDiagram();
    // Passes the window's own study type, sequence and stage back to it, so the user keeps the
    // same results on screen in the new format.
    window->ShowResults(window->ShownStudyType(), window->ShownStudySeq(), window->ShownStudyStage());
  }
}

// ---- Documents ------------------------------------------------------------------------

void TUserConfigForm::BuildDocumentsPage() {
  // The list shows FDocPaths row for row, so a row number in the list is also the index into the
  // paths; the button handlers depend on this.
  Sg_DocPathList = new QListWidget(Tab_Documents);
  Sg_DocPathList->setObjectName(QStringLiteral("Sg_DocPathList"));
  Sg_DocPathList->setTextElideMode(Qt::ElideRight);
  Sg_DocPathList->setMouseTracking(true);
  const auto button = [this](const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, Tab_Documents);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  But_DocPathListAdd = button("But_DocPathListAdd", QStringLiteral("Add..."));
  But_DocPathListRemove = button("But_DocPathListRemove", QStringLiteral("Remove"));
  But_DocPathListUp = button("But_DocPathListUp", QStringLiteral("Move up"));
  But_DocPathListDown = button("But_DocPathListDown", QStringLiteral("Move down"));
  But_DocPathListClear = button("But_DocPathListClear", QStringLiteral("Clear"));
  auto *intro = new QLabel(QStringLiteral("The folders KAVRO searches for documents associated with networks and "
                                          "libraries, in the order they are searched:"),
                           Tab_Documents);
  intro->setWordWrap(true);
  auto *row = new QHBoxLayout;
  row->addWidget(Sg_DocPathList, 1);
  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {But_DocPathListAdd, But_DocPathListRemove, But_DocPathListUp, But_DocPathListDown,
                         But_DocPathListClear})
    buttons->addWidget(b);
  // Takes up the spare height below the buttons, so they stay together at the top beside the list.
  buttons->addStretch();
  row->addLayout(buttons);
  auto *layout = static_cast<QVBoxLayout *>(Tab_Documents->layout());
  layout->addWidget(intro);
  layout->addLayout(row, 1);
  connect(But_DocPathListAdd, &QPushButton::clicked, this, [this] { But_DocPathListAddClick(); });
  connect(But_DocPathListRemove, &QPushButton::clicked, this, [this] { But_DocPathListRemoveClick(); });
  connect(But_DocPathListUp, &QPushButton::clicked, this, [this] { But_DocPathListUpClick(); });
  connect(But_DocPathListDown, &QPushButton::clicked, this, [this] { But_DocPathListDownClick(); });
  connect(But_DocPathListClear, &QPushButton::clicked, this, [this] { But_DocPathListClearClick(); });
}

// Row 0, the program's own folder, is shown greyed and cannot be chosen; a folder that does
// not exist is red; a path too long for the list shows whole as its hint.
void TUserConfigForm::ShowDocPaths() {
  // Taken before clear(), which loses the current row.
  const int current = Sg_DocPathList->currentRow();
  Sg_DocPathList->clear();
  for (int i = 0; i < FDocPaths->Count(); ++i) {
    const TDocPathList::TEntry &entry = FDocPaths->GetItem(i);
    // Passing the list as parent adds the item to its end and gives the list ownership.
    auto *item = new QListWidgetItem(QDir::toNativeSeparators(entry.Path), Sg_DocPathList);
    item->setToolTip(entry.Path);
    if (i == 0) {
      item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
      item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      item->setBackground(palette().color(QPalette::Window));
    } else if (!QFileInfo(entry.Path).isDir()) {
      item->setForeground(Qt::red);
    }
  }
  // The selection returns if the row still exists and is not row 0. With four rows, removing row 2
  // selects the folder that moved up into its place, while removing row 3 leaves nothing selected.
  if (current >= 1 && current < FDocPaths->Count())
    Sg_DocPathList->setCurrentRow(current);
}

void TUserConfigForm::But_DocPathListAddClick() {
  TFolderRequest request;
  request.IntroText = QStringLiteral("Select a folder that KAVRO will search for documents associated with networks "
                                     "and libraries.");
  const QString folder = SelectFolder(request);
  // An empty string means that no folder was chosen, and AddPath returns false when it did not
  // take the folder; in both cases the list stays as it is.
  if (folder.isEmpty() || !FDocPaths->AddPath(folder))
    return;
  ShowDocPaths();
  // Selects the last row, where the new folder stands, so that Move up can be used on it straight
  // away.
  Sg_DocPathList->setCurrentRow(FDocPaths->Count() - 1);
}

void TUserConfigForm::But_DocPathListRemoveClick() {
  const int row = Sg_DocPathList->currentRow();
  // Covers both no selection, which is -1, and row 0, the program's own folder, which cannot be
  // removed.
  if (row < 1)
    return;
  FDocPaths->Delete(row);
  ShowDocPaths();
}

void TUserConfigForm::But_DocPathListUpClick() {
  const int row = Sg_DocPathList->currentRow();
  // Row 1 cannot move up because it would trade places with the fixed row 0.
  if (row < 2)
    return;
  FDocPaths->MoveUp(row);
  ShowDocPaths();
  // Selects the folder in its new place, so repeated clicks go on moving the same one.
  Sg_DocPathList->setCurrentRow(row - 1);
}

void TUserConfigForm::But_DocPathListDownClick() {
  const int row = Sg_DocPathList->currentRow();
  // Neither row 0 nor the last row can move down: with four rows, rows 1 and 2 can.
  if (row < 1 || row >= FDocPaths->Count() - 1)
    return;
  FDocPaths->MoveDown(row);
  ShowDocPaths();
  Sg_DocPathList->setCurrentRow(row + 1);
}

void TUserConfigForm::But_DocPathListClearClick() {
  FDocPaths->Clear();
  ShowDocPaths();
}

// ---- Fonts ----------------------------------------------------------------------------

std::function<bool(QWidget *, TOptionFont &, bool)> &TUserConfigForm::FontChooser() {
  // Returned by reference, so a caller can put another function in its place, for instance to
  // choose a font without opening a dialog. The function changes the font and returns true on
  // acceptance; on false the caller leaves its display alone.
  static std::function<bool(QWidget *, TOptionFont &, bool)> chooser = [](QWidget *owner, TOptionFont &font,
                                                                         bool withColour) {
    // QFont needs a size above zero, so a stored size of 0 is replaced by 8 as the starting point.
    QFont start(font.Name, font.Size > 0 ? font.Size : 8);
    ApplyFontStyles(start, font.Style);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, owner);
    if (!ok)
      return false;
    // The name is cut to the length that the settings allow for a font name.
    font.Name = chosen.family().left(ResultFontNameLength);
    font.Size = chosen.pointSize();
    const std::pair<bool, TFontStyle> flags[] = {
        {chosen.bold(), fsBold}, {chosen.italic(), fsItalic}, {chosen.underline(), fsUnderline}, {chosen.strikeOut(), fsStrikeOut}};
    // The mask is rebuilt from zero, so a style the user switched off disappears from it. Bold
    // with italic gives fsBold | fsItalic.
    font.Style = 0;
    for (const auto &[on, style] : flags)
      font.Style |= on ? int(style) : 0;
    if (withColour) {
      // A second dialog, opened after the font was accepted. Cancelling it keeps the old colour
      // but not the old font, and the function still returns true.
      const QColor colour = QColorDialog::getColor(ColourToQColor(font.Colour), owner);
      if (colour.isValid())
        font.Colour = QColorToColour(colour);
    }
    return true;
  };
  return chooser;
}

void TUserConfigForm::BuildFontsPage() {
  // Makes one font group and hands its widgets back through the reference parameters. The colour
  // label is a pointer to a pointer because it is optional: a null leaves the colour row out.
  const auto group = [this](const QString &caption, QLabel *&name, QLabel *&size, QLabel *&style, QLabel **colour,
                            QPushButton *&button, const char *buttonName) {
    auto *box = new QGroupBox(caption, Tab_Fonts);
    auto *form = new QFormLayout(box);
    name = new QLabel(box);
    size = new QLabel(box);
    style = new QLabel(box);
    form->addRow(GetMessageText(5, 18000, 57), name);
    form->addRow(GetMessageText(5, 18000, 58), size);
    form->addRow(GetMessageText(5, 18000, 59), style);
    if (colour) {
      *colour = new QLabel(box);
      (*colour)->setFixedSize(60, 16);
      (*colour)->setAutoFillBackground(true);
      form->addRow(GetMessageText(5, 18000, 60), *colour);
    }
    button = new QPushButton(GetMessageText(5, 18000, 61), box);
    button->setObjectName(QLatin1String(buttonName));
    form->addRow(QString(), button);
    Tab_Fonts->layout()->addWidget(box);
    return box;
  };
  Gb_TextFont = group(GetMessageText(5, 18000, 56), Lab_TextFontName, Lab_TextFontSize, Lab_TextFontStyle,
                      &Lab_TextFontColour, SelTextFontButton, "SelTextFontButton");
  // Starts on the Fonts page; PageControl1Change moves this same group to the Results page when
  // that is shown.
  Gb_ResultsFont = group(GetMessageText(5, 18000, 55), Lab_ResFontName, Lab_ResFontSize, Lab_ResFontStyle, nullptr,
                         SelResFontButton, "SelResFontButton");
  // FontChooser() returns the function and the second pair of brackets calls it. TextFont is
  // edited in place, and the labels are updated only if the choice was accepted.
  connect(SelTextFontButton, &QPushButton::clicked, this, [this] {
    if (FontChooser()(this, TextFont, true))
      ShowFonts();
  });
  connect(SelResFontButton, &QPushButton::clicked, this, [this] {
    if (FontChooser()(this, ResultsFont, false))
      ShowFonts();
  });
}

void TUserConfigForm::ShowFonts() {
  // A mask without styles gives an empty text, which is shown as "Regular".
  const auto styleText = [](int mask) {
    const QString text = FontStyleMaskToText(mask);
    return text.isEmpty() ? QStringLiteral("Regular") : text;
  };
  Lab_TextFontName->setText(TextFont.Name);
  Lab_TextFontSize->setText(QString::number(TextFont.Size));
  Lab_TextFontStyle->setText(styleText(TextFont.Style));
  // The colour sample is the label's background. It is painted from the palette's Window colour
  // because BuildFontsPage turned on autoFillBackground for this label.
  QPalette colour = Lab_TextFontColour->palette();
  colour.setColor(QPalette::Window, ColourToQColor(TextFont.Colour));
  Lab_TextFontColour->setPalette(colour);
  Lab_ResFontName->setText(ResultsFont.Name);
  Lab_ResFontSize->setText(QString::number(ResultsFont.Size));
  Lab_ResFontStyle->setText(styleText(ResultsFont.Style));
}

// ---- General: update checks and the arc-flash options ---------------------------------

TArcFlashOptionsEditor &ArcFlashOptionsEditor() {
  // Starts out empty. A program that has an arc-flash options editor assigns it through the
  // returned reference; until then But_ShowArcFlashOptionsClick reports that the options are not
  // available.
  static TArcFlashOptionsEditor editor;
  return editor;
}

void TUserConfigForm::BuildGeneralGroups() {
  auto *update = new QGroupBox(QStringLiteral("Updates"), Tab_General);
  auto *updateForm = new QFormLayout(update);
  Chk_UpdateCheckEnabled = new QCheckBox(QStringLiteral("Check for Updates"), update);
  Chk_UpdateCheckEnabled->setObjectName(QStringLiteral("Chk_UpdateCheckEnabled"));
  Ed_UpdateCheckInterval = new QSpinBox(update);
  Ed_UpdateCheckInterval->setObjectName(QStringLiteral("Ed_UpdateCheckInterval"));
  // The interval cannot be 0; switching the checks off is the check box's task.
  Ed_UpdateCheckInterval->setRange(1, 60);
  Lab_UpdateCheckInterval = new QLabel(QStringLiteral("Check Interval (days):"), update);
  Lab_DateLastChecked = new QLabel(update);
  Lab_DateLastChecked->setObjectName(QStringLiteral("Lab_DateLastChecked"));
  updateForm->addRow(Chk_UpdateCheckEnabled);
  updateForm->addRow(Lab_UpdateCheckInterval, Ed_UpdateCheckInterval);
  updateForm->addRow(QStringLiteral("Date Last Checked:"), Lab_DateLastChecked);
  Tab_General->layout()->addWidget(update);
  connect(Chk_UpdateCheckEnabled, &QCheckBox::clicked, this, [this] { Chk_UpdateCheckEnabledClick(); });

  Gb_ArcFlashOptions = new QGroupBox(QStringLiteral("Arc Flash Options"), Tab_General);
  Gb_ArcFlashOptions->setObjectName(QStringLiteral("Gb_ArcFlashOptions"));
  auto *arcFlash = new QFormLayout(Gb_ArcFlashOptions);
  Lab_ArcFlashUnits = new QLabel(Gb_ArcFlashOptions);
  Lab_ArcFlashLabelFormat = new QLabel(Gb_ArcFlashOptions);
  Lab_ArcFlashLabelTemplate = new QLabel(Gb_ArcFlashOptions);
  // Lets the user select the path with the mouse and copy it.
  Lab_ArcFlashLabelTemplate->setTextInteractionFlags(Qt::TextSelectableByMouse);
  But_ShowArcFlashOptions = new QPushButton(QStringLiteral("Modify Options..."), Gb_ArcFlashOptions);
  But_ShowArcFlashOptions->setObjectName(QStringLiteral("But_ShowArcFlashOptions"));
  arcFlash->addRow(QStringLiteral("Units:"), Lab_ArcFlashUnits);
  arcFlash->addRow(QStringLiteral("Label Format:"), Lab_ArcFlashLabelFormat);
  arcFlash->addRow(QStringLiteral("Label Template:"), Lab_ArcFlashLabelTemplate);
  arcFlash->addRow(QString(), But_ShowArcFlashOptions);
  Tab_General->layout()->addWidget(Gb_ArcFlashOptions);
  connect(But_ShowArcFlashOptions, &QPushButton::clicked, this, [this] { But_ShowArcFlashOptionsClick(); });
}

void TUserConfigForm::Chk_UpdateCheckEnabledClick() { UpdateControlStates(); }

// ---- System: the configuration database folder ---------------------------------------

void TUserConfigForm::BuildConfigDBGroup() {
  auto *group = new QGroupBox(GetMessageText(5, 18000, 88), Tab_System);
  Ed_ConfigDBFolder = new QLineEdit(group);
  Ed_ConfigDBFolder->setObjectName(QStringLiteral("Ed_ConfigDBFolder"));
  // The folder can be changed only through the Select button, so the text comes from an existing
  // file's folder or from the stored value.
  Ed_ConfigDBFolder->setReadOnly(true);
  But_SelectConfigDB = new QPushButton(QStringLiteral("Select..."), group);
  But_SelectConfigDB->setObjectName(QStringLiteral("But_SelectConfigDB"));
  auto *row = new QHBoxLayout(group);
  row->addWidget(Ed_ConfigDBFolder, 1);
  row->addWidget(But_SelectConfigDB);
  // BuildPages has already added the page's option rows, so position 0 is needed to put this group
  // above them.
  static_cast<QVBoxLayout *>(Tab_System->layout())->insertWidget(0, group);
  connect(But_SelectConfigDB, &QPushButton::clicked, this, [this] { But_SelectConfigDBClick(); });
}

void TUserConfigForm::But_SelectConfigDBClick() {
  // The user picks the database file itself, with the filter limited to the system table's file
  // name, although only its folder is kept. Picking the file shows that the folder does hold one.
  const QString file = QFileDialog::getOpenFileName(this, GetMessageText(5, 18000, 92), QDir::currentPath(),
                                                    QStringLiteral("KAVRO database files (%1)").arg(QLatin1String(SystemTableName)));
  // Cancelling returns an empty string and leaves the folder unchanged. The choice is stored, with
  // a message to the user, in SaveSettings.
  if (!file.isEmpty())
    Ed_ConfigDBFolder->setText(QFileInfo(file).absolutePath());
}

// The names come from the arc-flash common messages; without their table each label says so
// and the rest of the dialog works on.
void TUserConfigForm::ShowArcFlashChoices() {
  // Turns an exception from a name lookup into the text for the label, so that one failing name
  // does not stop the other from being shown.
  const auto named = [](const std::function<QString()> &name) {
    try {
      return name();
    } catch (const std::exception &e) {
      return MessageOf(e);
    }
  };
  Lab_ArcFlashUnits->setText(named([this] { return ArcFlashUnitsToText(ArcFlashChoices.Units != 0); }));
  Lab_ArcFlashLabelFormat->setText(named([this] { return ArcFlashLabelFormatToText(ArcFlashChoices.Format); }));
  Lab_ArcFlashLabelTemplate->setText(QDir::toNativeSeparators(ArcFlashChoices.Template));
}

void TUserConfigForm::But_ShowArcFlashOptionsClick() {
  // Held by reference, and an empty function tests as false, so this works whether or not an
  // editor was assigned.
  const TArcFlashOptionsEditor &editor = ArcFlashOptionsEditor();
  if (!editor) {
    ShowErrorMessage(QStringLiteral("The arc-flash label options are not available in this program."));
    return;
  }
  // The editor changes a copy, so when it returns false the choices and their labels stay as they
  // were. Accepted choices still wait for SaveSettings.
  TArcFlashLabelChoices choices = ArcFlashChoices;
  if (editor(this, choices)) {
    ArcFlashChoices = choices;
    ShowArcFlashChoices();
  }
}

// ---- Ruler ----------------------------------------------------------------------------

void TUserConfigForm::BuildRulerPreview() {
  // The label has a fixed size, and DrawRulerPreview makes its images in that size.
  Pb_RulerPreview = new QLabel(Tab_Ruler);
  Pb_RulerPreview->setObjectName(QStringLiteral("Pb_RulerTransparency"));
  Pb_RulerPreview->setFixedSize(160, 40);
  Pb_RulerPreview->setFrameShape(QFrame::Box);
  Tab_Ruler->layout()->addWidget(Pb_RulerPreview);
}

// The ruler's colour blended over the window background at the chosen transparency, with
// its text in a colour that stands out on the ruler.
void TUserConfigForm::DrawRulerPreview() {
  // Signals can ask for a drawing while the form is still being built, so nothing is drawn until
  // the label and the transparency slider can be found.
  if (!Pb_RulerPreview || !FindRow("Pan_RulerColour") || !RowControl(*FindRow("Tb_RulerTransparency")))
    return;
  const QSize size = Pb_RulerPreview->size();
  QImage box(size, QImage::Format_RGB32);
  // Uses the colour now chosen on the Colours page, saved or not, so the preview matches what the
  // user is about to store.
  box.fill(ColourToQColor(ControlValue(*FindRow("Panel_1"))));
  QImage ruler(size, QImage::Format_RGB32);
  const int rulerColour = ControlValue(*FindRow("Pan_RulerColour"));
  ruler.fill(ColourToQColor(rulerColour));
  {
    // The block ends this painter before the finished image is drawn onto the other one below.
    QPainter text(&ruler);
    // The ruler's font has no control in this dialog, so it comes from the options themselves.
    QFont font(Ruler().FontName, Ruler().FontSize);
    text.setFont(font);
    text.setPen(ColourToQColor(ContrastingTextColour(rulerColour)));
    text.drawText(ruler.rect(), Qt::AlignCenter, QStringLiteral("Ruler Text"));
  }
  QPainter blend(&box);
  // The slider's 0..100 is turned into an alpha value and divided by 255 to give the 0..1 that
  // setOpacity expects; an alpha of 153 would give 0.6.
  blend.setOpacity(TransparencyToAlpha(ControlValue(*FindRow("Tb_RulerTransparency"))) / 255.0);
  blend.drawImage(0, 0, ruler);
  // Painting on the image must be finished before it is converted to a pixmap.
  blend.end();
  Pb_RulerPreview->setPixmap(QPixmap::fromImage(box));
}

void TUserConfigForm::But_RulerDefaultsClick() {
  ResetPage("Tab_Ruler", false);
  // Needed because resetting a colour button emits no signal, and the slider emits one only if its
  // value changes.
  DrawRulerPreview();
}

// The groups that two pages share stand on the page shown.
void TUserConfigForm::PageControl1Change() {
  // One set of widgets serves both pages, so there are no duplicate controls to keep in step. They
  // follow the user from page to page.
  QWidget *page = PageControl1->currentWidget();
  // Places the group at the top of the page, even where it was first built further down. setParent
  // hides a widget, so show() is needed or the group would vanish after the move. A group already
  // on the page is left where it is.
  const auto moveTo = [](QWidget *group, QWidget *to) {
    if (group->parentWidget() == to)
      return;
    to->layout()->removeWidget(group);
    group->setParent(to);
    static_cast<QVBoxLayout *>(to->layout())->insertWidget(0, group);
    group->show();
  };
  if (page == Tab_Fonts || page == Tab_Results)
    moveTo(Gb_ResultsFont, page);
  // On the Results page this runs after the font group's move. When both groups arrive together,
  // the arc-flash group is inserted at position 0 last and stands above the fonts.
  if (page == Tab_General || page == Tab_Results)
    moveTo(Gb_ArcFlashOptions, page);
  // Colours may have been changed on another page since the preview was last drawn.
  if (page == Tab_Ruler)
    DrawRulerPreview();
}

// The form lives on the stack and exec runs it modally, so its controls and working copies are
// destroyed on return. Options must be loaded before exec, as the constructor leaves the controls
// unfilled.
void ShowProgramOptions(TMainAppWin &main) {
  TUserConfigForm form(main);
  form.LoadOptions();
  form.exec();
}
