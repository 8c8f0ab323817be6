// Build step: writes the configuration tables of a new installation from their text sources.

#include "foundation/ConfigTable.h"
#include "platform/tables/TableSchema.h"

#include <QDir>
#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <kavrosys.txt> <kavrouser.txt> <output folder>\n", argv[0]);
    return 2;
  }
  try {
    const QDir output(QString::fromLocal8Bit(argv[3]));
    WriteConfigurationTable(QString::fromLocal8Bit(argv[1]), output.filePath(QLatin1String(SystemTableName)),
                            SystemTableSchema());
    WriteConfigurationTable(QString::fromLocal8Bit(argv[2]), output.filePath(QLatin1String(UserTableName)),
                            UserTableSchema());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
