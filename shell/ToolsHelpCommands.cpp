// The main window's Tools, Library and Help menus: the suite's tools in their slots, the
// library tools on the active network's library or a chosen one, and the installation's
// documents, the maker's pages and the support contacts.

#include "shell/MainAppWin.h"

#include "components/viewers/PdfViewer.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/forms/ZipDBForm.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/HealthCheck.h"
#include "shell/MenuItemDefs.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/StudyEntryPoints.h"
#include "shell/ToolLauncher.h"
#include "shell/UserConfigForm.h"

#include "components/plimsor/Plimsor.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>

namespace {

constexpr TMenuItemDef::TKind ToolsSub = TMenuItemDef::SubMenu, ToolsSep = TMenuItemDef::Separator;

constexpr TMenuItemDef ToolsMenuItems[] = {
    {"m_7_10"},           {"-", "", ToolsSep},  {"m_7_7", "", ToolsSub}, {"m_7_71", "m_7_7"}, {"m_7_72", "m_7_7"},
    {"m_7_73", "m_7_7"},  {"m_7_6", "", ToolsSub}, {"m_7_61", "m_7_6"}, {"m_7_62", "m_7_6"},
    {"m_7_2", "", ToolsSub}, {"m_7_21", "m_7_2"}, {"m_7_22", "m_7_2"}, {"m_7_23", "m_7_2"}, {"m_7_24", "m_7_2"},
    {"m_7_1", "", ToolsSub}, {"m_7_11", "m_7_1"}, {"m_7_12", "m_7_1"}, {"m_7_13", "m_7_1"}};

constexpr TMenuItemDef LibraryMenuItems[] = {
    {"m_10_1"},  {"m_10_2"}, {"m_10_3"}, {"m_10_4"}, {"m_10_12"}, {"-", "", ToolsSep}, {"m_10_6"},
    {"m_10_5", "", ToolsSub}, {"m_10_52", "m_10_5"}, {"m_10_51", "m_10_5"}, {"-", "", ToolsSep},
    {"m_10_8"},  {"m_10_9"}, {"m_10_10"}, {"m_10_11"}, {"-", "", ToolsSep}, {"m_10_7"}};

constexpr TMenuItemDef HelpMenuItems[] = {
    {"m_9_1"},  {"m_9_3"},  {"-", "", ToolsSep}, {"m_9_5", "", ToolsSub}, {"m_9_51", "m_9_5"}, {"m_9_52", "m_9_5"},
    {"m_9_53", "m_9_5"}, {"m_9_54", "m_9_5"}, {"m_9_9", "", ToolsSub}, {"m_9_91", "m_9_9"}, {"m_9_92", "m_9_9"},
    {"m_9_8", "", ToolsSub}, {"m_9_81", "m_9_8"}, {"m_9_82", "m_9_8"}, {"m_9_83", "m_9_8"}, {"m_9_84", "m_9_8"},
    {"m_9_85", "m_9_8"}, {"m_9_6", "", ToolsSub}, {"m_9_61", "m_9_6"}, {"m_9_63", "m_9_6"}, {"m_9_69", "m_9_6"},
    {"m_9_64", "m_9_6"}, {"m_9_66", "m_9_6"}, {"m_9_67", "m_9_6"}, {"m_9_68", "m_9_6"}, {"-", "", ToolsSep},
    {"m_9_65"}, {"m_9_62"}, {"m_9_7"}, {"-", "", ToolsSep}, {"m_9_2"}};

// Each Tools entry and the tool code it starts (its slot is the tool's).
struct TToolItem {
  const char *Item;
  int Code;
};
constexpr TToolItem ToolItems[] = {{"m_7_71", 72}, {"m_7_72", 82}, {"m_7_73", 83}, {"m_7_61", 73},
                                   {"m_7_62", 78}, {"m_7_21", 71}, {"m_7_22", 74}, {"m_7_23", 75},
                                   {"m_7_24", 77}, {"m_7_11", 76}, {"m_7_12", BrowserToolCode}, {"m_7_13", 85}};

// Each Help entry (and its button) that opens a document of the installation in its slot.
struct TManualItem {
  const char *Item;
  const char *Button;
  const char *Document;
  int Slot;
};
constexpr TManualItem ManualItems[] = {
    {"m_9_51", "SBut_TechMan", "TechManual", 2},
    {"m_9_52", "SBut_UserGuide", "UserManual", 3},
    {"m_9_53", "", "WebManual", 20},
    {"m_9_54", "", "ShareMyDiagramManual", 23},
    {"m_9_91", "", "Tutorial1", 8},
    {"m_9_92", "", "Tutorial2", 9},
    {"m_9_81", "", "LibraryImportSpec", 7},
    {"m_9_82", "", "NetworkImportSpec", 11},
    {"m_9_84", "", "XmlLibraryExportSpec", 21},
    {"m_9_85", "", "XmlNetworkExportSpec", 22},
    // Help Contents: the user guide stands in for the help file.
    {"m_9_1", "SBut_Help", "UserManual", 3},
};

// The maker's pages of the Help menu and their buttons.
struct TWebItem {
  const char *Item;
  const char *Button;
  const char *Page;
};
constexpr TWebItem WebItems[] = {{"m_9_64", "SBut_WebFAQ", "faq_category_index.php"},
                                 {"m_9_66", "SBut_WebDemos", "onlinedemos.php"},
                                 {"m_9_67", "SBut_WebDownloads", "downloads.php"}};

const QString ReferenceLibraryName = QStringLiteral("Qel_Reference_Library");
const QString LibraryKind = QStringLiteral("Library");
const QString ReleaseNotesDocument = QStringLiteral("ReleaseNotes.pdf");
constexpr int FeaturesDocumentMessage = 9002;
constexpr int RemoteAssistanceMessage = 9003;
constexpr int UserSiteMessage = 9010;

// Runs what a later part of the program installed, or says that it is not available yet.
template <class TRun, class... TArgs> void RunHandOver(const TRun &run, const char *what, TArgs &&...args) {
  if (run)
    run(std::forward<TArgs>(args)...);
  else
    ShowNotAvailableYet(QLatin1String(what));
}

// The documents this installation ships; the Help menu names the others for installations
// that have them.
const QStringList ShippedDocuments{QStringLiteral("UserManual")};
const QString NotShippedText = QStringLiteral("This document is not part of this installation.");

QString ManualFile(TKavroInfo &info, const QString &name) {
  return QDir(info.InstallFolder() + QStringLiteral("Manuals")).filePath(name + QStringLiteral(".pdf"));
}

} // namespace

