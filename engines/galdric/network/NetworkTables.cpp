#include "engines/galdric/network/NetworkTables.h"

#include "engines/galdric/DeviceRecords.h"
#include "foundation/KavroDBTables.h"
#include "foundation/NetLibrary.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"

#include <cmath>

namespace galdric {

namespace {

constexpr int32_t CableTypeCode = 3;

std::string Utf8(const QString &text) { return text.toStdString(); }

// The stages that are on, each timed by the device instance itself: its curve with the stage's
// minimum time, current limit and the cut-off its interlocking gives.
std::vector<StageCurve> StagesOf(const std::shared_ptr<TMsNetDevice> &device, const std::string &name) {
  std::vector<StageCurve> stages;
  for (int i = 0; i < device->StageCount(); ++i) {
    const TMsNetStage *stage = device->GetStage(i);
    TMsCurve *curve = stage->GetCurve();
    if (!stage->On() || !curve)
      continue;
    StageCurve c;
    c.Law = StageLaw::Characteristic;
    c.PickupA = curve->Curve().Cs();
    c.Setting = stage->Cs();
    c.TimeMultiplier = stage->Ts();
    c.Characteristic = std::make_shared<const StageTimeFunction>(
        [device, i](double amperes) { return device->GetStage(i)->GetOperatingTime(amperes); });
    stages.push_back(std::move(c));
  }
  if (stages.empty())
    throw EngineCodedError(kErrorBadRecord, "device " + name + ": no stage of its stage list is on");
  return stages;
}

} // namespace

struct NetworkTables::Parts {
  int32_t networkId = 0, stateId = 0;
  std::unique_ptr<TTable_ED> elements;
  std::unique_ptr<TNetLibrary> libraries;

  TTable_ED &elementTable() {
    if (!elements) {
      elements = std::make_unique<TTable_ED>(networkId, stateId);
      elements->SetReadOnly(true);
      elements->SetRaiseErrorIfNotFound(false);
    }
    return *elements;
  }

  [[noreturn]] void unreadable(const std::exception &e) {
    throw EngineCodedError(kErrorTables, "the tables of network " + std::to_string(networkId) + ", data state " +
                                             std::to_string(stateId) + " cannot be read: " + Utf8(MessageOf(e)));
  }

  // The device's live row, then its library key made current; the instance loads from both.
  void load(TMsNetDevice &device, int32_t seqno, const std::string &name) {
    TTable_ED &ed = elementTable();
    try {
      ed.LocateElement(ProtectionDeviceTypeCode, seqno);
    } catch (const std::exception &e) {
      unreadable(e);
    }
    if (!ed.ElementFound())
      throw EngineCodedError(kErrorNoElement, "device " + name + ": no row of the network's protection devices has "
                                                  "sequence number " + std::to_string(seqno));
    try {
      if (!libraries)
        libraries = std::make_unique<TNetLibrary>(networkId);
      libraries->LocateKey(ed.FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                           ed.FieldByName(QStringLiteral("KEY1CODE")).AsInteger(), 0);
      device.LoadFromRecords(ed, *libraries->CurrentKeyTable, *libraries->CurrentDataTable);
    } catch (const std::exception &e) {
      throw EngineCodedError(kErrorBadRecord, "device " + name + ": its stages cannot be read: " + Utf8(MessageOf(e)));
    }
    if (!device.HasReferenceCurrent())
      throw EngineCodedError(kErrorBadRecord, "device " + name + ": its stages have no pick-up (no reference current)");
  }
};

NetworkTables::NetworkTables(int32_t networkId, int32_t stateId) : d(std::make_unique<Parts>()) {
  d->networkId = networkId;
  d->stateId = stateId;
}

NetworkTables::~NetworkTables() = default;

std::vector<DeviceElement> NetworkTables::msRelayElements(const TMsRelayRec &rec) {
  const std::string name = FixedText(rec.ElementName, NameWidth);
  auto relay = std::make_shared<TMsNetDevice_Relay>();
  d->load(*relay, rec.Seqno, name);
  return MultiStageElements(name, rec.StageFlags, relay->EarthElement, StagesOf(relay, name));
}

std::vector<DeviceElement> NetworkTables::tripUnitElements(const TTripUnitRec &rec) {
  const std::string name = FixedText(rec.ElementName, NameWidth);
  auto unit = std::make_shared<TMsNetDevice_TripUnit>();
  d->load(*unit, rec.Seqno, name);
  return MultiStageElements(name, 0, unit->EarthElement, StagesOf(unit, name));
}

std::vector<CableWithstand> NetworkTables::cables(std::vector<std::string> &notes) {
  std::vector<CableWithstand> out;
  TTable_ED &ed = d->elementTable();
  try {
    ed.Close();
    ed.Open();
  } catch (const std::exception &e) {
    d->unreadable(e);
  }
  TWithstandCurveColl curves(d->networkId);
  for (ed.First(); !ed.Eof(); ed.Next()) {
    if (ed.FieldByName(QStringLiteral("TYPECODE")).AsInteger() != CableTypeCode ||
        ed.FieldByName(QStringLiteral("RECTYPE")).AsInteger() != 0)
      continue;
    const int32_t seqno = ed.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    const std::string name = Utf8(ed.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().trimmed());
    try {
      auto *cable = static_cast<TWithstandCurve_Cable *>(curves.Add(ed));
      const double rating = cable->GetRatingCurrent();
      const double i2t = cable->Conductor.I2t();
      if (!cable->Defined || !(rating > 0) || !(i2t > 0) || !std::isfinite(i2t)) {
        notes.push_back("cable " + name + ": its library data give no withstand; not assessed");
        continue;
      }
      out.push_back({seqno, rating, i2t});
    } catch (const std::exception &e) {
      notes.push_back("cable " + name + ": " + Utf8(MessageOf(e)) + "; not assessed");
    }
  }
  return out;
}

} // namespace galdric
