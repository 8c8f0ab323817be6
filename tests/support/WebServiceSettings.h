#pragma once

// The product installed with its web-service settings pointing at local servers, for the tests
// of the web-service clients and what uses them.

#include "foundation/KavroFolders.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/ProductKey.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

struct TWebServiceSettings {
  QString Primary;
  QString FailOver = QStringLiteral("127.0.0.1:1"); // a port nothing listens on
  bool Secure = true;
  int TimeoutMs = 3000;
  QString ShareServer;
  int ShareRetries = 4;

  // Into the test's own installation folder only (a TempEnvTest's): the user's machine hive is
  // shared by every test program running beside this one, which would read these servers and
  // write their own over them.
  void Write() const {
    if (qEnvironmentVariableIsEmpty(KavroFolderNames().DataVariable))
      throw std::logic_error("the web-service settings are written only into a test's own installation folder");
    MarkProgramInstalledIn(QDir::tempPath());
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteString("RPC Server Name", Primary);
    reg.WriteString("RPC Server Name 2", FailOver);
    reg.WriteBoolean("RegData5", Secure);
    reg.WriteInteger("RPC Timeout Interval", TimeoutMs);
    reg.WriteString("Share Server Name", ShareServer);
    reg.WriteInteger("Share Timeout Retry Count", ShareRetries);
    reg.Flush();
  }
};
