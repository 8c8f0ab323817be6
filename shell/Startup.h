#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

class TqvAppInstanceControl;

// Raised by the permission tests with the text the program shows before it ends.
KAVRO_EXCEPTION(EPermissions, Exception)
// Raised when a start-up stage cannot go on; the message says which step failed.
KAVRO_EXCEPTION(EStartup, Exception)

// The start-up values of the product key that stage 1 reads.
struct TStartupSettings {
  qint32 ShowGettingStartedTips = 1;
  // Three diagnostic switches: 1 the hints of diagram items end with the sequence number,
  // 2 the network database check also counts its minor errors, 4 every element's selection
  // cross is drawn.
  qint32 DebugControl = 0;
  bool HintSequenceNumbers() const { return DebugControl & 1; }
  bool CountMinorErrors() const { return DebugControl & 2; }
  bool DrawSelectionCrosses() const { return DebugControl & 4; }
  bool PrintUsingVectors = false;
  qint32 ConvergenceControl = 1;
  qint32 TransientTimerInterval = 10;
};

// What stage 1 did, one line per step, and the values it read.
struct TStartupReport {
  QStringList Steps;
  TStartupSettings Settings;
  // The splash screen's answer: 0 when start-up is to close it at the end of stage 2.
  qint32 SplashResult = 0;
};

// Without a display nobody could answer a modal form: start-up shows none.
bool RunsHeadless();

// Writes the product key's folder values for an installation whose data lives in the
// installation data folder, when the key does not exist yet (the installer's part on a
// machine where the program is installed by copying). True when it wrote them.
bool RegisterInstallation(const QString &productName);
// Proves that the product key can be written; raises EPermissions otherwise.
void TestRegistryPermission(const QString &productName);
// Proves that the product's main folder can be written; raises EPermissions otherwise.
void TestFolderPermission(const QString &productName);
// Stage 1 of the start-up of the main program.
TStartupReport StartupStage1();

// What stage 2 did, one line per step.
struct TStartupStage2Report {
  QStringList Steps;
  // Users of the user list skipped because their name was given twice.
  QStringList SkippedUsers;
  // Another copy of the program runs: this one handed over to it and is to end.
  bool HandedOver = false;
  // The network, working and configuration databases could be connected.
  bool DatabaseConnected = false;
};

// The installation's own data as the build wrote it, beside the program folder.
QString ShippedDataFolder();
// Copies every file of the shipped configuration and template folders that the
// installation data folder lacks (first run, or a table added by a newer build); files
// already installed are never replaced. Returns the names copied.
QStringList InstallShippedData(const QString &AShippedFolder);
// The user who logs on when no logon dialog can be shown: the last user of the product
// key when the list has him, else the built-in supervisor.
QString DefaultLogonUserName(const QStringList &AUserNames);
// Stage 2: hands over to a running copy (through the control, which the caller keeps for
// the program's life), installs the shipped data on first run, opens the configuration
// tables and the message catalogue, loads the user list and the user's profile. A fatal
// error stops the stage with EConfigTable or EStartup.
TStartupStage2Report StartupStage2(TqvAppInstanceControl &AInstanceControl);

class TMainAppWin;

// The calculation window's place (left, top, width, height) in the profile's window
// positions; closing the window on the way out.
void SaveCalcWindowPosition();
void RestoreCalcWindowPosition();

// Stage 2 with the main window: element handlers, LoadWindow, the network database and the
// networks open at the last close, the calculation window's place, and the newer-version check
// queued for when the message loop runs. A step that fails is reported and start-up goes on,
// except a companion library that LoadWindow cannot bind: its loader exception ends the start.
void StartupStage2Windows(TMainAppWin &AMainWindow, const TStartupReport &AStage1, TStartupStage2Report &AReport);

// What the main window's close runs once its diagram windows have closed: settings, the
// calculation window's place, the profile and modes saved, handlers freed, this session's
// in-use entries released and the work folder cleared.
void ShutDown(bool ADatabaseConnected, bool APrintUsingVectors);
