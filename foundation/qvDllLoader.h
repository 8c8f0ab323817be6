#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <memory>

class TKavroMonitor;
class TqvStopWatch;

KAVRO_EXCEPTION(EqvDllLoader, Exception)

// Opens one library that the program loads by file name and binds its exported routines.
// Libraries are taken only from the program folder, by absolute path: the loader never
// leaves the choice of file to the system's library search, so nothing placed on a search
// path or in the current folder can stand in for one of ours. An empty folder means the
// program folder; any other folder, and a name with a folder part, is refused.
// The library is unloaded when the loader is destroyed.
class TqvDllLoader {
public:
  // The load time is traced through AMonitor, the program's trace unless one is given.
  TqvDllLoader(const QString &ADllName, const QString &ADllPath = {}, TKavroMonitor *AMonitor = nullptr);
  ~TqvDllLoader();
  TqvDllLoader(const TqvDllLoader &) = delete;
  TqvDllLoader &operator=(const TqvDllLoader &) = delete;

  void *ProcAddress(const QString &AProcName) const;

  bool AllRoutinesLoaded() const { return FAllRoutinesLoaded; }
  // Marks the binding complete and traces the time taken to load and bind the library.
  void SetAllRoutinesLoaded(bool AValue);

  const QString &DllName() const { return FDllName; }
  // The folder the library was loaded from, with its trailing separator.
  const QString &DllPath() const { return FDllPath; }

private:
  std::unique_ptr<TqvStopWatch> StopWatch;
  TKavroMonitor *FMonitor;
  bool FAllRoutinesLoaded = false;
  void *FDllHandle = nullptr;
  QString FDllName;
  QString FDllPath;
};
