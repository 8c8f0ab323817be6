/*
 * Tests how program options are loaded from the registry into the global ProgramSettings,
 * corrected when a stored value is unusable, and saved again. Folders and label settings are
 * stored under the local machine root, personal options under the current user. A test writes raw
 * values there, calls LoadRegistryOptions and looks at the resulting fields. Saving sets the
 * RulerOptions pointer to null, so another load has to come before a ruler field is read. The last
 * two tests check plain conversion rules without the registry.
 */
#include "arcflash/core/ArcFlashLabelDefaults.h"
#include "foundation/ProgramSettings.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Folders.h"
#include "tests/support/ProductKey.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <functional>

namespace {

// Writes one raw value without going through the settings code, so a test can store numbers out of
// range or a value of the wrong type.
void WriteValue(TqvRegistryPrimaryKey root, const QString &key, const QString &name, const QVariant &value) {
  TqvRegistry reg(root, raAll);
  reg.SetCurSubKey(key);
  // Only an int variant is stored as an integer. A bool or a double would be stored as text, so
  // pass an int for a numeric option.
  if (value.typeId() == QMetaType::Int)
    reg.WriteInteger(name, value.toInt());
  else
    reg.WriteString(name, value.toString());
}

// Stores the two machine folders from which the expected configuration and template paths are
// built. A test can add one more machine value; with an empty name nothing more is written.
void InstallMachine(const QString &name = {}, const QVariant &value = {}) {
  WriteValue(pkLocalMachine, ProductKey, "Configuration Directory", "/opt/kavro/Configuration");
  WriteValue(pkLocalMachine, ProductKey, "Template Directory", "/opt/kavro/Template");
  if (!name.isEmpty())
    WriteValue(pkLocalMachine, ProductKey, name, value);
}

// The options of the current user and their defaults: value, subkey, field.
struct TOptionCase {
  // Path below the product key; an empty text stands for the product key itself.
  const char *SubKey;
  const char *Name;
  // Returns the field as a variant, so that switches, numbers and texts fit into one table.
  std::function<QVariant(const TProgramSettings &)> Get;
  // Expected when nothing is stored, and again after a save and a reload.
  QVariant Default;
};

// Wraps a field expression in a lambda, so f can also be an array element or go through a pointer,
// as in ToolbarVisible[3] or RulerOptions->Visible. The expression is evaluated at the call, so it
// follows the RulerOptions pointer of the latest load.
#define GET(f) [](const TProgramSettings &s) { return QVariant(s.f); }

// One row for each option whose default, saving and reloading are checked together; a new user
// option is covered once it has a row here. The Toolbar and Graph rows also tie registry names to
// array positions: Help belongs to index 2, for instance, so reordering the array would attach
// stored values to other toolbars.
const std::vector<TOptionCase> UserOptions = {
    {"", "Show Generator Neutrals", GET(ShowGeneratorNeutrals), true},
    {"", "Show Shunt Neutrals", GET(ShowShuntNeutrals), true},
    {"", "Show 2 Winding Neutrals", GET(Show2WindingNeutrals), true},
    {"", "Show 3 Winding Neutrals", GET(Show3WindingNeutrals), true},
    {"", "Show 4 Winding Neutrals", GET(Show4WindingNeutrals), true},
    {"", "Show HotSpots", GET(ShowHotSpots), false},
    {"", "Show Edit Setting Msg", GET(ShowEditSettingMsg), true},
    {"", "Always Show UDF Page", GET(AlwaysShowUDFPage), true},
    {"", "Highlight Prot Status", GET(HighlightProtStatus), true},
    {"", "Network BgColour Select", GET(NetworkBgColourSelect), 15395562},
    {"", "Zoom Box Colour", GET(ZoomBoxColour), 12632256},
    {"", "Zoom Box Cursor IsArrow", GET(ZoomBoxCursorIsArrow), false},
    {"", "Prot Link Colour", GET(ProtLinkColour), 0},
    {"", "Prot Link Width", GET(ProtLinkWidth), 1},
    {"", "Load Last Network", GET(LoadLastNetwork), true},
    {"", "Highlight Core Type Tx", GET(HighlightCoreTypeTx), true},
    {"", "Save Study Results", GET(SaveStudyResults), true},
    {"", "Use Source Names For Copy", GET(UseSourceNamesForCopy), false},
    {"", "Use New Network Wizard", GET(UseNewNetworkWizard), true},
    {"", "Use Unzip Archive Wizard", GET(UseUnzipArchiveWizard), true},
    {"", "Show Arc Flash Notes", GET(ShowArcFlashNotes), true},
    {"", "Show Transient Simple Sync Machine Msg", GET(ShowTransientSimpleSyncMachineMsg), true},
    {"", "Print Transient Event List", GET(PrintTransientEventList), true},
    {"", "Show Explorer Lines", GET(ShowExplorerLines), true}, // this system has no Windows version
    {"", "Auto Expand Explorer", GET(AutoExpandExplorer), false},
    {"", "Arc Flash Units", GET(ArcFlashUnits), 0},
    {"", "Select Elements from List", GET(SelectElementsFromList), false},
    {"", "Natural Text Comparison", GET(NaturalTextComparison), true},
    {"", "Tx Classic and Nameplate", GET(TxClassicAndNameplate), false},
    {"Grid", "X Space", GET(GridXSpace), 20},
    {"Grid", "Y Space", GET(GridYSpace), 20},
    {"Grid", "Style", GET(GridStyle), 1},
    {"Grid", "Colour", GET(GridColour), 16579288},
    {"Grid", "Visible", GET(GridVisible), true},
    {"Grid", "Enabled", GET(GridEnabled), true},
    {"Grid", "Snap Text to Grid", GET(SnapTextToGrid), false},
    {"Grid", "Snap ID to Grid", GET(SnapIDToGrid), false},
    {"Grid", "Snap Results to Grid", GET(SnapResultsToGrid), false},
    {"Toolbar", "Calculations", GET(ToolbarVisible[0]), true},
    {"Toolbar", "Element", GET(ToolbarVisible[1]), true},
    {"Toolbar", "Help", GET(ToolbarVisible[2]), true},
    {"Toolbar", "View", GET(ToolbarVisible[3]), true},
    {"Toolbar", "Zoom", GET(ToolbarVisible[4]), true},
    {"Toolbar", "Results", GET(ToolbarVisible[5]), true},
    {"Toolbar", "Edit", GET(ToolbarVisible[6]), true},
    {"Toolbar", "Tools", GET(ToolbarVisible[7]), true},
    {"Toolbar", "Text", GET(ToolbarVisible[8]), true},
    {"Toolbar", "Protection", GET(ToolbarVisible[9]), true},
    {"Toolbar", "WebAccess", GET(ToolbarVisible[10]), true},
    {"Results", "Show Symbol", GET(ResultsShowSymbol), true},
    {"Results", "Show Units", GET(ResultsShowUnits), true},
    {"Results", "Transparent", GET(ResultsTransparent), false},
    {"Results", "Number Decimals", GET(ResultsNumberDecimals), 3},
    {"Graph", "FgColour", GET(GraphFgColour), 0},
    {"Graph", "BgColour", GET(GraphBgColour), 16777215},
    {"Graph", "TitleColour", GET(GraphTitleColour), 0},
    {"Graph", "LabelColour", GET(GraphLabelColour), 16711680},
    {"Graph", "LabelFontSize", GET(GraphLabelFontSize), 8},
    {"Graph", "LabelFontName", GET(GraphLabelFontName.Text()), "Arial"},
    {"Graph", "Line0", GET(GraphLineColours[0]), 0},
    {"Graph", "Line1", GET(GraphLineColours[1]), 128},
    {"Graph", "Line2", GET(GraphLineColours[2]), 255},
    {"Graph", "Line3", GET(GraphLineColours[3]), 33023},
    {"Graph", "Line4", GET(GraphLineColours[4]), 1430997},
    {"Graph", "Line5", GET(GraphLineColours[5]), 65280},
    {"Graph", "Line6", GET(GraphLineColours[6]), 16711680},
    {"Graph", "Line7", GET(GraphLineColours[7]), 12615935},
    {"Graph", "Line8", GET(GraphLineColours[8]), 8421504},
    {"Graph", "Line9", GET(GraphLineColours[9]), 11513775},
    {"Graph", "LineWidth", GET(GraphLineWidth), 2},
    {"Graph", "AxisWidth", GET(GraphAxisWidth), 2},
    {"Graph", "Bar0", GET(GraphBarColours[0]), 255},
    {"Graph", "Bar1", GET(GraphBarColours[1]), 16711680},
    {"Graph", "MonoLineStyle", GET(MonoLineStyle), 1},
    {"ProtGraph", "Show Labels", GET(ProtGraphShowLabels), true},
    {"ProtGraph", "Extend Lines", GET(ProtGraphExtendLines), true},
    {"ProtGraph", "Axis Units", GET(ProtGraphAxisUnits), 1},
    {"ProtGraph", "Grid Style", GET(ProtGraphGridStyle), 1},
    {"ProtGraph", "Show InfoBox", GET(ShowInfoBox), false},
    {"ProtGraph", "InfoBox ID Only", GET(InfoBoxIDOnly), false},
    {"ProtGraph", "InfoBox Text Black", GET(InfoBoxTextBlack), false},
    {"ProtGraph", "Other Line Width", GET(OtherLineWidth), 2},
    {"Busbar", "Default Thickness", GET(BusbarDefaultThickness), 4},
    {"Busbar", "Default Length", GET(BusbarDefaultLength), 100},
    {"Ruler", "Visible", GET(RulerOptions->Visible), false},
    {"Ruler", "Colour", GET(RulerOptions->Colour), 13862956},
    {"Ruler", "Units", GET(RulerOptions->Units), 2},
    {"Ruler", "Transparency", GET(RulerOptions->Transparency), 40},
};

// Adds the backslash only when there is a subkey, so the main options do not get a path that ends
// in a separator.
QString KeyOf(const char *subKey) { return *subKey ? ProductKey + "\\" + subKey : ProductKey; }

} // namespace

