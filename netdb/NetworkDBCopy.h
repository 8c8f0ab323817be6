#pragma once

#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Exception.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class TNetworkProgress;
class TTable;
class TZipArchiveLibManager;

KAVRO_EXCEPTION(ENetworkDB, Exception)

// The eight tables of one network table set (NT, GR, TX, ED, SS, SR, ER, VO), of a network
// database or of the working database, closed and freed with the object.
class TNetworkDB {
public:
  TNetworkDB();
  ~TNetworkDB();
  TNetworkDB(const TNetworkDB &) = delete;
  TNetworkDB &operator=(const TNetworkDB &) = delete;

  // The tables prefix + "_NT.DB" ... "_VO.DB" of the database (an alias or a folder). The
  // prefix is the database's name as the user gives it: a name that is not a plain table
  // file name is refused.
  void Open(const QString &prefix, const QString &database, bool readOnly);
  // The same for writing with cached updates, which one apply writes together.
  void OpenForCopy(const QString &prefix, const QString &database);
  // The working tables of the network and data state.
  void OpenWorking(int network, int state, bool readOnly);
  void Close();
  // Every table shows the rows of the network only.
  void FilterNetwork(int network);
  // The smallest network id from 1 upward that no NT row carries; raises while the NT table
  // shows one network only.
  int NextNetID();
  TTable &Table(TNetworkTableKind kind) const;
  const QString &Prefix() const { return FPrefix; }
  const QString &Database() const { return FDatabase; }

private:
  // The names of the database's tables, the prefix and database remembered.
  std::array<QString, 8> DatabaseTableNames(const QString &prefix, const QString &database);
  void OpenTables(const std::array<QString, 8> &names, bool readOnly, bool cachedUpdates);
  QString FPrefix;
  QString FDatabase;
  bool FFiltered = false;
  std::array<std::unique_ptr<TTable>, 8> FTables;
};

// Copies one network, every data state, study and result of it, from one table set into a
// network database under the next free network id, asking for a new name while the name is
// taken there. With an archive library manager, the keys the network uses are copied into the
// archive library and the copy is pointed at them. The copy, with the archive library's new
// keys, is written in one transaction: a failure or a cancelled name leaves the target and the
// archive library as they were.
class TNetworkDBCopyBetween {
public:
  // Asked for a new network name while the name is taken in the target (the old name given);
  // false cancels the copy. Installed by the network database's dialogs.
  using TAskName = std::function<bool(QString &name)>;
  static TAskName &AskNewNetworkName();
  // Told of each table copied (its caption and row count) and of each row.
  std::function<void(const QString &caption, int rows)> OnTable;
  std::function<void()> OnRow;

  // Opens the source database read-only and copies the network into the target database;
  // the new network id, 0 when the user cancelled. Raises on failure, the target unchanged.
  int CopyNetwork(const QString &sourceName, const QString &sourceFolder, TZipArchiveLibManager *manager, int network,
                  const QString &targetFolder, const QString &targetName);
  // Copies the network state open in the working database, with the library keys it uses, into
  // the target database and the library of the same name beside it (made by the caller). The
  // progress bar, when given, follows each table's rows.
  int CopyWorkingNetwork(int network, int state, TNetworkProgress *progressBar, const QString &targetFolder,
                         const QString &targetName);

private:
  int CopyToDatabase(TNetworkDB &source, const QString &sourceFolder, const QString &sourceName,
                     const QString &targetFolder, const QString &targetName, TZipArchiveLibManager *manager,
                     TNetworkProgress *progressBar);
};
