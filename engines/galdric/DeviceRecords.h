#pragma once
// The device records of the Load entries turned into the core's devices. Every record is
// checked as it arrives (link counts with their arrays, curve points 0 to 50 in rising current,
// finite positive settings): a record that fails raises a coded error naming the device, and
// nothing beyond what the record holds is read.

#include "engines/common/EngineError.h"
#include "engines/galdric/DeviceStages.h"
#include "engines/galdric/OperatingTimes.h"
#include "engines/galdric/GaldricRecords.h"

#include <string>
#include <vector>

namespace galdric {

// Error codes of the entries (ResultColumns.md).
inline constexpr int32_t kErrorNullArgument = 1;
inline constexpr int32_t kErrorNotSetUp = 2;
inline constexpr int32_t kErrorBadSetup = 3;
inline constexpr int32_t kErrorNoResults = 4;
inline constexpr int32_t kErrorFiles = 5;
inline constexpr int32_t kErrorInternal = 6;
inline constexpr int32_t kErrorBadMode = 7;
inline constexpr int32_t kErrorBadBlock = 8;
inline constexpr int32_t kErrorNoElement = 9;
inline constexpr int32_t kErrorBadRecord = 10;
inline constexpr int32_t kErrorUnknownKind = 11;
inline constexpr int32_t kErrorNotAvailable = 12; // no longer given: kept so that the numbers stay
inline constexpr int32_t kErrorBadPath = 13;
inline constexpr int32_t kErrorFaultType = 14;
inline constexpr int32_t kErrorSingular = 15;
inline constexpr int32_t kErrorOrder = 16;
inline constexpr int32_t kErrorTables = 17;
inline constexpr int32_t kErrorArcFlash = 18;

// The type code of a protection device's element row.
inline constexpr int32_t ProtectionDeviceTypeCode = 11;

// The blocks a relay's stage flags set, in block order: the engine's flag value of each
// element, in the order of the row's bits 1, 2, 4, 16, 32, 64, 8.
inline constexpr int32_t RelayBlockFlags[] = {1, 4, 2, 8, 16, 32, 64};

// The text of a fixed field, blanks at its end taken off.
std::string FixedText(const char *field, int width);

Device DeviceFromStdRelay(const TStdRelayRec &rec);
Device DeviceFromEquRelay(const TEquRelayRec &rec);
Device DeviceFromMpRelay(const TMpRelayRec &rec);
// The multi-stage relay's and the trip unit's elements come from their stage lists, which the
// records do not carry (MultiStageElements).
Device DeviceFromMsRelay(const TMsRelayRec &rec, std::vector<DeviceElement> elements);
Device DeviceFromTripUnit(const TTripUnitRec &rec, std::vector<DeviceElement> elements);
Device DeviceFromNonIdmt(const TNonIdmtDeviceRec &rec, DeviceKind kind);

// The elements of a multi-stage device, each timed by the whole stage list: the blocks its stage
// flags set (a relay, as its record gives them), or with no flags L1, L2 and L3 for a phase
// device and the residual for an earth one (a trip unit).
std::vector<DeviceElement> MultiStageElements(const std::string &device, int32_t flags, bool earth,
                                              const std::vector<StageCurve> &stages);

// A curve of points, amperes and seconds, as a multi-point stage; refused (naming the
// device) when a point is not positive and finite or the currents do not rise.
StageCurve MultiPointStage(const std::string &device, const float *amperes, const float *seconds, int count,
                           double pickupA);

} // namespace galdric
