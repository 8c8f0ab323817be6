// Build step: writes the sample network database of a new installation from its text source.

#include "netdb/SampleNetwork.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <sample network text> <output folder>\n", argv[0]);
    return 2;
  }
  try {
    WriteSampleNetwork(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
