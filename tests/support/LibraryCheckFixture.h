#pragma once

#include "library/core/LibraryTables.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/TableRows.h"

#include <QDir>

// A box with the library key slots of its kind: none for a busbar, two for an induction
// machine, three for a synchronous machine, four for a wind turbine generator, one otherwise.
class TKeyedBox : public TBoxMachine {
public:
  explicit TKeyedBox(int32_t typecode) : TBoxMachine(typecode) { SetLibraryKeyCount(KeySlots(typecode)); }
  static int KeySlots(int32_t typecode) {
    switch (typecode) {
    case tcBusbar:
      return 0;
    case tcInductionMachine:
      return 2;
    case tcSynchronousMachine:
      return 3;
    case tcWindTurbineGenerator:
      return 4;
    default:
      return 1;
    }
  }
};

// Network 12, data state 3 (listed in the master network table, derived from state 0), whose
// library 1 is "Lib" beside the network database (named by its bare name), every element kind
// from 1 to 15 drawn as a keyed box. Keys and elements are added by the test; each element
// gets a box of its own on the diagram.
class LibraryCheckTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    std::map<int32_t, TMaker> keyed;
    for (int32_t tc = tcBusbar; tc <= tcWindTurbineGenerator; ++tc)
      keyed.emplace(tc, [](int32_t code) { return std::make_unique<TKeyedBox>(code); });
    UseHandlers(keyed);
    Master = std::make_unique<TMasterNetworkTable>(Root(), Net);
    Master->AddState(State, 0);
  }
  void TearDown() override {
    DiagramWindowTest::TearDown();
    Master.reset();
  }

  static int32_t Code(int keyId, int version) { return TqvLibCode::Make(keyId, version); }

  void AddKey(int keyId, const QString &name, int typecode, int subclass, int currentVersion,
              int status = KeyStatusLive, const QString &library = QStringLiteral("Lib")) {
    AppendTableRow(TDatabase(LibraryFolder()), library + KeyTableSuffix,
                   {{"KEYID", keyId}, {"KEYSTATUS", status}, {"TYPECODE", typecode}, {"SUBCLASS", subclass},
                    {"KEYNAME", name}, {"DESCRIPTION", name + " data"}, {"CURRENT_VERSION", currentVersion}});
  }
  void AddKeyData(int keyId, int version, int recNumber, int typecode, const TValues &values = {},
                  const QString &library = QStringLiteral("Lib")) {
    TValues row{{"KEYID", keyId}, {"KEYVERSION", version}, {"RECNUMBER", recNumber}, {"STATUS", 1},
                {"TYPECODE", typecode}};
    row.insert(row.end(), values.begin(), values.end());
    AppendTableRow(TDatabase(LibraryFolder()), library + DataTableSuffix, row);
  }
  // A second library "Lib2" beside the first, named by the network as its library 2.
  void AddSecondLibrary() {
    const TDatabase library(LibraryFolder());
    library.CreateTable(QStringLiteral("Lib2") + KeyTableSuffix, LibraryKeyTableSchema());
    library.CreateTable(QStringLiteral("Lib2") + DataTableSuffix, LibraryDataTableSchema());
    TTable network(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, Net));
    network.Open();
    ASSERT_TRUE(network.Locate("RECTYPE", {1}));
    network.Edit();
    network.FieldByName("LIBRARY_2").SetAsString(LibraryFolder() + "Lib2");
    network.Post();
  }

  // An element whose slot 1 holds the code of library 1, with a box on the diagram, from
  // busbar 1 (to busbar 2 for a branch).
  void AddKeyed(int typecode, int seqNo, const QString &name, int32_t code, const TValues &more = {}) {
    TValues values{{"KEY1CODE", code}, {"KEY1LIB", code > 0 ? 1 : 0}, {"BUSBAR1", 1}, {"BUSBAR2", 2}};
    values.insert(values.end(), more.begin(), more.end());
    AddElement(typecode, seqNo, name, values);
    AddBox(typecode, seqNo);
  }
  // A box placed apart from every other.
  void AddBox(int typecode, int seqNo) {
    const QPoint at(40 + 30 * (FBoxes % 20), 400 + 30 * (FBoxes / 20));
    ++FBoxes;
    AddGraphics(typecode, seqNo, at, {at + QPoint(5, -20), at + QPoint(5, 0)});
  }
  // Busbars 1 and 2, on which the keyed elements stand.
  void AddBusbars() {
    AddElement(tcBusbar, 1, "BB1");
    AddGraphics(tcBusbar, 1, {100, 100}, {{100, 100}, {300, 100}});
    AddElement(tcBusbar, 2, "BB2");
    AddGraphics(tcBusbar, 2, {100, 300}, {{100, 300}, {300, 300}});
  }

  int ElementInt(int typecode, int seqNo, const char *field, int recType = 0) {
    TTable ed(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    ed.Open();
    if (!ed.Locate("TYPECODE;SEQNO;RECTYPE", {typecode, seqNo, recType}))
      return -999;
    return ed.FieldByName(field).AsInteger();
  }

  std::unique_ptr<TMasterNetworkTable> Master;

private:
  int FBoxes = 0;
};