class ProgramSettingsTest : public TempEnvTest {};

// Loads without user values, saves, looks for the saved values and loads again. This shows that
// saving also writes options the user did not change.
TEST_F(ProgramSettingsTest, FreshUserGetsEveryDefaultAndSavesEveryOption) {
  InstallMachine();
  LoadRegistryOptions();
  for (const TOptionCase &c : UserOptions)
    EXPECT_EQ(c.Get(ProgramSettings), c.Default) << c.SubKey << "\\" << c.Name;
  // The fields below have no row in UserOptions, so only their loaded values are checked, not that
  // saving writes them.
  const TProgramSettings &s = ProgramSettings;
  EXPECT_EQ(s.ProtDefaultReactanceOption, 2);
  EXPECT_FALSE(s.IncludeXsdInXmlExport);
  EXPECT_EQ(s.ZoomWinLockedThreshold, 60);
  EXPECT_EQ(s.ArcFlashLabelFormat, 2);
  // Follows from label format 2, which selects the Option4 file in the template folder.
  EXPECT_EQ(s.ArcFlashLabelTemplate.Text(), "/opt/kavro/Template/ArcFlashHazardLabels_Option4_2015.dotx");
  // The folder was stored without a final slash; loading adds it, so a file name can be appended
  // directly.
  EXPECT_EQ(s.ConfigurationFolder.Text(), "/opt/kavro/Configuration/");
  // No ConfigDB Directory is stored here, so the configuration folder is used.
  EXPECT_EQ(s.ConfigDBFolder.Text(), "/opt/kavro/Configuration/");
  EXPECT_EQ(s.UserFolder.Text(), Folders::ProgramFolder() + "/");
  EXPECT_EQ(s.RulerOptions->FontName, "Tahoma");
  EXPECT_EQ(s.RulerOptions->FontSize, 7);

  SaveRegistryOptions();
  // From here to the next load the Ruler rows must not be evaluated, because their getters
  // dereference this pointer.
  EXPECT_EQ(ProgramSettings.RulerOptions, nullptr);
  for (const TOptionCase &c : UserOptions) {
    // Looks into the registry itself, because a reload alone would show the same defaults even if
    // nothing had been saved.
    TqvRegistry reg(pkCurrentUser, raRead);
    reg.SetCurSubKey(KeyOf(c.SubKey));
    EXPECT_TRUE(reg.ValueExists(c.Name)) << c.SubKey << "\\" << c.Name;
  }
  // What was saved reads back the same.
  LoadRegistryOptions();
  for (const TOptionCase &c : UserOptions)
    EXPECT_EQ(c.Get(ProgramSettings), c.Default) << c.SubKey << "\\" << c.Name;
}

