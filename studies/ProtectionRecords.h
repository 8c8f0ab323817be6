#pragma once
// The element readers of the protection devices: each builds the protection engine's record of
// one device kind from the device's element row (ED), the data row (LD) and key row (KT) of its
// library key, and what the protection module works out beforehand (the stage flags, the link
// records, the key's curve setting range, the curve at a setting). Like the other element
// readers they are the only study code that names the rows' value columns; the module fills,
// passes and frees the records without naming one.

#include "engines/galdric/GaldricRecords.h"
#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QByteArray;
class TDataSet;
class TNetLibrary;
class TTable_ED;

// A device whose record cannot be built: its curve row is damaged, its breaker is missing.
KAVRO_EXCEPTION(EProtectionRecord, Exception)

// The data row (record 0) of a library key, by the library's number and the key code.
using TKeyDataAt = std::function<TDataSet &(int library, int32_t keyCode)>;
// The device key's curve at a setting, built by the module and owned by it until the record has
// been passed.
using TCurveAt = std::function<galdric::TMpCurveRec *(float setting)>;

// The setting range of a multi-point key's curves.
struct TCurveSettingRange {
  float Low = 0;
  float High = 0;
};

// Key data rows located through the network's libraries.
TKeyDataAt KeyDataOf(TNetLibrary &libraries);

// An element the device operates: a bus section stands for itself, a circuit breaker (INTVAL3
// not 0) takes its REALVAL3 from its key's data row.
galdric::TProtLinkRec BuildProtLinkRec(TDataSet &element, const TKeyDataAt &keyDataAt);

galdric::TStdRelayRec BuildStdRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                                       std::span<galdric::TProtLinkRec> links);
// The equation is the key's user-defined relay equation.
galdric::TEquRelayRec BuildEquRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                                       std::span<galdric::TProtLinkRec> links);
// A key whose data row's REALVAL5 reads as 1 gives its own range (REALVAL6 to REALVAL7) and the
// two settings as the curves' factors; any other takes keyRange and factors of 1. The first
// curve is left out when the stage flags are 64, the second when they are below 64.
galdric::TMpRelayRec BuildMpRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                                     std::span<galdric::TProtLinkRec> links, TCurveSettingRange keyRange,
                                     const TCurveAt &curveAt);
galdric::TMsRelayRec BuildMsRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                                     std::span<galdric::TProtLinkRec> links);
// The breaker is the trip unit's parent row, located on breakers (a cursor of its own); its
// key is its KEY1CODE in the library the trip unit's KEY1LIB names. kt is read before the
// breaker's key is located, since that may move the library's cursors.
galdric::TTripUnitRec BuildTripUnitRec(TDataSet &ed, TDataSet &kt, TTable_ED &breakers, const TKeyDataAt &keyDataAt);
// Fuses, moulded-case and miniature breakers, breakers with an integral relay or a direct
// release and arc devices, with the key's curve at the setting.
galdric::TNonIdmtDeviceRec BuildNonIdmtDeviceRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, const TCurveAt &curveAt);

// The engine's curve from a library curve row's 416 bytes (the count at bytes 4 to 7, the arrays
// from bytes 8 and 208). A count outside 0 to 50 is refused, naming the device: the engine reads
// as many points as the count says.
galdric::TMpCurveRec MpCurveRecFromRow(const QByteArray &curveRow, const QString &deviceName);

// --- What the protection module reads of the rows beside the records ---

// A protection device's row as the load walks it.
struct TProtectionDeviceRow {
  int32_t SeqNo = 0;
  int32_t Kind = 0;       // the device kind: 4, 40, 400, 4000 relays, 11 to 19 fuse-type and trip units
  bool Deleted = false;   // a deleted row of the data state
  bool InService = false;
  QString Name;
  int32_t Library = 0;    // the first library key
  int32_t KeyCode = 0;
  int32_t ParentSeq = 0;  // a trip unit's breaker
};
TProtectionDeviceRow ReadProtectionDeviceRow(TDataSet &ed);

// The engine's stage flags of a relay from the row's stage bits (the low seven): the row's
// bits 1, 4, 2, 16, 32, 64, 8 become 1, 2, 4, 8, 16, 32, 64.
int32_t ReadStageFlags(TDataSet &ed);
// The row's stage bits as stored.
int32_t ReadStageBits(TDataSet &ed);
// A trip unit's own element only (its INTVAL4 set): one group of results.
bool ReadTripUnitSingleElement(TDataSet &ed);

// A live circuit breaker: not deleted and of a breaker kind.
bool ReadLiveCircuitBreaker(TDataSet &ed);
// A switch that has a trip unit attached.
bool ReadBreakerHasTripUnit(TDataSet &ed);

// The number of windings of a transformer's row.
int32_t ReadWindingCount(TDataSet &tx);

// A synchronous machine's two reactances for the protection engine under reactance option 2 or
// 3, from its key's data row: none for a machine whose data is not of the detailed model (4), or
// one not marked for it unless the option applies to the simple model too.
struct TMachineReactances {
  int32_t SeqNo = 0;
  float First = 0;
  float Second = 0;
};
// A grid infeed's row among the synchronous machines.
bool IsInfeedMachineRow(TDataSet &machine);
std::optional<TMachineReactances> ReadMachineReactances(TDataSet &machine, TDataSet &data, int option,
                                                        bool applyToSimpleModel);

// A multi-point key's curve rows: the setting a row gives its curve for, whether the key is its
// own curve (the first row then serves every setting), and the row's stored curve.
float ReadCurveSetting(TDataSet &ld);
bool ReadSingleCurveKey(TDataSet &ld);
QByteArray ReadCurveRow(TDataSet &ld);
