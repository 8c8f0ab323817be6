#pragma once

#include "netdb/forms/DBForm.h"

#include <QStringList>

#include <map>
#include <memory>

class QCheckBox;
class QProgressBar;
class TKavroZipper;

// Shows that a database was zipped and where the archive went, with a button that opens
// the archive's folder.
void ShowZipComplete(const QString &kindWord, const QString &archive);

// Shows the Zip Database dialog modally on a kind of database ("Network" or "Library"); with
// no name the user selects the database in it.
void ShowZipDBForm(const QString &kind, const QString &folder, const QString &name, QWidget *parent);

// The Zip Database dialog: zips a network database with the libraries its networks use, or a
// library, and may mail the archive. Tables are copied, each a consistent snapshot, into a
// private scratch folder first; libraries of the same name from different folders take
// numbered names there, and the archived networks point at their libraries by the marker
// folder, so that they find them beside the database when it is unzipped.
class TZipDBForm : public TDBForm {
public:
  explicit TZipDBForm(QWidget *parent = nullptr);
  ~TZipDBForm() override;

  void SetDatabaseFolder(const QString &folder);
  void SetDatabaseName(const QString &name);
  // The archive the user picked in the save dialog (which asked about replacing it).
  void ChooseArchive(const QString &archive);

  QLineEdit *Ed_ZipArchive;
  QLabel *Lab_ZipArchive;
  QPushButton *But_SelectZipArchive;
  QCheckBox *cb_Inc_Lib;
  QCheckBox *Chk_EmailZipArchive;
  QCheckBox *Chk_SendToQel;
  QProgressBar *ProgressBar;

  QStringList FailedCopies;
  // Old and new base paths of the libraries whose tables took other names in the scratch
  // folder, joined by "&delim;"; the case of the names is kept, since it tells files apart.
  QStringList LibraryRenames;
  // The libraries of the networks (library path, in case-sensitive order) with the names of
  // the networks that use each.
  std::map<QString, QStringList> Libraries;
  QString TempFolder;
  bool ArchiveChosen = false;

  void FormShow() override;
  void But_Sel_FileClick() override;
  void But_SelectZipArchiveClick();
  void UpdateControls();
  void But_ActionClick();

private:
  struct TCancelled {};
  void RunZip(TKavroZipper &zipper);
  void CopyAndAddFiles(TKavroZipper &zipper, QStringList files);
  void AddLibraries(TKavroZipper &zipper);
  void SetLibraryFileNames();
  void MakeTempFolder();
  void DeleteTempFolder();
  QString DefaultArchive() const;
  // Every archived library's name in the archive, by its old base path in upper case.
  std::map<QString, QString> FArchivedLibraryNames;
};
