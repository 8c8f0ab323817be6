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
