#pragma once

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "interchange/export/ExportLibKeyList.h"
#include "library/shared/ManufacturerList.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "tests/support/BreakerLibraryKeys.h"

#include <QByteArray>
#include <QDate>
#include <QVariant>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// Keys of the kinds the library export writes from child rows, curves and device models,
// appended to an open library, with the list of keys to export.

using TCurvePoints = std::vector<std::pair<double, double>>;

// The fixed point record of the points (at most 50), claiming `claimed` points when given.
inline QByteArray FixedPointBlob(const TCurvePoints &points, std::optional<int> claimed = {}) {
  TMpCurveBlock block;
  block.Count = claimed.value_or(int(points.size()));
  for (size_t i = 0; i < points.size() && i < size_t(MpMaxPoints); ++i) {
    block.X[i] = float(points[i].first);
    block.Y[i] = float(points[i].second);
  }
  return block.ToBytes();
}

// A variable curve as rows of data version 11 and later keep it: the count, then per point
// x and y (doubles), the step byte and padding to 24 bytes.
inline QByteArray VariableCurveBlob(const TCurvePoints &points) {
  QByteArray blob(4 + 24 * int(points.size()), '\0');
  const int32_t count = int32_t(points.size());
  std::memcpy(blob.data(), &count, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    std::memcpy(blob.data() + 4 + 24 * i, &points[i].first, 8);
    std::memcpy(blob.data() + 12 + 24 * i, &points[i].second, 8);
  }
  return blob;
}

// The manufacturer blob of a protection row: an unlisted name typed into the key.
inline QByteArray ManufacturerBlob(const QString &name) {
  QByteArray blob;
  WriteStringToBlob(blob, name, 0);
  return blob;
}

class TLibraryKeyRows {
public:
  using TValues = std::vector<std::pair<const char *, QVariant>>;

  TLibraryKeyRows(const TDatabase &library, const QString &name) : Tables(library, name) {}

  // Key `id`, version 1, with its main data row.
  void Key(int id, int typeCode, int subclass, const QString &name, const TValues &data) {
    TTable &k = Tables.Keys;
    k.Append();
    k.FieldByName("KEYID").SetAsInteger(id);
    k.FieldByName("KEYSTATUS").SetAsInteger(KeyStatusLive);
    k.FieldByName("TYPECODE").SetAsInteger(typeCode);
    k.FieldByName("SUBCLASS").SetAsInteger(subclass);
    k.FieldByName("KEYNAME").SetAsString(name);
    k.FieldByName("DESCRIPTION").SetAsString(QStringLiteral("Desc ") + name);
    k.FieldByName("CURRENT_VERSION").SetAsInteger(1);
    k.Post();
    Row(id, 0, typeCode, subclass, data);
    Keys.AddKey({typeCode, subclass, id, 1, {}});
  }
  // A child row (winding, member) of key `id`.
  void Row(int id, int recNumber, int typeCode, int subclass, const TValues &data) {
    TTable &d = Tables.Data;
    d.Append();
    d.FieldByName("KEYID").SetAsInteger(id);
    d.FieldByName("KEYVERSION").SetAsInteger(1);
    d.FieldByName("RECNUMBER").SetAsInteger(recNumber);
    d.FieldByName("STATUS").SetAsInteger(1);
    d.FieldByName("TYPECODE").SetAsInteger(typeCode);
    d.FieldByName("SUBCLASS").SetAsInteger(subclass);
    d.FieldByName("VERSION").SetAsFloat(13);
    for (const auto &[column, value] : data)
      d.FieldByName(column).SetValue(value);
    d.Post();
  }
  // A multi-stage device (relay or trip unit) or a breaker written by its model.
  void Device(TMsDevice &device, int id, const QString &name) {
    AppendTripUnitKey(Tables, device, id, name);
    Keys.AddKey({tcProtectionDevice, device.Subclass(), id, 1, {}});
  }
  void Breaker(TCbLibData &breaker, const std::vector<TBreakerCombination> &combinations) {
    AppendBreakerKey(Tables, breaker, combinations);
    Keys.AddKey({tcSwitch, breaker.SubClass(), breaker.KeyId, 1, {}});
  }

