// Network import files, as another program or a person writes them: loaded, cross-referenced
// and validated (the graphics too) by the element readers beside an empty scratch library
// file, as the import does before it writes.
#include "FuzzInput.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// The validation asks the font database whether a file's fonts are installed, as the program
// does under its application: the run has one, offscreen, living to the end of the process
// (destroyed among the static objects, after Qt's own, it would crash the run's exit).
void EnsureGuiApplication() {
  if (QGuiApplication::instance())
    return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_net_import";
  static char *argv[] = {name, nullptr};
  static QGuiApplication *application = new QGuiApplication(argc, argv);
  Q_UNUSED(application);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EnsureGuiApplication();
  static QTemporaryDir folder;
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