// A number out of range is mostly replaced by the option's default, not moved to the nearest
// bound: Grid X Space 51 gives 20. Busbar Default Length differs, as a stored 1 gives 4 although
// the default with nothing stored is 100.
TEST_F(ProgramSettingsTest, StoredOptionsOutOfRange) {
  const struct {
    const char *SubKey;
    const char *Name;
    int Stored;
    std::function<QVariant(const TProgramSettings &)> Get;
    // Neighbouring rows mark where a range ends. Default Thickness 22 is kept and 23 gives 4, so
    // 22 is the highest thickness accepted; likewise a Transparency of 0 is kept, while 101 gives
    // 40.
    QVariant Expected;
  } cases[] = {
      {"Grid", "X Space", 3, GET(GridXSpace), 20},
      {"Grid", "X Space", 51, GET(GridXSpace), 20},
      {"Grid", "Y Space", 4, GET(GridYSpace), 4},
      {"Grid", "Y Space", 0, GET(GridYSpace), 20},
      {"Grid", "Style", 3, GET(GridStyle), 1},
      {"Grid", "Style", 2, GET(GridStyle), 2},
      {"Results", "Number Decimals", 6, GET(ResultsNumberDecimals), 3},
      {"Results", "Number Decimals", 0, GET(ResultsNumberDecimals), 0},
      {"Busbar", "Default Thickness", 23, GET(BusbarDefaultThickness), 4},
      {"Busbar", "Default Thickness", 22, GET(BusbarDefaultThickness), 22},
      {"Busbar", "Default Length", 1, GET(BusbarDefaultLength), 4},
      {"Busbar", "Default Length", 2, GET(BusbarDefaultLength), 2},
      {"Ruler", "Transparency", 101, GET(RulerOptions->Transparency), 40},
      {"Ruler", "Transparency", 0, GET(RulerOptions->Transparency), 0},
      {"Ruler", "Units", 4, GET(RulerOptions->Units), 2},
      {"Ruler", "Colour", -1, GET(RulerOptions->Colour), 13862956},
      {"", "Prot Link Width", 4, GET(ProtLinkWidth), 1},
      {"", "Arc Flash Units", 2, GET(ArcFlashUnits), 0},
      {"Graph", "LineWidth", 0, GET(GraphLineWidth), 2},
      {"Graph", "MonoLineStyle", 2, GET(MonoLineStyle), 1},
      {"ProtGraph", "Other Line Width", 3, GET(OtherLineWidth), 3},
  };
  InstallMachine();
  for (const auto &c : cases) {
    // Values stay in the registry from row to row, and a row replaces only the value of its own
    // name. Later loads therefore meet the earlier bad values too, which is harmless as a row
    // checks just its own field.
    WriteValue(pkCurrentUser, KeyOf(c.SubKey), c.Name, c.Stored);
    LoadRegistryOptions();
    EXPECT_EQ(c.Get(ProgramSettings), c.Expected) << c.SubKey << "\\" << c.Name << " = " << c.Stored;
  }
}

