#pragma once

// A generated network of N busbars and N lines with their graphics in a network database of its
// own, with the templates, style sheets and message catalogue the export reads, made once per
// size for a bench program's run.

#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "platform/tables/Session.h"
#include "tests/support/ExportNetworkDatabase.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace generatedexport {

inline constexpr int Net = 3;

struct TBenchNetwork {
  QTemporaryDir Dir;
  explicit TBenchNetwork(int count) {
    WriteNetworkTemplates(Dir.path() + "/templates");
    for (const QString &sheet : {"network_svg_direct.xsl", "network_data_file.xsl"})
      QFile::copy(QString(sourcepaths::ExportStyleSheets()) + "/" + sheet, Dir.path() + "/templates/" + sheet);
    ProgramSettings.TemplateFolder = Dir.path() + "/templates";
    // The key export reads the manufacturer lists of the catalogue in an installation folder
    // of the run's own, never a catalogue an earlier installation left.
    qputenv(KavroFolderNames().DataVariable, (Dir.path() + "/kavro").toLocal8Bit());
    InstallMessageCatalogue();
    QDir().mkpath(Dir.path() + "/work");
    // The export's temporary tables are scratch copies in the private folder, as the program
    // makes them.
    TSession::Default().SetPrivateDir(Dir.path() + "/work");
    WriteGeneratedExportNetwork(Dir.path() + "/nets", "Gen", Net, count, 7);
  }
  QString Nets() const { return Dir.path() + "/nets"; }
  QString Work() const { return Dir.path() + "/work"; }
};

inline const TBenchNetwork &Network(int count) {
  static std::map<int, std::unique_ptr<TBenchNetwork>> made;
  auto &network = made[count];
  if (!network)
    network = std::make_unique<TBenchNetwork>(count);
  return *network;
}

} // namespace generatedexport
