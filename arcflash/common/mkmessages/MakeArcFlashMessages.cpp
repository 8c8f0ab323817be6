// Build step: writes the arc-flash common messages table from its text source.

#include "arcflash/common/ArcFlashCommonMessages.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <arcflashmessages.txt> <ArcFlashCommonMessages.db>\n", argv[0]);
    return 2;
  }
  try {
    WriteArcFlashCommonMessages(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
