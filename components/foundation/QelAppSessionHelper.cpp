/*
 * Registers the program's one session helper and sets up the table session: password answer,
 * shared folder and private folder. Loaded claims the single instance and calls Configure, which
 * works out the folder and password once, installs the password callback and calls Startup to hand
 * the folders to the session. The product name has to be set before Loaded, because Configure
 * chooses its source by it.
 */
#include "components/foundation/QelAppSessionHelper.h"

#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Session.h"

#include <QCoreApplication>

namespace {

TQelAppSessionHelper *TheInstance = nullptr;

// The value the suite's tables were always opened with; an installation may keep
// another under the product key.
const char *const DefaultTablePassword = "TorqMint";

} // namespace

TQelAppSessionHelper::TQelAppSessionHelper(QObject *AOwner, TSession *ASession)
    : QObject(AOwner), FSession(ASession) {}

TQelAppSessionHelper::~TQelAppSessionHelper() {
  // A helper refused by Loaded also ends here; the test keeps its destruction from unregistering
  // the first one.
  if (TheInstance == this)
    TheInstance = nullptr;
}

TQelAppSessionHelper *TQelAppSessionHelper::Instance() { return TheInstance; }

TSession &TQelAppSessionHelper::Session() const { return FSession ? *FSession : TSession::Default(); }

void TQelAppSessionHelper::Loaded() {
  // Raised before anything is assigned, so the registered helper stays in place.
  if (TheInstance)
    throw EQelAppSessionHelper(
        QStringLiteral("TQelAppSessionHelper: Only one instance of this component is allowed in an application!"));
  TheInstance = this;
  Configure();
}

void TQelAppSessionHelper::Configure() {
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("TQelAppSessionHelper.Configure"));
  monitor.SendBoolean(QStringLiteral("Configured"), FConfigured, 30);
  monitor.SendString(QStringLiteral("FProductName: ") + FProductName, 0);
  try {
    if (!FConfigured) {
      QString folder;
      QString password = QLatin1String(DefaultTablePassword);
      if (!FProductName.isEmpty()) {
        // May raise for a missing product key. Nothing has been stored at this point, so
        // FConfigured is still false and Configure can be tried again.
        TQelAppRegistry settings(FProductName, false);
        folder = settings.ConfigDBFolder();
        password = settings.ReadString(QLatin1String(TablePasswordValue), password);
      } else {
        folder = AddTrailingBackslash(QCoreApplication::applicationDirPath());
      }
      FConfigFolder = folder;
      FTablePassword = password;
      FConfigured = true;
      // The callback captures its own copy of the password, so it does not depend on this helper
      // still existing.
      Session().SetPasswordEvent([password](const QString &, QString &AAnswer) {
        AAnswer = password;
        return true;
      });
      // Our session has no start-up event of its own; it is ready before any database
      // opens, which is when the engine raised it.
      Startup();
    }
  } catch (...) {
    // The monitor section is closed on the error path too, keeping starts and ends paired, and the
    // error travels on.
    monitor.EndSection();
    throw;
  }
  monitor.EndSection();
}

void TQelAppSessionHelper::Startup() {
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("TQelAppSessionHelper.Startup"));
  TSession &session = Session();
  // Uses FConfigFolder, so it must run after Configure has stored it; the folder is passed without
  // its trailing backslash.
  session.SetNetFileDir(RemoveTrailingBackslash(FConfigFolder));
  session.SetPrivateDir(TWindowsInfo().AppTempFolder());
  monitor.SendString(QStringLiteral("NetFileDir: ") + session.NetFileDir(), 0);
  monitor.SendString(QStringLiteral("PrivateDir: ") + session.PrivateDir(), 0);
  monitor.EndSection();
}
