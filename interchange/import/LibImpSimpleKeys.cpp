#include "interchange/import/LibImpSimpleKeys.h"

#include "harmonics/core/HarmonicData.h"
#include "library/shared/ManufacturerList.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <cmath>

namespace {

TField &Column(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)); }
double Real(TDataSet &row, const char *name) { return Column(row, name).AsFloat(); }
int Integer(TDataSet &row, const char *name) { return Column(row, name).AsInteger(); }

// The cable manufacturers of the catalogue, read at the first cable that names one.
const TManufacturerList &CableManufacturers() {
  static std::unique_ptr<TManufacturerList> list;
  if (!list) {
    auto loaded = std::make_unique<TManufacturerList>();
    loaded->Load(3, 0);
    list = std::move(loaded);
  }
  return *list;
}


} // namespace

// Lines and cables.

TLibImpKey_LineAndCable::TLibImpKey_LineAndCable(const QString &keyName, int typeCode, int fieldCount)
    : TLibImpKey(keyName) {
  Typecode = typeCode;
  ExpectedFieldCount = fieldCount;
}

TLibImpKey_Line::TLibImpKey_Line(const QString &keyName) : TLibImpKey_LineAndCable(keyName, 2, 20) {}

void TLibImpKey_LineAndCable::ReadFields(const TDelimitedString &line) {
  FkV = ReadFloatField(line, 9, QStringLiteral("kV"));
  FkA1 = float(ReadFloatField(line, 10, QStringLiteral("kA1")));
  FkA2 = float(ReadFloatField(line, 11, QStringLiteral("kA2")));
  FkA3 = float(ReadFloatField(line, 12, QStringLiteral("kA3")));
  FConvInd = ReadIntField(line, 13, QStringLiteral("ConvInd"));
  FR = float(ReadFloatField(line, 14, QStringLiteral("R")));
  FX = float(ReadFloatField(line, 15, QStringLiteral("X")));
  FC = float(ReadFloatField(line, 16, QStringLiteral("C")));
  FR0 = float(ReadFloatField(line, 17, QStringLiteral("R0")));
  FX0 = float(ReadFloatField(line, 18, QStringLiteral("X0")));
  FC0 = float(ReadFloatField(line, 19, QStringLiteral("C0")));
}

bool TLibImpKey_LineAndCable::Validate() {
  TLibImpKey::Validate();
  CheckRealGreater(FkV, 0, QStringLiteral("Rated kV"), QString());
  CheckRealAtLeast(FkA1, 0, QStringLiteral("Highest rating"), QString());
  CheckRealAtLeast(FkA2, 0, QStringLiteral("Nominal rating"), QString());
  CheckRealAtLeast(FkA3, 0, QStringLiteral("Lowest rating"), QString());
  CheckIntInRange(FConvInd, 1, 4, QStringLiteral("Conversion indicator"), QString(), QString());
  CheckRealAtLeast(FR, 0, QStringLiteral("Positive sequence resistance"), QString());
  CheckRealAtLeast(FR0, 0, QStringLiteral("Zero sequence resistance"), QString());
  return !CheckError;
}

void TLibImpKey_LineAndCable::WriteLibraryRecord(TTable &row) {
  Column(row, "REALVAL1").SetAsFloat(FkA1);
  Column(row, "REALVAL2").SetAsFloat(FkA2);
  Column(row, "REALVAL3").SetAsFloat(FkA3);
  Column(row, "REALVAL4").SetAsFloat(FkV);
  Column(row, "INTVAL1").SetAsInteger(FConvInd);
  Column(row, "REALVAL5").SetAsFloat(FR);
  Column(row, "REALVAL6").SetAsFloat(FX);
  Column(row, "REALVAL7").SetAsFloat(FC);
  Column(row, "REALVAL8").SetAsFloat(FR0);
  Column(row, "REALVAL9").SetAsFloat(FX0);
  Column(row, "REALVAL10").SetAsFloat(FC0);
  const bool positive = FR + std::fabs(FX) > 0;
  const bool zero = FR0 + std::fabs(FX0) > 0;
  Column(row, "INTVAL2").SetAsInteger(positive && zero ? 3 : positive ? 2 : 1);
}

