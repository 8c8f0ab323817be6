// Build step: writes Mensor's installation tables into the folder given as the first argument
// from the unit list given as the second (data/mensorunits.txt), and the empty tables of the
// user's own units that Mensor copies into the user's folder.
//
// The list holds, one a line and tab-separated, "category <name>" and, under it,
// "unit <name> <factor> [<offset>]": the unit's value in the category's reference unit is
// value x factor + offset; a factor may be written as a fraction ("5/9"). Every pair of units of
// a category gets its conversion row, from the earlier unit to the later one.

#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"
#include "tools/mensor/MensorTables.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

struct TListedUnit {
  int Id;
  QString Name;
  double Factor;
  double Offset;
};

double Number(const QString &AText) {
  const QStringList parts = AText.split(QLatin1Char('/'));
  bool ok = false;
  double value = parts.size() <= 2 ? parts[0].toDouble(&ok) : 0;
  if (ok && parts.size() == 2) {
    bool divisorOk = false;
    value /= parts[1].toDouble(&divisorOk);
    ok = divisorOk;
  }
  if (!ok)
    throw std::runtime_error("not a number: " + AText.toStdString());
  return value;
}

void Append(TTable &ATable, const std::vector<QVariant> &AValues) {
  ATable.Append();
  for (size_t i = 0; i < AValues.size(); ++i)
    ATable.Fields(int(i)).SetValue(AValues[i]);
  ATable.Post();
}

void WriteTables(const QString &AFolder, const QString &AList) {
  QFile file(AList);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw std::runtime_error("cannot read " + AList.toStdString());
  const TDatabase db(AFolder);
  db.CreateTable(QLatin1String(CategoryTableName), CategoryTableSchema(), true);
  db.CreateTable(QLatin1String(UnitTableName), UnitTableSchema(), true);
  db.CreateTable(QLatin1String(ConversionTableName), ConversionTableSchema(), true);
  db.CreateTable(QLatin1String(CustomUnitTableName), CustomUnitTableSchema(), true);
  db.CreateTable(QLatin1String(CustomConversionTableName), CustomConversionTableSchema(), true);
  TTable categories(db, QLatin1String(CategoryTableName)), units(db, QLatin1String(UnitTableName)),
      conversions(db, QLatin1String(ConversionTableName));
  categories.Open();
  units.Open();
  conversions.Open();
  TTransaction transaction({&categories, &units, &conversions});
  std::vector<std::vector<TListedUnit>> listed;
  int unitId = 0;
  QTextStream in(&file);
  in.setEncoding(QStringConverter::Utf8);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList cells = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (cells[0] == QLatin1String("category") && cells.size() == 2) {
      listed.emplace_back();
      Append(categories, {int(listed.size()), cells[1]});
    } else if (cells[0] == QLatin1String("unit") && (cells.size() == 3 || cells.size() == 4) && !listed.empty()) {
      const TListedUnit unit{++unitId, cells[1], Number(cells[2]), cells.size() == 4 ? Number(cells[3]) : 0.0};
      Append(units, {unit.Id, unit.Name, int(listed.size())});
      listed.back().push_back(unit);
    } else {
      throw std::runtime_error("not a category or unit line: " + line.toStdString());
    }
  }
  if (listed.size() <= size_t(CustomCategoryPosition) || !listed[CustomCategoryPosition].empty())
    throw std::runtime_error("the ninth category holds the user's own units and lists none");
  int conversionId = 0;
  for (const std::vector<TListedUnit> &category : listed)
    for (size_t a = 0; a < category.size(); ++a)
      for (size_t b = a + 1; b < category.size(); ++b) {
        const TListedUnit &from = category[a], &to = category[b];
        Append(conversions, {++conversionId, from.Factor / to.Factor, (from.Offset - to.Offset) / to.Factor, from.Id,
                             to.Id});
      }
  transaction.Commit();
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output folder> <mensorunits.txt>\n", argv[0]);
    return 2;
  }
  try {
    WriteTables(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
