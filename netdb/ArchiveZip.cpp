/*
 * Packs a network database and the libraries it uses into one zip file and, on request, deletes
 * the packed files. ZipArchiveDatabase collects the file list, has the tables released, shows the
 * zip form and hands the list to ZipFileList; deletion comes last and works from that same list. A
 * cancelled form or a failed zip leaves the files in place.
 */
#include "netdb/ArchiveZip.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "netdb/FolderSelect.h"
#include "netdb/KavroZipper.h"
#include "netdb/ZipDBForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

// The walk starts at the root and goes down one folder at a time, so base must be an absolute path
// with forward slashes.
QString ExistingLibraryBase(const QString &base) {
  const auto matching = [](const QString &folder, const QString &wanted, const QString &ending) {
    QString match;
    for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      if (entry.compare(wanted + ending, Qt::CaseInsensitive) == 0 && (match.isEmpty() || entry == wanted + ending))
        match = entry.left(entry.size() - ending.size());
    return match;
  };
  QString found = QStringLiteral("/");
  const QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const QString match = matching(found, parts[i], last ? QStringLiteral("_KT.DB") : QString());
    // From the first part without a match, the rest is appended as given, since nothing below a
    // missing folder can be looked up.
    if (match.isEmpty())
      return AddTrailingBackslash(found) + parts.mid(i).join(QLatin1Char('/'));
    found = AddTrailingBackslash(found) + match;
  }
  return found;
}

void ListDatabaseFiles(const QString &folder, const QString &databaseName, QStringList &list) {
  list.clear();
  ListNetworkDatabaseFiles(list, AddTrailingBackslash(folder) + databaseName);
  QStringList libraries;
  GetLibrariesUsedByDatabase(folder, databaseName, libraries, false);
  QStringList seen;
  for (const QString &library : libraries) {
    const QString base = ExistingLibraryBase(library);
    // Resolved paths are compared: /DATA/LIB and /data/lib are equal only after both have led to
    // the same file.
    if (seen.contains(base))
      continue;
    seen << base;
    QStringList files;
    ListLibraryFiles(files, base);
    list += files;
  }
}

namespace {

// The zip file of a folder and a name, the name's extension changed to ".zip".
QString ArchivePath(const QString &folder, const QString &zipName) {
  // completeBaseName drops any folder and only the last extension: plant.old.db becomes
  // plant.old.zip.
  return AddTrailingBackslash(folder) + QFileInfo(zipName.trimmed()).completeBaseName() + QStringLiteral(".zip");
}

} // namespace

bool ZipFileList(const QStringList &files, const QString &folder, QProgressBar *progressBar, const QString &zipName) {
  const TWaitCursor wait;
  // The destructor hides the bar on every way out, a throw from the zipper included. Being
  // declared before the zipper, it runs after the zipper is destroyed.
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
  TKavroZipper zipper(ArchivePath(folder, zipName), true, progressBar, nullptr, true);
  return zipper.ZipFiles(files);
}

TArchiveZipOutcome ZipArchiveDatabase(const QString &folder, const QString &databaseName, QProgressBar *progressBar,
                                      const std::function<void()> &releaseTables,
                                      const std::function<void()> &beforeDelete) {
  QStringList files;
  ListDatabaseFiles(folder, databaseName, files);
  // This comes before the form, so the tables have been released even when the user then cancels.
  if (releaseTables)
    releaseTables();
  bool deleteFiles = false;
  QString zipName = databaseName, zipFolder = folder;
  if (!ShowZipForm(QStringLiteral("Zip Archive"), true, deleteFiles, zipName, zipFolder))
    return TArchiveZipOutcome::Cancelled;
  // Stays false when the zipper throws, so a throw and a false result end in the same failure
  // branch, ahead of any deletion.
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
