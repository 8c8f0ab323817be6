/*
 * Loads the program-wide settings from the registry at start-up and writes the user's options back
 * at shut-down. Two tables tie a registry value to a settings field, so one row drives both
 * loading and saving; a group name picks the rows that belong to the key being read or written.
 * Machine-wide folders and label settings come through a separate registry class and are only read
 * here. The ruler options are a separate object, created by the load and freed by the save, so
 * code that uses them must run between the two.
 */
#include "foundation/ProgramSettings.h"

#include "arcflash/core/ArcFlashLabelDefaults.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "platform/base/Folders.h"

#include <QFileInfo>
#include <QImage>

#include <climits>
#include <functional>

// Holds only the field initialisers until LoadRegistryOptions runs; RulerOptions is null until
// then and again after SaveRegistryOptions.
TProgramSettings ProgramSettings;

// The special members are defaulted here and not in the header because the header only
// forward-declares QImage, and a unique_ptr needs the complete type to destroy the logo.
TProgramSettings::TProgramSettings() = default;
TProgramSettings::~TProgramSettings() = default;
TProgramSettings::TProgramSettings(TProgramSettings &&) noexcept = default;
TProgramSettings &TProgramSettings::operator=(TProgramSettings &&) noexcept = default;

namespace {

const QString UserKey = QStringLiteral("SOFTWARE\\Qel Technology Ltd\\KAVRO");

// The key of a group of options: the product key itself or one of its subkeys.
QString GroupKey(const char *subKey) {
  // An empty name must give the product key without a trailing backslash, while "Grid" gives the
  // product key followed by \Grid.
  return *subKey ? UserKey + QLatin1Char('\\') + QLatin1String(subKey) : UserKey;
}

// One on/off option. Field returns a reference, so the same row can be assigned on load and read
// on save. Default is a function, called at load time, because one default depends on the Windows
// version.
struct TBoolOption {
  const char *SubKey;
  const char *Name;
  std::function<bool &(TProgramSettings &)> Field;
  std::function<bool()> Default;
};

// A value outside Low..High becomes Fallback.
struct TIntOption {
  const char *SubKey;
  const char *Name;
  std::function<qint32 &(TProgramSettings &)> Field;
  qint32 Default;
  // A row that names no range accepts any integer, so its Fallback is never used. A row that gives
  // a range must give a Fallback as well, or a bad value becomes 0.
  qint32 Low = INT_MIN, High = INT_MAX, Fallback = 0;
};

// The trailing return type matters: without the reference the lambda would return a copy of the
// field, and loading could not store into the settings.
#define FIELD(f) [](TProgramSettings &s) -> auto & { return s.f; }

std::function<bool()> Always(bool value) {
  return [value] { return value; };
}

// Tree lines belong to the look of Windows versions before XP (and to every system the
// suite has no name for).
bool ExplorerLinesByDefault() { return TWindowsInfo().OperatingSystem() < osXP; }

// The table is built on the first call and kept. SubKey must equal one of the names in Groups,
// otherwise the row is neither loaded nor saved. Name is the stored value's name: if it is
// changed, values already in the registry are no longer found and the default applies.
const std::vector<TBoolOption> &BoolOptions() {
  static const std::vector<TBoolOption> options = {
      {"", "Show Generator Neutrals", FIELD(ShowGeneratorNeutrals), Always(true)},
      {"", "Show Shunt Neutrals", FIELD(ShowShuntNeutrals), Always(true)},
      {"", "Show 2 Winding Neutrals", FIELD(Show2WindingNeutrals), Always(true)},
      {"", "Show 3 Winding Neutrals", FIELD(Show3WindingNeutrals), Always(true)},
      {"", "Show 4 Winding Neutrals", FIELD(Show4WindingNeutrals), Always(true)},
      {"", "Show HotSpots", FIELD(ShowHotSpots), Always(false)},
      {"", "Show Edit Setting Msg", FIELD(ShowEditSettingMsg), Always(true)},
      {"", "Always Show UDF Page", FIELD(AlwaysShowUDFPage), Always(true)},
      {"", "Highlight Prot Status", FIELD(HighlightProtStatus), Always(true)},
      {"", "Zoom Box Cursor IsArrow", FIELD(ZoomBoxCursorIsArrow), Always(false)},
      {"", "Load Last Network", FIELD(LoadLastNetwork), Always(true)},
      {"", "Highlight Core Type Tx", FIELD(HighlightCoreTypeTx), Always(true)},
      {"", "Save Study Results", FIELD(SaveStudyResults), Always(true)},
      {"", "Use Source Names For Copy", FIELD(UseSourceNamesForCopy), Always(false)},
      {"", "Use New Network Wizard", FIELD(UseNewNetworkWizard), Always(true)},
      {"", "Use Unzip Archive Wizard", FIELD(UseUnzipArchiveWizard), Always(true)},
      {"", "Show Arc Flash Notes", FIELD(ShowArcFlashNotes), Always(true)},
      {"", "Show Transient Simple Sync Machine Msg", FIELD(ShowTransientSimpleSyncMachineMsg), Always(true)},
      {"", "Print Transient Event List", FIELD(PrintTransientEventList), Always(true)},
      {"", "Show Explorer Lines", FIELD(ShowExplorerLines), ExplorerLinesByDefault},
      {"", "Auto Expand Explorer", FIELD(AutoExpandExplorer), Always(false)},
      {"", "Select Elements from List", FIELD(SelectElementsFromList), Always(false)},
      {"", "Natural Text Comparison", FIELD(NaturalTextComparison), Always(true)},
      {"", "Tx Classic and Nameplate", FIELD(TxClassicAndNameplate), Always(false)},
      {"Grid", "Visible", FIELD(GridVisible), Always(true)},
      {"Grid", "Enabled", FIELD(GridEnabled), Always(true)},
      {"Grid", "Snap Text to Grid", FIELD(SnapTextToGrid), Always(false)},
      {"Grid", "Snap ID to Grid", FIELD(SnapIDToGrid), Always(false)},
      {"Grid", "Snap Results to Grid", FIELD(SnapResultsToGrid), Always(false)},
      {"Toolbar", "Calculations", FIELD(ToolbarVisible[0]), Always(true)},
      // The element bar, which the first tips tell the user to drag elements from, shows from the
      // first start.
      {"Toolbar", "Element", FIELD(ToolbarVisible[1]), Always(true)},
      {"Toolbar", "Help", FIELD(ToolbarVisible[2]), Always(true)},
      {"Toolbar", "View", FIELD(ToolbarVisible[3]), Always(true)},
      {"Toolbar", "Zoom", FIELD(ToolbarVisible[4]), Always(true)},
      {"Toolbar", "Results", FIELD(ToolbarVisible[5]), Always(true)},
      {"Toolbar", "Edit", FIELD(ToolbarVisible[6]), Always(true)},
      {"Toolbar", "Tools", FIELD(ToolbarVisible[7]), Always(true)},
      {"Toolbar", "Text", FIELD(ToolbarVisible[8]), Always(true)},
      {"Toolbar", "Protection", FIELD(ToolbarVisible[9]), Always(true)},
      {"Toolbar", "WebAccess", FIELD(ToolbarVisible[10]), Always(true)},
      {"Results", "Show Symbol", FIELD(ResultsShowSymbol), Always(true)},
      {"Results", "Show Units", FIELD(ResultsShowUnits), Always(true)},
      {"Results", "Transparent", FIELD(ResultsTransparent), Always(false)},
      {"ProtGraph", "Show Labels", FIELD(ProtGraphShowLabels), Always(true)},
      {"ProtGraph", "Extend Lines", FIELD(ProtGraphExtendLines), Always(true)},
      {"ProtGraph", "Show InfoBox", FIELD(ShowInfoBox), Always(false)},
      {"ProtGraph", "InfoBox ID Only", FIELD(InfoBoxIDOnly), Always(false)},
      {"ProtGraph", "InfoBox Text Black", FIELD(InfoBoxTextBlack), Always(false)},
  };
  return options;
}

// The numbers after the field are default, low, high and fallback. "Prot Link Width" accepts 1 to
// 3, so a stored 7 loads as 1. Colours have red in the low byte: 255 is pure red, 65280 pure green
// and 16711680 pure blue.
const std::vector<TIntOption> &IntOptions() {
  static const std::vector<TIntOption> options = {
      {"", "Network BgColour Select", FIELD(NetworkBgColourSelect), 15395562},
      {"", "Zoom Box Colour", FIELD(ZoomBoxColour), 12632256},
      {"", "Prot Link Colour", FIELD(ProtLinkColour), 0},
      {"", "Prot Link Width", FIELD(ProtLinkWidth), 1, 1, 3, 1},
      {"", "Arc Flash Units", FIELD(ArcFlashUnits), 0, 0, 1, 0},
      {"Grid", "X Space", FIELD(GridXSpace), 20, 4, 50, 20},
      {"Grid", "Y Space", FIELD(GridYSpace), 20, 4, 50, 20},
      {"Grid", "Style", FIELD(GridStyle), 1, INT_MIN, 2, 1},
      {"Grid", "Colour", FIELD(GridColour), 16579288},
      {"Results", "Number Decimals", FIELD(ResultsNumberDecimals), 3, 0, 5, 3},
      {"Graph", "FgColour", FIELD(GraphFgColour), 0},
      {"Graph", "BgColour", FIELD(GraphBgColour), 16777215},
      {"Graph", "TitleColour", FIELD(GraphTitleColour), 0},
      {"Graph", "LabelColour", FIELD(GraphLabelColour), 16711680},
      {"Graph", "LabelFontSize", FIELD(GraphLabelFontSize), 8},
      {"Graph", "Line0", FIELD(GraphLineColours[0]), 0},
      {"Graph", "Line1", FIELD(GraphLineColours[1]), 128},
      {"Graph", "Line2", FIELD(GraphLineColours[2]), 255},
      {"Graph", "Line3", FIELD(GraphLineColours[3]), 33023},
      {"Graph", "Line4", FIELD(GraphLineColours[4]), 1430997},
      {"Graph", "Line5", FIELD(GraphLineColours[5]), 65280},
      {"Graph", "Line6", FIELD(GraphLineColours[6]), 16711680},
      {"Graph", "Line7", FIELD(GraphLineColours[7]), 12615935},
      {"Graph", "Line8", FIELD(GraphLineColours[8]), 8421504},
      {"Graph", "Line9", FIELD(GraphLineColours[9]), 11513775},
      {"Graph", "LineWidth", FIELD(GraphLineWidth), 2, 1, 3, 2},
      {"Graph", "AxisWidth", FIELD(GraphAxisWidth), 2, 1, 3, 2},
      {"Graph", "Bar0", FIELD(GraphBarColours[0]), 255},
      {"Graph", "Bar1", FIELD(GraphBarColours[1]), 16711680},
      {"Graph", "MonoLineStyle", FIELD(MonoLineStyle), 1, 0, 1, 1},
      {"ProtGraph", "Axis Units", FIELD(ProtGraphAxisUnits), 1},
      {"ProtGraph", "Grid Style", FIELD(ProtGraphGridStyle), 1},
      {"ProtGraph", "Other Line Width", FIELD(OtherLineWidth), 2, 1, 3, 2},
      {"Busbar", "Default Thickness", FIELD(BusbarDefaultThickness), 4, 2, 22, 4},
      {"Busbar", "Default Length", FIELD(BusbarDefaultLength), 100, 2, INT_MAX, 4},
  };
  return options;
}

#undef FIELD

// The label font name is the one text option, so it fits neither table; LoadGroup and SaveGroup
// both handle it by hand when they reach this group.
const char *const GraphSubKey = "Graph";
const char *const LabelFontNameValue = "LabelFontName";

// The result is the row's fallback and not the nearest bound: 9 for "Number Decimals", which
// allows 0 to 5, gives 3 and not 5.
qint32 Clamped(const TIntOption &o, qint32 value) {
  return value < o.Low || value > o.High ? o.Fallback : value;
}

// The groups in the order they are read: the product key, then its subkeys.
const char *const Groups[] = {"", "Grid", "Toolbar", "Results", "Graph", "ProtGraph", "Busbar"};

// Opens the group's key once, then picks the matching rows out of both tables. The group names are
// compared by content, since equal literals need not share an address.
void LoadGroup(TProgramSettings &s, const char *group) {
  TUserRegistry reg(GroupKey(group));
  for (const TBoolOption &o : BoolOptions())
    if (qstrcmp(o.SubKey, group) == 0)
      o.Field(s) = reg.ReadBoolean(QLatin1String(o.Name), o.Default());
  // The default passes through Clamped too, so a default outside its own range would never reach
  // the field.
  for (const TIntOption &o : IntOptions())
    if (qstrcmp(o.SubKey, group) == 0)
      o.Field(s) = Clamped(o, reg.ReadInteger(QLatin1String(o.Name), o.Default));
  if (qstrcmp(group, GraphSubKey) == 0)
    s.GraphLabelFontName = reg.ReadString(QLatin1String(LabelFontNameValue), QStringLiteral("Arial"));
}

// The mirror of LoadGroup. It writes each option of the group, changed or not, so after one save a
// new default in the tables has no effect for that user. Values are written unclamped; a bad one
// is replaced at the next load.
void SaveGroup(TProgramSettings &s, const char *group) {
  TUserRegistry reg(GroupKey(group));
  for (const TBoolOption &o : BoolOptions())
    if (qstrcmp(o.SubKey, group) == 0)
      reg.WriteBoolean(QLatin1String(o.Name), o.Field(s));
  for (const TIntOption &o : IntOptions())
    if (qstrcmp(o.SubKey, group) == 0)
      reg.WriteInteger(QLatin1String(o.Name), o.Field(s));
  if (qstrcmp(group, GraphSubKey) == 0)
    reg.WriteString(QLatin1String(LabelFontNameValue), s.GraphLabelFontName);
  reg.CloseKey();
}

QString ProgramFolderWithSeparator() { return AddTrailingBackslash(Folders::ProgramFolder()); }

// The configuration database folder: the product key's setting as it stands, unless the
// system table is not there and the folder is not the configuration folder.
QString ConfigDBFolderFor(TKavroRegistry &reg, const QString &configurationFolder) {
  // With no stored value this reads the configuration folder itself, which the test below then
  // leaves alone even if the table is missing.
  QString folder = AddTrailingBackslash(reg.ReadString(QStringLiteral("ConfigDB Directory"), configurationFolder));
  const bool tableThere = QFileInfo::exists(folder + QStringLiteral("kavrosys.db"));
  // Only a stored folder that lacks the table and differs from the configuration folder is
  // dropped. Case is ignored because Windows paths ignore it, and both sides carry a trailing
  // backslash so that its absence does not count as a difference. The replacement is returned as
  // it was passed in.
  if (!tableThere && folder.compare(AddTrailingBackslash(configurationFolder), Qt::CaseInsensitive) != 0)
    folder = configurationFolder;
  return folder;
}

// These values are not in the option tables, so SaveRegistryOptions does not write them back. The
// order counts near the end: the default label template is built from TemplateFolder and
// ArcFlashLabelFormat, so both must be set before it.
void LoadMachineOptions(TProgramSettings &s) {
  TKavroRegistry reg;
  s.SystemConfigFolder = reg.ConfigurationFolder();
  s.ConfigurationFolder = reg.ConfigurationFolder();
  s.NetDBPath = reg.NetDB_Dir();
  s.TemplateFolder = reg.Template_Dir();
  s.UserFolder = reg.User_Dir();
  s.WorkFolder = reg.Work_Dir();
  s.ProtDefaultReactanceOption = reg.ProtDefReacOpt();
  s.IncludeXsdInXmlExport = reg.IncXsdInXmlExport();
  s.ConfigDBFolder = ConfigDBFolderFor(reg, reg.ConfigurationFolder());
  // The clamp works on the full integer before the value is narrowed to eight bits; a bare cast
  // would turn a stored 258 into 2.
  s.ArcFlashLabelFormat =
      static_cast<quint8>(ClampArcFlashLabelFormat(reg.ReadInteger(QStringLiteral("ArcFlash Label Format"), 2)));
  // The setting holds 200 characters, so a longer path is cut on assignment.
  s.ArcFlashLabelTemplate =
      reg.ReadString(QStringLiteral("ArcFlash Label Template"),
                     AddTrailingBackslash(s.TemplateFolder) + GetArcFlashLabelTemplateName(s.ArcFlashLabelFormat));
  s.ZoomWinLockedThreshold = reg.ReadInteger(QStringLiteral("ZoomWin Locked Threshold"), 60);
}

} // namespace

