#pragma once

#include "interchange/import/dos/DosConvert.h"

#include <QString>

#include <functional>
#include <set>

class TMainAppWin;

// File > Import > KAVRO for DOS Network: the DOS network and the target library are chosen, the
// network converted into a new network of the working database with its keys in the library,
// opened as "New network, no name given" and offered at once for saving. A save that does not
// happen discards the new network and the keys the conversion made.
struct TImportDosNetworkCalls {
  std::function<bool(QString &folder, QString &networkName)> SelectDosNetwork;
  std::function<bool(QString &name, QString &folder)> SelectOrCreateLibrary;
};
void ImportDosNetwork(TMainAppWin &main, const TImportDosNetworkCalls &calls);
// Fills the main window's hand-over of the command.
void InstallDosNetworkImport(TMainAppWin &main);

// The ids of a library's keys.
std::set<int32_t> LibraryKeyIds(const QString &name, const QString &folder);
// Removes the keys, with their data rows, from the library in one transaction.
void RemoveLibraryKeys(const QString &name, const QString &folder, const std::set<int32_t> &keyIds);
