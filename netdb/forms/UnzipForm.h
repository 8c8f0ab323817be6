#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TUnzipper;

// The classic "Database Unzipper": unzips an archive into a folder and recognises one network
// database in it, which the main window then offers to open. Hostile archives are refused
// with nothing written; an item that fails fails the unzip.
class TfrmUnzip : public QDialog {
public:
  explicit TfrmUnzip(QWidget *parent = nullptr);
  ~TfrmUnzip() override;

  // Closes the database explorer before the database in use is overwritten.
  std::function<void()> CloseDatabaseExplorer;

  bool UnzippedOK = false;
  bool HasDatabase = false;
  QString DatabaseName;
  QString DatabaseFolder;

  QLineEdit *Ed_ZipFile;
  QLineEdit *Ed_Folder;
  QPushButton *But_SelectZipFile;
  QPushButton *But_SelectFolder;
  QLabel *Lab_Folder;
  QProgressBar *PBar_File;
  QProgressBar *PBar_Archive;
  QPushButton *butUnzip;
  QPushButton *butClose;

  void SBut_ZipFileClick();
  void SBut_FolderClick();
  // What the two Select buttons do with the archive or folder chosen.
  void ChooseArchive(const QString &archive);
  void ChooseFolder(const QString &folder);
  void butUnzipClick();

private:
  bool FindDatabaseInArchive();
  bool CheckTargetDatabase(const QString &folder);
  std::unique_ptr<TUnzipper> FUnzipper;
};
