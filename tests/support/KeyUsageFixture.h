#pragma once

#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "tests/support/KeyUsingNetworks.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/TableRows.h"

#include <memory>
#include <set>

// A library "Lib" in a folder of its own and the network database "Grid" in another, for the
// key usage scan: elements name keys through any of their four key slots.
class KeyUsageTest : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    MakeLibrary(LibFolder(), "Lib");
    FNets = std::make_unique<TKeyUsingNetworks>(NetsFolder(), "Grid");
  }
  TKeyUsingNetworks &Nets() { return *FNets; }
  QString LibFolder() const { return Root() + "/lib/"; }
  QString NetsFolder() const { return Root() + "/nets/"; }

  // The two tables and the header key (id 1), made from the table shapes so that any name
  // a file may carry can be given.
  static void MakeLibrary(const QString &folder, const QString &name) {
    QDir().mkpath(folder);
    const TDatabase library(folder);
    library.CreateTable(name + KeyTableSuffix, LibraryKeyTableSchema());
    library.CreateTable(name + DataTableSuffix, LibraryDataTableSchema());
    AddKey(folder, name, LibraryHeaderKeyId, QString(), 0, 0, 0, QStringLiteral("Test library"));
  }
  // A live element (recType 0; -1 deleted) of data state 0 naming the key version in one slot.
  void AddSlot(int netId, int seqNo, int slot, int keyId, int version, int library, int recType = 0) {
    static const char *const Codes[] = {"KEY1CODE", "KEY2CODE", "KEY3CODE", "KEY4CODE"};
    static const char *const Libraries[] = {"KEY1LIB", "KEY2LIB", "KEY3LIB", "KEY4LIB"};
    AppendTableRow(Nets().Database(), "Grid_ED.DB",
                   {{"NETID", netId}, {"STATEID", 0}, {"TYPECODE", tcCable}, {"SEQNO", seqNo}, {"RECTYPE", recType},
                    {"ELEMENT_NAME", QStringLiteral("E%1").arg(seqNo)},
                    {Codes[slot - 1], TqvLibCode::Make(keyId, version)}, {Libraries[slot - 1], library}});
  }
  void ClearElements() {
    TTable elements(Nets().Database(), "Grid_ED.DB");
    elements.Open();
    elements.EmptyTable();
  }
  std::set<int> KeyIds(const QString &table) const {
    std::set<int> ids;
    TTable rows(TDatabase(LibFolder()), table);
    rows.Open();
    rows.ScanIntegers({"KEYID"}, [&](qint64, const std::vector<int> &v) { ids.insert(v[0]); });
    return ids;
  }

  std::unique_ptr<TKeyUsingNetworks> FNets;
};
