// Library import files, as another program or a person writes them: read and checked without
// a library, as the import does before it writes. The protection and breaker keys read the
// manufacturer and characteristic lists of the message catalogue, installed once in a scratch
// configuration folder.
#include "FuzzInput.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "interchange/import/LibImport.h"
#include "platform/base/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QTemporaryDir &ScratchFolder() {
  static QTemporaryDir folder;
  static const bool configured = [] {
    const Folders::TNames names = KavroFolderNames();
    Folders::SetNames(names);
    const QString config = folder.path() + QStringLiteral("/config");
    QDir().mkpath(config);
    qputenv(names.ConfigVariable, config.toLocal8Bit());
    InstallMessageCatalogue();
    return true;
  }();
  Q_UNUSED(configured);
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QTemporaryDir &folder = ScratchFolder();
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
