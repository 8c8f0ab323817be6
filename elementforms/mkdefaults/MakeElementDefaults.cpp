// Build step: writes the element defaults table of a new installation from its text source.

#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// One row a line, tab-separated: TYPECODE, SEQNO, the default name stem, then FIELD=value.
void WriteRow(TTable &table, const QStringList &fields, int lineNumber) {
  if (fields.size() < 3)
    throw std::runtime_error("line " + std::to_string(lineNumber) + ": type code, row number and name expected");
  table.Append();
  // The key columns a data state's rows carry; the defaults belong to no network.
  for (const char *key : {"NETID", "STATEID", "PHASE", "RECTYPE"})
    table.FieldByName(QLatin1String(key)).SetAsInteger(0);
  table.FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(fields[0].toInt());
  table.FieldByName(QStringLiteral("SEQNO")).SetAsInteger(fields[1].toInt());
  table.FieldByName(QStringLiteral("ELEMENT_NAME")).SetAsString(fields[2]);
  for (const QString &value : fields.mid(3)) {
    const qsizetype at = value.indexOf(QLatin1Char('='));
    if (at < 1)
      throw std::runtime_error("line " + std::to_string(lineNumber) + ": FIELD=value expected");
    table.FieldByName(value.left(at)).SetValue(value.mid(at + 1));
  }
  table.Post();
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <elementdefaults.txt> <elementdefaults.db>\n", argv[0]);
    return 2;
  }
  try {
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
      throw std::runtime_error("cannot read " + source.fileName().toStdString());
    const QFileInfo target(QString::fromLocal8Bit(argv[2]));
    const TDatabase folder(target.absolutePath());
    folder.CreateTable(target.fileName(), WorkingTableSchema(TNetworkTableKind::ED), true);
    TTable table(folder, target.fileName());
    table.Open();
    int lineNumber = 0;
    for (const QString &line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
      ++lineNumber;
      if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
        WriteRow(table, line.split(QLatin1Char('\t')), lineNumber);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
