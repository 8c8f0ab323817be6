#include "foundation/qvDllLoader.h"

#include "foundation/Utils.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

bool IsPlainFileName(const QString &name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

bool IsProgramFolder(const QString &folder) {
  const QString program = QFileInfo(Folders::ProgramFolder()).canonicalFilePath();
  const QString given = QFileInfo(folder).canonicalFilePath();
  return !given.isEmpty() && given == program;
}

} // namespace

TqvDllLoader::TqvDllLoader(const QString &ADllName, const QString &ADllPath, TKavroMonitor *AMonitor)
    : StopWatch(std::make_unique<TqvStopWatch>()), FMonitor(AMonitor), FDllName(ADllName) {
  StopWatch->Start();
  const QString folder = ADllPath.isEmpty() ? Folders::ProgramFolder() : ADllPath;
  FDllPath = AddTrailingBackslash(QDir::cleanPath(folder));
  const QString path = FDllPath + FDllName;
  if (!IsPlainFileName(FDllName))
    throw EqvDllLoader(QStringLiteral("Invalid Dll name (") + FDllName + QLatin1Char(')'));
  if (!QDir::isAbsolutePath(folder) || !IsProgramFolder(folder))
    throw EqvDllLoader(QStringLiteral("Dll folder is not the program folder (") + path + QLatin1Char(')'));
  if (!QFileInfo(path).isFile())
    throw EqvDllLoader(QStringLiteral("Cannot locate Dll (") + path + QLatin1Char(')'));
  // An absolute path makes the loader open exactly this file, without a library search.
  FDllHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!FDllHandle)
    throw EqvDllLoader(QStringLiteral("Error loading Dll (") + path + QLatin1Char(')'));
}

TqvDllLoader::~TqvDllLoader() {
  if (FDllHandle)
    dlclose(FDllHandle);
}

void *TqvDllLoader::ProcAddress(const QString &AProcName) const {
  // A routine is found by its exported name only; clear any earlier error first so that
  // a found symbol whose value is null is not taken for a missing one.
  dlerror();
  void *address = dlsym(FDllHandle, AProcName.toUtf8().constData());
  if (!address && dlerror())
    throw EqvDllLoader(FDllPath + FDllName + QStringLiteral(": Error locating routine (") + AProcName +
                       QLatin1Char(')'));
  return address;
}

void TqvDllLoader::SetAllRoutinesLoaded(bool AValue) {
  FAllRoutinesLoaded = AValue;
  StopWatch->Stop();
  TKavroMonitor &monitor = FMonitor ? *FMonitor : KavroMonitor();
  monitor.SendString(FDllName + QStringLiteral(" load time: ") + StopWatch->ElapsedAsString(), 0);
}
