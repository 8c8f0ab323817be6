#include "library/shared/TwoWdgTransformerLibData.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/shared/DocList.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double Infinite = std::numeric_limits<double>::infinity();

// The clock numbers' winding angles: every angle is one the winding angle lists offer.
constexpr std::array<TWindingAngles, 12> ClockAngles = {{{0, 0},
                                                         {0, 30},
                                                         {30, 90},
                                                         {0, 90},
                                                         {-30, 90},
                                                         {30, 180},
                                                         {0, 180},
                                                         {-30, -180},
                                                         {30, -90},
                                                         {0, -90},
                                                         {-30, -90},
                                                         {0, -30}}};

constexpr const char *ConnectionLetters[] = {"YN", "Y", "D", "Z", "ZN"};

// The bounds of the two curves of the typical X/R ratio, in log10 of the rating in MVA.
constexpr double LowerCurveEnd = 0.45968, UpperCurveStart = 0.45969;
double LowerCurve(double x) { return -1.073633109 * x * x + 6.242430503 * x + 5.902794344; }
double UpperCurve(double x) {
  return (((0.298272874 * x - 4.417265009) * x + 19.82914177) * x - 11.00019475) * x + 11.59610437;
}

bool IsBlank(double value) { return value == TransformerBlank; }

// A real column: a blank goes in as null.
void WriteReal(TTable &record, const char *column, double value) {
  TField &field = record.FieldByName(QLatin1String(column));
  if (IsBlank(value))
    field.Clear();
  else
    field.SetAsFloat(value);
}
void WriteInt(TTable &record, const char *column, int value) {
  TField &field = record.FieldByName(QLatin1String(column));
  if (value == int(TransformerBlank))
    field.Clear();
  else
    field.SetAsInteger(value);
}
double ReadReal(TDataSet &record, const char *column, double nullValue = 0) {
  const TField &field = record.FieldByName(QLatin1String(column));
  return field.IsNull() ? nullValue : field.AsFloat();
}
int ReadInt(TDataSet &record, const char *column) { return record.FieldByName(QLatin1String(column)).AsInteger(); }

// The field name a check's message carries: the caption trimmed, one trailing ":" dropped,
// in single quotes.
QString FieldName(int number) {
  if (number < 0)
    return QStringLiteral("Unknown Control");
  QString caption = GetMessageText(5, 8012, number).trimmed();
  if (caption.endsWith(QLatin1Char(':')))
    caption.chop(1);
  return QLatin1Char('\'') + caption.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
}
QString Limit(double value) { return QString::number(value, 'g', 15); }

[[noreturn]] void Refuse(int number, const QStringList &values) {
  int count = 0;
  throw ETwoWdgTransformerLibData(FormatMessageText(5, 8001, number, values, count));
}
void GreaterThan(double value, double limit, int field) {
  if (!(value > limit))
    Refuse(17, {FieldName(field), Limit(limit)});
}
void AtLeast(double value, double limit, int field) {
  if (!(value > limit || FloatsEqual(value, limit, 0)))
    Refuse(19, {FieldName(field), Limit(limit)});
}
void Between(double value, double lower, double upper, int field) {
  if (!(value > lower && value < upper))
    Refuse(18, {FieldName(field), Limit(lower), Limit(upper)});
}
void Connection(int code, int field) {
  if (code < WdgYN || code > WdgZN)
    Refuse(285, {FieldName(field), ConnectionCodeList()});
}

// Runs the check and tells whether it passed; other failures pass on.
template <class TCheck> bool Passes(TCheck check) {
  try {
    check();
    return true;
  } catch (const ETwoWdgTransformerLibData &) {
    return false;
  }
}

} // namespace

QString ConnectionCodeText(int code) {
  return code >= WdgYN && code <= WdgZN ? QLatin1String(ConnectionLetters[code - 1]) : QStringLiteral("?");
}

int ConnectionCodeFromIndex(int index) {
  constexpr int codes[] = {WdgD, WdgY, WdgYN, WdgZ, WdgZN};
  return index >= 0 && index < 5 ? codes[index] : -1;
}

