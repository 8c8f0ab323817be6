#pragma once

#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/ExportNetworkDatabase.h"

#include <QDir>

// Version 1 of a key of the library `libName` with its data record 0.
inline void AppendLibraryKey(const TDatabase &lib, const QString &libName, int id, int tc, int subclass,
                             const QString &keyName, const TRowValues &data = {}) {
  AppendTableRow(lib, libName + "_KT.DB", {{"KEYID", id}, {"TYPECODE", tc}, {"SUBCLASS", subclass},
                                           {"KEYNAME", keyName}, {"CURRENT_VERSION", 1}});
  TRowValues row{{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"TYPECODE", tc}, {"SUBCLASS", subclass}};
  row.insert(row.end(), data.begin(), data.end());
  AppendTableRow(lib, libName + "_LD.DB", row);
}

// Element rows of each bay of a generated plant network: two busbars, a transformer with two
// windings and a tap changer, an air breaker with a trip unit, a plain switch and a relay that
// trips it.
inline constexpr int PlantBayElements = 10;

// A generated network `netId` in the network database `name` of a folder (made when missing)
// with its library "PlantLib" beside it: `bays` bays of PlantBayElements rows each, with
// graphics rows; names and positions drawn from `seed`. The library holds transformer key 10,
// tap changer key 11, breaker key 30 whose combination names trip units 20 and 21, and relay
// key 40.
inline void WriteGeneratedPlantNetwork(const QString &folder, const QString &name, int netId, int bays,
                                       unsigned seed) {
  CreateNetworkDatabase(folder, name);
  const TDatabase db(folder);
  AppendTableRow(db, name + "_NT.DB",
                 {{"NETID", netId}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Plant"}, {"LIBRARY_1", "PlantLib"}});
  AppendTableRow(db, name + "_NT.DB",
                 {{"NETID", netId}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "Base"}, {"BASE", 100.0}, {"FREQ", 50.0}});
  db.CreateTable("PlantLib_KT.DB", LibraryKeyTableSchema());
  db.CreateTable("PlantLib_LD.DB", LibraryDataTableSchema());
  const auto key = [&](int id, int tc, int subclass, const QString &keyName, const TRowValues &data = {}) {
    AppendLibraryKey(db, "PlantLib", id, tc, subclass, keyName, data);
  };
  key(10, 4, 2, "TX10", {{"INTVAL4", 1}});
  key(11, 5, 0, "TAP11");
  key(40, 11, 4, "RELAY40");
  {
    TLibraryKeyTables tables(db, "PlantLib");
    AppendTripUnitKey(tables, *MakeTripUnit(17), 20);
    AppendTripUnitKey(tables, *MakeTripUnit(17), 21);
    auto breaker = BreakerRecord(30, "ACB30");
    AppendBreakerKey(tables, *breaker, {{"Combination", "", 20, 21, {630}}});
  }
  const auto code = [](int id) { return (id << 16) | 1; };
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> nameNumber(0, bays);
  TTable ed(db, name + "_ED.DB");
  TTable gr(db, name + "_GR.DB");
  ed.Open();
  gr.Open();
  ed.StartTransaction();
  gr.StartTransaction();
  const auto element = [&](int tc, int seq, const QString &elementName, const TRowValues &data) {
    ed.Append();
    for (const auto &[field, value] : TRowValues{{"NETID", netId}, {"STATEID", 0}, {"TYPECODE", tc}, {"SEQNO", seq},
                                                 {"PHASE", 0}, {"RECTYPE", 0}})
      ed.FieldByName(field).SetValue(value);
    for (const auto &[field, value] : data)
      ed.FieldByName(field).SetValue(value);
    ed.FieldByName("ELEMENT_NAME").SetAsString(elementName);
    ed.Post();
  };
  const auto graphics = [&](int tc, int seq, QPoint at, const std::vector<QPoint> &points) {
    gr.Append();
    for (const auto &[field, value] : TRowValues{{"NETID", netId}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0},
                                                 {"RECTYPE", 0}, {"XCOORD", at.x()}, {"YCOORD", at.y()},
                                                 {"IDXCOORD", at.x() + 5}, {"IDYCOORD", at.y() - 5}})
      gr.FieldByName(field).SetValue(value);
    if (!points.empty()) {
      gr.FieldByName("LINESECTIONS").SetAsInteger(int(points.size()) - 1);
      gr.FieldByName("LINEARRAY").SetAsBytes(ExportPointBlob(points));
    }
    gr.Post();
  };
  for (int k = 1; k <= bays; ++k) {
    const QPoint at(100 + (k % 50) * 120, 100 + (k / 50) * 200);
    const int hv = 2 * k - 1;
    const int lv = 2 * k;
    element(1, hv, QStringLiteral("HV%1").arg(nameNumber(random)), {{"REALVAL1", 11.0}});
    graphics(1, hv, at, {});
    element(1, lv, QStringLiteral("LV%1").arg(nameNumber(random)), {{"REALVAL1", 0.4}});
    graphics(1, lv, at + QPoint(0, 100), {});
    element(4, k, QStringLiteral("TX%1").arg(nameNumber(random)),
            {{"KEY1LIB", 1}, {"KEY1CODE", code(10)}, {"LIBKEY1", "TX10"}, {"INTVAL1", 1}, {"INTVAL2", 2}});
    graphics(4, k, at + QPoint(20, 40), {});
    element(41, k, QString(), {{"PARENTTC", 4}, {"PARENTSEQ", k}, {"BUSBAR1", hv}, {"INTVAL1", 3}});
    graphics(41, k, at, {at + QPoint(40, 40), at + QPoint(40, 0)});
    element(42, k, QString(), {{"PARENTTC", 4}, {"PARENTSEQ", k}, {"BUSBAR1", lv}, {"INTVAL1", 1}});
    graphics(42, k, at, {at + QPoint(40, 60), at + QPoint(40, 100)});
    element(5, k, QStringLiteral("TAP%1").arg(k),
            {{"PARENTTC", 42}, {"PARENTSEQ", k}, {"BUSBAR2", lv}, {"KEY1LIB", 1}, {"KEY1CODE", code(11)},
             {"REALVAL1", 1.05}, {"REALVAL2", 0.95}});
    graphics(5, k, at, {});
    element(6, hv, QStringLiteral("CB%1").arg(nameNumber(random)),
            {{"PARENTTC", 41}, {"PARENTSEQ", k}, {"BUSBAR1", hv}, {"INTVAL1", 1}, {"INTVAL3", 1}, {"KEY1LIB", 1},
             {"KEY1CODE", code(30)}, {"LIBKEY1", "ACB30"}, {"REALVAL1", 630.0}});
    graphics(6, hv, at + QPoint(40, 20), {});
    element(6, lv, QStringLiteral("SW%1").arg(nameNumber(random)),
            {{"PARENTTC", 42}, {"PARENTSEQ", k}, {"BUSBAR1", lv}, {"INTVAL1", 1}, {"REALVAL1", 25.0}});
    graphics(6, lv, at + QPoint(40, 80), {});
    element(11, hv, QStringLiteral("TU%1").arg(k),
            {{"INTVAL1", 17}, {"PARENTTC", 6}, {"PARENTSEQ", hv}, {"BUSBAR1", hv}, {"KEY1LIB", 1},
             {"KEY1CODE", code(20)}, {"LIBKEY1", "TU20"}, {"REALVAL2", 630.0}, {"REALVAL4", 0.2}});
    graphics(11, hv, at + QPoint(45, 20), {});
    element(11, lv, QStringLiteral("R%1").arg(k),
            {{"INTVAL1", 4}, {"INTVAL2", 1}, {"PARENTTC", 42}, {"PARENTSEQ", k}, {"BUSBAR1", lv}, {"KEY1LIB", 1},
             {"KEY1CODE", code(40)}, {"LIBKEY1", "RELAY40"}, {"INTVAL5", 15}, {"REALVAL2", 100.0},
             {"REALVAL5", 1.0}, {"REALVAL6", 0.1}, {"REALVAL7", 0.2}, {"REALVAL8", 0.1},
             {"EXTRADATA", [&] {
                QByteArray blob(40, '\0');
                WriteIntegerToBlob(blob, lv, 0);
                return blob;
              }()}});
    graphics(11, lv, at + QPoint(45, 80), {});
  }
  ed.Commit();
  gr.Commit();
}
