/*
 * Works out where the installation and the user's project files lie, and which versions the
 * program and its engines have. Construction runs the base class's Initialise and then makes the
 * project folders, which are set at no other time here. Refresh reads the product's settings
 * through FKavroReg when the product is installed and builds the installation's folder names from
 * the install folder. Versions come from the files in the program folder instead, so they are read
 * in a step of their own.
 */
#include "foundation/KavroInfo.h"

#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "office/foundation/FileVersions.h"
#include "platform/base/Folders.h"

#include <QDir>
#include <QFileInfo>

TKavroInfo::TKavroInfo(bool AIncludeVersionInfo) : TQelAppInfo(AIncludeVersionInfo) {
  // By now the object is a TKavroInfo, so a virtual call made during Initialise reaches the
  // overrides below; made from the base constructor it would not.
  Initialise();
  MakeUserProjectFolders();
}

TKavroInfo::~TKavroInfo() = default;

QString TKavroInfo::GetMainWindowClass() const { return QStringLiteral("TMainAppWin"); }
QString TKavroInfo::GetProductName() const { return QStringLiteral("KAVRO"); }
QString TKavroInfo::GetExeName() const { return MainProgramFile(); }
QString TKavroInfo::MainProgramFile() { return Folders::ProgramFolder() + QStringLiteral("/kavro"); }
QString TKavroInfo::GetRegKeyName() const { return QStringLiteral("KAVRO"); }

QString TKavroInfo::EngineFileName(const QString &name) {
  // The lower case matters on file systems that tell case apart: "Morvit2" must become
  // libmorvit2.so.
  return Folders::ProgramFolder() + QStringLiteral("/lib") + name.toLower() + QStringLiteral(".so");
}

// Without a usable documents folder both user folders stay empty, so callers must expect an empty
// text.
void TKavroInfo::MakeUserProjectFolders() {
  const QString documents = TWindowsInfo().MyDocumentsFolder();
  if (documents.isEmpty() || !QFileInfo(documents).isDir())
    return;
  // No separator is put in here, so the path relies on documents ending with one.
  FUserProjectFolder = documents + QStringLiteral("KAVRO Projects");
  QDir().mkpath(FUserProjectFolder);
  // The ending has to be there before the next name is joined on, or the result would be "KAVRO
  // ProjectsPython Scripts".
  FUserProjectFolder = AddTrailingBackslash(FUserProjectFolder);
  FUserPythonScriptsFolder = FUserProjectFolder + QStringLiteral("Python Scripts");
  QDir().mkpath(FUserPythonScriptsFolder);
  FUserPythonScriptsFolder = AddTrailingBackslash(FUserPythonScriptsFolder);
}

void TKavroInfo::Refresh() {
  TQelAppInfo::Refresh();
  FVersionNumbers = {};
  for (QString *s : {&FFaqFolder, &FDocumentsFolder, &FNetworksFolder, &FPythonExamplesFolder,
                     &FPythonInterfaceFolder, &FDemosFolder, &FLibrariesFolder, &FTabulonTemplateFolder,
                     &FTemplateFolder, &FManufacturerBitmapFolder})
    s->clear();
  if (Installed()) {
    // Made once and kept through later refreshes, so a pointer handed out by KavroReg() stays good
    // while this object lives.
    if (!FKavroReg)
      FKavroReg = std::make_unique<TKavroRegistry>();
    FUserFolder = AddTrailingBackslash(FKavroReg->User_Dir());
    FWorkingFolder = AddTrailingBackslash(FKavroReg->Work_Dir());
    FShareDiagramDomainName = FKavroReg->ShareDiagramDomainName();
    FShareTimeoutRetryCount = FKavroReg->ShareTimeoutRetryCount();
    FShowMemoryUse = FKavroReg->ShowMemoryUse();
    const QString install = InstallFolder();
    FBackupFolder = install + QStringLiteral("Backup/");
    FDocumentsFolder = install + QStringLiteral("Documents/");
    FNetworksFolder = install + QStringLiteral("Networks/");
    FPythonExamplesFolder = install + QStringLiteral("Python/Examples/");
    FPythonInterfaceFolder = install + QStringLiteral("Python/Interface/");
    FReleaseNoteFolder = install + QStringLiteral("ReleaseNote/");
    FDemosFolder = install + QStringLiteral("Demos/");
    FLibrariesFolder = install + QStringLiteral("Libraries/");
    FTemplateFolder = install + QStringLiteral("Template/");
    FTabulonTemplateFolder = FTemplateFolder + QStringLiteral("Tabulon/");
    FManufacturerBitmapFolder = ConfigurationFolder() + QStringLiteral("ManufacturerBitmaps/");
    FReleaseNoteServer = FKavroReg->ReadString(QStringLiteral("Release Note Server"), {});
  }
  // Stands outside the installed branch because the version files are found from the program
  // folder, without the product key.
  if (IncludeVersionInfo)
    ReadVersions();
}

void TKavroInfo::ReadVersions() { FVersionNumbers = ReadVersionNumbers(GetExeName()); }

TVersionNumbers TKavroInfo::ReadVersionNumbers(const QString &exeName) {
  // Cuts a version to 10 characters: "10.12.3456.7" becomes "10.12.3456".
  const auto engine = [](const char *name) { return GetFileVersion(EngineFileName(QLatin1String(name))).left(10); };
  TVersionNumbers v;
  v.Graphics = GetFileVersion(exeName).left(10);
  v.Vostrel = engine("Vostrel");
  v.Quindar = engine("Quindar");
  v.Tessik = engine("Tessik");
  v.Humbrel = engine("Humbrel");
  v.Cassomer = engine("Cassomer");
  v.Orvane = engine("Orvane");
  v.Galdric = engine("Galdric");
  // Has neither the "lib" start nor the ".so" ending, so EngineFileName cannot name it.
  v.Blox = GetFileVersion(Folders::ProgramFolder() + QStringLiteral("/blox")).left(10);
  v.Morvit2 = engine("Morvit2");
  v.Morvit3 = engine("Morvit3");
  v.Morvit1 = engine("Morvit1");
  v.Zarvent = engine("Zarvent");
  v.Pellorin = engine("Pellorin");
  v.Loskar = engine("Loskar");
  v.Ferrund = engine("Ferrund");
  return v;
}

// Made at the first call; the reference is valid as long as this object.
TUpdateCheck &TKavroInfo::GetUpdateCheck() {
  if (!FUpdateCheck)
    FUpdateCheck = std::make_unique<TUpdateCheck>();
  return *FUpdateCheck;
}

void MakeFolderHaveKavroIcon(const QString &) {}
