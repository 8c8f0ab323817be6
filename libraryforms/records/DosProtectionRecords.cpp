#include "libraryforms/records/DosProtectionRecords.h"

#include <cmath>

namespace {

// A REALVAL column and the byte of the record its single comes from.
struct TRealFrom {
  int Column;
  int Offset;
};
// A REALVAL column and the value it takes.
struct TRealValue {
  int Column;
  double Value;
};

// The inverse-time relay of a DOS library record.
constexpr TRealFrom RelayLibColumns[] = {{1, 32},  {2, 36},  {3, 40},  {4, 44},  {5, 48},  {6, 52},  {7, 56},
                                         {8, 68},  {9, 64},  {10, 72}, {11, 80}, {12, 76}, {13, 84}, {14, 92},
                                         {15, 88}, {16, 96}, {17, 104}, {18, 100}, {19, 108}};
// The multi-point relay of a DOS library record.
constexpr TRealFrom MultiPointRelayLibColumns[] = {{1, 64}, {2, 68}, {3, 72}, {4, 120}};
// The inverse-time relay of a DOS network record: the settings it kept and the values every
// converted relay starts with.
constexpr TRealFrom RelayNetColumns[] = {{2, 92}, {3, 96}, {4, 100}, {5, 104}, {6, 108}, {7, 112}, {21, 112}};
constexpr TRealValue RelayNetValues[] = {{1, 1.0},   {8, 21.0},  {9, 0.1},   {10, 0.1},  {11, 10.01},
                                         {12, 0.01}, {13, 1.0},  {14, 21.0}, {15, 0.1},  {16, 0.1},
                                         {17, 10.01}, {18, 0.01}, {19, 1.0}, {20, 1.0}};

// The relay stages are present when all their settings are above zero.
constexpr int PhaseStageColumns[] = {2, 3, 8, 9, 11, 12};
constexpr int EarthStageColumns[] = {4, 5, 14, 15, 17, 18};

constexpr int OtherCurveType = 4;
constexpr double RatioTolerance = 1e-6;

// The classes by the second character of a DOS key's name, counted from 1.
constexpr const char *DosClassLetters = "VHCIZYD   FMA       ";
constexpr int MultiPointRelayMarkOffset = 112;

// The built curves: where their values come from in the record they are built from.
struct TBuiltCurve {
  int CodeOffset;     // REALVAL1 and the block's code
  int TrailingOffset; // REALVAL8 and the block's trailing value; -1 for none (zero)
  std::vector<int> X;
  std::vector<double> FixedY; // fixed second values, or
  int YTimesThousand;         // the first second value is 1000 times this byte's value,
  std::vector<int> Y;         // the others are these bytes
  // For the arc device the first values after the first are the code times these factors.
  std::vector<double> XFactorsOfCode;
};

const TBuiltCurve FuseLibCurve{0, 28, {24, 20, 16, 12, 8, 4}, {10000, 100, 10, 1, 0.1, 0.01}, -1, {}, {}};
const TBuiltCurve BreakerLibCurve{0, 68, {32, 28, 24, 20, 16, 16, 12, 8, 4}, {}, 64, {64, 60, 56, 52, 48, 44, 40, 36}, {}};
const TBuiltCurve ArcLibCurve{32, -1, {68}, {}, 64, {64, 60, 56, 52, 48, 44, 40, 36}, {2, 4, 10, 20, 40, 100, 200, 400}};
const TBuiltCurve FuseNetCurve{48, 88, {80, 76, 72, 68, 64, 60}, {10000, 100, 10, 1, 0.1, 0.01}, -1, {}, {}};
const TBuiltCurve BreakerNetCurve{48, 128, {88, 84, 80, 76, 72, 72, 68, 64, 60}, {}, 120,
                                  {120, 116, 112, 108, 104, 100, 96, 92}, {}};
const TBuiltCurve ArcNetCurve{48, -1, {88}, {}, 84, {84, 80, 76, 72, 68, 64, 60, 56}, {2, 4, 10, 20, 40, 100, 200, 400}};

// The arc device's curve row takes REALVAL8 from a byte of its own although the block has
// no trailing value.
struct TBuiltCurveRow {
  const TBuiltCurve *Curve;
  int Real8Offset;
};

void SetTrailing(TMpCurveBlock &block, uint32_t word) {
  for (int i = 0; i < 4; ++i)
    block.Trailing[i] = uint8_t((word >> (8 * i)) & 0xFFu);
}

int32_t CodeOf(uint32_t word) { return int32_t(word); }

constexpr int FirstCurveValue = 2; // after the curve's code and count

void CheckPointCount(int32_t count) {
  if (count < 0 || count > MpMaxPoints)
    throw EDosLibRecord(
        QStringLiteral("The multi-point curve has %1 points; a curve holds 0 to %2.").arg(count).arg(MpMaxPoints));
}

bool SameRatio(double a, double b) { return std::fabs(a - b) <= RatioTolerance; }

void TakeReals(TLibDataValues &row, const TDosBytes &record, const TRealFrom *begin, const TRealFrom *end) {
  for (const TRealFrom *c = begin; c != end; ++c)
    row.RealVal(c->Column) = double(record.Single(c->Offset));
}

bool AllAboveZero(const TLibDataValues &row, const int *begin, const int *end) {
  for (const int *c = begin; c != end; ++c)
    if (!(row.RealVal(*c).value_or(0) > 0))
      return false;
  return true;
}

// DOS fuse and breaker curve kinds 1, 2, 3 are stored the other way round.
int MapDosCurveKind(int32_t dosKind) {
  switch (dosKind) {
  case 1: return 3;
  case 2: return 2;
  case 3: return 1;
  default: return 3;
  }
}

void SetRelayStagesAndCurve(TLibDataValues &row) {
  const int earthStage = AllAboveZero(row, std::begin(EarthStageColumns), std::end(EarthStageColumns)) ? 1 : 0;
  const int stages = (AllAboveZero(row, std::begin(PhaseStageColumns), std::end(PhaseStageColumns)) ? 3 : 0) + earthStage;
  row.IntVal(3) = stages;
  row.IntVal(5) = earthStage;
  row.IntVal(2) = DosRelayCurveType(row.RealVal(2).value_or(0), row.RealVal(3).value_or(0), row.RealVal(4).value_or(0),
                                    row.RealVal(5).value_or(0), stages, earthStage);
}

TLibDataValues CurveRow(int recNumber, const TMpCurveBlock &curve, bool real8) {
  TLibDataValues row;
  row.RecNumber = recNumber;
  row.RealVal(1) = double(WordSingle(uint32_t(curve.Code)));
  if (real8)
    row.RealVal(8) = row.RealVal(1);
  row.Curve = curve;
  return row;
}

TLibDataValues BuildCurveRow(int recNumber, const TBuiltCurve &built, const TDosBytes &record, int real8Offset) {
  TMpCurveBlock curve;
  curve.Code = CodeOf(record.Word(built.CodeOffset));
  const float code = record.Single(built.CodeOffset);
  curve.Count = int32_t(built.X.size() + built.XFactorsOfCode.size());
  size_t i = 0;
  for (int offset : built.X)
    curve.X[i++] = record.Single(offset);
  for (double factor : built.XFactorsOfCode)
    curve.X[i++] = code * float(factor);
  i = 0;
  if (built.YTimesThousand >= 0)
    curve.Y[i++] = 1000.0f * record.Single(built.YTimesThousand);
  for (double y : built.FixedY)
    curve.Y[i++] = float(y);
  for (int offset : built.Y)
    curve.Y[i++] = record.Single(offset);
  if (built.TrailingOffset >= 0)
    SetTrailing(curve, record.Word(built.TrailingOffset));
  TLibDataValues row;
  row.RecNumber = recNumber;
  row.RealVal(1) = double(code);
  row.RealVal(8) = double(record.Single(real8Offset));
  row.Curve = curve;
  return row;
}

TLibDataValues FillLibMainRow(int deviceClass, const TDosBytes &record) {
  TLibDataValues row;
  switch (deviceClass) {
  case DosClassRelay:
    TakeReals(row, record, std::begin(RelayLibColumns), std::end(RelayLibColumns));
    row.RealVal(20) = 1.0;
    row.RealVal(21) = row.RealVal(7);
    row.IntVal(4) = 0;
    SetRelayStagesAndCurve(row);
    break;
  case DosClassMultiPointRelay:
    row.IntVal(1) = record.Int16(114);
    row.IntVal(2) = record.Int16(116);
    row.IntVal(3) = 4;
    row.IntVal(4) = 0;
    row.IntVal(5) = 1;
    TakeReals(row, record, std::begin(MultiPointRelayLibColumns), std::end(MultiPointRelayLibColumns));
    break;
  case DosClassFuse:
  case DosClassCircuitBreaker:
    row.IntVal(1) = record.Int32(32);
    row.IntVal(2) = MapDosCurveKind(record.Int32(36));
    row.RealVal(1) = double(record.Single(40));
    break;
  case DosClassArc:
    row.IntVal(1) = 1;
    row.IntVal(2) = 3;
    row.RealVal(1) = 0.0;
    break;
  default:
    break;
  }
  return row;
}

void CheckCurveCount(int count, const TDosLibFile &file) {
  // Every curve needs a record of its own, so a count beyond the file is damage.
  if (count < 0 || count > file.RecordCount())
    throw EDosLibRecord(QStringLiteral("The device claims %1 curves in a file of %2 records.")
                            .arg(count)
                            .arg(file.RecordCount()));
}

std::vector<TLibDataValues> ChainedCurveRows(int count, const TDosBytes &main, const TDosLibFile &file, bool real8) {
  CheckCurveCount(count, file);
  std::vector<TLibDataValues> rows;
  TDosRecordChain chain(file, main);
  for (int n = 1; n <= count; ++n) {
    const std::optional<TMpCurveBlock> curve = ReadDosMultiPointCurve(chain);
    if (!curve)
      throw EDosLibRecord(QStringLiteral("Curve %1 of %2 has no record.").arg(n).arg(count));
    rows.push_back(CurveRow(n, *curve, real8));
  }
  return rows;
}

std::vector<TLibDataValues> BuiltCurveRows(int count, const TBuiltCurve &built, const TDosBytes &main,
                                           const TDosLibFile &file) {
  CheckCurveCount(count, file);
  std::vector<TLibDataValues> rows;
  TDosRecordChain chain(file, main);
  for (int n = 1; n <= count; ++n) {
    if (!chain.Follow())
      throw EDosLibRecord(QStringLiteral("Curve %1 of %2 has no record.").arg(n).arg(count));
    rows.push_back(BuildCurveRow(n, built, chain.Record(), built.TrailingOffset));
  }
  return rows;
}

// Curves whose code word at byte 44 is above 1000 are kept as multi-point curves.
constexpr int ChainedCurveMark = 1000;

std::vector<TLibDataValues> LibCurveRows(int deviceClass, const TDosBytes &main, const TDosLibFile &file) {
  switch (deviceClass) {
  case DosClassFuse:
  case DosClassCircuitBreaker: {
    const int count = main.Int32(32);
    if (main.Int32(44) > ChainedCurveMark)
      return ChainedCurveRows(count, main, file, true);
    return BuiltCurveRows(count, deviceClass == DosClassFuse ? FuseLibCurve : BreakerLibCurve, main, file);
  }
  case DosClassArc:
    return {BuildCurveRow(1, ArcLibCurve, main, 72)};
  case DosClassMultiPointRelay:
    return ChainedCurveRows(main.Int16(114), main, file, false);
  default:
    return {};
  }
}

} // namespace

