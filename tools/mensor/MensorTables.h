#pragma once

#include "platform/base/Exception.h"
#include "platform/tables/TableSchema.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

KAVRO_EXCEPTION(EMensorTables, Exception)

// Mensor's tables. The categories, the standard units and the conversions between them are
// installation data, read only; the user's own units (the custom category) and their
// conversions are kept in the user's folder, made from the empty templates beside the
// installation's tables the first time they are needed.
//   tblCategory          IDNumber, Name: the categories in table order (number = position + 1)
//   tblunit              IDNumber, Name, Category: the standard units
//   tblconversion        IdNumber, Factor, Offset, tblUnit_ID_From, tblUnit_ID_To
//   tblCustomUnits       IDNumber, Name, tblCategory (always the custom category's number)
//   tblCustomConversion  IdNumber, Factor, Offset, tblCustomUnit_ID_From, tblCustomUnit_ID_To
// A conversion row turns a value in its "from" unit into its "to" unit:
// to = from x Factor + Offset; it serves the other direction by inversion. A stored factor of
// 0 converts nothing and counts as no row.
inline constexpr const char *CategoryTableName = "tblCategory.DB";
inline constexpr const char *UnitTableName = "tblunit.DB";
inline constexpr const char *ConversionTableName = "tblconversion.DB";
inline constexpr const char *CustomUnitTableName = "tblCustomUnits.DB";
inline constexpr const char *CustomConversionTableName = "tblCustomConversion.DB";
// The custom category's position in the list (its number is one more).
inline constexpr int CustomCategoryPosition = 8;
inline constexpr int MensorNameWidth = 40;

const TTableSchema &CategoryTableSchema();
const TTableSchema &UnitTableSchema();
const TTableSchema &ConversionTableSchema();
const TTableSchema &CustomUnitTableSchema();
const TTableSchema &CustomConversionTableSchema();

struct TMensorUnit {
  int Id = 0;
  QString Name;
};

// A conversion as stored: from x Factor + Offset gives the "to" unit's value.
struct TMensorConversion {
  int Id = 0;
  double Factor = 1;
  double Offset = 0;
  int From = 0;
  int To = 0;
};

// The factor and offset that turn a value of unit A into unit B, from the row stored for the
// pair in either direction.
TMensorConversion DirectedConversion(const TMensorConversion &AStored, int AFrom);

class TMensorTables {
public:
  TMensorTables(QString AInstallationFolder, QString AUserFolder);

  const QString &InstallationFolder() const { return FInstallationFolder; }
  const QString &UserFolder() const { return FUserFolder; }

  QStringList Categories() const;
  // The units of the category at the position (the custom category's are the user's own),
  // in table order.
  std::vector<TMensorUnit> Units(int ACategoryPosition) const;
  // The first row of the category's conversions that links the two units in either
  // direction and converts (a factor of 0 does not); none when there is no such row.
  std::optional<TMensorConversion> FindConversion(int ACategoryPosition, int A, int B) const;

  // The user's own units and their conversions.
  std::vector<TMensorUnit> CustomUnits() const { return Units(CustomCategoryPosition); }
  // The id of the last unit of that name (letter case aside); 0 for none.
  int LookupUnitId(const QString &AName) const;
  // Whether a unit other than AExceptId has the name, letter case aside.
  bool NameExists(const QString &AName, int AExceptId) const;
  int GetMaxUnitId() const;
  // A new unit of the custom category; returns its id.
  int AppendUnit(const QString &AName);
  void RenameUnit(int AId, const QString &AName);
  // Adds the conversion from AFrom to ATo; returns its id.
  int AppendConversion(int AFrom, int ATo, double AFactor, double AOffset);
  // Every row linking the two units takes the conversion from AFrom to ATo, in its own
  // direction. Raises EMensorTables for a factor of 0, which no row could be turned round by.
  void UpdateConversion(int AFrom, int ATo, double AFactor, double AOffset);
  // The unit and every conversion it takes part in, in one transaction.
  void DeleteUnit(int AId);

private:
  QString UserTable(const char *AName) const;
  QString FInstallationFolder;
  QString FUserFolder;
};
