// Library import files, as another program or a person writes them: read and checked without
// a library, as the import does before it writes.
#include "FuzzInput.h"
#include "interchange/import/LibImport.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir folder;
  const QString fileName = folder.path() + QStringLiteral("/fuzz.csv");
  {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  const TLibImportOutput output = SilentImportOutput();
  DecodeExpectingClearErrors([&] {
    TLibImport importer;
    importer.Configure(fileName, QStringLiteral("Lib"), folder.path(), &output, 0, 0, false);
    if (importer.LoadData())
      importer.ValidateData();
  });
  return 0;
}
