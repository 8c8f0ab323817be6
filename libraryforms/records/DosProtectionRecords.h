#pragma once

#include "engines/curves/IecCurves.h"
#include "library/core/DosLibRecords.h"
#include "protection/models/core/MpCurveData.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// Protection devices of the old DOS libraries and networks turned into library data rows.
// The conversion reads the whole device (its main record and every curve record) before
// anything is written, so a damaged device is refused whole and the converter skips it.

// The values of one data row: REALVAL1 to REALVAL30 and INTVAL1 to INTVAL5 (unset columns
// stay empty), the multi-point curve of a curve row (EXTRADATA1) and the record number.
struct TLibDataValues {
  int RecNumber = 0;
  std::array<std::optional<double>, 30> Real{};
  std::array<std::optional<int>, 5> Int{};
  std::optional<TMpCurveBlock> Curve;
  std::optional<double> &RealVal(int n) { return Real[size_t(n - 1)]; }
  std::optional<int> &IntVal(int n) { return Int[size_t(n - 1)]; }
  const std::optional<double> &RealVal(int n) const { return Real[size_t(n - 1)]; }
  const std::optional<int> &IntVal(int n) const { return Int[size_t(n - 1)]; }
};

class TTable;
// Writes the set values of the row into the table's current (inserted) row.
void FillLibDataValues(TTable &data, const TLibDataValues &values);

// A converted device: its class (the key's subclass), the main row and the curve rows.
struct TDosProtectionDevice {
  int DeviceClass = 0;
  TLibDataValues Main;
  std::vector<TLibDataValues> Curves;
};

// Reads a curve held in chained records into the multi-point block: the record linked from
// the chain's current one holds the curve code and the point count n at its first two values;
// the n first values, the n second values and the trailing value follow, four bytes each as
// stored. No linked record gives nullopt; a count outside 0 to 50, or a chain that ends
// inside the curve or loops, is damage (EDosLibRecord). The chain then stands on the record
// that held the trailing value, so that the next curve continues from there.
std::optional<TMpCurveBlock> ReadDosMultiPointCurve(TDosRecordChain &chain);

// The device classes of the DOS protection devices.
inline constexpr int DosClassRelay = 4;
inline constexpr int DosClassMultiPointRelay = 4000;
inline constexpr int DosClassFuse = 11;
inline constexpr int DosClassCircuitBreaker = 12;
inline constexpr int DosClassArc = 13;

// Why a device was not converted: the number of its conversion message (type code 11's
// messages: 1 unknown class, 2 main row, 3 network record, 4 curve row, 6 library key,
// 7 network conversion) and the texts for its placeholders.
class EDosConversion : public EDosLibRecord {
public:
  EDosConversion(int number, const QString &text, QString first = QString(), QString second = QString())
      : EDosLibRecord(text), Number(number), First(std::move(first)), Second(std::move(second)) {}
  int Number;
  QString First;
  QString Second;
};

// The class of a DOS library key from the second character of its name; 0 when the
// character names no class. An inverse-time relay whose record says 4000 at byte 112 is the
// multi-point relay.
int DosProtectionClass(const QString &dosKeyName, const TDosBytes &libRecord);

// The relay's curve type from its time constants (k, a) of the phase and earth stages:
// the IEC 60255 curve whose constants match, 4 for any other pair or for stages that differ.
int DosRelayCurveType(double phaseK, double phaseA, double earthK, double earthA, int stages, int earthStage);

// A device of a DOS library from its 128-byte record and the file that holds its curve
// records. EDosConversion when it cannot be converted whole.
TDosProtectionDevice ConvertDosProtectionLibRecord(const QString &dosKeyName, const TDosBytes &libRecord,
                                                   const TDosLibFile &file);

// A device of an old DOS network from its 144-byte element record, with the name its key
// starts from ("PD_FUSE001", ...) and the record's type code.
struct TDosNetworkDevice {
  TDosProtectionDevice Device;
  QString KeyName;
  int TypeCode = 0;
};
TDosNetworkDevice ConvertDosProtectionNetRecord(const TDosBytes &netRecord);
