#pragma once

#include <QString>
#include <QStringList>

// A network database as a set of table files in a folder: making one from the installation's
// templates, bringing an older one's tables up to date, finding the databases of a folder and
// deleting an empty one.

// Makes the network database of the name in the folder by copying the eight template tables
// (and, with a library, makes the library of the same name beside it). A failure is told to
// the user and removes every file the call made, so that nothing of a half-made database is
// left; the result is then false. A database or library that exists already is not touched.
bool CreateNetworkDatabaseFromTemplates(const QString &name, const QString &folder, bool withLibrary);

// Adds to the database's tables the columns that older versions lacked, leaving read-only
// tables as they are. A failure is told to the user and gives false.
bool UpgradeNetworkDatabaseTables(const QString &name, const QString &folder);

// The names of the network databases in the folder (from their network tables, the name as
// the file writes it), in file-name order; with onlyEmpty only those without a network.
QStringList NetworkDatabaseNames(const QString &folder, bool onlyEmpty);

// Deletes the table files of the database (with the journals beside them) that exist.
void DeleteNetworkDatabaseFiles(const QString &folder, const QString &name);