QString ConnectionCodeList() {
  QStringList items;
  for (int code = WdgYN; code <= WdgZN; ++code)
    items << QStringLiteral("%1 (%2").arg(code).arg(ConnectionCodeText(code));
  return items.join(QStringLiteral("), ")) + QLatin1Char(')');
}

TWindingAngles PhaseShiftToWindingAngles(int clock) { return ClockAngles[((clock % 12) + 12) % 12]; }

int PhaseShiftFromAngles(double hvAngle, double lvAngle) {
  // Angles run from -180 to +180, so the difference spans a full turn each way: -180 on the
  // HV side and +180 on the LV side are the same phase, clock 0, not 12.
  const long k = std::lround((hvAngle - lvAngle) / -30);
  return int(((k % 12) + 12) % 12);
}

double SafeDivide(double numerator, double denominator) {
  return denominator > 0 ? numerator / denominator : Infinite;
}

double ResistanceFromXToR(double xToR, double z) { return SafeDivide(z, std::sqrt(xToR * xToR + 1)); }

double ReactanceFromImpedance(double r, double z) {
  const double radicand = z * z - r * r;
  if (radicand < 0)
    throw ETwoWdgTransformerLibData(
        QStringLiteral("Unable to calculate reactance as not possible to calculate square root of negative number"));
  return std::sqrt(radicand);
}

double XToRRatio(double x, double r) { return SafeDivide(x, r); }

double GetImpedanceFromRX(double r, double x) { return std::sqrt(r * r + x * x); }

double LoadLossFromResistance(double mva, double r) { return 1e4 * mva * r; }

double GetDefaultXToRRatio(double mva) {
  if (!(mva > 0))
    return 0;
  const double x = std::log10(mva);
  if (x <= LowerCurveEnd)
    return LowerCurve(x);
  if (x >= UpperCurveStart)
    return UpperCurve(x);
  // Neither curve covers the band between them: bridged straight from one end to the other.
  const double t = (x - LowerCurveEnd) / (UpperCurveStart - LowerCurveEnd);
  return LowerCurve(LowerCurveEnd) + t * (UpperCurve(UpperCurveStart) - LowerCurve(LowerCurveEnd));
}

bool IsNameplateTransformerRecord(TDataSet &dataRecord) {
  return ReadInt(dataRecord, "SUBCLASS") == 2 && ReadInt(dataRecord, "INTVAL4") == 1;
}

TTwoWdgTransformerLibData::TTwoWdgTransformerLibData() = default;

