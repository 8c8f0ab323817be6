#include "interchange/import/dos/ImportDosNetwork.h"

#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/manager/LibSelectionForm.h"
#include "libraryforms/records/ConvertDosLibrary.h"
#include "netdb/WorkingSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"
#include "shell/MainAppWin.h"
#include "shell/ShellDiagramWindow.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString NewNetworkName = QStringLiteral("New network, no name given");

std::set<int32_t> KeyIds(TTable &keys) {
  std::set<int32_t> ids;
  for (keys.First(); !keys.Eof(); keys.Next())
    ids.insert(keys.FieldByName(QStringLiteral("KEYID")).AsInteger());
  return ids;
}

// The drawn size of a kind's symbol, by which ends carrying one are lengthened.
int SymbolSize(int typeCode) {
  const TElement *handler = ElementHandler(typeCode);
  return handler && handler->SymbolBlockCount() > 0 ? handler->SymbolBlock(0).Width : 0;
}

QString StateName(int networkId) {
  TTable nt(WorkingDatabase(), WorkingTableName(TNetworkTableKind::NT, networkId));
  nt.Open();
  return nt.FindKey({networkId, 0, 2}) ? nt.FieldByName(QStringLiteral("NAME")).AsString() : QString();
}

// What a conversion that is not kept leaves behind goes: its window, its working tables, and
// the keys it made.
struct TConversionOutcome {
  int NetworkId = 0;
  QString LibraryName;
  QString LibraryFolder;
  std::set<int32_t> CreatedKeys;

  void Discard(TMainAppWin &main, TShellDiagramWindow *window) const {
    if (window) {
      window->ClearChangeFlags();
      window->Close();
      main.SetActiveDiagramWindow(nullptr);
    }
    try {
      DiscardDosNetworkTables(NetworkId);
      RemoveLibraryKeys(LibraryName, LibraryFolder, CreatedKeys);
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("ImportDosNetwork"), QStringLiteral("Error discarding the converted network"),
                           MessageOf(e));
    }
  }
};

} // namespace

std::set<int32_t> LibraryKeyIds(const QString &name, const QString &folder) {
  TLibDBTables library;
  if (!library.OpenLibraryTables(name, folder, false, true, false, false))
    return {};
  return KeyIds(library.KeyTable());
}

void RemoveLibraryKeys(const QString &name, const QString &folder, const std::set<int32_t> &keyIds) {
  if (keyIds.empty())
    return;
  TLibDBTables library;
  if (!library.OpenLibraryTables(name, folder, false, false, false, false))
    return;
  TTable &keys = library.KeyTable();
  TTable &data = library.DataTable();
  TTransaction removal({&data, &keys});
  for (TTable *table : {&data, &keys})
    for (const int32_t id : keyIds)
      while (table->Locate(QStringLiteral("KEYID"), {id}))
        table->Delete();
  removal.Commit();
}

void ImportDosNetwork(TMainAppWin &main, const TImportDosNetworkCalls &calls) {
  QString dosFolder, dosName;
  if (!calls.SelectDosNetwork(dosFolder, dosName))
    return;
  QCoreApplication::processEvents();
  TConversionOutcome outcome;
  if (!calls.SelectOrCreateLibrary(outcome.LibraryName, outcome.LibraryFolder))
    return;
  QCoreApplication::processEvents();
  std::unique_ptr<TWaitCursor> hourglass = std::make_unique<TWaitCursor>();
  int code = 0;
  {
    TLibraryImport import;
    import.LibTables = std::make_unique<TLibDBTables>();
    import.SetLibrary(import.LibTables.get());
    if (!import.LibTables->OpenLibraryTables(outcome.LibraryName, outcome.LibraryFolder, true, false, false, false))
      return;
    import.TargetName = outcome.LibraryName;
    import.TargetFolder = outcome.LibraryFolder;
    const std::set<int32_t> before = KeyIds(import.LibTables->KeyTable());
    const TDosProgress progress{[&main](const QString &text, int steps) { main.BeginProgress(text, steps); },
                                [&main] { main.StepProgress(); }, [&main] { main.EndProgress(); }};
    code = ConvertDosNetwork(dosFolder, dosName, import, {SymbolSize(6), SymbolSize(11)}, progress, outcome.NetworkId);
    if (code == 0)
      for (const int32_t id : KeyIds(import.LibTables->KeyTable()))
        if (!before.count(id))
          outcome.CreatedKeys.insert(id);
  }
  hourglass.reset();
  if (code != 0)
    return;
  TShellDiagramWindow *window = main.Open(outcome.NetworkId, 0, NewNetworkName, StateName(outcome.NetworkId));
  main.SetActiveDiagramWindow(window);
  window = main.ActiveWindow();
  if (!window) {
    outcome.Discard(main, nullptr);
    return;
  }
  // The save runs in the save thread: whether it stored the network is known when it ends.
  const int slot = window->WindowIndex();
  const auto ended = [&main, outcome, slot, window](bool saved) {
    if (saved) {
      main.ClearChangeFlagsOfState(window->NetworkID(), window->DataStateID());
      return;
    }
    outcome.Discard(main, main.GetDiagramWindow(slot) == window ? window : nullptr);
  };
  // As the Save As command does, the window's drawing goes to its working tables first.
  if (!window->SaveDiagramGraphics() || !main.StartSaveAs(*window, 1, ended))
    outcome.Discard(main, window);
}

void InstallDosNetworkImport(TMainAppWin &main) {
  main.HandOvers.ImportDosNetwork = [&main] {
    ImportDosNetwork(main, {&SelectDosNetwork, [](QString &name, QString &folder) {
                              return SelectOrCreateLibrary(name, folder, true);
                            }});
  };
}