  TLibraryKeyTables Tables;
  TExport_LibKeyList Keys;
};

// The rows of one key of each kind and case the export tells apart, ids from `first`, names
// ending in `suffix`; gives the next free id. Curves and ratings are plain numbers whose
// formatted forms are easy to tell by eye.
inline int AddEveryKeyKind(TLibraryKeyRows &rows, const QString &suffix, int first) {
  int id = first;
  const auto name = [&](const char *stem) { return QString::fromLatin1(stem) + suffix; };
  const TCurvePoints three{{0, 1.23456789}, {1.5, 2}, {10, 3.14159265}};
  const TCurvePoints rotor{{0.1, 0.5}, {0.5, 0.25}, {1, 0.125}};
  const TCurvePoints fuseCurve{{100, 10}, {200, 1}, {1000, 0.01}};
  // Time-variant functions: wind with its units, torque without.
  rows.Key(id++, tcTimeVariantFunction, 1, name("TVF-W"), {{"INTVAL1", 2}, {"EXTRADATA1", VariableCurveBlob(three)}});
  rows.Key(id++, tcTimeVariantFunction, 0, name("TVF-T"), {{"EXTRADATA1", VariableCurveBlob({{0, 1}, {5, 0.5}})}});
  // Mechanical loads: a curve, three points, a law of speed squared.
  rows.Key(id++, tcMechanicalLoad, 0, name("ML-4"),
           {{"REALVAL6", 1.5}, {"INTVAL1", 4}, {"EXTRADATA1", VariableCurveBlob({{0, 0.2}, {50, 0.5}, {100, 1}})}});
  rows.Key(id++, tcMechanicalLoad, 0, name("ML-0"),
           {{"REALVAL6", 2.0}, {"INTVAL1", 0}, {"REALVAL1", 0.1}, {"REALVAL2", 0.5}, {"REALVAL3", 1.0},
            {"REALVAL4", 20.0}, {"REALVAL5", 80.0}});
  rows.Key(id++, tcMechanicalLoad, 0, name("ML-2"), {{"REALVAL6", 0.5}, {"INTVAL1", 2}, {"REALVAL1", 9.0}});
  // Machines with rotor curves.
  rows.Key(id++, tcInductionMachine, 1, name("IM"),
           {{"REALVAL1", 0.5}, {"REALVAL2", 0.4}, {"REALVAL3", 0.415}, {"REALVAL4", 50.0}, {"INTVAL3", 1},
            {"REALVAL13", 0.8}, {"INTVAL2", 1}, {"REALVAL5", 0.01}, {"REALVAL6", 0.1}, {"REALVAL7", 3.0}, {"INTVAL4", 1},
            {"EXTRADATA1", FixedPointBlob(rotor)}, {"EXTRADATA2", FixedPointBlob(rotor)}});
  rows.Key(id++, tcSynchronousMachine, 2, name("SM-1"),
           {{"INTVAL5", 1}, {"REALVAL1", 10.0}, {"REALVAL2", 8.0}, {"REALVAL3", 11.0}, {"REALVAL4", 50.0},
            {"REALVAL6", 0.2}, {"INTVAL4", 1}, {"EXTRADATA1", FixedPointBlob(rotor)},
            {"EXTRADATA2", FixedPointBlob(rotor)}});
  rows.Key(id++, tcSynchronousMachine, 2, name("SM-2"),
           {{"INTVAL5", 2}, {"REALVAL1", 10.0}, {"REALVAL3", 11.0}, {"INTVAL2", 1}, {"REALVAL22", 3.5},
            {"REALVAL13", 0.15}, {"REALVAL24", 0.03}, {"REALVAL20", 1.0}, {"REALVAL21", 1.2}});
  // Transformers: three windings, two of star and delta, a nameplate key rated in kVA.
  const int tx3 = id++;
  rows.Key(tx3, tcTransformer, 3, name("TX3W"), {{"INTVAL1", 2}, {"REALVAL1", 1.7}, {"REALVAL2", 0.1}});
  for (int w = 1; w <= 3; ++w)
    rows.Row(tx3, w, tcTransformer, 3,
             {{"REALVAL1", 10.0 * w}, {"REALVAL2", 132.0 / w}, {"INTVAL1", w == 3 ? 3 : 1}, {"REALVAL5", 5.0}});
  const int tx2 = id++;
  rows.Key(tx2, tcTransformer, 2, name("TX2W"),
           {{"INTVAL1", 2}, {"REALVAL1", 1.7}, {"REALVAL2", 0.1}, {"INTVAL3", 1}, {"REALVAL3", 0.5}, {"REALVAL4", 4.0}});
  rows.Row(tx2, 1, tcTransformer, 2, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"INTVAL1", 1}});
  rows.Row(tx2, 2, tcTransformer, 2, {{"REALVAL1", 1.0}, {"REALVAL2", 0.415}, {"INTVAL1", 3}, {"REALVAL3", 30.0}});
  const int txn = id++;
  rows.Key(txn, tcTransformer, 2, name("TXNP"),
           {{"INTVAL1", 2}, {"INTVAL2", 3}, {"INTVAL4", 1}, {"INTVAL5", 2}, {"REALVAL5", 6.0}, {"REALVAL6", 5.0},
            {"REALVAL7", 6.0}, {"REALVAL8", 5.0}, {"REALVAL9", 0.5}, {"REALVAL11", 1500.0}});
  rows.Row(txn, 1, tcTransformer, 2, {{"REALVAL1", 1.0}, {"REALVAL2", 11.0}, {"INTVAL1", 3}, {"REALVAL3", 30.0}});
  rows.Row(txn, 2, tcTransformer, 2, {{"REALVAL1", 1.0}, {"REALVAL2", 0.415}, {"INTVAL1", 1}});
  // Fuses: three ratings stored out of order with a log-log curve, none without.
  const QByteArray maker = ManufacturerBlob(QStringLiteral("Acme"));
  const int fuse = id++;
  rows.Key(fuse, tcProtectionDevice, 11, name("FUSE"),
           {{"REALVAL30", UnlistedManufacturer}, {"EXTRADATA1", maker}, {"REALVAL2", 12.0}, {"INTVAL2", 1},
            {"REALVAL1", 0.01}});
  for (double rating : {63.0, 40.0, 100.0})
    rows.Row(fuse, int(rating), tcProtectionDevice, 11, {{"REALVAL1", rating}, {"EXTRADATA1", FixedPointBlob(fuseCurve)}});
  rows.Key(id++, tcProtectionDevice, 11, name("FUSE-0"), {{"REALVAL2", 0.4}, {"INTVAL2", 0}, {"REALVAL1", 0.5}});
  // Breakers and the recloser with one rated curve each.
  const std::pair<int, const char *> breakers[] = {{16, "MCB"}, {13, "ARC"}, {12, "CB-IR"}, {14, "CB-DAR"}, {15, "CB-MCCB"}};
  for (const auto &[subclass, stem] : breakers) {
    const int key = id++;
    rows.Key(key, tcProtectionDevice, subclass, name(stem),
             {{"REALVAL2", 11.0}, {"INTVAL3", 2}, {"REALVAL3", 6.0}, {"REALVAL4", 0.9}, {"REALVAL5", 250.0},
              {"INTVAL2", 0}});
    rows.Row(key, 1, tcProtectionDevice, subclass, {{"REALVAL1", 630.0}, {"EXTRADATA1", FixedPointBlob(fuseCurve)}});
  }
  // Relays: IEC phase only and not directional; time multiplier curves as rows and as a range;
  // an equation holding a quote.
  rows.Key(id++, tcProtectionDevice, 4, name("IEC"),
           {{"REALVAL1", 1.0}, {"INTVAL2", 0}, {"REALVAL7", 1.1}, {"REALVAL6", 20.0}, {"REALVAL21", 1.05},
            {"REALVAL29", 1.0}, {"INTVAL5", 0}, {"INTVAL3", 3}, {"REALVAL2", 0.14}, {"REALVAL3", 0.02},
            {"REALVAL9", 0.5}, {"REALVAL8", 2.5}, {"REALVAL10", 0.05}, {"REALVAL12", 0.05}, {"REALVAL11", 1.0},
            {"REALVAL13", 0.025}, {"REALVAL4", 9.0}, {"INTVAL4", 0}});
  const int multi = id++;
  rows.Key(multi, tcProtectionDevice, 4000, name("MTM"),
           {{"REALVAL29", 1.0}, {"INTVAL3", 1}, {"INTVAL4", 1}, {"REALVAL20", 5.0}, {"REALVAL1", 0.5}, {"REALVAL2", 2.0},
            {"REALVAL3", 0.1}, {"INTVAL2", 0}});
  rows.Row(multi, 1, tcProtectionDevice, 4000, {{"REALVAL1", 0.5}, {"EXTRADATA1", FixedPointBlob(fuseCurve)}});
  rows.Row(multi, 2, tcProtectionDevice, 4000, {{"REALVAL1", 0.1}, {"EXTRADATA1", FixedPointBlob(fuseCurve)}});
  const int single = id++;
  rows.Key(single, tcProtectionDevice, 4000, name("STM"),
           {{"REALVAL29", 1.0}, {"REALVAL5", 1.0}, {"REALVAL1", 0.5}, {"REALVAL2", 2.0}, {"REALVAL3", 0.1},
            {"REALVAL6", 0.05}, {"REALVAL7", 1.0}, {"REALVAL8", 0.05}, {"INTVAL2", 1}, {"REALVAL4", 0.2}});
  rows.Row(single, 1, tcProtectionDevice, 4000, {{"REALVAL1", 1.0}, {"EXTRADATA1", FixedPointBlob(fuseCurve)}});
  rows.Row(single, 2, tcProtectionDevice, 4000, {{"REALVAL1", 0.5}, {"EXTRADATA1", FixedPointBlob(fuseCurve)}});
  QByteArray equation = QByteArrayLiteral("TS*0.14/(M^0.02-1) \"SI\"");
  equation.resize(81, '\0');
  rows.Key(id++, tcProtectionDevice, 400, name("EQU"),
           {{"REALVAL8", 1.1}, {"REALVAL9", 20.0}, {"REALVAL29", 1.0}, {"REALVAL2", 0.5}, {"REALVAL3", 2.5},
            {"REALVAL4", 0.05}, {"REALVAL5", 0.05}, {"REALVAL6", 1.0}, {"REALVAL7", 0.025}, {"EXTRADATA2", equation}});
  // A multi-stage relay: the first stage picked up by the second, definite-time curves; the
  // second picked up by the device, instantaneous curves.
  // Their curves take the stage's current setting, so no curve has a setting of its own.
  TMsStageSpec low{QStringLiteral("I>")};
  low.CurveType = ctDefiniteTime;
  low.Curves = 2;
  low.PickupSource = 2;
  TMsStageSpec high = low;
  high.Name = QStringLiteral("I>>");
  high.PickupSource = MsPickupDevice;
  high.CurveType = ctInstantaneous;
  auto relay = MakeLibraryDevice<TMsDevice_Relay>({low, high});
  for (int s = 0; s < relay->Stages().Count(); ++s) {
    TMsStage *stage = relay->GetStage(s);
    for (int c = 0; c < stage->Curves().Count(); ++c)
      stage->GetCurve(c)->CurrentSetting().Assign(stage->Setting());
  }
  relay->DeviceRating = 5;
  relay->NumberOfElements = 3;
  rows.Device(*relay, id++, name("MSR"));
  // A thermal-magnetic trip unit whose only base current multiplier is 1.
  auto unit = MakeTripUnit(18);
  rows.Device(*unit, id++, name("TU"));
  // An air breaker without current ratings whose combination has no earth unit.
  auto breaker = BreakerRecord(id++, name("ACB"), 1);
  rows.Breaker(*breaker, {{QStringLiteral("Main"), QStringLiteral("Phase only"), id - 2, 0, {400, 630}}});
  return id;
}