bool TLibImpKey_LineAndCable::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Highest rating"), Real(row, "REALVAL1"), FkA1);
  differs |= CompareFloat(QStringLiteral("Nominal rating"), Real(row, "REALVAL2"), FkA2);
  differs |= CompareFloat(QStringLiteral("Lowest rating"), Real(row, "REALVAL3"), FkA3);
  differs |= CompareFloat(QStringLiteral("Rated kV"), Real(row, "REALVAL4"), FkV);
  differs |= CompareFloat(QStringLiteral("Positive sequence resistance"), Real(row, "REALVAL5"), FR);
  differs |= CompareFloat(QStringLiteral("Positive sequence reactance"), Real(row, "REALVAL6"), FX);
  differs |= CompareFloat(QStringLiteral("Positive sequence susceptance"), Real(row, "REALVAL7"), FC);
  differs |= CompareFloat(QStringLiteral("Zero sequence resistance"), Real(row, "REALVAL8"), FR0);
  differs |= CompareFloat(QStringLiteral("Zero sequence reactance"), Real(row, "REALVAL9"), FX0);
  differs |= CompareFloat(QStringLiteral("Zero sequence susceptance"), Real(row, "REALVAL10"), FC0);
  differs |= CompareInt(QStringLiteral("Conversion indicator"), FConvInd, Integer(row, "INTVAL1"));
  return differs;
}

TLibImpKey_Cable::TLibImpKey_Cable(const QString &keyName) : TLibImpKey_LineAndCable(keyName, 3, 29) {}

void TLibImpKey_Cable::ReadFields(const TDelimitedString &line) {
  TLibImpKey_LineAndCable::ReadFields(line);
  FManufacturer = line.GetStrField(20);
  FCsa.reset();
  if (!line.FieldIsEmpty(21))
    FCsa = float(ReadFloatField(line, 21, QStringLiteral("csa")));
  FCsaUnits = ReadIntField(line, 22, QStringLiteral("csaUnits"));
  FConductor = ReadIntField(line, 23, QStringLiteral("Conductor"));
  FNumCores = ReadIntField(line, 24, QStringLiteral("NumCores"));
  FSheath = ReadIntField(line, 25, QStringLiteral("Sheath"));
  FArmour = ReadIntField(line, 26, QStringLiteral("Armour"));
  FPuLength = ReadIntField(line, 27, QStringLiteral("puLength"));
  FInsulation = ReadIntField(line, 28, QStringLiteral("Insulation"));
}

bool TLibImpKey_Cable::Validate() {
  TLibImpKey_LineAndCable::Validate();
  if (FCsa) {
    CheckRealGreater(*FCsa, 0, QStringLiteral("Cross sectional area"), QString());
    CheckIntInRange(FCsaUnits, 1, 4, QStringLiteral("Cross sectional area units"), QString(),
                    QString());
  } else {
    CheckIntInRange(FCsaUnits, 0, 4, QStringLiteral("Cross sectional area units"), QString(),
                    QString());
  }
  CheckIntInList(FNumCores, {0, 1, 3}, QStringLiteral("Number of cores"));
  CheckIntInRange(FSheath, 0, 6, QStringLiteral("Metallic sheath"), QString(), QString());
  CheckIntInRange(FArmour, 0, 5, QStringLiteral("Armour"), QString(), QString());
  CheckIntInRange(FPuLength, 0, 6, QStringLiteral("Per unit length"), QString(), QString());
  CheckIntInRange(FInsulation, 0, 4, QStringLiteral("Insulation"), QString(), QString());
  return !CheckError;
}

void TLibImpKey_Cable::WriteLibraryRecord(TTable &row) {
  TLibImpKey_LineAndCable::WriteLibraryRecord(row);
  if (FManufacturer.trimmed().isEmpty())
    Column(row, "REALVAL30").Clear();
  else
    CableManufacturers().SetRecordFromName(row, FManufacturer);
  if (FCsa)
    Column(row, "REALVAL11").SetAsFloat(*FCsa);
  else
    Column(row, "REALVAL11").Clear();
  Column(row, "REALVAL12").SetAsFloat(FCsaUnits);
  Column(row, "REALVAL13").SetAsFloat(FConductor);
  Column(row, "REALVAL15").SetAsFloat(FNumCores);
  Column(row, "REALVAL16").SetAsFloat(FSheath);
  Column(row, "REALVAL14").SetAsFloat(FArmour);
  Column(row, "REALVAL17").SetAsFloat(FPuLength);
  Column(row, "REALVAL18").SetAsFloat(FInsulation);
}

