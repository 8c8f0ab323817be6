#pragma once

#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// A working database in the test's own folder holding the tables of network 12, data
// state 3, empty until a test adds rows.
class WorkingTablesTest : public TempEnvTest {
protected:
  static constexpr int Net = 12;
  static constexpr int State = 3;
  using TValues = TRowValues;

  void SetUp() override {
    TempEnvTest::SetUp();
    MakeFixtureFiles(FixtureFilesKind(), Root(), [this](const QString &root) { MakeFiles(root); });
    QDir().mkpath(Folder());
    TSession::Default().AddAlias(QString(WorkingDBAlias), Folder());
  }
  void TearDown() override {
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    TempEnvTest::TearDown();
  }

  QString Folder() const { return Root() + "/working"; }

  // The files every test of the fixture starts from, made under a root folder in place of the
  // test's own: a fixture that makes more files names them by a kind of its own.
  virtual QString FixtureFilesKind() const { return QStringLiteral("WorkingTables"); }
  virtual void MakeFiles(const QString &root) const {
    const QString folder = root + "/working";
    QDir().mkpath(folder);
    const TDatabase db(folder);
    db.CreateTable(WorkingTableName(TNetworkTableKind::NT, Net), WorkingTableSchema(TNetworkTableKind::NT));
    for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::SS, TNetworkTableKind::SR,
                                   TNetworkTableKind::ER})
      db.CreateTable(WorkingTableName(kind, Net, State), WorkingTableSchema(kind));
  }

  // Appends a row; key fields not given are 0. Each row is stored as it is added.
  void AddRow(const QString &tableName, const TValues &values) {
    if (!FHoldingTables) {
      AppendTableRow(TDatabase(Folder()), tableName, values);
      return;
    }
    std::unique_ptr<TTable> &table = FHeldTables[tableName];
    if (!table) {
      table = std::make_unique<TTable>(TDatabase(Folder()), tableName);
      table->Open();
    }
    AppendTableRow(*table, values);
  }
  // While one lives, AddRow appends through one open table per table name instead of opening
  // the table for each row, for a fixture that adds many rows at once; the tables are closed
  // when it goes.
  class TTablesHeld {
  public:
    explicit TTablesHeld(WorkingTablesTest &test) : FTest(test) { FTest.FHoldingTables = true; }
    ~TTablesHeld() {
      FTest.FHoldingTables = false;
      FTest.FHeldTables.clear();
    }
    TTablesHeld(const TTablesHeld &) = delete;
    TTablesHeld &operator=(const TTablesHeld &) = delete;

  private:
    WorkingTablesTest &FTest;
  };
  void AddElement(int typecode, int seqno, const QString &name, const TValues &more = {}) {
    TValues values{
        {"NETID", Net}, {"STATEID", State}, {"TYPECODE", typecode}, {"SEQNO", seqno}, {"ELEMENT_NAME", name}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::ED, Net, State), values);
  }

private:
  bool FHoldingTables = false;
  std::map<QString, std::unique_ptr<TTable>> FHeldTables;
};