void TMainAppWin::CreateToolsLibraryHelpMenus() {
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_7_0")), ToolsMenuItems, std::size(ToolsMenuItems));
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_10_0")), LibraryMenuItems, std::size(LibraryMenuItems));
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_9_0")), HelpMenuItems, std::size(HelpMenuItems));
  Command(QStringLiteral("m_9_83"))->setVisible(false);
  Command(QStringLiteral("m_9_1"))->setShortcut(QKeySequence(Qt::Key_F1));

  for (const TToolItem &item : ToolItems)
    FCommandRuns[QLatin1String(item.Item)] = [this, code = item.Code] {
      if (const TSuiteTool *tool = FindSuiteTool(code))
        LaunchSuiteTool(code, ProcessSlots[size_t(tool->Slot)], {}, ToolsFolder);
    };
  const auto onLibrary = [this](auto run) {
    return [this, run] {
      QString name, folder;
      if (ChooseLibrary(name, folder))
        run(name, folder);
    };
  };
  using TLib = const QString &;
  HandOvers.ShowProgramOptions = [this] { ShowProgramOptions(*this); };
  const std::pair<const char *, std::function<void()>> runs[] = {
      {"m_7_10", [this] { RunHandOver(HandOvers.ShowProgramOptions, "The options dialog"); }},
      {"SBut_UserOptions", [this] { RunItemCommand(QStringLiteral("m_7_10")); }},
      {"m_10_1", onLibrary([this](TLib name, TLib folder) {
         RunHandOver(HandOvers.ShowLibraryKeyManagement, "The library key management", name, folder, -1, -1);
       })},
      {"m_10_2", [this] { RunHandOver(HandOvers.ShowCopyLibKeysWizard, "Copying library keys"); }},
      {"m_10_3", onLibrary([this](TLib name, TLib folder) {
         RunHandOver(HandOvers.ShowKeySearch, "The library key search", AddTrailingBackslash(folder) + name);
       })},
      {"m_10_4", onLibrary([this](TLib name, TLib folder) {
         RunHandOver(HandOvers.ShowLibManReporter, "The library report", name, folder);
       })},
      {"m_10_12",
       [this] {
         RunHandOver(HandOvers.ShowLibraryKeyManagement, "The library key management", ReferenceLibraryName,
                     GetKavroInfo().LibrariesFolder(), -1, -1);
       }},
      {"m_10_6", onLibrary([this](TLib name, TLib folder) {
         RunHandOver(HandOvers.ShowLibManExporter, "The library export", name, folder);
       })},
      {"m_10_52", [this] { RunHandOver(HandOvers.ShowLibImportCsv, "The CSV library import"); }},
      {"m_10_51", [this] { RunHandOver(HandOvers.ShowConvertDosLibrary, "The DOS library conversion"); }},
      {"m_10_8", [this] { RunHandOver(HandOvers.ShowDatabaseFileForm, "Moving a library", 0, LibraryKind); }},
      {"m_10_9", [this] { RunHandOver(HandOvers.ShowDatabaseFileForm, "Renaming a library", 1, LibraryKind); }},
      {"m_10_10", [this] { RunHandOver(HandOvers.ShowDatabaseFileForm, "Copying a library", 2, LibraryKind); }},
      {"m_10_11", [this] { ShowZipDBForm(LibraryKind, QString(), QString(), this); }},
      {"m_10_7", [this] { ShowHealthCheck(THealthCheckKind::Library, QString(), QString(), this); }},
      {"m_9_3", [] { ShowGettingStartedTips(); }},
      {"m_9_61", [this] { ShowSupportProvider(); }},
      {"m_9_63", [] { OpenMailToSupport(QStringLiteral("KAVRO"), QLatin1String(SupportEmailAddress)); }},
      {"m_9_69", [this] { OpenWithWebBrowserTool(GetMessageText(7, 9, RemoteAssistanceMessage)); }},
      {"m_9_68", [this] { OpenWithWebBrowserTool(GetMessageText(7, 9, UserSiteMessage)); }},
      {"m_9_65", [this] { RunHandOver(HandOvers.CheckForUpdate, "The check for a newer version", 1); }},
      {"m_9_62", [this] { OpenFeaturesDocument(); }},
      {"m_9_7", [this] { ShowReleaseNotes(); }},
      {"SBut_ReleaseNoteViewer", [this] { RunItemCommand(QStringLiteral("m_9_7")); }},
      {"m_9_2", [this] { RunHandOver(HandOvers.ShowAboutBox, "The about box"); }},
  };
  for (const auto &[name, run] : runs)
    FCommandRuns[QLatin1String(name)] = run;
  for (const TManualItem &item : ManualItems) {
    const auto open = [this, document = QLatin1String(item.Document), slot = item.Slot] { OpenManual(document, slot); };
    FCommandRuns[QLatin1String(item.Item)] = open;
    if (*item.Button)
      FCommandRuns[QLatin1String(item.Button)] = open;
  }
  for (const TWebItem &item : WebItems) {
    const auto open = [page = QLatin1String(item.Page)] {
      OpenUrlInBrowser(QLatin1String(MakerWebAddress) + page);
    };
    FCommandRuns[QLatin1String(item.Item)] = open;
    FCommandRuns[QLatin1String(item.Button)] = open;
  }
  FMenuRules[QStringLiteral("m_10_0")] = [this] { LibraryMenuRules(); };
  FMenuRules[QStringLiteral("m_9_0")] = [this] { HelpMenuRules(); };
  // The Help sub-menus follow their buttons each time they open.
  const std::pair<const char *, std::vector<std::pair<const char *, const char *>>> followers[] = {
      {"m_9_5", {{"m_9_51", "SBut_TechMan"}, {"m_9_52", "SBut_UserGuide"}}},
      {"m_9_6", {{"m_9_64", "SBut_WebFAQ"}, {"m_9_66", "SBut_WebDemos"}, {"m_9_67", "SBut_WebDownloads"}}},
  };
  for (const auto &[menu, pairs] : followers)
    connect(findChild<QMenu *>(QLatin1String(menu)), &QMenu::aboutToShow, this, [this, pairs = pairs] {
      for (const auto &[item, button] : pairs)
        Command(QLatin1String(item))->setEnabled(Command(QLatin1String(button))->isEnabled());
    });
}

