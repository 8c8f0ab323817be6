/*
 * Gathers the paths of a network database's own files and of the libraries its networks use.
 * ListDatabaseFiles first turns each library path into its spelling on disk through
 * ExistingLibraryBase, and only then compares and lists it, so two spellings of one library count
 * once. The caller's list is emptied at the start, and the database's own files come first in it.
 */
#include "netdb/ArchiveFiles.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/Utils.h"

#include <QDir>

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
    // The last part is a base name and not a file, so it is looked up with the key table's ending:
    // for /DATA/LIB, a file lib_KT.DB in /data gives /data/lib.
    const QString match = matching(found, parts[i], last ? QStringLiteral("_KT.DB") : QString());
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
    if (seen.contains(base))
      continue;
    seen << base;
    QStringList files;
    ListLibraryFiles(files, base);
    list += files;
  }
}
