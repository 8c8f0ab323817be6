#pragma once

#include "library/wizard/KavroWizardForm.h"

#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TUnzipper;

// The Unzip Archive Wizard: recognises the network databases and libraries an archive holds,
// lists what unzipping into a folder would overwrite, unzips and opens a chosen database or
// library. An archive with an item that would land outside the folder, or a link, is refused
// with nothing written; an item that fails fails the unzip, and nothing is offered to open.
class TFrm_UnzipArchiveWizard : public TFrm_KavroWizardForm {
public:
  explicit TFrm_UnzipArchiveWizard(QWidget *parent = nullptr);
  ~TFrm_UnzipArchiveWizard() override;

  // What the wizard asks of the program: make a database the current network database
  // (true when it did), show and close the database explorer, open a library's keys.
  std::function<bool(const QString &name, const QString &folder)> OpenDatabase;
  std::function<void()> ShowDatabaseExplorer;
  std::function<void()> CloseDatabaseExplorer;
  std::function<void(const QString &folder, const QString &name)> OpenLibraryKeys;

  QStringList DatabasesInArchive, DatabasesInFolder, LibrariesInArchive, LibrariesInFolder, UnknownItems,
      UnknownInFolder;
  bool Proceed = false;
  QString TargetFolder;
  bool UnzippedOK = false;

  QWidget *Tab_FolderSelection;
  QWidget *Tab_PostUnzip;
  QLabel *Lab_Step3;
  QLabel *Lab_NavStep3;
  QGroupBox *Grp_ZipFile;
  QGroupBox *Grp_TargetFolder;
  QLabel *Lab_ZipFile;
  QPushButton *But_SelectZipFile;
  QLabel *Lab_ZipFileContentsCaption;
  QTableWidget *Grid_ZipContents;
  QLabel *Lab_TargetFolder;
  QPushButton *But_SelectTargetFolder;
  QLabel *Lab_FolderContentsCaption;
  QTableWidget *Grid_FolderContents;
  QProgressBar *PBar_Archive;
  QLabel *Lab_UnzipResult;
  QLabel *Lab_UnzipResultExplanation;
  QPushButton *But_OpenFolder;
  QWidget *Pan_OpenDbOrLib;
  QPushButton *But_OpenDatabase;
  QCheckBox *Chk_ShowClassic;

  void UpdateButtons() override;
  void But_NextClick() override;
  void But_SelectZipFileClick();
  void But_SelectTargetFolderClick();
  // What the two Select buttons do with the archive or folder chosen.
  void ChooseArchive(const QString &archive);
  void ChooseTargetFolder(const QString &folder);
  void But_OpenFolderClick();
  void But_OpenDatabaseClick();
  const QString &ArchiveName() const { return FArchive; }

private:
  void ListArchiveContents();
  void ListFolderContents();
  void UnzipArchive();
  // True when the overwrite is refused.
  bool CheckOverwrite(const QString &name, const QString &folder, bool database);
  void ShowPage(int page);
  void PlaceContentsGrid(bool onOpenPanel);
  std::unique_ptr<TUnzipper> FUnzipper;
  QString FArchive;
  QString FOpenFolder;
  int FItemCount = 0;
};

// The wizard's messages in the catalogue (type 2, context 18003).
QString UnzipMessage(int number, const QStringList &values = {});
// Two of them joined with a blank, the values filled in across both.
QString UnzipMessage(int first, int second, const QStringList &values);
