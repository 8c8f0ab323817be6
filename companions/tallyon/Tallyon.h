#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProgressBar;

KAVRO_EXCEPTION(ETallyon, Exception)

// One key of the library, as its row of the key table reads, with what the scan found.
struct TLibraryKey {
  int Id = 0;
  int TypeCode = 0;
  int SubClass = 0;
  int CurrentVersion = 0;
  QString Name;
  QString Description;
  QString TypeCodeAsString;
  bool Deleted = false; // KEYSTATUS not 0
  bool InUse = false;
  // The versions found in use, in the order they were checked: the current one first.
  QStringList VersionsInUse;
};

// Which keys of an equipment library one network of a network database uses, and the removal
// of the keys that no network of that database uses. The network's key slots are read in
// one pass over its element rows and each key and version is then looked up in what that pass
// gathered; a trip unit counts as used while a live breaker key's current data names it.
class TTallyon {
public:
  explicit TTallyon(QProgressBar *AProgressBar = nullptr);
  ~TTallyon();
  TTallyon(const TTallyon &) = delete;
  TTallyon &operator=(const TTallyon &) = delete;

  // Stores the inputs and scans: the library's folder and name (without the table suffix),
  // the network database's folder and name, and the network.
  void Execute(const QString &ALibraryDatabasePath, const QString &ALibraryDatabaseName,
               const QString &ANetworkDatabasePath, const QString &ANetworkDatabaseName, int ANetworkID);
  // Scans again with the stored inputs.
  void Execute();
  bool InputsAreValid() const;
  // Deletes from the key and the data table, in one transaction over both, every key the
  // scan found unused that no network of the database using this library uses either; the
  // library's header key is never deleted. Returns the key rows deleted.
  int DeleteAllUnused();

  const std::vector<std::unique_ptr<TLibraryKey>> &LibraryKeys() const { return FLibraryKeys; }
  // 1 or 2 when the library is the network's first or second, else 0.
  int LibraryNumber() const { return FLibraryNumber; }
  const QString &LibraryDatabase() const { return FLibraryDatabase; }
  const QString &LibraryName() const { return FLibraryName; }

private:
  bool FindLibraryNumber();
  void LoadKeys();
  void ScanKeys();
  void ProgressStart(int AMaximum);
  void ProgressStep();
  void ProgressEnd();

  QString FLibraryDatabase;
  QString FLibraryName;
  QString FNetworkDatabasePath;
  QString FNetworkDatabaseName;
  int FNetworkId = 0;
  int FLibraryNumber = 0;
  QProgressBar *FProgressBar;
  std::vector<std::unique_ptr<TLibraryKey>> FLibraryKeys;
};
