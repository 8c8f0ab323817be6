#pragma once

#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TableRows.h"

#include <QDir>
#include <QString>

// The network database of a test's own folder (<root>/netdb under the alias NetworkDB) with
// its master network table "MyNets_NT.DB", named in the program settings by its full path as
// the configuration gives it; the settings and the alias are put back when it goes.
class TMasterNetworkTable {
public:
  TMasterNetworkTable(const QString &root, int netId)
      : FFolder(root + "/netdb"), FNetId(netId), FSavedFile(ProgramSettings.NetworkDBFile.Text()) {
    ProgramSettings.NetworkDBFile = FFolder + "/MyNets";
    QDir().mkpath(FFolder);
    TSession::Default().AddAlias(QString(NetworkDBAlias), FFolder);
    TDatabase(FFolder).CreateTable("MyNets_NT.DB", WorkingTableSchema(TNetworkTableKind::NT));
  }
  ~TMasterNetworkTable() {
    TSession::Default().DeleteAlias(QString(NetworkDBAlias));
    ProgramSettings.NetworkDBFile = FSavedFile;
  }
  TMasterNetworkTable(const TMasterNetworkTable &) = delete;
  TMasterNetworkTable &operator=(const TMasterNetworkTable &) = delete;

  // A data state of the network, derived from the parent state.
  void AddState(int stateId, int parentState) {
    AppendTableRow(TDatabase(FFolder), "MyNets_NT.DB",
                   {{"NETID", FNetId}, {"STATEID", stateId}, {"RECTYPE", 2}, {"PSTATE", parentState}});
  }

private:
  QString FFolder;
  int FNetId;
  QString FSavedFile;
};