std::unique_ptr<TTwoWdgTransformerLibData>
TTwoWdgTransformerLibData::CreateFromRecords(TDataSet &keyRecord, TDataSet *windings[2], TDataSet &mainRecord) {
  auto data = std::make_unique<TTwoWdgTransformerLibData>();
  TTwoWdgTransformerLibData &d = *data;
  try {
    d.FKeyName = keyRecord.FieldByName(QStringLiteral("KEYNAME")).AsString();
    d.FDescription = keyRecord.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
    d.FKeyMemo = keyRecord.FieldByName(QStringLiteral("KEYMEMO")).AsString();
    // The document folders come from the installation: only a key with documents needs them.
    if (const TField *docs = keyRecord.FindField(QStringLiteral("DocList")); docs && docs->BlobSize() > 0) {
      TDocList documents;
      documents.LoadFromRecord(keyRecord);
      d.FDocListText = documents.GetFileNames();
    }
    d.FNameplate = ReadInt(mainRecord, "INTVAL4") == 1;
    d.FConversionIndicator = ReadInt(mainRecord, "INTVAL1");
    d.FSequenceData = ReadInt(mainRecord, "INTVAL2");
    if (d.FNameplate) {
      d.FRatingUnits = ReadInt(mainRecord, "INTVAL5");
      d.FPosSeqEntryMethod = int(ReadReal(mainRecord, "REALVAL13"));
      d.SetPosSeqImpedance(ReadReal(mainRecord, "REALVAL5"));
      d.FPosSeqXToR = ReadReal(mainRecord, "REALVAL6");
      d.FZeroSeqEntryMethod = int(ReadReal(mainRecord, "REALVAL14"));
      d.SetZeroSeqImpedance(ReadReal(mainRecord, "REALVAL7"));
      d.FZeroSeqXToR = ReadReal(mainRecord, "REALVAL8");
      d.FZRatioHVtoLV = ReadReal(mainRecord, "REALVAL9");
      d.FLoadLoss = ReadReal(mainRecord, "REALVAL10", TransformerBlank);
      d.FNoLoadLoss = ReadReal(mainRecord, "REALVAL11", TransformerBlank);
      d.FRealval12 = ReadReal(mainRecord, "REALVAL12", TransformerBlank);
    }
    d.LoadCoreData(mainRecord);
    d.LoadFactorKData(mainRecord);
    const double kv1 = ReadReal(*windings[0], "REALVAL2"), kv2 = ReadReal(*windings[1], "REALVAL2");
    const bool firstIsHV = kv1 > kv2 || FloatsEqual(kv1, kv2, 0);
    d.FHVRecNo = firstIsHV ? 1 : 2;
    d.FLVRecNo = firstIsHV ? 2 : 1;
    TDataSet &hv = *windings[d.FHVRecNo - 1];
    TDataSet &lv = *windings[d.FLVRecNo - 1];
    d.SetHVVoltageRatingKV(ReadReal(hv, "REALVAL2"));
    d.SetLVVoltageRatingKV(ReadReal(lv, "REALVAL2"));
    d.FHVConnection = ReadInt(hv, "INTVAL1");
    d.FLVConnection = ReadInt(lv, "INTVAL1");
    d.SetPhaseShiftFromAngles(ReadReal(hv, "REALVAL3"), ReadReal(lv, "REALVAL3"));
    d.SetPowerRatingMVA(ReadReal(hv, "REALVAL1"));
  } catch (const ETwoWdgTransformerLibData &e) {
    if (!d.FKeyName.isEmpty())
      ShowInfoMessage(MessageOf(e));
  }
  if (!d.FNameplate) {
    TDataSet &hv = *windings[d.FHVRecNo - 1];
    const auto sum = [windings](const char *column) {
      return ReadReal(*windings[0], column) + ReadReal(*windings[1], column);
    };
    const double r = sum("REALVAL4"), x = sum("REALVAL5"), r0 = sum("REALVAL6"), x0 = sum("REALVAL7");
    d.SetPosSeqImpedance(GetImpedanceFromRX(r, x));
    d.FPosSeqXToR = XToRRatio(x, r);
    d.SetZeroSeqImpedance(GetImpedanceFromRX(r0, x0));
    d.FZeroSeqXToR = XToRRatio(x0, r0);
    d.FZRatioHVtoLV = SafeDivide(ReadReal(hv, "REALVAL5"), x);
  }
  return data;
}

void TTwoWdgTransformerLibData::WriteToRecords(TTable *keyRecord, TTable &mainRecord, TTable *windings[2]) const {
  if (keyRecord) {
    keyRecord->FieldByName(QStringLiteral("KEYNAME")).SetAsString(FKeyName);
    keyRecord->FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(FDescription);
    keyRecord->FieldByName(QStringLiteral("KEYMEMO")).SetAsString(FKeyMemo);
    TDocList documents;
    documents.SetFromText(FDocListText);
    documents.SaveToRecord(*keyRecord);
  }
  WriteMainRecord(mainRecord);
  WriteWindingRecord(FHVRecNo, *windings[FHVRecNo - 1]);
  WriteWindingRecord(FLVRecNo, *windings[FLVRecNo - 1]);
}

