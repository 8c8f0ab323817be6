#pragma once

#include "network/Element.h"
#include "network/Elements.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "tests/foundation/WorkingTablesFixture.h"

#include <functional>
#include <map>

// The working tables of network 12, state 3, with its graphics and text tables and its library
// "Lib" in the network database folder, the installation's message catalogue, recorded message boxes, and a handler table made for the
// test: the kinds given get the handler the test makes, and the factories the program had are
// put back afterwards.
class HandlerTableTest : public WorkingTablesTest {
protected:
  using TMaker = std::function<std::unique_ptr<TElement>(int32_t typecode)>;

  void SetUp() override {
    WorkingTablesTest::SetUp();
    const TDatabase db(Folder());
    db.CreateTable(MakeGraphicsTableName(Net), WorkingTableSchema(TNetworkTableKind::GR));
    db.CreateTable(MakeTextTableName(Net), WorkingTableSchema(TNetworkTableKind::TX));
    db.CreateTable(MakeViewingOptionsTableName(Net), WorkingTableSchema(TNetworkTableKind::VO));
    QDir().mkpath(LibraryFolder());
    TDatabase(LibraryFolder()).CreateTable(QStringLiteral("Lib") + DataTableSuffix, LibraryDataTableSchema());
    ProgramSettings.NetDBPath = LibraryFolder();
    AddRow(MakeNetworkTableName(Net), {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"LIBRARY_1", "Lib"}});
    QDir().mkpath(Root() + "/configdb");
    TSession::Default().AddAlias("ConfigDB", Root() + "/configdb");
    TTableSchema symbols;
    for (const char *key : {"SYMBOLID", "VARIANT", "SUBVARIANT"})
      symbols.Fields.push_back({key, TFieldType::ftInteger, 0, true});
    symbols.KeyFieldCount = 3;
    symbols.Fields.push_back({"Bitmap1", TFieldType::ftBlob});
    symbols.Fields.push_back({"Bitmap2", TFieldType::ftBlob});
    TDatabase(Root() + "/configdb").CreateTable("KAVROSYM.DB", symbols);
    InstallMessageCatalogue();
    for (int32_t tc = 1; tc <= ElementHandlerCount; ++tc) {
      FPrevious[tc] = ElementFactory(tc);
      SetElementFactory(tc, {});
    }
  }
  void TearDown() override {
    FreeElements();
    for (auto &[tc, factory] : FPrevious)
      SetElementFactory(tc, factory);
    FreeMessageTable();
    ProgramSettings.NetDBPath = QString();
    TSession::Default().DeleteAlias("ConfigDB");
    WorkingTablesTest::TearDown();
  }

  QString LibraryFolder() const { return Root() + "/libs/"; }

  // Registers the handlers and builds the table.
  void UseHandlers(const std::map<int32_t, TMaker> &makers) {
    for (const auto &[tc, maker] : makers)
      SetElementFactory(tc, maker);
    InitElements();
  }
  static TMaker Base() {
    return [](int32_t code) { return std::make_unique<TElement>(code); };
  }

  // A graphics row of network 12; LINEARRAY from the points.
  void AddGraphics(int tc, int seq, QPoint symbol, const std::vector<QPoint> &points = {}, const TValues &more = {}) {
    QByteArray blob;
    for (const QPoint &p : points)
      for (int32_t v : {p.x(), p.y()})
        for (int b = 0; b < 4; ++b)
          blob.append(char((uint32_t(v) >> (8 * b)) & 0xFF));
    TValues values{{"NETID", Net},          {"TYPECODE", tc},       {"SEQNO", seq},
                   {"XCOORD", symbol.x()},  {"YCOORD", symbol.y()}, {"ID_SHOWN", true},
                   {"LINESECTIONS", int(points.size()) - 1}, {"LINEARRAY", blob}, {"CONTROL", 0}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(MakeGraphicsTableName(Net), values);
  }

  TRecordedMessageBoxes Boxes;

private:
  std::map<int32_t, TElementFactory> FPrevious;
};
