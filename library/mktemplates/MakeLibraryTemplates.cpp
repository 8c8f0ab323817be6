// Build step: writes the library table templates into the folder given as the first
// argument, and the library defaults table from its text source.

#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <template folder> <librarydefaults.txt> <LibraryDefaults.db>\n", argv[0]);
    return 2;
  }
  try {
    WriteLibraryTemplates(QString::fromLocal8Bit(argv[1]));
    WriteLibraryDefaultsTable(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
