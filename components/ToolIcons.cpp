/*
 * Finds the pictures for tool buttons. MainButtonIcon and AdditionButtonIcon look a button up in a
 * fixed table, by object name or by row number, and hand the icon name found there to ToolIcon.
 * ToolIcon tries the drawings in the program's resources first and keeps those it finds for the
 * whole run, then falls back on the desktop's icon theme. Before the first use of the theme, a
 * one-time step makes sure that there is one to ask. ReadToolIcons runs the same path ahead of
 * time, purely to fill what later calls reuse.
 */
#include "components/ToolIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <utility>

namespace {

// Standard names where the desktop's theme has a fitting picture, our own drawings elsewhere.
constexpr std::pair<const char *, const char *> MainButtonIcons[] = {
    {"Sbut_New", "document-new"},
    {"SBut_Open", "document-open"},
    {"SBut_Save", "document-save"},
    {"SBut_SaveAs", "document-save-as"},
    {"SBut_Print", "document-print"},
    {"SBut_ExportAs", "export"},
    {"SBut_Share", "share"},
    {"SBut_Paste", "edit-paste"},
    {"SBut_Find", "edit-find"},
    {"SBut_NetProperties", "document-properties"},
    {"SBut_IsolatedAreas", "greyout"},
    {"SBut_ShowProtLinks", "protlinks"},
    {"SBut_ShowGrid", "grid"},
    {"SBut_Snap2Grid", "snap"},
    {"SBut_ElementTbar", "elementbar"},
    {"SBut_NetExplorer", "system-file-manager"},
    {"SBut_ViewHotSpots", "hotspots"},
    {"SBut_VoltageLevelKey", "voltagekey"},
    {"SBut_Ruler", "ruler"},
    {"SBut_ZoomIn", "zoom-in"},
    {"SBut_ZoomOut", "zoom-out"},
    {"SBut_Zoom1to1", "zoom-original"},
    {"SBut_ZoomWindow", "overview"},
    {"SBut_Pan", "pan"},
    {"SBut_WebFAQ", "help-faq"},
    {"SBut_WebDemos", "media-playback-start"},
    {"SBut_WebDownloads", "emblem-downloads"},
    {"SBut_TechMan", "accessories-dictionary"},
    {"SBut_UserGuide", "help-contents"},
    {"SBut_ReleaseNoteViewer", "accessories-text-editor"},
    {"SBut_Help", "help-browser"},
    {"SBut_Loadflow", "loadflow"},
    {"SBut_Fault", "fault"},
    {"SBut_909", "iec909"},
    {"SBut_Injection", "injection"},
    {"SBut_Impedance", "impedance"},
    {"SBut_Protection", "protection"},
    {"SBut_Transient", "transient"},
    {"SBut_G54", "g54"},
    {"SBut_ArcFlash", "arcflash"},
    {"SBut_ShowData", "showdata"},
    {"SBut_ShowResults", "showresults"},
    {"SBut_ClearDataRes", "clearresults"},
    {"SBut_SelectDataRes", "selectresults"},
    {"SBut_ViewListing", "listing"},
    {"SBut_OpenResults", "openresults"},
    {"SBut_OpenData", "opendata"},
    {"SBut_OpenTable", "resultstable"},
    {"SBut_UserOptions", "preferences-system"},
    {"SBut_ProtNewSetGraph", "protnewgraph"},
    {"SBut_ProtOpenSetGraph", "protopengraph"},
    {"SBut_ProtEditSetting", "proteditsetting"},
    {"SBut_ProtStabilityCheck", "protstability"},
    {"SBut_ProtStudy", "protstudy"},
    {"SBut_ProtAnalyser", "protanalyser"},
    {"SBut_ProtSettingReport", "protreport"},
    {"SBut_Bold", "format-text-bold"},
    {"SBut_Italic", "format-text-italic"},
    {"SBut_StrikeOut", "format-text-strikethrough"},
    {"SBut_Underline", "format-text-underline"},
    {"SBut_Transparent", "transparent"},
    {"SBut_Rotate", "object-rotate-left"},
    {"SBut_AddText", "insert-text"},
};

// The element-addition toolbar's rows (its buttons' tags) and the variant bars' rows (tag plus
// one hundred times the bar's kind).
constexpr std::pair<int, const char *> AdditionIcons[] = {
    {101, "busbar"},           {102, "bussection"},       {103, "line"},           {104, "cable"},
    {105, "series-reactor"},   {106, "transformer"},      {107, "tapchanger"},     {108, "motor"},
    {109, "generator"},        {110, "gridinfeed"},       {111, "shunt"},          {112, "switch"},
    {113, "relay"},            {114, "insert-text"},      {115, "windturbine"},    {201, "series-reactor"},
    {202, "series-capacitor"}, {203, "series-resistor"},  {301, "transformer"},    {302, "transformer3"},
    {303, "transformer4"},     {401, "motor"},            {402, "motor2"},         {501, "generator"},
    {502, "generator2"},       {701, "switch"},           {702, "breaker1"},       {703, "breaker2"},
    {704, "breaker3"},         {705, "breaker4"},         {706, "breaker5"},       {707, "breaker6"},
    {801, "relay"},            {802, "fuse"},             {803, "relaybreaker"},   {804, "directbreaker"},
    {805, "mccb"},             {806, "recloser"},         {807, "mcb"},            {901, "busbar-horizontal"},
    {902, "busbar-vertical"},  {903, "busbar-node"},
};

// A desktop without a theme of its own (a bare window manager, no display at all) still shows
// the standard pictures from the freedesktop theme the setup installs, found where the
// freedesktop data folders keep icon themes.
void UseStandardThemeWhereNoneIsSet() {
  // The work sits in the initialiser of a local static, so it runs on the first call and later
  // calls pass straight through. The stored value itself carries no meaning.
  static const bool once = [] {
    // One very common icon name serves as the test for a working theme. If it is found, the user's
    // theme and search paths stay untouched.
    if (QIcon::hasThemeIcon(QStringLiteral("document-open")))
      return true;
    QStringList paths = QIcon::themeSearchPaths();
    // Adds the icon folders of the data locations, skipping those already listed, so existing
    // paths keep their place ahead of the new ones.
    for (const QString &folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
      if (!paths.contains(folder))
        paths << folder;
    QIcon::setThemeSearchPaths(paths);
    // The wider search paths alone may have made the current theme usable, so the test is repeated
    // before the theme name is replaced.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open")))
      QIcon::setThemeName(QStringLiteral("Adwaita"));
    return true;
  }();
  (void)once;
}

} // namespace

namespace {
// The leading colon makes this a path in Qt's resource system, which QFile and QDir read like an
// ordinary folder.
constexpr char OwnDrawings[] = ":/kavro/icons";
} // namespace

QIcon ToolIcon(const QString &name) {
  // Our own pictures are read once each: the main window asks for most of them twice, for its
  // tool bar and for its menu. Kept for the whole run (the theme's are kept by the toolkit).
  static auto *const own = new QHash<QString, QIcon>;
  // A hit here avoids both the file check and the building of a new icon. Names served by the
  // theme are not entered, so they take the whole path on each call.
  if (const auto it = own->constFind(name); it != own->cend())
    return *it;
  // The name "grid" becomes ":/kavro/icons/grid.svg".
  const QString file = QStringLiteral("%1/%2.svg").arg(QLatin1String(OwnDrawings), name);
  // The existence check decides between drawing and theme, so a drawing of our own wins over a
  // theme icon of the same name.
  if (QFile::exists(file))
    return *own->insert(name, QIcon(file));
  UseStandardThemeWhereNoneIsSet();
  return QIcon::fromTheme(name);
}

// The comparison is exact and case-sensitive, so a table entry must be spelt just like the
// button's object name, as with "Sbut_New" beside the "SBut_" names.
QIcon MainButtonIcon(const QString &objectName) {
  for (const auto &[name, icon] : MainButtonIcons)
    if (objectName == QLatin1String(name))
      return ToolIcon(QLatin1String(icon));
  return {};
}

// Several rows may share a picture: 106 and 301 both lead to "transformer". A row that is not in
// the table, such as 601, gives an empty icon.
QIcon AdditionButtonIcon(int symbolRow) {
  for (const auto &[row, icon] : AdditionIcons)
    if (row == symbolRow)
      return ToolIcon(QLatin1String(icon));
  return {};
}

void ReadToolIcons() {
  // Dropping the last suffix turns "series-reactor.svg" into "series-reactor", the very name
  // ToolIcon puts together again as a file path and uses as its key.
  for (const QFileInfo &drawing : QDir(QLatin1String(OwnDrawings)).entryInfoList({QStringLiteral("*.svg")}, QDir::Files))
    ToolIcon(drawing.completeBaseName());
  // Names with a drawing of our own were read by the loop above and are found at once. The others
  // go on to the theme.
  for (const auto &[button, icon] : MainButtonIcons)
    ToolIcon(QLatin1String(icon));
}
