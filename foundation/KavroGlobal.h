#pragma once

#include <QRect>
#include <QString>
#include <QtContainerFwd>

#include <memory>

class QPoint;
class TDataSet;
class TTable;

// The small routines of the network data that many forms and studies share: name checks in
// the network and library tables, table checks, bringing older tables up to date, the
// fixed-width texts of engine records, and numeric and geometric helpers. The forms' own
// helpers are in foundation/FormRoutines.h.

// --- Name checks ---
// Every value reaches the SQL as a bound parameter and names are compared in upper case
// here, so a name with an apostrophe or any other character is checked like every other.
// A table name must be a plain file name of an existing table of the database; anything
// else raises EDBEngineError before any SQL runs. Engine errors propagate.

// True when no live key (KEYSTATUS not -1) of the type code other than keyId has the name.
bool IsKeyNameUnique(const QString &database, const QString &table, const QString &keyName, int typeCode, int keyId);
// True when another network of the database (base name + "_NT") has the name.
bool NetworkNameExists(int networkId, const QString &name, const QString &databaseAlias, const QString &baseName);
// True when another data state of the network has the name.
bool DataStateNameExists(int networkId, int stateId, const QString &name, const QString &databaseAlias,
                         const QString &baseName);

// Fills list, sorted and upper-cased, with the library files (with their folder) that the
// networks of the database name; with withNetworkNames each entry is the library followed
// by "&DELIM;" and the network's name, one entry per library and network. A failure is
// reported and ends the walk.
void GetLibrariesUsedByDatabase(const QString &folder, const QString &baseName, QStringList &list,
                                bool withNetworkNames);

// --- Tables ---
// True, after telling the user, when the table's file name or full path is longer than the
// file system takes, so that no table of that name could be opened.
bool CheckParadoxFileNameLength(const QString &folder, const QString &table);
// The longest name allowed for a new database or folder under the path.
int MaxNewNameLength(const QString &path);
// Adds to the table the fields it lacks (names compared without regard to case), unless the
// table cannot be written. A field type is written as in SQL table definitions:
// "CHARACTER(n)", "SMALLINT", "INTEGER", "FLOAT", "MONEY", "BOOLEAN", "DATE", "TIME",
// "TIMESTAMP", "AUTOINC", "BLOB(n,s)" (subtype 1 or 3 a memo, else bytes). A name that is
// not an identifier or a type not in this list raises Exception before the table changes.
void AddFieldsToTable(const QString &database, const QString &table, const QStringList &fieldNames,
                      const QStringList &fieldTypes);
// A table of the working database, opened when asked.
std::unique_ptr<TTable> CreateWorkingTable(const QString &tableName, bool open);
// True when the current row's RECTYPE or CONTROL is below 0.
bool IsRecordDeleted(TDataSet &dataSet);
// Closes and frees the table, if any; the reference is cleared.
void CloseAndFreeTable(std::unique_ptr<TTable> &table);
// The bytes free for the user on the file system of the path; 0 when it cannot be read.
qint64 DriveFreeSpace(const QString &path);

// --- Fixed-width texts of engine records ---
// The field is filled with blanks and the text (Windows-1252, zero characters turned into
// blanks) copied to its start, cut to the field's width. No terminating zero.
void SetFixedText80(const QString &text, char (&field)[80]);
void SetFixedText40(const QString &text, char (&field)[40]);
void SetFixedText12(const QString &text, char (&field)[12]);
void SetFixedText11(const QString &text, char (&field)[11]);

// --- Numbers and text ---
// 0 for an empty text; otherwise the text written with the locale's decimal separator.
// A text that is no number raises EConvertError.
double StrToFloatOrZero(const QString &text);
bool IntsWithinTwo(int a, int b);
// "st", "nd", "rd" or "th" for n of 0 or more.
QString OrdinalSuffix(int n);
QString IntToOrdinal(int n);
// The decades around x (above 0), the bounds of a logarithmic axis: an exact power of ten
// (within 1 % of a decade) gives the decade below.
double DecadeBelow(double x);
double DecadeAbove(double x);
// The opposite direction of an angle in degrees; an angle of about 0 stays 0.
float ReverseAngle180(float angle);

// --- Geometry ---
// The rectangles here follow the platform's rectangles: right and bottom edges excluded,
// so QRect's contains() is the point-in-rectangle test.
// The rectangle from (x - 1, y - 1) to (x + 1, y + 1).
QRect PointRect(const QPoint &point);
// True when P is within a pixel or so of the segment from A to B.
bool PointNearSegment(const QPoint &P, const QPoint &A, const QPoint &B);

// The default busbar thickness (2 to 22) and length (2 or more); other values become 4.
void ClampBusbarThickness(int &value);
void ClampBusbarLength(int &value);
QString RemoveFileExt(const QString &fileName);

// --- The separate arc-flash calculator ---
inline constexpr const char *ArcFlashCalculatorNotInstalled = "! Not Installed";
// Its install folder, or "! Not Installed" when its product key cannot be read.
QString GetArcFlashCalculatorFolder();
bool IsArcFlashCalculatorInstalled();

// The maker's support address, to which the program's mail to support goes.
inline constexpr const char *SupportEmailAddress = "support@qel-technology.example";
// The maker's web site, under which its pages (questions, demonstrations, downloads) lie.
inline constexpr const char *MakerWebAddress = "https://www.qel-technology.example/";
