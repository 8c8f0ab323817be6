#pragma once

#include "office/foundation/QelAppInfo.h"

#include <QString>

#include <memory>

class TKavroRegistry;
class TUpdateCheck;

// The file versions of the main program and of the engine libraries beside it, each at
// most 10 characters.
struct TVersionNumbers {
  QString Graphics, Vostrel, Quindar, Tessik, Humbrel, Cassomer, Orvane, Galdric, Blox, Morvit2, Morvit3,
      Morvit1, Zarvent, Pellorin, Loskar, Ferrund;
};

// The product's application information: the main program, the installation's folders,
// the user's project folders, the diagram-sharing settings and the versions. Folders end
// with "/".
class TKavroInfo : public TQelAppInfo {
public:
  explicit TKavroInfo(bool AIncludeVersionInfo);
  ~TKavroInfo() override;

  QString GetMainWindowClass() const override;
  QString GetProductName() const override;
  // The main program file in the program folder (MainProgramFile).
  QString GetExeName() const override;
  QString GetRegKeyName() const override;
  void Refresh() override;

  TUpdateCheck &GetUpdateCheck();
  // The product key's settings; null until a refresh found the product installed.
  TKavroRegistry *KavroReg() const { return FKavroReg.get(); }

  const QString &BackupFolder() const { return FBackupFolder; }
  const QString &FaqFolder() const { return FFaqFolder; }
  const QString &DocumentsFolder() const { return FDocumentsFolder; }
  const QString &NetworksFolder() const { return FNetworksFolder; }
  const QString &PythonExamplesFolder() const { return FPythonExamplesFolder; }
  const QString &PythonInterfaceFolder() const { return FPythonInterfaceFolder; }
  const QString &UserPythonScriptsFolder() const { return FUserPythonScriptsFolder; }
  const QString &ReleaseNoteFolder() const { return FReleaseNoteFolder; }
  const QString &ReleaseNoteServer() const { return FReleaseNoteServer; }
  const QString &UserFolder() const { return FUserFolder; }
  const QString &UserProjectFolder() const { return FUserProjectFolder; }
  const QString &DemosFolder() const { return FDemosFolder; }
  const QString &LibrariesFolder() const { return FLibrariesFolder; }
  const QString &TabulonTemplateFolder() const { return FTabulonTemplateFolder; }
  const QString &TemplateFolder() const { return FTemplateFolder; }
  const QString &ShareDiagramDomainName() const { return FShareDiagramDomainName; }
  qint32 ShareTimeoutRetryCount() const { return FShareTimeoutRetryCount; }
  bool ShowMemoryUse() const { return FShowMemoryUse; }
  const QString &WorkingFolder() const { return FWorkingFolder; }
  const QString &ManufacturerBitmapFolder() const { return FManufacturerBitmapFolder; }
  const TVersionNumbers &VersionNumbers() const { return FVersionNumbers; }

  // The file an engine library of this name has in the program folder ("Vostrel":
  // libvostrel.so).
  static QString EngineFileName(const QString &name);
  // The main program file of the installation the program runs from (the program folder's).
  static QString MainProgramFile();
  // The versions of a main program file and of the engine libraries as their files give them
  // now.
  static TVersionNumbers ReadVersionNumbers(const QString &exeName);

private:
  void MakeUserProjectFolders();
  void ReadVersions();

  std::unique_ptr<TUpdateCheck> FUpdateCheck;
  QString FBackupFolder;
  QString FFaqFolder;
  QString FDocumentsFolder;
  QString FNetworksFolder;
  QString FPythonExamplesFolder;
  QString FPythonInterfaceFolder;
  QString FUserPythonScriptsFolder;
  QString FReleaseNoteFolder;
  QString FReleaseNoteServer;
  QString FUserFolder;
  QString FUserProjectFolder;
  QString FDemosFolder;
  QString FLibrariesFolder;
  QString FTabulonTemplateFolder;
  QString FTemplateFolder;
  QString FShareDiagramDomainName;
  qint32 FShareTimeoutRetryCount = 0;
  bool FShowMemoryUse = false;
  QString FWorkingFolder;
  QString FManufacturerBitmapFolder;
  TVersionNumbers FVersionNumbers;
  std::unique_ptr<TKavroRegistry> FKavroReg;
};

// The machine key's flag of the options dialog: folders holding a database or library are
// to show the product's folder icon.
inline constexpr const char *HighlightKavroFoldersValue = "Highlight Kavro Folders";
// Would give a database or library folder the product's folder icon. The file managers
// here do not read a folder's "Desktop.ini", so nothing is written whatever the flag says.
void MakeFolderHaveKavroIcon(const QString &folder);
