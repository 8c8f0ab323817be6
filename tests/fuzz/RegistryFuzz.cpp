// The registry's hive files and INI files, both read from whatever the disk holds.
#include "FuzzInput.h"
#include "platform/registry/Hive.h"
#include "platform/registry/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const bool asIni = in.Take() & 1;
  const QByteArray text = in.Rest();
  if (!asIni) {
    DecodeExpectingClearErrors([&] { HiveFormat::Read(text, QStringLiteral("fuzz.hive")); });
    return 0;
  }
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    file.write(text);
  }
  DecodeExpectingClearErrors([&] {
    TIniFile ini(path);
    for (const QString &section : ini.ReadSections())
      for (const QString &name : ini.ReadSection(section)) {
        ini.ReadString(section, name, QString());
        ini.ReadInteger(section, name, 0);
        ini.ReadBool(section, name, false);
      }
  });
  return 0;
}