TEST_F(ProgramSettingsTest, ArcFlashLabelSettings) {
  // The format is corrected first and then selects the template: 5 and -1 both become 0 and give
  // the European file. A stored template path takes precedence over the one the format would
  // select.
  const struct {
    QVariant Format;
    QVariant Template;
    int ExpectedFormat;
    QString ExpectedTemplate;
  } cases[] = {
      {5, {}, 0, "/opt/kavro/Template/ArcFlashHazardLabels_European_2015.dotx"},
      {1, {}, 1, "/opt/kavro/Template/ArcFlashHazardLabels_American_2015.dotx"},
      {-1, {}, 0, "/opt/kavro/Template/ArcFlashHazardLabels_European_2015.dotx"},
      {2, "/mine/labels.dot", 2, "/mine/labels.dot"},
  };
  for (const auto &c : cases) {
    { // a fresh product key per case
      // Without the deletion a value from an earlier row, such as a stored template, would carry
      // over into the next. The inner block ends this registry object before InstallMachine writes
      // the key again.
      TqvRegistry reg(pkLocalMachine, raAll);
      reg.DeleteKey("\\" + ProductKey);
    }
    InstallMachine("ArcFlash Label Format", c.Format);
    // An invalid variant means that no template is stored, so loading has to derive it from the
    // format.
    if (c.Template.isValid())
      WriteValue(pkLocalMachine, ProductKey, "ArcFlash Label Template", c.Template);
    LoadRegistryOptions();
    EXPECT_EQ(ProgramSettings.ArcFlashLabelFormat, c.ExpectedFormat) << c.Format.toInt();
    EXPECT_EQ(ProgramSettings.ArcFlashLabelTemplate.Text(), c.ExpectedTemplate) << c.Format.toInt();
  }
}

