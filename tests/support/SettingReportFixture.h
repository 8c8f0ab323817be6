#pragma once

#include "foundation/ElementTypes.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/StudyFormFixture.h"

// The fixture network with the devices of the protection setting report: busbar 3 (33 kV)
// and busbar 4 ("Switchboard A", 11 kV) beside the fixture's 11 kV BB1; feeders L5 at BB1,
// L6 at BB4 and L7 at BB3; switch 20 (no breaker, at BB4 on a feeder not in the data state), 21 (a breaker without a trip-unit
// combination) and breaker 22 ("Feeder breaker", combination 3) on L6 at BB4; relays R30
// (kind 4, no flags, CT 200 A over its library relay's 5 A), R31 (kind 400, overcurrent and
// earth fault, reverse at 45.5 degrees) on L5 at BB1, R32 (kind 4000, earth fault) on L7 at
// BB3; fuse F33 (100 A) on L6 at BB4; multi-stage relay M34 on L5 at BB1 and trip unit T35.
class SettingReportTest : public StudyFormTest {
protected:
  static constexpr int RelayKey = 7, FuseKey = 8;

  void SetUp() override {
    StudyFormTest::SetUp();
    AddLibraryKey(RelayKey, "Overcurrent relay 5A", {{"REALVAL1", 5.0}});
    AddLibraryKey(FuseKey, "HRC fuse 100A", {{"REALVAL1", 100.0}});
    AddElement(tcBusbar, 3, "BB3", {{"REALVAL1", 33.0}});
    AddElement(tcBusbar, 4, "BB4", {{"REALVAL1", 11.0}, {"DESCRIPTION", "Switchboard A"}});
    const std::pair<int, int> feeders[] = {{5, 1}, {6, 4}, {7, 3}};
    for (const auto &[seqNo, busbar] : feeders)
      AddElement(tcLine, seqNo, QString("L%1").arg(seqNo),
                 {{"BUSBAR1", busbar}, {"DESCRIPTION", QString("Feeder %1").arg(seqNo)}});
    AddElement(tcSwitch, 20, "SW20", {{"INTVAL3", 0}, {"INTVAL5", 1}, {"BUSBAR1", 4}, {"PARENTTC", tcLine}, {"PARENTSEQ", 8}});
    AddElement(tcSwitch, 21, "CB21", {{"INTVAL3", 1}, {"INTVAL5", 0}, {"BUSBAR1", 3}, {"PARENTTC", tcLine}, {"PARENTSEQ", 7}});
    AddElement(tcSwitch, 22, "ACB22",
               {{"INTVAL3", 1}, {"INTVAL5", 3}, {"BUSBAR1", 4}, {"PARENTTC", tcLine}, {"PARENTSEQ", 6},
                {"DESCRIPTION", "Feeder breaker"}, {"REALVAL1", 630.0}});
    Device(30, "R30", 4, 1, 5, {{"INTVAL5", 0}, {"REALVAL2", 200.0}, {"KEY1LIB", 1}, {"KEY1CODE", KeyCode(RelayKey)}});
    Device(31, "R31", 400, 1, 5,
           {{"INTVAL5", 1 | 8}, {"INTVAL4", -1}, {"REALVAL1", 45.5}, {"REALVAL2", 300.0}, {"REALVAL5", 1.25},
            {"REALVAL6", 0.1}, {"REALVAL7", 0.2}, {"REALVAL8", 0.05}});
    Device(32, "R32", 4000, 3, 7, {{"INTVAL5", 8}, {"REALVAL2", 400.0}, {"REALVAL7", 0.3}, {"REALVAL8", 0.125}});
    Device(33, "F33", 11, 4, 6, {{"REALVAL1", 100.0}, {"KEY1LIB", 1}, {"KEY1CODE", KeyCode(FuseKey)}});
    Device(34, "M34", 40, 1, 5, {{"INTVAL5", 1}});
    Device(35, "T35", 17, 4, 6, {{"PARENTTC", tcSwitch}, {"PARENTSEQ", 22}});
  }

  static int32_t KeyCode(int keyId) { return (keyId << 16) | 1; }

  void Device(int seqNo, const QString &name, int kind, int busbar, int line, const TValues &more) {
    TValues values{{"INTVAL1", kind}, {"BUSBAR1", busbar}, {"PARENTTC", tcLine}, {"PARENTSEQ", line}};
    for (const auto &[field, value] : more) {
      bool replaced = false;
      for (auto &[held, heldValue] : values)
        if (QString(held) == QString(field)) {
          heldValue = value;
          replaced = true;
        }
      if (!replaced)
        values.emplace_back(field, value);
    }
    AddElement(tcProtectionDevice, seqNo, name, values);
  }

  // Key keyId, version 1, of a protection device in the network's library "Lib", with its
  // description and its first data row.
  void AddLibraryKey(int keyId, const QString &description, const TValues &data) {
    const TDatabase library(LibraryFolder());
    TTable keys(library, QStringLiteral("Lib") + KeyTableSuffix);
    keys.Open();
    keys.Append();
    keys.FieldByName("KEYID").SetAsInteger(keyId);
    keys.FieldByName("TYPECODE").SetAsInteger(tcProtectionDevice);
    keys.FieldByName("KEYNAME").SetAsString(QString("KEY%1").arg(keyId));
    keys.FieldByName("DESCRIPTION").SetAsString(description);
    keys.FieldByName("CURRENT_VERSION").SetAsInteger(1);
    keys.Post();
    TTable rows(library, QStringLiteral("Lib") + DataTableSuffix);
    rows.Open();
    rows.Append();
    rows.FieldByName("KEYID").SetAsInteger(keyId);
    rows.FieldByName("KEYVERSION").SetAsInteger(1);
    rows.FieldByName("RECNUMBER").SetAsInteger(0);
    for (const auto &[name, value] : data)
      rows.FieldByName(name).SetValue(value);
    rows.Post();
  }
};
