#include "netdb/forms/ArchiveZip.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "netdb/forms/FolderSelect.h"
#include "netdb/KavroZipper.h"
#include "netdb/forms/ZipperView.h"
#include "netdb/forms/ZipDBForm.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

namespace {

// The zip file of a folder and a name, the name's extension changed to ".zip".
QString ArchivePath(const QString &folder, const QString &zipName) {
  return AddTrailingBackslash(folder) + QFileInfo(zipName.trimmed()).completeBaseName() + QStringLiteral(".zip");
}

} // namespace

bool ZipFileList(const QStringList &files, const QString &folder, QProgressBar *progressBar, const QString &zipName) {
  const TWaitCursor wait;
  struct THide {
    QProgressBar *Bar;
    ~THide() {
      if (Bar)
        Bar->hide();
    }
  } hide{progressBar};
  if (progressBar) {
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->show();
  }
  TKavroZipper zipper(ArchivePath(folder, zipName), true, ZipperViewOf(progressBar, nullptr), true);
  return zipper.ZipFiles(files);
}

TArchiveZipOutcome ZipArchiveDatabase(const QString &folder, const QString &databaseName, QProgressBar *progressBar,
                                      const std::function<void()> &releaseTables,
                                      const std::function<void()> &beforeDelete) {
  QStringList files;
  ListDatabaseFiles(folder, databaseName, files);
  if (releaseTables)
    releaseTables();
  bool deleteFiles = false;
  QString zipName = databaseName, zipFolder = folder;
  if (!ShowZipForm(QStringLiteral("Zip Archive"), true, deleteFiles, zipName, zipFolder))
    return TArchiveZipOutcome::Cancelled;
  bool zipped = false;
  try {
    zipped = ZipFileList(files, zipFolder, progressBar, zipName);
  } catch (const EKavroZipper &) {
    // The zipper has told the user.
  }
  const QString archive = ArchivePath(zipFolder, zipName);
  // The archive database is the only copy of what was gathered into it: it goes only once
  // its archive holds every file.
  if (!zipped) {
    ShowInfoMessage(QStringLiteral("Zip operation unsuccessful on: ") + archive);
    return TArchiveZipOutcome::Failed;
  }
  if (deleteFiles) {
    if (beforeDelete)
      beforeDelete();
    for (const QString &file : files)
      if (QFileInfo::exists(file))
        QFile::remove(file);
  }
  ShowZipComplete(QStringLiteral("Archive"), archive);
  return deleteFiles ? TArchiveZipOutcome::ZippedAndDeleted : TArchiveZipOutcome::Zipped;
}
