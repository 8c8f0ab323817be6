#pragma once

#include "foundation/LibDBTables.h"
#include "interchange/import/LibImport.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>

#include <gtest/gtest.h>

// A library's keys carried through a library import file into another library.

// The values two sets of data rows hold differently, row by row, as "row field: a | b".
inline std::string DifferingValues(TDataSet &a, TDataSet &b) {
  QStringList differences;
  int row = 0;
  for (a.First(), b.First(); !a.Eof() && !b.Eof(); a.Next(), b.Next(), ++row)
    for (int f = 0; f < a.FieldCount(); ++f) {
      const QString field = a.Fields(f).FieldName();
      const QString x = a.Fields(f).AsString();
      const QString y = b.FieldByName(field).AsString();
      if (x != y && field != "KEYID" && field != "RECDATE" && field != "CHANGE_ID")
        differences << QStringLiteral("%1 %2: %3 | %4").arg(row).arg(field, x.left(40), y.left(40));
    }
  return ("\n" + differences.join('\n')).toStdString();
}

// How the rows of a key carried through an import file are compared: exactly (but for the key
// id, dates and writers), or as the library import keeps numbers that came in with more digits:
// in single precision, an empty value as 0, each row marked STATUS 1.
enum class TRowComparison { Exact, AsImported };

inline bool SameValuesAsImported(TDataSet &a, TDataSet &b) {
  if (a.RecordCount() != b.RecordCount())
    return false;
  for (a.First(), b.First(); !a.Eof() && !b.Eof(); a.Next(), b.Next())
    for (int f = 0; f < a.FieldCount(); ++f) {
      const QString field = a.Fields(f).FieldName();
      if (field == "KEYID" || field == "STATUS" || field == "RECDATE" || field == "CHANGE_ID")
        continue;
      const QVariant x = a.Fields(f).Value(), y = b.FieldByName(field).Value();
      if (x.typeId() == QMetaType::QByteArray || y.typeId() == QMetaType::QByteArray) {
        if (x.toByteArray() != y.toByteArray())
          return false;
        continue;
      }
      bool xNumber = false, yNumber = false;
      const double xv = x.isNull() ? 0 : x.toDouble(&xNumber), yv = y.isNull() ? 0 : y.toDouble(&yNumber);
      if ((x.isNull() || xNumber) && (y.isNull() || yNumber) ? float(xv) != float(yv) : x.toString() != y.toString())
        return false;
    }
  return true;
}

// The file read into a new library of that name in the folder, without questions; true when
// it was written.
inline bool ImportIntoNewLibrary(const QString &file, const QString &library, const QString &folder) {
  CreateLibraryDatabase(library, folder, QStringLiteral("Round trip"), 10.0);
  TLibImportOutput output = SilentImportOutput();
  QStringList memo;
  output.AddLine = [&memo](const QString &line) { memo << line; };
  TLibImport importer;
  importer.Configure(file, library, folder, &output, 0, 0, true);
  const bool written = importer.LoadData() && importer.ValidateData() && importer.WriteData();
  if (!written)
    ADD_FAILURE() << "the import of " << qPrintable(file) << " says:\n" << qPrintable(memo.mid(0, 30).join('\n'));
  return written;
}

