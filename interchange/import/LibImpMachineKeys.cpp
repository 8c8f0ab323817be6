#include "interchange/import/LibImpMachineKeys.h"

#include "interchange/import/LibImpCurves.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"

namespace {

TField &Column(TDataSet &row, const QString &name) { return row.FieldByName(name); }
double Real(TDataSet &row, const QString &name) { return Column(row, name).AsFloat(); }
int Integer(TDataSet &row, const QString &name) { return Column(row, name).AsInteger(); }
QString RealVal(int n) { return QStringLiteral("REALVAL%1").arg(n); }
QString IntVal(int n) { return QStringLiteral("INTVAL%1").arg(n); }

const QString Zero = QString();
const QString Extra1 = QStringLiteral("EXTRADATA1");
const QString Extra2 = QStringLiteral("EXTRADATA2");

} // namespace

// Keys of one curve.

TLibImpKey_MP1::~TLibImpKey_MP1() = default;

bool TLibImpKey_MP1::LoadChildRecord(const QString &, const TDelimitedString &line, int lineNumber) {
  return LoadCurveRecord(line, lineNumber);
}

bool TLibImpKey_MP1::LoadCurveRecord(const TDelimitedString &line, int lineNumber) {
  Errors.clear();
  const int keyLine = LineNumber;
  const bool failedBefore = FieldError;
  LineNumber = lineNumber;
  FieldError = false;
  if (line.Count() < 3) {
    AddError(QStringLiteral("Not enough fields for multi-point record."), FieldError);
  } else {
    const int count = ReadIntField(line, 2, QStringLiteral("NPoint"));
    if (count < 0)
      AddError(QStringLiteral("NPoint (%1) must be at least 0").arg(count), FieldError);
    else if (!LineHoldsItems(line, 3, 2, count))
      AddError(QStringLiteral("Incorrect number of multi-point fields."), FieldError);
    else
      for (int k = 0; k < count && FCurve; ++k) {
        const double x = ReadFloatField(line, 3 + 2 * k, FCurve->XAxis().Caption);
        const double y = ReadFloatField(line, 4 + 2 * k, FCurve->YAxis().Caption);
        try {
          FCurve->AddPoint(x, y);
        } catch (const EMpChartData &e) {
          AddError(e.Message(), FieldError);
        }
      }
  }
  const bool failed = FieldError;
  LineNumber = keyLine;
  FieldError = failedBefore || failed;
  return !failed;
}

bool TLibImpKey_MP1::CompareCurve(TDataSet &row, const QString &blobField) {
  const std::unique_ptr<TMPCurveData> stored = TMPCurveData::CreateFromDataSet(row, blobField);
  bool differs = CompareInt(QStringLiteral("Number of points"), FCurve->GetCount(), stored->GetCount());
  const int count = std::min(FCurve->GetCount(), stored->GetCount());
  for (int i = 1; i <= count; ++i) {
    const TMpPoint &mine = FCurve->Points()[size_t(i - 1)];
    const TMpPoint &theirs = stored->Points()[size_t(i - 1)];
    differs |= CompareFloat(FCurve->XAxis().Caption + QStringLiteral(" value No.%1").arg(i), theirs.X, mine.X);
    differs |= CompareFloat(FCurve->YAxis().Caption + QStringLiteral(" value No.%1").arg(i), theirs.Y, mine.Y);
  }
  return differs;
}

void TLibImpKey_MP1::SaveCurve(TTable &row, const QString &blobField) const { FCurve->SaveToField(row, blobField); }

TLibImpKey_TVF::TLibImpKey_TVF(const QString &keyName) : TLibImpKey_MP1(keyName) {
  Typecode = 19;
  ExpectedFieldCount = 11;
}

void TLibImpKey_TVF::ReadFields(const TDelimitedString &line) {
  FSubclass = ReadIntField(line, 9, QStringLiteral("VarType"));
  FConvInd = ReadIntOrNone(line, 10, QStringLiteral("ConvInd"));
  if (FSubclass == 0)
    FCurve = std::make_unique<TMpChartData_TV>();
  else
    FCurve = std::make_unique<TMpChartData_WV>();
}

