#include "diagram/NameSearchList.h"

#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Table.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QStringList>

namespace {

class NameSearchListTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    FNatural = ProgramSettings.NaturalTextComparison;
  }
  void TearDown() override {
    ProgramSettings.NaturalTextComparison = FNatural;
    WorkingTablesTest::TearDown();
  }
  std::vector<TNameSearchItem> Load(const TDrawRecordCollection *drawn = nullptr) {
    TTable table(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    Reads = 0;
    return LoadNameSearchItems(table, drawn, [this] { ++Reads; });
  }
  static QStringList Identifiers(const std::vector<TNameSearchItem> &items) {
    QStringList ids;
    for (const TNameSearchItem &item : items)
      ids << item.Identifier;
    return ids;
  }
  static QStringList Identifiers(const std::vector<const TNameSearchItem *> &items) {
    QStringList ids;
    for (const TNameSearchItem *item : items)
      ids << item->Identifier;
    return ids;
  }
  int Reads = 0;

private:
  bool FNatural = true;
};

// What a load lists, in table order: every kind up to type code 15 except deleted rows, rows
// without name and description, and switches, devices and tap changers with a deleted twin; a
// trip unit goes by its library key alone.
TEST_F(NameSearchListTest, LoadListsTheElementsThatCanBeFound) {
  AddElement(tcNeutralEarth, 1, "NE1");
  AddElement(tcText, 1, "TX1");
  AddElement(tcWinding1, 1, "W1");
  AddElement(tcAvr, 1, "AVR1");
  AddElement(tcGovernor, 1, "GOV1");
  AddElement(tcBusbar, 1, "BB1");
  AddElement(tcBusbar, 5, "", {{"DESCRIPTION", "No name"}});
  AddElement(tcBusbar, 6, "");
  AddElement(tcBusbar, 7, "BB7", {{"RECTYPE", -2}});
  AddElement(tcBusbar, 8, "BB8", {{"CONTROL", -1}});
  for (int tc : {tcTapChanger, tcSwitch, tcProtectionDevice}) {
    AddElement(tc, 9, "TWIN");
    AddElement(tc, 9, "TWIN", {{"RECTYPE", -1}});
    AddElement(tc, 2, "ALONE");
  }
  AddElement(tcProtectionDevice, 10, "TU1", {{"INTVAL1", 17}, {"KEY1CODE", 65537}, {"KEY1LIB", 1}});
  AddElement(tcProtectionDevice, 10, "TU1", {{"INTVAL1", 17}, {"RECTYPE", -1}});
  AddElement(tcProtectionDevice, 11, "TU2", {{"INTVAL1", 18}, {"KEY1CODE", 65537}});
  AddElement(tcWindTurbineGenerator, 1, "WT1");
  const std::vector<TNameSearchItem> items = Load();
  EXPECT_EQ(Identifiers(items),
            QStringList({"BB1", "", "ALONE", "ALONE", "ALONE", "TU1", "AVR1", "GOV1", "WT1"}));
  EXPECT_EQ(items[1].Description, "No name");
  // The rows up to type code 15 are read, the others never: 23 rows of which 3 lie beyond.
  EXPECT_EQ(Reads, 20);
}

// Texts are cut to 12 and 40 characters; the type name follows the drawn record's subtype, and
// an element without a drawn record has subtype -1.
TEST_F(NameSearchListTest, ItemsTakeCutTextsAndTheDrawnSubtype) {
  AddElement(tcSynchronousMachine, 1, "ABCDEFGHIJKLM", {{"DESCRIPTION", QString(40, QLatin1Char('x')) + "Y"}});
  AddElement(tcSynchronousMachine, 2, "G2");
  TDrawRecordCollection drawn;
  auto rec = std::make_unique<TDrawElementRec>();
  rec->Typecode = tcSynchronousMachine;
  rec->SeqNo = 1;
  rec->Subtype = GridInfeedVariant;
  drawn.Insert(std::move(rec));
  const std::vector<TNameSearchItem> items = Load(&drawn);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Identifier, "ABCDEFGHIJKL");
  EXPECT_EQ(items[0].Description, QString(40, QLatin1Char('x')));
  EXPECT_EQ(items[0].TypeName, ElementTypeName(tcSynchronousMachine, GridInfeedVariant));
  EXPECT_EQ(items[0].FilterEntry(), 22);
  EXPECT_EQ(items[1].Subtype, -1);
  EXPECT_EQ(items[1].FilterEntry(), tcSynchronousMachine);
}

TEST_F(NameSearchListTest, SortIsStableInEitherDirectionAndNaturalOnlyWhenSet) {
  for (auto [seq, name] : {std::pair{1, "Bus 10"}, {2, "bus 2"}, {3, "Bus 2"}, {4, "Bus 1"}})
    AddElement(tcBusbar, seq, name);
  struct {
    bool Natural;
    int Direction;
    QStringList Order;
  } cases[] = {
      {true, 1, {"Bus 1", "bus 2", "Bus 2", "Bus 10"}},
      {true, -1, {"Bus 10", "bus 2", "Bus 2", "Bus 1"}},
      {false, 1, {"Bus 1", "Bus 10", "bus 2", "Bus 2"}},
  };
  for (const auto &c : cases) {
    ProgramSettings.NaturalTextComparison = c.Natural;
    std::vector<TNameSearchItem> items = Load();
    SortNameSearchItems(items, 1, c.Direction);
    EXPECT_EQ(Identifiers(items), c.Order) << c.Natural << " " << c.Direction;
  }
}

// Kinds 12 and 13 show only while their entries are ticked; the search text is matched as
// typed (not trimmed) in any case, and a blank text matches all.
TEST_F(NameSearchListTest, FilterTakesTickedKindsAndTheTextAsTyped) {
  AddElement(tcBusbar, 1, "BB 1");
  AddElement(tcBusbar, 2, "BB2");
  AddElement(tcAvr, 1, "AVR 1");
  const std::vector<TNameSearchItem> items = Load();
  std::array<bool, 23> busbars{};
  busbars[tcBusbar] = true;
  std::array<bool, 23> all{};
  all.fill(true);
  struct {
    const std::array<bool, 23> &Ticked;
    const char *Text;
    QStringList Shown;
  } cases[] = {
      {busbars, "", {"BB 1", "BB2"}},  {busbars, "  ", {"BB 1", "BB2"}}, {busbars, " 1", {"BB 1"}},
      {busbars, "bb", {"BB 1", "BB2"}}, {all, "1", {"BB 1", "AVR 1"}},     {all, "x", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Identifiers(FilterNameSearchItems(items, c.Ticked, c.Text, 1)), c.Shown) << c.Text;
}

} // namespace