void TTwoWdgTransformerLibData::WriteMainRecord(TTable &mainRecord) const {
  WriteInt(mainRecord, "INTVAL1", FConversionIndicator);
  WriteInt(mainRecord, "INTVAL4", FNameplate ? 1 : 0);
  if (FNameplate) {
    WriteInt(mainRecord, "INTVAL5", FRatingUnits);
    WriteReal(mainRecord, "REALVAL13", FPosSeqEntryMethod);
    WriteReal(mainRecord, "REALVAL5", FPosSeqZ);
    WriteReal(mainRecord, "REALVAL6", FPosSeqXToR);
    WriteReal(mainRecord, "REALVAL14", FZeroSeqEntryMethod);
    WriteReal(mainRecord, "REALVAL7", FZeroSeqZ);
    WriteReal(mainRecord, "REALVAL8", FZeroSeqXToR);
    WriteReal(mainRecord, "REALVAL9", GetZRatioHVtoLV());
    WriteReal(mainRecord, "REALVAL10", FLoadLoss);
    WriteReal(mainRecord, "REALVAL11", FNoLoadLoss);
    WriteReal(mainRecord, "REALVAL12", FRealval12);
  }
  WriteInt(mainRecord, "INTVAL3", FCoreConstruction);
  WriteReal(mainRecord, "REALVAL3", FPseudoR);
  WriteReal(mainRecord, "REALVAL4", FPseudoX);
  WriteReal(mainRecord, "REALVAL1", FFactorKExponent);
  WriteReal(mainRecord, "REALVAL2", FFactorKEddyLossRatio);
  WriteInt(mainRecord, "INTVAL2", FSequenceData);
}

void TTwoWdgTransformerLibData::WriteWindingRecord(int recNumber, TTable &record) const {
  const bool hv = recNumber == FHVRecNo;
  const TWindingAngles angles = PhaseShiftToWindingAngles(FPhaseShift);
  WriteReal(record, "REALVAL1", FPowerRatingMVA);
  WriteReal(record, "REALVAL2", hv ? FHVVoltageKV : FLVVoltageKV);
  WriteInt(record, "INTVAL1", hv ? FHVConnection : FLVConnection);
  WriteReal(record, "REALVAL3", hv ? angles.HV : angles.LV);
  WriteReal(record, "REALVAL4", hv ? GetHVPosSeqResistance() : GetLVPosSeqResistance());
  WriteReal(record, "REALVAL5", hv ? GetHVPosSeqReactance() : GetLVPosSeqReactance());
  WriteReal(record, "REALVAL6", hv ? GetHVZeroSeqResistance() : GetLVZeroSeqResistance());
  WriteReal(record, "REALVAL7", hv ? GetHVZeroSeqReactance() : GetLVZeroSeqReactance());
}

void TTwoWdgTransformerLibData::CalculateImpedances() {
  // Each step on its own: one that cannot derive its values leaves them blank, never stale.
  const auto step = [](std::initializer_list<double *> values, auto derive) {
    try {
      derive();
    } catch (const ETwoWdgTransformerLibData &) {
      for (double *value : values)
        *value = TransformerBlank;
    }
  };
  step({&FPosSeqR, &FPosSeqX}, [this] {
    FPosSeqR = ResistanceFromXToR(FPosSeqXToR, FPosSeqZ);
    FPosSeqX = ReactanceFromImpedance(FPosSeqR, FPosSeqZ);
  });
  step({&FLoadLossR, &FLoadLossX, &FLoadLossXToR}, [this] {
    if (IsBlank(FLoadLoss))
      throw ETwoWdgTransformerLibData(QStringLiteral("No load losses"));
    FLoadLossR = ResistanceFromLoadLoss();
    FLoadLossX = ReactanceFromImpedance(FLoadLossR, FPosSeqZ);
    FLoadLossXToR = XToRRatio(FLoadLossX, FLoadLossR);
  });
  step({&FDefaultR, &FDefaultX, &FDefaultLoadLoss}, [this] {
    FDefaultR = ResistanceFromXToR(FDefaultXToR, FPosSeqZ);
    FDefaultX = ReactanceFromImpedance(FDefaultR, FPosSeqZ);
    FDefaultLoadLoss = LoadLossFromResistance(FPowerRatingMVA, FDefaultR);
  });
  step({&FZeroSeqZ, &FZeroSeqR, &FZeroSeqX}, [this] {
    FZeroSeqZ = GetZ0ToZ1Ratio() * FPosSeqZ;
    FZeroSeqR = ResistanceFromXToR(FZeroSeqXToR, FZeroSeqZ);
    FZeroSeqX = ReactanceFromImpedance(FZeroSeqR, FZeroSeqZ);
  });
}