bool TLibImpKey_TVF::Validate() {
  TLibImpKey::Validate();
  CheckIntInRange(FSubclass, 0, 1, QStringLiteral("Type of time variant function"), Zero, QString());
  if (FSubclass == 1)
    CheckIntInRange(FConvInd, 0, 2, QStringLiteral("Wind speed units"), Zero, QString());
  return !CheckError;
}

void TLibImpKey_TVF::WriteLibraryRecord(TTable &row) {
  if (FSubclass == 1)
    Column(row, IntVal(1)).SetAsInteger(FConvInd);
  SaveCurve(row, Extra1);
}

bool TLibImpKey_TVF::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  differs |= CompareInt(QStringLiteral("Type of time variant function"), FSubclass, Integer(row, "SUBCLASS"));
  if (FSubclass == 1)
    differs |= CompareInt(QStringLiteral("Wind speed units"), FConvInd, Integer(row, IntVal(1)));
  differs |= CompareCurve(row, Extra1);
  return differs;
}

TLibImpKey_MechLoad::TLibImpKey_MechLoad(const QString &keyName) : TLibImpKey_MP1(keyName) {
  Typecode = 18;
  ExpectedFieldCount = 16;
  FCurve = std::make_unique<TMpChartData_ML>();
}

void TLibImpKey_MechLoad::ReadFields(const TDelimitedString &line) {
  FInertia = float(ReadFloatField(line, 9, QStringLiteral("Inertia")));
  FConvInd = ReadIntField(line, 10, QStringLiteral("ConvInd"));
  FT1 = float(ReadFloatField(line, 11, QStringLiteral("T1")));
  FS1 = float(ReadFloatField(line, 12, QStringLiteral("S1")));
  FT2 = float(ReadFloatField(line, 13, QStringLiteral("T2")));
  FS2 = float(ReadFloatField(line, 14, QStringLiteral("S2")));
  FT3 = float(ReadFloatField(line, 15, QStringLiteral("T3")));
}

bool TLibImpKey_MechLoad::Validate() {
  TLibImpKey::Validate();
  CheckRealAtLeast(FInertia, 0, QStringLiteral("Inertia"), Zero);
  CheckIntInRange(FConvInd, 0, 4, QStringLiteral("Conversion indicator"), Zero, QString());
  if (FConvInd == 0) {
    CheckRealAtLeast(FT1, 0, QStringLiteral("Torque at Speed1"), Zero);
    CheckRealGreater(FT2, FT1, QStringLiteral("Torque at Speed2"), QStringLiteral("Torque at Speed1"));
    CheckRealGreater(FT3, FT2, QStringLiteral("Torque at synchronous speed"), QStringLiteral("Torque at Speed2"));
    CheckRealInRange(FS1, 0, 100, QStringLiteral("Speed1"), Zero, QString());
    CheckRealBetween(FS2, FS1, 100, QStringLiteral("Speed2"), QStringLiteral("Speed1"), QString());
  }
  return !CheckError;
}

void TLibImpKey_MechLoad::WriteLibraryRecord(TTable &row) {
  Column(row, RealVal(6)).SetAsFloat(FInertia);
  Column(row, IntVal(1)).SetAsInteger(FConvInd);
  const bool points = FConvInd == 0;
  const float values[] = {FT1, FT2, FT3, FS1, FS2};
  for (int n = 1; n <= 5; ++n)
    Column(row, RealVal(n)).SetAsFloat(points ? values[n - 1] : 0.0f);
  if (FConvInd == 4)
    SaveCurve(row, Extra1);
}