void LoadRegistryOptions() {
  // Starting from a fresh object resets the fields that no option covers and frees earlier ruler
  // options. A second load therefore discards changes that were not saved.
  ProgramSettings = TProgramSettings();
  TProgramSettings &s = ProgramSettings;
  LoadMachineOptions(s);
  for (const char *group : Groups)
    LoadGroup(s, group);
  // A folder that is empty or only spaces falls back to the program's own folder.
  if (s.ConfigurationFolder.Text().trimmed().isEmpty())
    s.ConfigurationFolder = ProgramFolderWithSeparator();
  if (s.UserFolder.Text().trimmed().isEmpty())
    s.UserFolder = ProgramFolderWithSeparator();
  // Load keeps the present value where the registry has none, so it needs a new object that still
  // holds the class defaults.
  s.RulerOptions = std::make_unique<TRulerOptions>();
  s.RulerOptions->Load();
}

// A second call writes the groups again but skips the ruler, whose options the first call freed.
void SaveRegistryOptions() {
  for (const char *group : Groups)
    SaveGroup(ProgramSettings, group);
  if (ProgramSettings.RulerOptions)
    SaveRulerOptions(*ProgramSettings.RulerOptions);
  ProgramSettings.RulerOptions.reset();
}

// ---- ruler --------------------------------------------------------------------------