double TTwoWdgTransformerLibData::GetZRatioHVtoLV() const { return std::isinf(FZRatioHVtoLV) ? 0 : FZRatioHVtoLV; }
double TTwoWdgTransformerLibData::GetZ0ToZ1Ratio() const { return std::isinf(FZ0ToZ1Ratio) ? 0 : FZ0ToZ1Ratio; }

double TTwoWdgTransformerLibData::ResistanceFromLoadLoss() const {
  if (IsBlank(FLoadLoss))
    return TransformerBlank;
  return FPowerRatingMVA > 0 ? SafeDivide(FLoadLoss, 1e4 * FPowerRatingMVA) : 0;
}

double TTwoWdgTransformerLibData::PosSeqShare(bool hv, double value) const {
  const double r = GetZRatioHVtoLV();
  if (hv)
    return r * value;
  return std::isinf(FZRatioHVtoLV) || FZRatioHVtoLV == 0 ? 0 : (1 - r) * value;
}

double TTwoWdgTransformerLibData::ZeroSeqShare(bool hv, double value, double zeroShare) const {
  const int own = hv ? FHVConnection : FLVConnection;
  const int other = hv ? FLVConnection : FHVConnection;
  if (own == WdgZN)
    return value;
  if (other == WdgZN)
    return zeroShare;
  return PosSeqShare(hv, value);
}

double TTwoWdgTransformerLibData::GetHVPosSeqResistance() const { return PosSeqShare(true, FPosSeqR); }
double TTwoWdgTransformerLibData::GetHVPosSeqReactance() const { return PosSeqShare(true, FPosSeqX); }
double TTwoWdgTransformerLibData::GetLVPosSeqResistance() const { return PosSeqShare(false, FPosSeqR); }
double TTwoWdgTransformerLibData::GetLVPosSeqReactance() const { return PosSeqShare(false, FPosSeqX); }
double TTwoWdgTransformerLibData::GetHVZeroSeqResistance() const { return ZeroSeqShare(true, FZeroSeqR, 0.0005); }
double TTwoWdgTransformerLibData::GetHVZeroSeqReactance() const { return ZeroSeqShare(true, FZeroSeqX, 0.01); }
double TTwoWdgTransformerLibData::GetLVZeroSeqResistance() const { return ZeroSeqShare(false, FZeroSeqR, 0.0005); }
double TTwoWdgTransformerLibData::GetLVZeroSeqReactance() const { return ZeroSeqShare(false, FZeroSeqX, 0.01); }

QString TTwoWdgTransformerLibData::GetVectorGroup() const {
  return ConnectionCodeText(FHVConnection).toUpper() + ConnectionCodeText(FLVConnection).toLower() +
         QString::number(FPhaseShift);
}

QString TTwoWdgTransformerLibData::RatingText() const {
  return QString::number(FRatingUnits == 2 ? FPowerRatingKVA : FPowerRatingMVA, 'g', 15);
}
QString TTwoWdgTransformerLibData::HVVoltageText() const {
  return QString::number(FRatingUnits == 2 ? FHVVoltageV : FHVVoltageKV, 'g', 15);
}
QString TTwoWdgTransformerLibData::LVVoltageText() const {
  return QString::number(FRatingUnits == 2 ? FLVVoltageV : FLVVoltageKV, 'g', 15);
}
QString TTwoWdgTransformerLibData::PosSeqResistanceText() const { return FormatRealTrimmed(5, FPosSeqR); }
QString TTwoWdgTransformerLibData::PosSeqReactanceText() const { return FormatRealTrimmed(5, FPosSeqX); }
QString TTwoWdgTransformerLibData::ZeroSeqResistanceText() const { return FormatRealTrimmed(5, FZeroSeqR); }
QString TTwoWdgTransformerLibData::ZeroSeqReactanceText() const { return FormatRealTrimmed(5, FZeroSeqX); }

void TTwoWdgTransformerLibData::SetPosSeqImpedance(double value) {
  FPosSeqZ = value;
  FZ0ToZ1Ratio = SafeDivide(FZeroSeqZ, FPosSeqZ);
}