bool TLibImpKey_MechLoad::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Inertia"), Real(row, RealVal(6)), FInertia);
  differs |= CompareInt(QStringLiteral("Conversion indicator"), FConvInd, Integer(row, IntVal(1)));
  if (FConvInd == 0) {
    differs |= CompareFloat(QStringLiteral("Torque at Speed1"), Real(row, RealVal(1)), FT1);
    differs |= CompareFloat(QStringLiteral("Torque at Speed2"), Real(row, RealVal(2)), FT2);
    differs |= CompareFloat(QStringLiteral("Torque at Synchronous Speed"), Real(row, RealVal(3)), FT3);
    differs |= CompareFloat(QStringLiteral("Speed 1"), Real(row, RealVal(4)), FS1);
    differs |= CompareFloat(QStringLiteral("Speed 2"), Real(row, RealVal(5)), FS2);
  }
  if (FConvInd == 4)
    differs |= CompareCurve(row, Extra1);
  return differs;
}

// Machines.

TLibImpKey_Machine::TLibImpKey_Machine(const QString &keyName, int typeCode, int fieldCount) : TLibImpKey(keyName) {
  Typecode = typeCode;
  ExpectedFieldCount = fieldCount;
}

TLibImpKey_Machine::~TLibImpKey_Machine() = default;

QString TLibImpKey_Machine::OwnerKind() const {
  return Typecode == 8 ? QStringLiteral("Synch. Machine") : QStringLiteral("Ind. Machine");
}

bool TLibImpKey_Machine::LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  return LoadRotorCurveRecord(keyword, line, lineNumber);
}

bool TLibImpKey_Machine::LoadRotorCurveRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  Errors.clear();
  const bool resistance = keyword.endsWith(QLatin1Char('R'), Qt::CaseInsensitive);
  const QString kindWord = resistance ? QStringLiteral("resistance") : QStringLiteral("reactance");
  std::unique_ptr<TLibImp_MPObject> &curve = resistance ? FResistance : FReactance;
  bool failed = false;
  if (curve) {
    Errors.append(QStringLiteral("Rotor ") + kindWord + QStringLiteral(" curve for machine with key name ") +
                  KeyName() + QStringLiteral(" has been loaded"));
    failed = true;
  } else if (FRotorInd != 1) {
    Errors.append(QStringLiteral("Rotor impedance indicator for machine with key name ") + KeyName() +
                  QStringLiteral(" is set to standard. The rotor ") + kindWord +
                  QStringLiteral(" curve on line number %1 is not required.").arg(lineNumber));
    failed = true;
  } else {
    curve = std::make_unique<TLibImp_MPObject>();
    curve->OwnerName = KeyName();
    curve->OwnerKind = OwnerKind();
    curve->XName = QStringLiteral("Sp");
    curve->YName = resistance ? QStringLiteral("R") : QStringLiteral("X");
    failed = !curve->ReadFromLine(line, lineNumber, Errors, 2);
  }
  FieldError = FieldError || failed;
  return !failed;
}

bool TLibImpKey_Machine::Validate() {
  TLibImpKey::Validate();
  CheckRealGreater(FMVA, 0, QStringLiteral("Rated MVA"), Zero);
  CheckRealGreater(FMW, 0, QStringLiteral("Rated power [MW]"), Zero);
  CheckRealAtMost(FMW, FMVA, QStringLiteral("Rated power [MW]"), QStringLiteral("Rated MVA"));
  CheckRealGreater(FkV, 0, QStringLiteral("Rated kV"), Zero);
  CheckRealGreater(FHz, 0, QStringLiteral("Rated frequency [Hz]"), Zero);
  CheckIntInRange(FSubclass, 1, 2, QStringLiteral("Machine type [MachType]"), QString(), QString());
  CheckIntInRange(FRotorInd, 0, 1, QStringLiteral("Rotor impedance indicator [RotorInd]"), Zero, QString());
  if (FRotorInd == 1)
    for (std::unique_ptr<TLibImp_MPObject> *curve : {&FResistance, &FReactance}) {
      if (!*curve) {
        *curve = std::make_unique<TLibImp_MPObject>();
        (*curve)->OwnerName = KeyName();
        (*curve)->OwnerKind = OwnerKind();
      }
      (*curve)->Validate(Errors, CheckError);
    }
  return !CheckError;
}

