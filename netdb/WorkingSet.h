#pragma once

#include "netdb/core/NetworkTableSet.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TDatabase;

// Where the load, the save and the working-set operations find the tables of a network,
// and what they stamp on the rows they write. The folders are those of the program
// settings, read when the program starts.

// The working folder, with a trailing separator, and the database on it.
QString WorkingFolder();
TDatabase WorkingDatabase();
// Deletes the table files an earlier run left in the work folder, with the journals SQLite
// keeps beside them (a killed process leaves its journal), and the companion files of the
// older table format; a missing folder holds none. Returns how many it deleted; kept, when
// given, receives the names of those it could not delete.
int ClearWorkFolder(const QString &folder, QStringList *kept = nullptr);
// The protection data kept for a state beside its working tables goes whenever the state's
// data or results may have changed, so that the next protection run reads the devices afresh.
void DeleteProtectionDataFile(int networkId, int stateId);
// The folder of the empty template tables.
QString TemplateFolder();
// The current network database: the folder of the user's profile and the database name.
TDatabase CurrentNetworkDatabase();
// The table prefix: the folder with a trailing separator followed by the database name,
// so that the prefix followed by "_NT.DB" is the full path of its NT table.
QString NetworkTablePrefix();
// The file name of a table of the current network database ("MyNets_NT.DB").
QString NetworkDatabaseTableName(TNetworkTableKind kind);
// Makes an empty network database: its eight tables in the folder, which is made when
// missing. Raises the table layer's error when a table of that name is there already.
void CreateNetworkDatabase(const QString &folder, const QString &name);


// Runs one statement on a working table: the SQL names the table as %1, which is filled
// with the checked and quoted table name (made from ids); every value is a bound parameter.
int ExecWorkingStatement(const QString &sql, const QString &tableName,
                         const std::vector<std::pair<QString, int>> &parameters);

// The current user's identifier (START_ID and CHANGE_ID of written rows).
QString CurrentUserId();
// The data version in force (VERSION of written rows), taken from the system table when
// the program starts.
double CurrentDataVersion();
void SetCurrentDataVersion(double version);
