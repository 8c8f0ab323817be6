#pragma once

#include <QString>
#include <QStringList>

// The files an archive of a network database takes.

// A library's base path stored in upper case, as the library list gives it, found on a file
// system that tells case apart: each folder, and the name by its key table, is matched without
// regard to case, an exact match first. What does not exist is kept as given.
QString ExistingLibraryBase(const QString &base);

// The files of a network database with the libraries its networks use: its eight tables, then
// each library's two, every library once.
void ListDatabaseFiles(const QString &folder, const QString &databaseName, QStringList &list);