void TLibImpKey_Machine::WriteLibraryRecord(TTable &row) {
  if (FRotorInd != 1)
    return;
  FResistance->SaveToBlob(row, Extra1);
  FReactance->SaveToBlob(row, Extra2);
}

bool TLibImpKey_Machine::CompareRotorCurves(TDataSet &row) {
  if (FRotorInd != 1 || FRotorInd != Integer(row, IntVal(4)))
    return false;
  bool differs = FResistance->CompareWithBlob(row, Extra1, FDifferences);
  differs |= FReactance->CompareWithBlob(row, Extra2, FDifferences);
  return differs;
}

TLibImpKey_Ind::TLibImpKey_Ind(const QString &keyName) : TLibImpKey_Machine(keyName, 7, 25) {}

void TLibImpKey_Ind::ReadFields(const TDelimitedString &line) {
  FSubclass = ReadIntField(line, 9, QStringLiteral("MachType"));
  FMVA = float(ReadFloatField(line, 10, QStringLiteral("MVA")));
  FMW = float(ReadFloatField(line, 11, QStringLiteral("MW")));
  FkV = ReadFloatField(line, 12, QStringLiteral("kV"));
  FHz = float(ReadFloatField(line, 13, QStringLiteral("Hz")));
  FInertiaInd = ReadIntField(line, 14, QStringLiteral("InertiaInd"));
  FInertia = float(ReadFloatField(line, 15, QStringLiteral("Inertia")));
  FConvInd = ReadIntField(line, 16, QStringLiteral("ConvInd"));
  FRs = float(ReadFloatField(line, 17, QStringLiteral("Rs")));
  FXs = float(ReadFloatField(line, 18, QStringLiteral("Xs")));
  FXm = float(ReadFloatField(line, 19, QStringLiteral("Xm")));
  FRotorInd = ReadIntField(line, 20, QStringLiteral("RotorInd"));
  FRrs = float(ReadFloatField(line, 21, QStringLiteral("Rrs")));
  FXrs = float(ReadFloatField(line, 22, QStringLiteral("Xrs")));
  FRrr = float(ReadFloatField(line, 23, QStringLiteral("Rrr")));
  FXrr = float(ReadFloatField(line, 24, QStringLiteral("Xrr")));
}

bool TLibImpKey_Ind::Validate() {
  TLibImpKey_Machine::Validate();
  CheckIntInRange(FConvInd, 1, 2, QStringLiteral("Impedance conversion indicator [ConvInd]"), QString(),
                  QString());
  CheckRealGreater(FRs, 0, QStringLiteral("Stator resistance [Rs]"), Zero);
  CheckRealGreater(FXs, 0, QStringLiteral("Stator reactance [Xs]"), Zero);
  CheckRealGreater(FXm, 0, QStringLiteral("Magnetising reactance [Xm]"), Zero);
  CheckRealGreater(FInertia, 0, QStringLiteral("Inertia"), Zero);
  CheckIntInRange(FInertiaInd, 1, 13, QStringLiteral("Inertia indicator [InertiaInd]"), QString(),
                  QString());
  if (FRotorInd == 0) {
    CheckRealGreater(FRrs, 0, QStringLiteral("Rotor stationary resistance [Rrs]"), Zero);
    CheckRealGreater(FXrs, 0, QStringLiteral("Rotor stationary reactance [Xrs]"), Zero);
    CheckRealGreater(FRrr, 0, QStringLiteral("Rotor running resistance [Rrr]"), Zero);
    CheckRealGreater(FXrr, 0, QStringLiteral("Rotor running reactance [Xrr]"), Zero);
  } else if (FRotorInd == 1 && !CheckError) {
    // The standstill values are the curves' first points, the running ones their last.
    FRrs = float(FResistance->GetYValue(1));
    FRrr = float(FResistance->GetYValue(FResistance->GetCount()));
    FXrs = float(FReactance->GetYValue(1));
    FXrr = float(FReactance->GetYValue(FReactance->GetCount()));
  }
  return !CheckError;
}

