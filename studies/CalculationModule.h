#pragma once

#include "engines/common/CalculationEntries.h"
#include "platform/base/Exception.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

class TDataSet;
class TqvDllLoader;

KAVRO_EXCEPTION(ECalculationModule, Exception)

// Binds one calculation engine: the library is loaded from the program folder when the
// module is created and stays loaded until the module is destroyed. A subclass names its
// engine's file and binds the entry points it calls beside the clean-up entry bound here.
class TCalculationModule {
public:
  // Creates a module of class T and loads and binds its engine; a missing library, a
  // failed load or a missing entry point raises the library loader's failure.
  template <class T, class... TArgs> static std::unique_ptr<T> Create(TArgs &&...args) {
    std::unique_ptr<T> module(new T(std::forward<TArgs>(args)...));
    module->LoadEngine();
    return module;
  }
  virtual ~TCalculationModule();
  TCalculationModule(const TCalculationModule &) = delete;
  TCalculationModule &operator=(const TCalculationModule &) = delete;

  // Nothing for 0; otherwise keeps the code in LastError and raises ECalculationModule
  // with the context, ". Error No." and the code.
  void CheckError(int32_t AErrorCode, const QString &AContext);
  // Lets the engine free what it allocated during a run; its error code is of no use
  // then and is ignored.
  void CleanUp();
  // Hands the load-flow result block of the summary row the data set stands on to a
  // dependent engine through its PassTDFBlock entry.
  void PassCommonDataToCalculation(TDataSet &ASummaryResults, TPassTDFBlock APassTDFBlock);

  int32_t LastError() const { return FLastError; }

protected:
  TCalculationModule();
  // Binds CalculationCleanUp; an override calls this first, then binds its own names.
  virtual void BindEntryPoints();
  // The file name of the engine library, looked up in the program folder.
  virtual QString GetDllName() const = 0;

  // The address of an exported routine as the given entry-point type; a missing one
  // raises the loader's "Error locating routine" failure.
  template <class TEntry> TEntry BindEntry(const char *AName) const {
    return reinterpret_cast<TEntry>(ProcAddress(AName));
  }

private:
  void LoadEngine();
  void *ProcAddress(const char *AName) const;

  std::unique_ptr<TqvDllLoader> FLoader;
  TCalculationCleanUp FCleanUpEntry = nullptr;
  int32_t FLastError = 0;
};