// Every live key of the first library of a kind the test says was carried (the library's own
// header row, of type code 0, aside) has a key of its kind and name in the second, which holds no other, with the same subclass, description and memo, and the same data rows
// of its current version; gives the number of keys compared. The export ends every memo line,
// the last too, in a line break, which the import keeps: one such break at the end is not
// counted as a difference.
inline int ExpectSameLibraryKeys(const QString &folder, const QString &first, const QString &second,
                                 const std::function<bool(int typeCode, int subClass)> &carried = {},
                                 TRowComparison comparison = TRowComparison::Exact) {
  const TDatabase db(folder);
  TTable firstKeys(db, first + "_KT.DB"), secondKeys(db, second + "_KT.DB");
  firstKeys.Open();
  secondKeys.Open();
  static const QRegularExpression lastBreak("\\r\\n$");
  const auto memo = [](TDataSet &row) { return row.FieldByName("KEYMEMO").AsString().remove(lastBreak); };
  // The second library's keys read in one pass, found by kind and name as the library's name
  // index finds a key (without regard to case, a deleted key aside); the first of a name is kept.
  struct TSecondKey {
    int Id = 0;
    QString SubClass, Description, Memo;
    int CurrentVersion = 0;
  };
  std::map<std::pair<int, QString>, TSecondKey> secondByName;
  int written = 0;
  for (secondKeys.First(); !secondKeys.Eof(); secondKeys.Next()) {
    const int typeCode = secondKeys.FieldByName("TYPECODE").AsInteger();
    written += typeCode != 0;
    if (secondKeys.FieldByName("KEYSTATUS").AsInteger() == KeyStatusDeleted)
      continue;
    secondByName.emplace(std::make_pair(typeCode, secondKeys.FieldByName("KEYNAME").AsString().toCaseFolded()),
                         TSecondKey{secondKeys.FieldByName("KEYID").AsInteger(), secondKeys.FieldByName("SUBCLASS").AsString(),
                                    secondKeys.FieldByName("DESCRIPTION").AsString(), memo(secondKeys),
                                    secondKeys.FieldByName("CURRENT_VERSION").AsInteger()});
  }
  // Prepared once: a query made for each key would attach the table files again each time.
  TQuery firstRows(db), secondRows(db);
  const QString rows = " WHERE KEYID = :K AND KEYVERSION = :V ORDER BY RECNUMBER";
  firstRows.SetSQL("SELECT * FROM " + SqlIdentifier(db, first + "_LD.DB") + rows);
  secondRows.SetSQL("SELECT * FROM " + SqlIdentifier(db, second + "_LD.DB") + rows);
  for (TQuery *query : {&firstRows, &secondRows})
    query->Prepare();
  int compared = 0;
  for (firstKeys.First(); !firstKeys.Eof(); firstKeys.Next()) {
    const int typeCode = firstKeys.FieldByName("TYPECODE").AsInteger();
    if (typeCode == 0 || firstKeys.FieldByName("KEYSTATUS").AsInteger() != KeyStatusLive ||
        (carried && !carried(typeCode, firstKeys.FieldByName("SUBCLASS").AsInteger())))
      continue;
    const QString name = firstKeys.FieldByName("KEYNAME").AsString();
    const auto found = secondByName.find({typeCode, name.trimmed().toCaseFolded()});
    EXPECT_TRUE(found != secondByName.end()) << qPrintable(name);
    if (found == secondByName.end())
      continue;
    const TSecondKey &secondKey = found->second;
    EXPECT_EQ(firstKeys.FieldByName("SUBCLASS").AsString(), secondKey.SubClass) << qPrintable(name);
    EXPECT_EQ(firstKeys.FieldByName("DESCRIPTION").AsString(), secondKey.Description) << qPrintable(name);
    EXPECT_EQ(memo(firstKeys), secondKey.Memo) << qPrintable(name);
    firstRows.Close();
    firstRows.ParamByName("K").SetAsInteger(firstKeys.FieldByName("KEYID").AsInteger());
    firstRows.ParamByName("V").SetAsInteger(firstKeys.FieldByName("CURRENT_VERSION").AsInteger());
    firstRows.Open();
    secondRows.Close();
    secondRows.ParamByName("K").SetAsInteger(secondKey.Id);
    secondRows.ParamByName("V").SetAsInteger(secondKey.CurrentVersion);
    secondRows.Open();
    EXPECT_GT(firstRows.RecordCount(), 0) << qPrintable(name);
    const bool same = comparison == TRowComparison::Exact ? SameLibraryDataRecords(firstRows, secondRows)
                                                          : SameValuesAsImported(firstRows, secondRows);
    EXPECT_TRUE(same) << qPrintable(name) << DifferingValues(firstRows, secondRows);
    ++compared;
  }
  EXPECT_EQ(written, compared) << "the second library holds only the carried keys";
  return compared;
}
