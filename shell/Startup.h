#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

// Raised by the permission tests with the text the program shows before it ends.
KAVRO_EXCEPTION(EPermissions, Exception)

// The start-up values of the product key that stage 1 reads.
struct TStartupSettings {
  qint32 ShowGettingStartedTips = 1;
  qint32 DebugControl = 0;
  bool PrintUsingVectors = false;
  qint32 ConvergenceControl = 1;
  qint32 TransientTimerInterval = 10;
};

// What stage 1 did, one line per step, and the values it read.
struct TStartupReport {
  QStringList Steps;
  TStartupSettings Settings;
};

// Writes the product key's folder values for an installation whose data lives in the
// installation data folder, when the key does not exist yet (the installer's part on a
// machine where the program is installed by copying). True when it wrote them.
bool RegisterInstallation(const QString &productName);
// Proves that the product key can be written; raises EPermissions otherwise.
void TestRegistryPermission(const QString &productName);
// Proves that the product's main folder can be written; raises EPermissions otherwise.
void TestFolderPermission(const QString &productName);
// Deletes table files left in the work folder by an earlier run; returns how many.
int ClearWorkFolder(const QString &folder);
// Stage 1 of the start-up of the main program.
TStartupReport StartupStage1();