void TLibImpKey_Ind::WriteLibraryRecord(TTable &row) {
  Column(row, IntVal(1)).SetAsInteger(FSubclass);
  const std::pair<int, float> reals[] = {{1, FMVA},  {2, FMW},   {4, FHz},   {5, FRs},   {6, FXs},
                                         {7, FXm},   {8, FRrs},  {9, FXrs},  {10, FRrr}, {11, FXrr},
                                         {13, FInertia}};
  for (const auto &[n, v] : reals)
    Column(row, RealVal(n)).SetAsFloat(v);
  Column(row, RealVal(3)).SetAsFloat(FkV);
  Column(row, IntVal(2)).SetAsInteger(FConvInd);
  Column(row, IntVal(3)).SetAsInteger(FInertiaInd);
  Column(row, IntVal(4)).SetAsInteger(FRotorInd);
  TLibImpKey_Machine::WriteLibraryRecord(row);
}

bool TLibImpKey_Ind::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  const std::pair<const char *, std::pair<int, double>> reals[] = {
      {"Rated MVA [MVA]", {1, FMVA}},
      {"Rated MW [MW]", {2, FMW}},
      {"Rated kV [kV]", {3, FkV}},
      {"Frequency [Hz]", {4, FHz}},
      {"Stator Resistance [Rs]", {5, FRs}},
      {"Stator Reactance [Xs]", {6, FXs}},
      {"Magnetising Reactance [Xm]", {7, FXm}},
      {"Rotor Stationary Resistance [Rrs]", {8, FRrs}},
      {"Rotor Stationary Reactance [Xrs]", {9, FXrs}},
      {"Rotor Running Resistance [Rrr]", {10, FRrr}},
      {"Rotor Running Reactance [Xrr]", {11, FXrr}},
      {"Inertia", {13, FInertia}}};
  for (const auto &[name, value] : reals)
    differs |= CompareFloat(QString::fromLatin1(name), Real(row, RealVal(value.first)), value.second);
  differs |= CompareInt(QStringLiteral("Machine type [MachType]"), FSubclass, Integer(row, IntVal(1)));
  differs |= CompareInt(QStringLiteral("Impedance conversion indicator [ConvInd]"), FConvInd, Integer(row, IntVal(2)));
  differs |= CompareInt(QStringLiteral("Inertia indicator [InertiaInd]"), FInertiaInd, Integer(row, IntVal(3)));
  differs |= CompareInt(QStringLiteral("Rotor impedance indicator [RotorInd]"), FRotorInd, Integer(row, IntVal(4)));
  differs |= CompareRotorCurves(row);
  return differs;
}

namespace {

// The real values of a synchronous machine: the record's field, the field's name, the data
// row's column and the name its comparison gives.
struct TSyncReal {
  int Field;
  const char *FieldName;
  int Column;
  const char *CompareName;
};
// In the order of the comparison (by column).
constexpr TSyncReal SyncReals[] = {
    {11, "MVA", 1, "Rated MVA"},
    {12, "MW", 2, "Rated MW"},
    {13, "kV", 3, "Rated voltage"},
    {14, "Hz", 4, "Rated frequency"},
    {15, "Rp", 5, "Positive sequence resistance"},
    {16, "Xp", 6, "Positive sequence reactance"},
    {17, "Rn", 7, "Negative sequence resistance"},
    {18, "Xn", 8, "Negative sequence reactance"},
    {19, "Rz", 9, "Zero sequence resistance"},
    {20, "Xz", 10, "Zero sequence reactance"},
    {23, "Rs", 11, "Stator resistance"},
    {24, "Xs", 12, "Stator leakage reactance"},
    {26, "Xttd", 13, "Direct axis sub-transient reactance"},
    {27, "Xtd", 14, "Direct axis transient reactance"},
    {28, "Xsd", 15, "Direct axis synchronous reactance"},
    {31, "Xttq", 16, "Quadrature axis sub-transient reactance"},
    {32, "Xtq", 17, "Quadrature axis transient reactance"},
    {33, "Xsq", 18, "Quadrature axis synchronous reactance"},
    {25, "Xpotier", 19, "Potier reactance"},
    {36, "I_field1", 20, "Field current at 1.0 pu terminal voltage"},
    {37, "I_field2", 21, "Field current at 1.2 pu terminal voltage"},
    {22, "Inertia", 22, "Inertia"},
    {30, "Ttd", 23, "Direct axis transient time constant"},
    {29, "Tttd", 24, "Direct axis sub-transient time constant"},
    {35, "Ttq", 25, "Quadrature axis transient time constant"},
    {34, "Tttq", 26, "Quadrature axis sub-transient time constant"}};
constexpr int FirstSyncSequenceField = 15;
constexpr int FirstModel2Field = 21;

} // namespace