bool TLibImpKey_Cable::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey_LineAndCable::CompareWithExisting(keyRow, row);
  if (FCsa)
    differs |= CompareFloat(QStringLiteral("Cross sectional area"), Real(row, "REALVAL11"), *FCsa);
  differs |= CompareInt(QStringLiteral("Cross sectional area units"), FCsaUnits, int(Real(row, "REALVAL12")));
  differs |= CompareInt(QStringLiteral("Conductor material"), FConductor, int(Real(row, "REALVAL13")));
  differs |= CompareInt(QStringLiteral("Number of cores"), FNumCores, int(Real(row, "REALVAL15")));
  differs |= CompareInt(QStringLiteral("Metallic sheath"), FSheath, int(Real(row, "REALVAL16")));
  differs |= CompareInt(QStringLiteral("Armour"), FArmour, int(Real(row, "REALVAL14")));
  differs |= CompareInt(QStringLiteral("Per unit length"), FPuLength, int(Real(row, "REALVAL17")));
  differs |= CompareInt(QStringLiteral("Insulation"), FInsulation, int(Real(row, "REALVAL18")));
  QString stored;
  if (!Column(row, "REALVAL30").IsNull())
    CableManufacturers().GetNameFromRecord(row, stored);
  differs |= CompareText(QStringLiteral("Manufacturer"), FManufacturer, stored);
  return differs;
}

// Series elements.

TLibImpKey_Series::TLibImpKey_Series(const QString &keyName) : TLibImpKey(keyName) {
  Typecode = 14;
  ExpectedFieldCount = 15;
}

void TLibImpKey_Series::ReadFields(const TDelimitedString &line) {
  FkV = ReadFloatField(line, 9, QStringLiteral("kV"));
  FMVA = ReadFloatField(line, 10, QStringLiteral("MVA"));
  FSubclass = ReadIntField(line, 11, QStringLiteral("seType"));
  FConvInd = ReadIntField(line, 12, QStringLiteral("ConvInd"));
  FR = ReadFloatField(line, 13, QStringLiteral("R"));
  FX = ReadFloatField(line, 14, QStringLiteral("X"));
}

bool TLibImpKey_Series::Validate() {
  TLibImpKey::Validate();
  CheckRealGreater(FkV, 0, QStringLiteral("Rated kV"), QString());
  CheckRealGreater(FMVA, 0, QStringLiteral("Rated MVA"), QString());
  CheckIntInRange(FSubclass, 0, 2, QStringLiteral("Type of series element"), QString(), QString());
  CheckIntInRange(FConvInd, 1, 7, QStringLiteral("Conversion indicator"), QString(), QString());
  CheckRealAtLeast(FR, 0, QStringLiteral("Resistance"), QString());
  const QString sum = QStringLiteral("Sum of R and Abs(X)");
  const double rx = FR + std::fabs(FX);
  switch (FConvInd) {
  case 1: CheckRealAtLeast(FX, 0, QStringLiteral("milli-Henries"), QString()); break;
  case 2: CheckRealAtLeast(FX, 0, QStringLiteral("micro-Farads"), QString()); break;
  case 3:
  case 4:
  case 5: CheckRealGreater(rx, 0, sum, QString()); break;
  case 6: CheckRealAtLeast(rx / 100, 0.00001, sum, QString()); break;
  case 7: CheckRealAtLeast(rx, 0.00001, sum, QString()); break;
  default: break;
  }
  return !CheckError;
}

void TLibImpKey_Series::WriteLibraryRecord(TTable &row) {
  Column(row, "REALVAL1").SetAsFloat(FMVA);
  Column(row, "REALVAL2").SetAsFloat(FkV);
  Column(row, "INTVAL1").SetAsInteger(FConvInd);
  Column(row, "REALVAL3").SetAsFloat(FR);
  Column(row, "REALVAL4").SetAsFloat(FX);
}

bool TLibImpKey_Series::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Rated MVA"), Real(row, "REALVAL1"), FMVA);
  differs |= CompareFloat(QStringLiteral("Rated kV"), Real(row, "REALVAL2"), FkV);
  differs |= CompareFloat(QStringLiteral("Resistance"), Real(row, "REALVAL3"), FR);
  const QString xName = FConvInd == 1   ? QStringLiteral("milli-Henries")
                        : FConvInd == 2 ? QStringLiteral("micro-Farads")
                                        : QStringLiteral("Reactance");
  differs |= CompareFloat(xName, Real(row, "REALVAL4"), FX);
  differs |= CompareInt(QStringLiteral("Conversion indicator"), FConvInd, Integer(row, "INTVAL1"));
  return differs;
}

