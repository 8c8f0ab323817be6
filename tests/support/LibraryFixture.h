#pragma once

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QVariant>
#include <map>

// Libraries made from the installation's templates and a working database with network
// rows, all in the test's own folder. Message boxes are recorded and answered at once.
class LibraryTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TSession::Default().SetLockTimeoutMs(0);
    MakeFixtureFiles(QStringLiteral("LibraryTemplates"), Root() + "/templates", WriteLibraryTemplates);
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.NetDBPath = NetDBFolder() + "/";
    ProgramSettings.UserName = QStringLiteral("tester");
    QDir().mkpath(NetDBFolder());
    QDir().mkpath(WorkingFolder());
    TSession::Default().AddAlias(QString(WorkingDBAlias), WorkingFolder());
  }
  void TearDown() override {
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    ProgramSettings.TemplateFolder = QString();
    ProgramSettings.NetDBPath = QString();
    TempEnvTest::TearDown();
  }
  QString NetDBFolder() const { return Root() + "/netdb"; }
  QString WorkingFolder() const { return Root() + "/working"; }

  static void CreateLib(const QString &name, const QString &folder) {
    QDir().mkpath(folder);
    CreateLibraryDatabase(name, folder, QStringLiteral("Test library"), 10.0);
  }
  static void AddKey(const QString &folder, const QString &lib, int id, const QString &keyName, int typecode,
                     int subclass, int currentVersion, const QString &description = QStringLiteral("desc"),
                     int status = KeyStatusLive) {
    TTable t(TDatabase(folder), lib + "_KT.DB");
    t.Open();
    t.Append();
    t.FieldByName("KEYID").SetAsInteger(id);
    t.FieldByName("KEYSTATUS").SetAsInteger(status);
    t.FieldByName("TYPECODE").SetAsInteger(typecode);
    t.FieldByName("SUBCLASS").SetAsInteger(subclass);
    t.FieldByName("KEYNAME").SetAsString(keyName);
    t.FieldByName("DESCRIPTION").SetAsString(description);
    t.FieldByName("CURRENT_VERSION").SetAsInteger(currentVersion);
    t.Post();
  }
  using TValues = std::map<QString, QVariant>;
  static void AddData(const QString &folder, const QString &lib, int id, int version, int rec, int typecode,
                      int subclass, const TValues &values = {}) {
    TTable t(TDatabase(folder), lib + "_LD.DB");
    t.Open();
    t.Append();
    t.FieldByName("KEYID").SetAsInteger(id);
    t.FieldByName("KEYVERSION").SetAsInteger(version);
    t.FieldByName("RECNUMBER").SetAsInteger(rec);
    t.FieldByName("STATUS").SetAsInteger(1);
    t.FieldByName("TYPECODE").SetAsInteger(typecode);
    t.FieldByName("SUBCLASS").SetAsInteger(subclass);
    for (const auto &[name, value] : values)
      t.FieldByName(name).SetValue(value);
    t.Post();
  }
  // The network row of a network in the working database.
  void AddNetwork(int netId, const QString &library1, const QString &library2 = QString()) {
    const TDatabase db(WorkingFolder());
    const QString name = WorkingTableName(TNetworkTableKind::NT, netId);
    db.CreateTable(name, WorkingTableSchema(TNetworkTableKind::NT), true);
    TTable t(db, name);
    t.Open();
    t.Append();
    t.FieldByName("NETID").SetAsInteger(netId);
    t.FieldByName("STATEID").SetAsInteger(0);
    t.FieldByName("RECTYPE").SetAsInteger(1);
    t.FieldByName("LIBRARY_1").SetAsString(library1);
    t.FieldByName("LIBRARY_2").SetAsString(library2);
    t.Post();
  }

  TRecordedMessageBoxes Boxes;
};

// A library fixture with the shipped message catalogue installed, for the runs that show the
// catalogue's texts.
class CatalogueLibraryTest : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    InstallMessageCatalogue();
  }
  void TearDown() override {
    FreeMessageTable();
    LibraryTest::TearDown();
  }
};