void TMainAppWin::LibraryMenuRules() {
  Command(QStringLiteral("m_10_12"))
      ->setEnabled(QFileInfo::exists(GetKavroInfo().LibrariesFolder() + ReferenceLibraryName + QStringLiteral("_KT.DB")));
}

void TMainAppWin::HelpMenuRules() {
  const bool releaseNotes = Command(QStringLiteral("SBut_ReleaseNoteViewer"))->isEnabled();
  Command(QStringLiteral("m_9_7"))->setEnabled(releaseNotes);
  Command(QStringLiteral("m_9_68"))->setEnabled(releaseNotes);
}

void TMainAppWin::UpdateDocumentButtons() {
  TKavroInfo &info = GetKavroInfo();
  Command(QStringLiteral("SBut_TechMan"))->setEnabled(QFileInfo::exists(ManualFile(info, QStringLiteral("TechManual"))));
  Command(QStringLiteral("SBut_UserGuide"))->setEnabled(QFileInfo::exists(ManualFile(info, QStringLiteral("UserManual"))));
  Command(QStringLiteral("SBut_ReleaseNoteViewer"))
      ->setEnabled(QFileInfo::exists(info.ReleaseNoteFolder() + ReleaseNotesDocument));
}

void TMainAppWin::OpenManual(const QString &name, int slot) {
  const QString file = ManualFile(GetKavroInfo(), name);
  if (!QFileInfo::exists(file)) {
    ShowInfoMessage(ShippedDocuments.contains(name) ? QStringLiteral("Unable to locate the following document:\r\n\r\n") +
                                                          QDir::toNativeSeparators(file)
                                                    : NotShippedText);
    return;
  }
  ShowDocument(file, FDocumentViewers[size_t(slot)]);
}