TEST_F(ProgramSettingsTest, ConfigDBFolderWithoutTheSystemTableFallsBackForThisRun) {
  // The folder exists but lacks kavrosys.db, so it is the absent table, not an absent folder, that
  // causes the fallback.
  const QString elsewhere = Root() + "/shared-config/";
  QDir().mkpath(elsewhere);
  InstallMachine("ConfigDB Directory", elsewhere);
  LoadRegistryOptions();
  EXPECT_EQ(ProgramSettings.ConfigDBFolder.Text(), "/opt/kavro/Configuration/");
  // The fallback must not be written back, or a folder whose table is absent during one run would
  // be forgotten for later runs.
  TqvRegistry reg(pkLocalMachine, raRead);
  reg.SetCurSubKey(ProductKey);
  EXPECT_EQ(reg.ReadString("ConfigDB Directory", ""), elsewhere); // unchanged

  // An empty file is enough, so the presence of the table decides and not its content.
  QFile table(elsewhere + "kavrosys.db");
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.close();
  // The stored folder was left alone, so a new load picks it up without any change to the
  // registry.
  LoadRegistryOptions();
  EXPECT_EQ(ProgramSettings.ConfigDBFolder.Text(), elsewhere);
}

TEST_F(ProgramSettingsTest, EmptyConfigurationFolderIsTheProgramFolder) {
  // Written directly, because InstallMachine would store a real configuration folder.
  WriteValue(pkLocalMachine, ProductKey, "Configuration Directory", "");
  LoadRegistryOptions();
  EXPECT_EQ(ProgramSettings.ConfigurationFolder.Text(), Folders::ProgramFolder() + "/");
  EXPECT_EQ(ProgramSettings.SystemConfigFolder.Text(), "");
}

TEST_F(ProgramSettingsTest, LongTextsAreCut) {
  InstallMachine();
  // 100 characters are stored and 80 come back: the rest is dropped without an error.
  WriteValue(pkCurrentUser, ProductKey + "\\Graph", "LabelFontName", QString(100, 'F'));
  LoadRegistryOptions();
  EXPECT_EQ(ProgramSettings.GraphLabelFontName.Text(), QString(80, 'F'));
}

TEST_F(ProgramSettingsTest, WrongTypeIsARegistryError) {
  InstallMachine();
  // Text in place of an integer makes the load throw, whereas an integer out of range is quietly
  // replaced.
  WriteValue(pkCurrentUser, ProductKey + "\\Grid", "X Space", "wide");
  EXPECT_THROW(LoadRegistryOptions(), ERegistryException);
}

TEST(ProgramSettingsRules, TransparencyToAlpha) {
  // Alpha is the opaque share of 255, with percentages below 0 and above 100 treated as the
  // bounds. 40 percent leaves 60 percent of 255, which is 153. Fractions go up: 50 percent gives
  // 127.5 and so 128, 1 percent gives 252.45 and so 253.
  const std::pair<int, int> cases[] = {{101, 0}, {100, 0}, {-1, 255}, {0, 255}, {40, 153}, {50, 128}, {1, 253}};
  for (const auto &[percent, alpha] : cases)
    EXPECT_EQ(TransparencyToAlpha(percent), alpha) << percent;
}

TEST(ProgramSettingsRules, ArcFlashLabelDefaults) {
  // Formats 0 to 2 are kept. Others become 0 rather than the nearest bound, so 3 gives 0 and not
  // 2.
  const std::tuple<int, int, const char *> cases[] = {
      {0, 0, "ArcFlashHazardLabels_European_2015.dotx"},
      {1, 1, "ArcFlashHazardLabels_American_2015.dotx"},
      {2, 2, "ArcFlashHazardLabels_Option4_2015.dotx"},
      {3, 0, "ArcFlashHazardLabels_European_2015.dotx"},
      {-1, 0, "ArcFlashHazardLabels_European_2015.dotx"},
  };
  for (const auto &[value, clamped, name] : cases) {
    EXPECT_EQ(ClampArcFlashLabelFormat(value), clamped) << value;
    // Receives the raw value, not the clamped one, so the name lookup has to handle formats out of
    // range by itself.
    EXPECT_EQ(GetArcFlashLabelTemplateName(value), name) << value;
  }
}