TLibImpKey_Sync::TLibImpKey_Sync(const QString &keyName) : TLibImpKey_Machine(keyName, 8, 21) {}

void TLibImpKey_Sync::ReadFields(const TDelimitedString &line) {
  FModel = ReadIntField(line, 9, QStringLiteral("Model"));
  FSubclass = ReadIntField(line, 10, QStringLiteral("MachType"));
  FMVA = float(ReadFloatField(line, 11, QStringLiteral("MVA")));
  FMW = float(ReadFloatField(line, 12, QStringLiteral("MW")));
  FkV = ReadFloatField(line, 13, QStringLiteral("kV"));
  FHz = float(ReadFloatField(line, 14, QStringLiteral("Hz")));
  const bool model2 = FModel == 2;
  if (model2 && line.Count() < Model2FieldCount)
    AddError(QStringLiteral("Incorrect number of fields (%1) for Synchronous machine. Expected: %2")
                 .arg(line.Count())
                 .arg(Model2FieldCount),
             FieldError);
  const bool readModel2 = model2 && line.Count() >= Model2FieldCount;
  for (const TSyncReal &value : SyncReals)
    if (value.Field >= FirstSyncSequenceField && (value.Field < FirstModel2Field || readModel2))
      Value(value.Field) = float(ReadFloatField(line, value.Field, QString::fromLatin1(value.FieldName)));
  if (readModel2) {
    FInertiaInd = ReadIntField(line, 21, QStringLiteral("InertiaInd"));
    FRotorInd = ReadIntField(line, 38, QStringLiteral("RotorInd"));
  }
}

bool TLibImpKey_Sync::Validate() {
  TLibImpKey_Machine::Validate();
  CheckIntInRange(FModel, 1, 2, QStringLiteral("Model used to represent the machine [Model]"), QString(),
                  QString());
  const char *const sequence[] = {"Positive sequence resistance", "Positive sequence reactance",
                                  "Negative sequence resistance", "Negative sequence reactance",
                                  "Zero sequence resistance",     "Zero sequence reactance"};
  for (int i = 0; i < 6; ++i)
    CheckRealAtLeast(Value(15 + i), 0, QString::fromLatin1(sequence[i]), Zero);
  if (FModel != 2)
    return !CheckError;
  const auto greater = [&](int field, const char *name, double limit, const char *limitName) {
    CheckRealGreater(Value(field), limit, QString::fromLatin1(name), QString::fromLatin1(limitName));
  };
  greater(22, "Inertia", 0, "");
  CheckIntInRange(FInertiaInd, 1, 13, QStringLiteral("Inertia indicator [InertiaInd]"), QString(),
                  QString());
  CheckRealAtLeast(Value(23), 0, QStringLiteral("Stator resistance"), Zero);
  greater(24, "Stator leakage reactance", 0, "");
  greater(25, "Potier reactance", 0, "");
  greater(26, "Direct axis sub-transient reactance", Value(24), "Stator leakage reactance");
  greater(27, "Direct axis transient reactance", Value(26), "Direct axis sub-transient reactance");
  greater(28, "Direct axis synchronous reactance", Value(27), "Direct axis transient reactance");
  greater(29, "Direct axis sub-transient time constant", 0, "");
  greater(30, "Direct axis transient time constant", Value(29), "Direct axis sub-transient time constant");
  greater(31, "Quadrature axis sub-transient reactance", 0, "");
  greater(32, "Quadrature axis transient reactance", Value(31), "Quadrature axis sub-transient reactance");
  greater(33, "Quadrature axis synchronous reactance", Value(32), "Quadrature axis transient reactance");
  greater(34, "Quadrature axis sub-transient time constant", 0, "");
  greater(35, "Quadrature axis transient time constant", Value(34), "Quadrature axis sub-transient time constant");
  CheckRealAtLeast(Value(36), 1, QStringLiteral("Field current at 1.0 pu terminal voltage"), QString());
  // Without a field current at 1.0 pu there is no ratio to check.
  if (Value(36) != 0)
    CheckRealAtLeast(double(Value(37)) / double(Value(36)), 1.2,
                     QStringLiteral("The ratio of Field current at 1.2 pu terminal voltage to Field current at 1.0 pu "
                                    "terminal voltage"),
                     QString());
  return !CheckError;
}

