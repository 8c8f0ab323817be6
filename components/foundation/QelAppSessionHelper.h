#pragma once

#include "platform/base/Exception.h"

#include <QObject>
#include <QString>

class TSession;

KAVRO_EXCEPTION(EQelAppSessionHelper, Exception)

// Prepares the program-wide table session before the first database opens: the shared
// folder is the installation's configuration database folder, the private folder the
// program's own work folder, and a table password request is answered with the suite's
// table password. The password is an installation setting, the value "Table Password"
// under the product key; the tables themselves are SQLite files without passwords and
// are protected by the file system's permissions only.
//
// One helper per program: the main window carries it and calls Loaded once its
// properties are set.
class TQelAppSessionHelper : public QObject {
public:
  static constexpr const char *TablePasswordValue = "Table Password";

  // The session prepared is the default one unless another is given.
  explicit TQelAppSessionHelper(QObject *AOwner = nullptr, TSession *ASession = nullptr);
  ~TQelAppSessionHelper() override;

  const QString &ProductName() const { return FProductName; }
  void SetProductName(const QString &AName) { FProductName = AName; }
  bool Configured() const { return FConfigured; }
  const QString &ConfigFolder() const { return FConfigFolder; }
  // What the session answers a table password request with, once configured.
  const QString &TablePassword() const { return FTablePassword; }

  // The one helper of the program, or nullptr.
  static TQelAppSessionHelper *Instance();

  // A second helper in one program raises EQelAppSessionHelper.
  void Loaded();
  // Once per program; a configured helper only traces. A product whose registry key is
  // missing raises the registry settings' error and leaves the session as it was.
  void Configure();
  // What the session does before its first connection: its folders.
  void Startup();

private:
  TSession &Session() const;

  QString FProductName;
  bool FConfigured = false;
  QString FConfigFolder;
  QString FTablePassword;
  TSession *FSession;
};
