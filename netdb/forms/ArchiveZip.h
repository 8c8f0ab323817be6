#pragma once

#include "netdb/ArchiveFiles.h"

#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;

// Zips the files, stored without their folders, into the folder under the zip name with the
// extension ".zip", the progress bar shown while it runs; true when the archive holds them all.
bool ZipFileList(const QStringList &files, const QString &folder, QProgressBar *progressBar, const QString &zipName);

// What the archive explorer's zip action did.
enum class TArchiveZipOutcome { Cancelled, Zipped, ZippedAndDeleted, Failed };

// The archive explorer's zip action on the archive database and its libraries: the zip form
// ("Zip Archive", the archive's name and folder, the delete choice offered and off), the
// archive written with the progress bar, the database's files deleted when the user chose so,
// and the completion dialog. ReleaseTables runs once the files are listed, so that no table
// of the archive is held open while it is zipped; BeforeDelete runs before the files go. An
// archive that could not be written deletes nothing.
TArchiveZipOutcome ZipArchiveDatabase(const QString &folder, const QString &databaseName, QProgressBar *progressBar,
                                      const std::function<void()> &releaseTables,
                                      const std::function<void()> &beforeDelete);
