// A network of the old DOS program: its system data file, graphics file and one study file are
// cut from the input and converted into a new network in a scratch working folder, with keys in
// a scratch library. A damaged file must end the conversion with a step code and leave nothing
// behind; what a conversion that succeeds wrote is removed before the next input.
#include "FuzzInput.h"
#include "foundation/KavroFolders.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/dos/DosConvert.h"
#include "interchange/import/dos/ImportDosNetwork.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/records/ConvertDosLibrary.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/base/Folders.h"
#include "platform/tables/Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Boxes answered at once with their default, unseen.
class TSilentBoxes : public TMessageBoxService {
public:
  TMessageButton Ask(const TMessageRequest &request) override { return DefaultAnswer(request); }
};

class TDosFuzzEnvironment {
public:
  TDosFuzzEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application lives to the end of the process: destroyed among the static objects,
    // after Qt's own have gone, it would crash the run's exit.
    static int argc = 1;
    static char name[] = "fuzz_dos_network";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    Q_UNUSED(application);
    const Folders::TNames names = KavroFolderNames();
    Folders::SetNames(names);
    for (const auto &[variable, folder] : {std::pair{names.DataVariable, "/data"}, {names.ConfigVariable, "/config"}}) {
      QDir().mkpath(Root() + folder);
      qputenv(variable, (Root() + folder).toLocal8Bit());
    }
    // The working folder is made private by the folder layer itself.
    qputenv(names.WorkVariable, WorkFolder().toLocal8Bit());
    FreeMessageTable();
    InstallMessageCatalogue();
    SetMessageBoxService(&FBoxes);
    Folders::EnsurePrivateFolder(WorkFolder());
    TSession::Default().SetPrivateDir(Root());
    TSession::Default().AddAlias(WorkingDBAlias, WorkFolder());
    WriteNetworkTemplates(Root() + "/templates");
    WriteLibraryTemplates(Root() + "/templates");
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.WorkFolder = WorkFolder();
    QDir().mkpath(LibraryFolder());
    QDir().mkpath(DosFolder());
    CreateLibraryDatabase("Fuzz", LibraryFolder() + "/", "Scratch keys", 13);
  }
  QString Root() const { return FRoot.path(); }
  QString WorkFolder() const { return Root() + "/work"; }
  QString LibraryFolder() const { return Root() + "/libs"; }
  QString DosFolder() const { return Root() + "/dos"; }

private:
  QTemporaryDir FRoot;
  TSilentBoxes FBoxes;
};

TDosFuzzEnvironment &Environment() {
  static TDosFuzzEnvironment environment;
  return environment;
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TDosFuzzEnvironment &environment = Environment();
  TFuzzInput input(data, size);
  // Two 16-bit lengths: the system file's, then the graphics file's; the rest is the study.
  const int systemSize = input.Take() | (input.Take() << 8);
  const int graphicsSize = input.Take() | (input.Take() << 8);
  const QByteArray rest = input.Rest();
  WriteFile(environment.DosFolder() + "/FUZSYS.SDF", rest.left(systemSize));
  WriteFile(environment.DosFolder() + "/FUZSYS.GDF", rest.mid(systemSize, graphicsSize));
  WriteFile(environment.DosFolder() + "/FUZSY1.STV", rest.mid(qsizetype(systemSize) + graphicsSize));
  const std::set<int32_t> before = LibraryKeyIds("Fuzz", environment.LibraryFolder());
  DecodeExpectingClearErrors([&] {
    TLibraryImport import;
    import.LibTables = std::make_unique<TLibDBTables>();
    import.SetLibrary(import.LibTables.get());
    if (!import.LibTables->OpenLibraryTables("Fuzz", environment.LibraryFolder(), true, false, false, false))
      return;
    import.TargetName = "Fuzz";
    import.TargetFolder = environment.LibraryFolder();
    int networkId = 0;
    if (ConvertDosNetwork(environment.DosFolder(), "FUZ", import, {19, 17}, {}, networkId) == 0)
      DiscardDosNetworkTables(networkId);
  });
  std::set<int32_t> made;
  for (const int32_t id : LibraryKeyIds("Fuzz", environment.LibraryFolder()))
    if (!before.count(id))
      made.insert(id);
  RemoveLibraryKeys("Fuzz", environment.LibraryFolder(), made);
  return 0;
}