std::optional<TMpCurveBlock> ReadDosMultiPointCurve(TDosRecordChain &chain) {
  if (!chain.Follow())
    return std::nullopt;
  TMpCurveBlock curve;
  curve.Code = CodeOf(chain.Record().Word(0));
  curve.Count = chain.Record().Int32(4);
  CheckPointCount(curve.Count);
  chain.SeekValue(FirstCurveValue);
  for (int i = 0; i < curve.Count; ++i)
    curve.X[i] = WordSingle(chain.NextWord());
  for (int i = 0; i < curve.Count; ++i)
    curve.Y[i] = WordSingle(chain.NextWord());
  SetTrailing(curve, chain.NextWord());
  return curve;
}

int DosProtectionClass(const QString &dosKeyName, const TDosBytes &libRecord) {
  if (dosKeyName.size() < 2)
    return 0;
  const int position = int(QString::fromLatin1(DosClassLetters).indexOf(dosKeyName.at(1))) + 1;
  if (position == DosClassRelay && libRecord.Int16(MultiPointRelayMarkOffset) == DosClassMultiPointRelay)
    return DosClassMultiPointRelay;
  return position;
}

int DosRelayCurveType(double phaseK, double phaseA, double earthK, double earthA, int stages, int earthStage) {
  double k = phaseK;
  double a = phaseA;
  if (earthStage == 1 && stages == 1) {
    k = earthK;
    a = earthA;
  } else if (stages == 4 && !(SameRatio(phaseK, earthK) && SameRatio(phaseA, earthA))) {
    return OtherCurveType;
  }
  for (int type = 0; type < int(std::size(IecCurves)); ++type)
    if (SameRatio(k, IecCurves[type].K) && SameRatio(a, IecCurves[type].N))
      return type;
  return OtherCurveType;
}