// Tap changers.

TLibImpKey_Tap::TLibImpKey_Tap(const QString &keyName) : TLibImpKey(keyName) {
  Typecode = 5;
  ExpectedFieldCount = 13;
}

void TLibImpKey_Tap::ReadFields(const TDelimitedString &line) {
  FMaxTap = float(ReadFloatField(line, 9, QStringLiteral("MaxTap")));
  FMinTap = float(ReadFloatField(line, 10, QStringLiteral("MinTap")));
  FTapInc = float(ReadFloatField(line, 11, QStringLiteral("TapInc")));
  FAddTaps = ReadIntField(line, 12, QStringLiteral("AddTaps"));
}

bool TLibImpKey_Tap::Validate() {
  TLibImpKey::Validate();
  CheckRealBetween(FMaxTap, -100, 100, QStringLiteral("Maximum Tap"), QString(), QString());
  CheckRealBetween(FMinTap, -100, FMaxTap, QStringLiteral("Minimum Tap"), QString(),
                   QStringLiteral("Maximum Tap"));
  const bool hadErrors = CheckError;
  CheckError = false;
  CheckRealGreater(FTapInc, 0, QStringLiteral("Tapping Increment"), QString());
  // Without a positive increment there is no number of positions to check.
  if (CheckError)
    return false;
  CheckError = hadErrors;
  // Values from outside: a span too large for any tap changer stays large, never overflows.
  constexpr double Beyond = 1e6;
  const double span = (double(FMaxTap) - double(FMinTap)) / double(FTapInc);
  const int positions = std::isfinite(span) ? int(std::clamp(std::nearbyint(span) + 1, -Beyond, Beyond)) : int(Beyond);
  const int total = int(std::clamp<qint64>(qint64(FAddTaps) + positions, -qint64(Beyond), qint64(Beyond)));
  CheckIntAtMost(total, MaxTapPositions, QStringLiteral("Number of tap positions"), QString());
  if (FAddTaps != 0 && FAddTaps != 2 && FAddTaps != 4)
    AddError(QStringLiteral("Additional taps (AddTaps) must be 0, 2 or 4."), CheckError);
  if (FAddTaps > 0 && positions % 2 == 0)
    AddError(QStringLiteral("To have 2 or 4 additional taps, the equation, ((MaxTap- MinTap)/TapInc) + 1, must "
                            "result in an odd number."),
             CheckError);
  return !CheckError;
}

void TLibImpKey_Tap::WriteLibraryRecord(TTable &row) {
  Column(row, "REALVAL1").SetAsFloat(FMinTap);
  Column(row, "REALVAL2").SetAsFloat(FMaxTap);
  Column(row, "REALVAL3").SetAsFloat(FTapInc);
  Column(row, "REALVAL4").SetAsFloat(FAddTaps);
}

bool TLibImpKey_Tap::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Minimum Tap"), Real(row, "REALVAL1"), FMinTap);
  differs |= CompareFloat(QStringLiteral("Maximum Tap"), Real(row, "REALVAL2"), FMaxTap);
  differs |= CompareFloat(QStringLiteral("Tapping Increment"), Real(row, "REALVAL3"), FTapInc);
  differs |= CompareFloat(QStringLiteral("Additional taps"), Real(row, "REALVAL4"), FAddTaps);
  return differs;
}

// Shunts.

TLibImpKey_Shunt::TLibImpKey_Shunt(const QString &keyName) : TLibImpKey(keyName) {
  Typecode = 9;
  ExpectedFieldCount = 16;
}

void TLibImpKey_Shunt::ReadFields(const TDelimitedString &line) {
  FkV = ReadFloatField(line, 9, QStringLiteral("kV"));
  FSubclass = ReadIntField(line, 10, QStringLiteral("sType"));
  FValP1 = ReadFloatField(line, 11, QStringLiteral("ValP1"));
  FValP2 = ReadFloatField(line, 12, QStringLiteral("ValP2"));
  FValZ1 = float(ReadFloatOrNone(line, 13, QStringLiteral("ValZ1")));
  FValZ2 = float(ReadFloatOrNone(line, 14, QStringLiteral("ValZ2")));
  FMVA = float(ReadFloatOrNone(line, 15, QStringLiteral("MVA")));
}

