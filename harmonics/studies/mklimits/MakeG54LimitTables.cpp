// Build step: writes the G5/4 limit tables of a new installation from their text source.

#include "harmonics/studies/G54LimitTables.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <g54limits.txt> <output folder>\n", argv[0]);
    return 2;
  }
  try {
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    WriteG54LimitTables(QString::fromLocal8Bit(argv[1]), folder);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