TDosProtectionDevice ConvertDosProtectionLibRecord(const QString &dosKeyName, const TDosBytes &libRecord,
                                                   const TDosLibFile &file) {
  TDosProtectionDevice device;
  try {
    device.DeviceClass = DosProtectionClass(dosKeyName, libRecord);
  } catch (const EDosLibRecord &e) {
    throw EDosConversion(2, e.Message(), dosKeyName);
  }
  if (device.DeviceClass == 0)
    throw EDosConversion(1, QStringLiteral("The device class of %1 is not known.").arg(dosKeyName), dosKeyName);
  try {
    device.Main = FillLibMainRow(device.DeviceClass, libRecord);
  } catch (const EDosLibRecord &e) {
    throw EDosConversion(2, e.Message(), dosKeyName);
  }
  try {
    device.Curves = LibCurveRows(device.DeviceClass, libRecord, file);
  } catch (const EDosLibRecord &e) {
    throw EDosConversion(4, e.Message(), dosKeyName);
  }
  return device;
}

namespace {

struct TNetClass {
  int DeviceClass;
  const char *KeyName;
  const TBuiltCurve *Curve;
  int Real8Offset;
};
const TNetClass NetClasses[] = {{DosClassRelay, "PD_IDMTL001", nullptr, 0},
                                {DosClassFuse, "PD_FUSE001", &FuseNetCurve, 88},
                                {DosClassCircuitBreaker, "PD_DACB001", &BreakerNetCurve, 128},
                                {DosClassArc, "PD_ARC001", &ArcNetCurve, 92}};

TLibDataValues FillNetMainRow(int deviceClass, const TDosBytes &record) {
  TLibDataValues row;
  switch (deviceClass) {
  case DosClassRelay:
    TakeReals(row, record, std::begin(RelayNetColumns), std::end(RelayNetColumns));
    for (const TRealValue &v : RelayNetValues)
      row.RealVal(v.Column) = v.Value;
    row.IntVal(3) = 4;
    row.IntVal(4) = record.Int32(48);
    row.IntVal(5) = 1;
    row.IntVal(2) = DosRelayCurveType(row.RealVal(2).value_or(0), row.RealVal(3).value_or(0),
                                      row.RealVal(4).value_or(0), row.RealVal(5).value_or(0), 4, 1);
    break;
  case DosClassFuse:
  case DosClassCircuitBreaker:
    row.RealVal(1) = double(record.Single(deviceClass == DosClassFuse ? 84 : 124));
    row.IntVal(1) = 1;
    row.IntVal(2) = MapDosCurveKind(record.Int32(56));
    break;
  case DosClassArc:
    row.RealVal(1) = 0.0;
    row.IntVal(1) = 1;
    row.IntVal(2) = 3;
    break;
  default:
    break;
  }
  return row;
}

} // namespace