bool TLibImpKey_Shunt::Validate() {
  TLibImpKey::Validate();
  CheckRealGreater(FkV, 0, QStringLiteral("Rated kV"), QString());
  if (HasRatedMVA())
    CheckRealGreater(FMVA, 0, QStringLiteral("Rated MVA"), QString());
  CheckIntInRange(FSubclass, 1, 20, QStringLiteral("Shunt type"), QString(), QString());
  const int type = FSubclass;
  if (type == 3 || type == 4 || type == 7 || type == 8)
    CheckRealAtLeast(FValP1, 0, QStringLiteral("MVA or kVA"), QString());
  if (type == 2 || type == 3 || type == 6 || type == 7)
    CheckRealInRange(FValP2, 0, 1, QStringLiteral("Power factor"), QString(), QString());
  if (type == 4 || type == 8)
    CheckRealInRange(FValP2, -FValP1, FValP1, QStringLiteral("Active power"), QStringLiteral("-ValP1"),
                     QStringLiteral("ValP1"));
  return !CheckError;
}

void TLibImpKey_Shunt::WriteLibraryRecord(TTable &row) {
  Column(row, "REALVAL2").SetAsFloat(FkV);
  Column(row, "REALVAL3").SetAsFloat(FValP1);
  Column(row, "REALVAL4").SetAsFloat(FValP2);
  Column(row, "REALVAL5").SetAsFloat(FValZ1);
  Column(row, "REALVAL6").SetAsFloat(FValZ2);
  Column(row, "REALVAL1").SetAsFloat(FMVA);
}

bool TLibImpKey_Shunt::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Rated kV"), Real(row, "REALVAL2"), FkV);
  differs |= CompareFloat(QStringLiteral("ValP1"), Real(row, "REALVAL3"), FValP1);
  differs |= CompareFloat(QStringLiteral("ValP2"), Real(row, "REALVAL4"), FValP2);
  differs |= CompareFloat(QStringLiteral("ValZ1"), Real(row, "REALVAL5"), FValZ1);
  differs |= CompareFloat(QStringLiteral("ValZ2"), Real(row, "REALVAL6"), FValZ2);
  if (HasRatedMVA())
    differs |= CompareFloat(QStringLiteral("Rated MVA"), Real(row, "REALVAL1"), FMVA);
  return differs;
}

// Harmonic sources.

TLibImpKey_HData::TLibImpKey_HData(const QString &keyName, int subclass, std::unique_ptr<THarmonicData> data)
    : TLibImpKey(keyName), FData(std::move(data)) {
  Typecode = 102;
  FSubclass = subclass;
}

TLibImpKey_HData::~TLibImpKey_HData() = default;

bool TLibImpKey_HData::CheckFieldCount(const TDelimitedString &line) {
  if (line.Count() <= NumHarmField())
    return false;
  FNumHarm = ReadIntField(line, NumHarmField(), QStringLiteral("NumHarm"));
  if (FNumHarm < 0 || FNumHarm > MaxHarmonics) {
    AddError(QStringLiteral("NumHarm (%1) must be between 0 and %2").arg(FNumHarm).arg(MaxHarmonics), FieldError);
    return false;
  }
  return line.Count() >= FieldsFor(FNumHarm);
}

template <typename Add> void TLibImpKey_HData::AddEntry(Add add) {
  try {
    add();
  } catch (const EHarmonicData &e) {
    AddError(e.Message(), FieldError);
  }
}

bool TLibImpKey_HData::Validate() {
  TLibImpKey::Validate();
  CheckIntGreater(FData->Count(), 0, QStringLiteral("Number of harmonics"), QString());
  return !CheckError;
}

void TLibImpKey_HData::WriteLibraryRecord(TTable &row) { FData->SaveToRecord(row); }

bool TLibImpKey_HData::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  std::unique_ptr<THarmonicData> stored;
  if (FSubclass == 0)
    stored = std::make_unique<THarmonicData_CI>();
  else
    stored = std::make_unique<THarmonicData_MV>();
  stored->LoadFromRecord(row);
  differs |= CompareInt(QStringLiteral("Number of Harmonics"), FNumHarm, stored->Count());
  differs |= CompareEntries(*stored);
  return differs;
}

TLibImpKey_HSource::TLibImpKey_HSource(const QString &keyName)
    : TLibImpKey_HData(keyName, 0, std::make_unique<THarmonicData_CI>()) {}