void TTwoWdgTransformerLibData::SetZeroSeqImpedance(double value) {
  FZeroSeqZ = value;
  FZ0ToZ1Ratio = SafeDivide(FZeroSeqZ, FPosSeqZ);
}

void TTwoWdgTransformerLibData::SetPowerRatingMVA(double mva) {
  FPowerRatingMVA = mva;
  FPowerRatingKVA = mva * 1000;
  FDefaultXToR = GetDefaultXToRRatio(mva);
  FDefaultR = ResistanceFromXToR(FDefaultXToR, FPosSeqZ);
  FLoadLossR = ResistanceFromLoadLoss();
}

void TTwoWdgTransformerLibData::SetHVVoltageRatingKV(double kv) {
  FHVVoltageKV = kv;
  FHVVoltageV = kv * 1000;
}

void TTwoWdgTransformerLibData::SetLVVoltageRatingKV(double kv) {
  FLVVoltageKV = kv;
  FLVVoltageV = kv * 1000;
}

void TTwoWdgTransformerLibData::SetPosSeqFromWindings(double hvR, double hvX, double lvR, double lvX) {
  FPosSeqEntryMethod = 3;
  FPosSeqR = hvR + lvR;
  FPosSeqX = hvX + lvX;
  SetPosSeqImpedance(GetImpedanceFromRX(FPosSeqR, FPosSeqX));
  FPosSeqXToR = XToRRatio(FPosSeqX, FPosSeqR);
  FLoadLoss = LoadLossFromResistance(FPowerRatingMVA, FPosSeqR);
  FZRatioHVtoLV = SafeDivide(hvX, FPosSeqX);
}

void TTwoWdgTransformerLibData::SetZeroSeqFromWindings(double hvR0, double hvX0, double lvR0, double lvX0) {
  const double r0 = hvR0 + lvR0, x0 = hvX0 + lvX0;
  if (FloatsEqual(r0, FPosSeqR, 0) && FloatsEqual(x0, FPosSeqX, 0)) {
    FZeroSeqEntryMethod = 0;
  } else {
    FZeroSeqEntryMethod = 2;
    FZeroSeqR = r0;
    FZeroSeqX = x0;
    SetZeroSeqImpedance(GetImpedanceFromRX(r0, x0));
    FZeroSeqXToR = XToRRatio(x0, r0);
  }
  FZ0ToZ1Ratio = SafeDivide(FZeroSeqZ, FPosSeqZ);
}

void TTwoWdgTransformerLibData::LoadCoreData(TDataSet &dataRecord) {
  FCoreConstruction = ReadInt(dataRecord, "INTVAL3");
  FPseudoR = ReadReal(dataRecord, "REALVAL3");
  FPseudoX = ReadReal(dataRecord, "REALVAL4");
}

void TTwoWdgTransformerLibData::LoadFactorKData(TDataSet &dataRecord) {
  FFactorKExponent = ReadReal(dataRecord, "REALVAL1");
  FFactorKEddyLossRatio = ReadReal(dataRecord, "REALVAL2");
}