TDosNetworkDevice ConvertDosProtectionNetRecord(const TDosBytes &netRecord) {
  TDosNetworkDevice result;
  QString recordNo;
  QString deviceClass;
  try {
    if (netRecord.Size() != DosNetRecordSize)
      throw EDosLibRecord(
          QStringLiteral("A network record has %1 bytes, not %2.").arg(netRecord.Size()).arg(DosNetRecordSize));
    recordNo = QString::number(netRecord.Int16(4));
    result.Device.DeviceClass = netRecord.Int16(24);
    deviceClass = QString::number(result.Device.DeviceClass);
    result.TypeCode = netRecord.Int16(6);
    const TNetClass *kind = nullptr;
    for (const TNetClass &c : NetClasses)
      if (c.DeviceClass == result.Device.DeviceClass)
        kind = &c;
    if (!kind)
      throw EDosLibRecord(QStringLiteral("The network record holds no protection device of a known class."));
    result.KeyName = QString::fromLatin1(kind->KeyName);
    result.Device.Main = FillNetMainRow(kind->DeviceClass, netRecord);
    if (kind->Curve)
      result.Device.Curves.push_back(BuildCurveRow(1, *kind->Curve, netRecord, kind->Real8Offset));
  } catch (const EDosLibRecord &e) {
    throw EDosConversion(3, e.Message(), recordNo, deviceClass);
  }
  return result;
}