namespace {
const char *const RulerGroup = "Ruler";
}

// Each field's current value serves as the default, and a value out of range is ignored instead of
// being replaced by a fixed fallback: on a new object a stored Units of 7 leaves 2. The font size
// and font name are neither read here nor written by SaveRulerOptions.
void TRulerOptions::Load() {
  TUserRegistry reg(GroupKey(RulerGroup));
  Visible = reg.ReadBoolean(QStringLiteral("Visible"), Visible);
  const qint32 colour = reg.ReadInteger(QStringLiteral("Colour"), Colour);
  // Only negative colours are refused; there is no upper limit.
  if (colour >= 0)
    Colour = colour;
  const qint32 units = reg.ReadInteger(QStringLiteral("Units"), Units);
  if (units >= 0 && units <= 3)
    Units = units;
  const qint32 transparency = reg.ReadInteger(QStringLiteral("Transparency"), Transparency);
  if (transparency >= 0 && transparency <= 100)
    Transparency = transparency;
}

void SaveRulerOptions(const TRulerOptions &options) {
  TUserRegistry reg(GroupKey(RulerGroup));
  reg.WriteBoolean(QStringLiteral("Visible"), options.Visible);
  reg.WriteInteger(QStringLiteral("Colour"), options.Colour);
  reg.WriteInteger(QStringLiteral("Units"), options.Units);
  reg.WriteInteger(QStringLiteral("Transparency"), options.Transparency);
  reg.CloseKey();
}

// Transparency and alpha run in opposite directions: 0 percent gives 255 and 100 percent gives 0.
int TransparencyToAlpha(int percent) {
  if (percent > 100)
    return 0;
  if (percent < 0)
    return 255;
  // The multiplication must come first, because percent / 100 in integers is 0 for anything below
  // 100. For 40 percent, 40 * 255 / 100 is 102, which gives 153.
  return 255 - percent * 255 / 100;
}

qint32 ReadLineWidthOption(TqvRegistry &reg, const QString &valueName) {
  // A missing value and a stored 2 give the same result, so the caller cannot tell them apart.
  const qint32 width = reg.ReadInteger(valueName, 2);
  return width < 1 || width > 3 ? 2 : width;
}