void TLibImpKey_HSource::ReadFields(const TDelimitedString &line) {
  FFundMag = float(ReadFloatField(line, 9, QStringLiteral("FundMag")));
  FUnits = ReadIntField(line, 10, QStringLiteral("Units"));
  auto &data = static_cast<THarmonicData_CI &>(*FData);
  for (int i = 0; i < FNumHarm; ++i) {
    const double n = ReadFloatField(line, 12 + 3 * i, QStringLiteral("N"));
    const double mag = ReadFloatField(line, 13 + 3 * i, QStringLiteral("Mag"));
    const double angle = ReadFloatField(line, 14 + 3 * i, QStringLiteral("Angle"));
    AddEntry([&] { data.AddEntry(float(n), float(mag), float(angle)); });
  }
}

bool TLibImpKey_HSource::Validate() {
  TLibImpKey_HData::Validate();
  if (FUnits != 0 && FUnits != 1)
    AddError(QStringLiteral("Units should be 0 or 1."), CheckError);
  return !CheckError;
}

void TLibImpKey_HSource::WriteLibraryRecord(TTable &row) {
  TLibImpKey_HData::WriteLibraryRecord(row);
  Column(row, "INTVAL1").SetAsInteger(FUnits);
  Column(row, "INTVAL2").SetAsInteger(FNumHarm);
  Column(row, "REALVAL2").SetAsFloat(FFundMag);
}

bool TLibImpKey_HSource::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey_HData::CompareWithExisting(keyRow, row);
  differs |= CompareFloat(QStringLiteral("FundMag"), Real(row, "REALVAL2"), FFundMag);
  differs |= CompareInt(QStringLiteral("Units"), FUnits, Integer(row, "INTVAL1"));
  return differs;
}

bool TLibImpKey_HSource::CompareEntries(const THarmonicData &stored) {
  bool differs = false;
  const int count = std::min(FData->Count(), stored.Count());
  for (int i = 0; i < count; ++i) {
    const QString at = QStringLiteral(" (%1)").arg(i);
    differs |= CompareFloat(QStringLiteral("Harmonic number") + at, stored.Harmonic(i), FData->Harmonic(i));
    differs |= CompareFloat(QStringLiteral("Harmonic magnitude") + at, stored.Magnitude(i, 0), FData->Magnitude(i, 0));
    differs |= CompareFloat(QStringLiteral("Harmonic angle") + at, stored.Angle(i, 0), FData->Angle(i, 0));
  }
  return differs;
}

TLibImpKey_HVoltage::TLibImpKey_HVoltage(const QString &keyName)
    : TLibImpKey_HData(keyName, 1, std::make_unique<THarmonicData_MV>()) {}

void TLibImpKey_HVoltage::ReadFields(const TDelimitedString &line) {
  auto &data = static_cast<THarmonicData_MV &>(*FData);
  static const char *const names[] = {"A_Mag", "A_Angle", "B_Mag", "B_Angle", "C_Mag", "C_Angle"};
  for (int i = 0; i < FNumHarm; ++i) {
    const int first = 10 + 7 * i;
    const int n = ReadIntField(line, first, QStringLiteral("N"));
    float v[6];
    for (int k = 0; k < 6; ++k)
      v[k] = float(ReadFloatField(line, first + 1 + k, QString::fromLatin1(names[k])));
    AddEntry([&] { data.AddEntry(n, v[0], v[1], v[2], v[3], v[4], v[5]); });
  }
}

bool TLibImpKey_HVoltage::CompareEntries(const THarmonicData &stored) {
  static const char *const phases[] = {"A", "B", "C"};
  bool differs = false;
  const int count = std::min(FData->Count(), stored.Count());
  for (int i = 0; i < count; ++i) {
    const QString at = QStringLiteral(" (%1)").arg(i);
    differs |= CompareInt(QStringLiteral("Harmonic number") + at, int(FData->Harmonic(i)), int(stored.Harmonic(i)));
    for (int p = 0; p < 3; ++p) {
      const QString phase = QStringLiteral("Harmonic %1 Phase ").arg(QLatin1String(phases[p]));
      differs |= CompareFloat(phase + QStringLiteral("magnitude") + at, stored.Magnitude(i, p), FData->Magnitude(i, p));
      differs |= CompareFloat(phase + QStringLiteral("angle") + at, stored.Angle(i, p), FData->Angle(i, p));
    }
  }
  return differs;
}
