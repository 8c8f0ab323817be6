// Build step: writes the diagram symbol table from its text source into the folder given.

#include "network/SymbolCatalogue.h"

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <symbols.txt> <folder>\n", argv[0]);
    return 2;
  }
  // Painting on images needs the application object; the build has no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  try {
    WriteSymbolTable(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
