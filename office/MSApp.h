#pragma once

#include "components/qvApp.h"

#include <QStringList>

#include <functional>

// What the office writer answers where the wrappers once asked the installed Office: its
// major version (16, "2016") and whether macro support (VBA) is installed. The writer runs
// no macros. Tests install other answers to follow the paths older versions take.
struct TOfficeWriterFacts {
  int MajorVersion = 16;
  bool VBAInstalled = false;
};
const TOfficeWriterFacts &OfficeWriterFacts();
// Returns the facts replaced.
TOfficeWriterFacts SetOfficeWriterFacts(const TOfficeWriterFacts &AFacts);

enum TMSWindowState { mswsNormal, mswsMinimised, mswsMaximised };

// The common base of the Word and Excel wrappers. A new instance is hidden and does not
// update its screen while the caller fills it; at destruction, unless FShowOnDestroy has
// been cleared, the finished documents are handed to the user: each is written to the
// user's private work folder and opened with the program associated with its kind.
class TMSApp : public TqvApp {
public:
  // A subclass sets AppExeName, AppClassName and AppWindowClassName first, as it passes them.
  TMSApp(const QString &AAppExeName, const QString &AAppClassName, const QString &AAppWindowClassName);
  ~TMSApp() override;

  int MajorVersionNumber() const { return FMajorVersionNumber; }
  bool ShowOnDestroy() const { return FShowOnDestroy; }
  void SetShowOnDestroy(bool AValue) { FShowOnDestroy = AValue; }
  const QString &AppWindowClassName() const { return FAppWindowClassName; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  bool ScreenUpdating() const { return FScreenUpdating; }
  void SetScreenUpdating(bool AValue) { FScreenUpdating = AValue; }
  virtual void SetWindowState(TMSWindowState AState) = 0;
  virtual TMSWindowState GetWindowState() const = 0;

  // The writer has no window of its own to raise.
  void BringToFront() {}
  // Ends the instance: what it holds is discarded, nothing is handed over.
  void Quit();
  // The next document handed over is written to this file, which the user chose, instead of
  // the user's work folder.
  void HandOverTo(const QString &AFileName) { FHandOverFile = AFileName; }
  bool HasQuit() const { return FQuit; }

  // Below version 10 macro support came with every installation.
  bool VBAInstalled() const;
  // False when "VBAOff" under the version's Common key is above 0 for the machine or the
  // user; only asked of versions above 9.
  bool VBAEnabled() const;

protected:
  // Writes one document through ASave into the user's work folder under AFileName (or to the
  // file given to HandOverTo) and opens it; a failure ends the hand-over silently, as a closed
  // program would.
  void HandOverFile(const QString &AFileName, const std::function<void(const QString &APath)> &ASave) const;
  // True when the instance is to hand its documents over now (at destruction).
  bool HandsOver() const { return FShowOnDestroy && !FQuit; }
  virtual void DiscardAll() = 0;

  QString FAppWindowClassName;

public:
  // The files handed over since the last call, in the order they were written: the caller that
  // started the work tells the user where they are.
  static QStringList TakeHandedOverFiles();

private:
  int FMajorVersionNumber = 0;
  bool FShowOnDestroy = false;
  bool FVisible = false;
  bool FScreenUpdating = false;
  bool FQuit = false;
  mutable QString FHandOverFile;
};

// True: the suite writes Word documents and Excel workbooks itself.
bool WordIsInstalled();
bool ExcelIsInstalled();
// The marketing name of an Office major version ("2007" for 12), "??" when unknown.
QString OfficeVersionName(int AMajorVersion);