int TLibImpKey_Sync::SequenceData() const {
  const auto held = [&](int r, int x) { return Value(r) > 0 || Value(x) > 0; };
  if (!held(15, 16))
    return 0;
  if (!held(17, 18))
    return 1;
  if (!held(19, 20))
    return 2;
  return Value(27) > 0 && FModel == 2 ? 4 : 3;
}

void TLibImpKey_Sync::WriteLibraryRecord(TTable &row) {
  const bool model2 = FModel == 2;
  Column(row, RealVal(1)).SetAsFloat(FMVA);
  Column(row, RealVal(2)).SetAsFloat(FMW);
  Column(row, RealVal(3)).SetAsFloat(FkV);
  Column(row, RealVal(4)).SetAsFloat(FHz);
  for (const TSyncReal &value : SyncReals)
    if (value.Field >= FirstSyncSequenceField)
      Column(row, RealVal(value.Column))
          .SetAsFloat(value.Field > 22 && !model2 ? 0.0f : Value(value.Field));
  Column(row, IntVal(1)).SetAsInteger(FSubclass);
  Column(row, IntVal(2)).SetAsInteger(FInertiaInd);
  Column(row, IntVal(3)).SetAsInteger(SequenceData());
  Column(row, IntVal(4)).SetAsInteger(model2 ? FRotorInd : 0);
  Column(row, IntVal(5)).SetAsInteger(FModel);
  if (model2)
    TLibImpKey_Machine::WriteLibraryRecord(row);
}

bool TLibImpKey_Sync::CompareWithExisting(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, row);
  const double machine[] = {FMVA, FMW, FkV, FHz};
  for (const TSyncReal &value : SyncReals) {
    if (value.Field >= FirstModel2Field && FModel != 2)
      continue;
    const double mine = value.Field < FirstSyncSequenceField ? machine[value.Field - 11] : Value(value.Field);
    differs |= CompareFloat(QString::fromLatin1(value.CompareName), Real(row, RealVal(value.Column)), mine);
    if (value.Column == 10) {
      differs |= CompareInt(QStringLiteral("Machine type"), FSubclass, Integer(row, IntVal(1)));
      differs |= CompareInt(QStringLiteral("Model used to represent the machine [Model]"), FModel,
                            Integer(row, IntVal(5)));
    }
  }
  if (FModel == 2) {
    differs |= CompareInt(QStringLiteral("Inertia indicator [InertiaInd]"), FInertiaInd, Integer(row, IntVal(2)));
    differs |= CompareInt(QStringLiteral("Rotor impedance indicator [RotorInd]"), FRotorInd, Integer(row, IntVal(4)));
  }
  differs |= CompareRotorCurves(row);
  return differs;
}