// One reader window per slot: asked again while it is open, it comes to the front.
void TMainAppWin::ShowDocument(const QString &file, QPointer<TFrm_PdfViewer> &viewer) {
  if (viewer) {
    viewer->showNormal();
    viewer->raise();
    viewer->activateWindow();
    return;
  }
  auto reader = std::make_unique<TFrm_PdfViewer>();
  reader->setAttribute(Qt::WA_DeleteOnClose);
  if (!reader->OpenDocument(file)) {
    ShowInfoMessage(QStringLiteral("Unable to open the following document:\r\n\r\n") + QDir::toNativeSeparators(file));
    return;
  }
  viewer = reader.release();
  viewer->show();
}

void TMainAppWin::ShowReleaseNotes() {
  const QString file = GetKavroInfo().ReleaseNoteFolder() + ReleaseNotesDocument;
  if (!QFileInfo::exists(file)) {
    ShowInfoMessage(QStringLiteral("Unable to locate the following document:\r\n\r\n") + QDir::toNativeSeparators(file));
    return;
  }
  ShowDocument(file, FReleaseNotesViewer);
}

// The document is named by the catalogue, which whoever edits the configuration database
// controls: only a plain file name in the installation's document folder is opened.
void TMainAppWin::OpenFeaturesDocument() {
  const QString name = GetMessageText(7, 9, FeaturesDocumentMessage).trimmed();
  const QString folder = GetKavroInfo().DocumentsFolder();
  const QString file = ResolveFileInFolder(folder, name);
  if (file.isEmpty()) {
    ShowInfoMessage(NotShippedText);
    return;
  }
  OpenWithAssociatedApp(file);
}

// The suite has no browser of its own: addresses open in the desktop's browser.
void TMainAppWin::OpenWithWebBrowserTool(const QString &parameters) {
  const QUrl address = QUrl::fromUserInput(parameters.trimmed());
  if (!address.isValid() || address.isLocalFile() || !ShellService().OpenUrl(address))
    ShowInfoMessage(QStringLiteral("Sorry. Unable to launch the KAVRO Web Browser."));
}

void TMainAppWin::OpenWithTextEditor(const QStringList &arguments) {
  TProcessSlot started;
  const QString program = QDir(Folders::ProgramFolder()).filePath(QStringLiteral("notara"));
  if (!QFileInfo(program).isExecutable() || !StartDetachedProgram(program, arguments, {}, started))
    ShowInfoMessage(QStringLiteral("Sorry. Unable to launch the Notara."));
}

bool TMainAppWin::ChooseLibrary(QString &name, QString &folder) {
  if (!FActiveWindow) {
    if (HandOvers.SelectOrCreateLibrary)
      return HandOvers.SelectOrCreateLibrary(name, folder);
    ShowNotAvailableYet(QStringLiteral("The library chooser"));
    return false;
  }
  TTable table(TDatabase(TSession::Default().AliasPath(WorkingDBAlias)),
               WorkingTableName(TNetworkTableKind::NT, FActiveWindow->NetworkID()));
  table.SetReadOnly(true);
  table.Open();
  table.First();
  const QString library = table.FieldByName(QStringLiteral("Library_1")).AsString();
  name = LibraryFilePart(library);
  folder = LibraryPathPart(library);
  // A bare name is a library beside the network database.
  if (folder.isEmpty())
    folder = AddTrailingBackslash(ProgramSettings.NetDBPath);
  return true;
}

int TMainAppWin::SupportProviderNumber() const {
  TqvRegistry reg(pkLocalMachine, raRead);
  reg.SetCurSubKey(QStringLiteral("SOFTWARE\\Qel Technology Ltd\\KAVRO"));
  return std::max(0, reg.ReadInteger(QStringLiteral("Support Provider"), 0));
}

void TMainAppWin::ShowSupportProvider() {
  QString name;
  QStringList lines;
  const int provider = SupportProviderNumber();
  if (!SupportProviderDetails(provider, name, lines))
    name = GetMessageText(9, 1, provider);
  ShowSupportProviderDetails(name, lines);
}