void TTwoWdgTransformerLibData::CheckLoadLoss(double value) const {
  if (!IsBlank(value))
    GreaterThan(value, 0, 244);
}
void TTwoWdgTransformerLibData::CheckNoLoadLoss(double value) const {
  if (!IsBlank(value))
    AtLeast(value, 0, 245);
}
void TTwoWdgTransformerLibData::CheckPosSeqImpedance(double value) const { GreaterThan(value, 0, 239); }
void TTwoWdgTransformerLibData::CheckZeroSeqImpedance(double value) const { GreaterThan(value, 0, 239); }
void TTwoWdgTransformerLibData::CheckImpedance(double value) const { GreaterThan(value, 0, 239); }
void TTwoWdgTransformerLibData::CheckPosSeqXToRRatio(double value) const { AtLeast(value, 0, 240); }
void TTwoWdgTransformerLibData::CheckZeroSeqXToRRatio(double value) const { AtLeast(value, 0, 240); }
void TTwoWdgTransformerLibData::CheckPosSeqResistance(double value) const { GreaterThan(value, 0, 86); }
void TTwoWdgTransformerLibData::CheckZeroSeqResistance(double value) const { GreaterThan(value, 0, 86); }
void TTwoWdgTransformerLibData::CheckPosSeqReactance(double value) const { AtLeast(value, 0, 76); }
void TTwoWdgTransformerLibData::CheckZeroSeqReactance(double value) const { AtLeast(value, 0, 76); }
void TTwoWdgTransformerLibData::CheckPowerRating(double value) const {
  GreaterThan(value, 0, FRatingUnits == 2 ? 232 : 267);
}
void TTwoWdgTransformerLibData::CheckMinimumPowerRating(double value) const {
  if (FRatingUnits == 2)
    AtLeast(value, 500, 232);
  else
    AtLeast(value, 0.5, 267);
}
void TTwoWdgTransformerLibData::CheckHVVoltage(double value) const {
  GreaterThan(value, 0, FRatingUnits == 1 ? 265 : FRatingUnits == 2 ? 233 : -1);
}
void TTwoWdgTransformerLibData::CheckLVVoltage(double value) const {
  GreaterThan(value, 0, FRatingUnits == 1 ? 266 : FRatingUnits == 2 ? 234 : -1);
}
void TTwoWdgTransformerLibData::CheckZRatioHVtoLV(double value) const { Between(value, 0, 1, 242); }
void TTwoWdgTransformerLibData::CheckHVConnection(int code) const { Connection(code, 206); }
void TTwoWdgTransformerLibData::CheckLVConnection(int code) const { Connection(code, 212); }
void TTwoWdgTransformerLibData::CheckConnectionPair(int hvCode, int lvCode) const {
  if (hvCode == WdgZN && lvCode == WdgZN)
    throw ETwoWdgTransformerLibData(GetMessageText(5, 8012, 294));
}
void TTwoWdgTransformerLibData::CheckConversionIndicator(int value) const {
  if (value != 2)
    throw ETwoWdgTransformerLibData(GetMessageText(5, 8012, 290));
}
void TTwoWdgTransformerLibData::CheckPhaseShift(int value) const {
  if (value < 0 || value > 11)
    Refuse(18, {GetMessageText(5, 8012, 218), QStringLiteral("0"), QStringLiteral("11")});
}
bool TTwoWdgTransformerLibData::IsLoadLossValid(double value) const {
  return Passes([&] { CheckLoadLoss(value); });
}
bool TTwoWdgTransformerLibData::IsPowerRatingValid(double value) const {
  return Passes([&] { CheckPowerRating(value); });
}
bool TTwoWdgTransformerLibData::IsPosSeqImpedanceValid(double value) const {
  return Passes([&] { CheckImpedance(value); });
}

std::unique_ptr<TTwoWdgTransformerLibData> LoadTwoWdgTransformerLibData(TDataSet &keyRecord, TTable &mainRecord,
                                                                      const QString &dataTableName) {
  if (!IsNameplateTransformerRecord(mainRecord))
    return nullptr;
  std::unique_ptr<TQuery> records[2];
  TDataSet *windings[2];
  for (int n = 0; n < 2; ++n) {
    records[n] = std::make_unique<TQuery>(mainRecord.Database());
    records[n]->SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM"),
                                   SqlIdentifier(mainRecord.Database(), dataTableName),
                                   QStringLiteral("WHERE (KeyID = :KeyID)"), QStringLiteral("AND (KeyVersion = :KeyVersion)"),
                                   QStringLiteral("AND (RecNumber = :RecNumber)")});
    records[n]->ParamByName(QStringLiteral("KeyID")).SetAsInteger(ReadInt(mainRecord, "KEYID"));
    records[n]->ParamByName(QStringLiteral("KeyVersion")).SetAsInteger(ReadInt(mainRecord, "KEYVERSION"));
    records[n]->ParamByName(QStringLiteral("RecNumber")).SetAsInteger(n + 1);
    records[n]->Open();
    windings[n] = records[n].get();
  }
  auto data = TTwoWdgTransformerLibData::CreateFromRecords(keyRecord, windings, mainRecord);
  data->CalculateImpedances();
  return data;
}
