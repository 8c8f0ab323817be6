#pragma once

#include <QString>

#include <memory>

class TWindowsInfo;

// The base of the wrappers that drive an office program. Here the office program is the
// suite's own document and workbook writer, which runs inside the process: connecting
// always starts a new instance (there is never one already running to attach to), and the
// wrappers say installed as soon as they are made.
class TqvApp {
public:
  TqvApp();
  virtual ~TqvApp();
  TqvApp(const TqvApp &) = delete;
  TqvApp &operator=(const TqvApp &) = delete;

  TWindowsInfo &WindowsInfo() const { return *FWindowsInfo; }
  const QString &AppClassName() const { return FAppClassName; }
  const QString &AppExeName() const { return FAppExeName; }
  bool Connected() const { return FConnected; }
  bool Installed() const { return FInstalled; }
  bool AppAlreadyRunning() const { return FAppAlreadyRunning; }

  // Whether a process of the program file AppExeName runs.
  bool IsRunning() const;
  // Attaching to a running instance, when asked for, finds none; a new instance starts.
  void Connect(bool AUseRunningInstance);

protected:
  QString FAppClassName;
  QString FAppExeName;
  bool FInstalled = false;

private:
  std::unique_ptr<TWindowsInfo> FWindowsInfo;
  bool FConnected = false;
  bool FAppAlreadyRunning = false;
};
