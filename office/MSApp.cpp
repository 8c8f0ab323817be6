#include "office/MSApp.h"

#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Folders.h"

#include <QFileInfo>

#include <map>
#include <utility>

namespace {
TOfficeWriterFacts &MSAppWriterFacts() {
  static TOfficeWriterFacts facts;
  return facts;
}
} // namespace

const TOfficeWriterFacts &OfficeWriterFacts() { return MSAppWriterFacts(); }

TOfficeWriterFacts SetOfficeWriterFacts(const TOfficeWriterFacts &AFacts) {
  const TOfficeWriterFacts previous = MSAppWriterFacts();
  MSAppWriterFacts() = AFacts;
  return previous;
}

TMSApp::TMSApp(const QString &AAppExeName, const QString &AAppClassName, const QString &AAppWindowClassName)
    : FAppWindowClassName(AAppWindowClassName) {
  FAppExeName = AAppExeName;
  FAppClassName = AAppClassName;
  FMajorVersionNumber = OfficeWriterFacts().MajorVersion;
  FInstalled = true;
  Connect(true);
  FVisible = AppAlreadyRunning();
  FScreenUpdating = AppAlreadyRunning();
  FShowOnDestroy = true;
}

TMSApp::~TMSApp() = default;

void TMSApp::Quit() {
  if (FQuit)
    return;
  DiscardAll();
  FQuit = true;
}

bool TMSApp::VBAInstalled() const {
  if (FMajorVersionNumber < 10)
    return true;
  return OfficeWriterFacts().VBAInstalled;
}

bool TMSApp::VBAEnabled() const {
  if (FMajorVersionNumber <= 9)
    return true;
  const QString key = QStringLiteral("Software\\Microsoft\\Office\\%1.0\\Common").arg(FMajorVersionNumber);
  for (const TqvRegistryPrimaryKey root : {pkLocalMachine, pkCurrentUser}) {
    TqvRegistry registry(root, raRead);
    if (registry.KeyExists(key)) {
      registry.SetCurSubKey(key);
      if (registry.ReadInteger(QStringLiteral("VBAOff"), 0) > 0)
        return false;
    }
  }
  return true;
}

namespace {

QStringList &HandedOverFiles() {
  static QStringList files;
  return files;
}

} // namespace

QStringList TMSApp::TakeHandedOverFiles() { return std::exchange(HandedOverFiles(), {}); }

void TMSApp::HandOverFile(const QString &AFileName, const std::function<void(const QString &APath)> &ASave) const {
  try {
    QString path = std::exchange(FHandOverFile, {});
    if (path.isEmpty()) {
      const QString folder = Folders::UserWorkFolder();
      Folders::EnsurePrivateFolder(folder);
      path = folder + QLatin1Char('/') + QFileInfo(AFileName).fileName();
    }
    ASave(path);
    HandedOverFiles().append(path);
    OpenWithAssociatedApp(path);
  } catch (const std::exception &) {
    // Handing over ends quietly when it cannot go on, as it did when the program had closed.
  }
}

bool WordIsInstalled() { return true; }
bool ExcelIsInstalled() { return true; }

QString OfficeVersionName(int AMajorVersion) {
  static const std::map<int, const char *> names = {{8, "97"},    {9, "2000"},  {10, "XP"},   {11, "2003"},
                                                    {12, "2007"}, {14, "2010"}, {15, "2013"}, {16, "2016"}};
  const auto found = names.find(AMajorVersion);
  return found == names.end() ? QStringLiteral("??") : QLatin1String(found->second);
}
