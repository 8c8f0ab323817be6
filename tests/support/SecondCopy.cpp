#include "tests/support/SecondCopy.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr const char *SecondCopyOption = "--kavro-second-copy";

std::map<std::string, TSecondCopyBody> &SecondCopyBodies() {
  static std::map<std::string, TSecondCopyBody> bodies;
  return bodies;
}

} // namespace

bool RegisterSecondCopy(const char *name, TSecondCopyBody body) {
  return SecondCopyBodies().emplace(name, body).second;
}

int SecondCopyFailure(const char *why) {
  std::fprintf(stderr, "second copy: %s\n", why);
  return 1;
}

QStringList SecondCopyArguments(const char *name, const QString &argument) {
  return {QString::fromLatin1(SecondCopyOption), QString::fromLatin1(name), argument};
}

int RunSecondCopy(int argc, char **argv) {
  if (argc != 4 || std::strcmp(argv[1], SecondCopyOption) != 0)
    return -1;
  const auto body = SecondCopyBodies().find(argv[2]);
  if (body == SecondCopyBodies().end())
    return SecondCopyFailure("no such body");
  return body->second(QString::fromLocal8Bit(argv[3]));
}
