// Build step: writes the library table templates into the folder given as the argument.

#include "library/core/LibraryTables.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <template folder>\n", argv[0]);
    return 2;
  }
  try {
    WriteLibraryTemplates(QString::fromLocal8Bit(argv[1]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
