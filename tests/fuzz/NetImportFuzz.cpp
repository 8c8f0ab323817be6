// Network import files, as another program or a person writes them: loaded, cross-referenced
// and validated (the graphics too) beside an empty scratch library file, with the tests' small
// element kinds standing in for the element readers, as the import does before it writes.
#include "FuzzInput.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImport.h"
#include "tests/support/NetImportTestKinds.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir folder;
  static const TNetImpTestKinds kinds;
  const QString fileName = folder.path() + QStringLiteral("/fuzz.csv");
  {
    QFile library(folder.path() + QStringLiteral("/lib.csv"));
    QFile file(fileName);
    if (!library.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    library.write("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.10\",x\r\n");
    file.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  const TLibImportOutput output = SilentImportOutput();
  DecodeExpectingClearErrors([&] {
    TNetImport importer;
    importer.Load(fileName, QString(), &output, folder.path(), QString(), folder.path());
    importer.ValidateData();
    importer.ValidateGraphics();
  });
  return 0;
}
