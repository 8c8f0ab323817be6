#include "blox/core/RecObj.h"

#include "foundation/MessageBoxes.h"
#include "platform/base/CodePage.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int RecObjI2Width = 2;
constexpr int RecObjI4Width = 4;
constexpr int RecObjR4Width = 4;
constexpr int RecObjTagWidth = 4;
constexpr int RecObjOutputBase = 32;
constexpr int32_t RecObjNoInput = -70707;
constexpr int32_t RecObjSummerEndMark = 43981;
constexpr int32_t RecObjSaturationType = 24;
constexpr int32_t RecObjSaturationCurveType = 32;
constexpr int32_t RecObjSmallSummerType = 9;
constexpr int RecObjFirstLegacyReal = 12;
constexpr int RecObjFirstSummerInput = 8;
constexpr int RecObjSummerInputs = 4;
constexpr char RecObjGraphicsMark[4] = {'G', 'D', 'F', '\0'};

// Indexed 1 to LegacyTitleCount; index 0 is no title.
constexpr std::array<const char *, LegacyTitleCount + 1> RecObjLegacyTitles{
    "",           "LAG",          "LEAD/LAG",     "DIFFERENTIAL", "DIFFEREN.TOR", "INTEGRATOR",
    "P.I.D.",     "LIMITER",      "SUMMATOR",     "MULTIPLIER",   "DIVIDER",      "VOLT. ERROR",
    "SET PT COMP.", "STABILISING", "AMPLIFIER",   "EXC. COMP.",   "EXC. INPUT",   "EXC. SATN.",
    "SPEED ERROR", "DROOP BLOCK", "GOV. DEMAND",  "ACTUATOR",     "ENGINE INPUT", "EXCITATION",
    "AMP. F/B",   "1ST F/B",      "GEN. FLD. V.", "GEN. FLD. A.", "THEV. VOLT.",  "STM. TURBINE",
    "HYD. TURBINE", "PWR. TURBINE", "DIESEL ENG.", "GAS ENGINE",  "L.A. SCHED.",  "ACC. SCHED.",
    "DEC. SCHED.", "LEAST SEL.",  "HIGHEST SEL.", "FUEL VALVE",   "THERMAL BLK.", "TH.BLK.GAIN",
    "COMB. DELAY", "COMP. ENERGY", "COMP.EFF.VAR", "COMP.TURBINE", "BL.OFF VALVE", "BL.OFF CONT.",
    "INTERCEPTOR", "I/V CONTROL", "SP/PR CONV.",  "FL/PR DIFF.",  "SS POW. DER.", "SS COMP.SPD.",
    "1ST AMP.BLK.", "2ND AMP.BLK.", "GAIN BLOCK", "ACC. SIGNAL",  "HP TURBINE",   "IP TURBINE",
    "LP TURBINE", "SET POINT",    "SS FF/CSPD.",  "OUTPUT",       "SPEED SENSOR", "INP. FILTER",
    "Sine",       "Cosine",       "Tangent"};

// Old block records kept their reals in the reverse order, or swapped, by kind.
struct TRecObjReversal {
  int32_t Type;
  int Reals;
};
constexpr std::array<TRecObjReversal, 7> RecObjReversals{{
    {1, 4}, {3, 4}, {2, 5}, {6, 5}, {4, 3}, {5, 3}, {14, 2}}};

QString RecObjTrimRight(const QString &AText) {
  qsizetype n = AText.size();
  while (n > 0 && AText.at(n - 1) <= QLatin1Char(' '))
    --n;
  return AText.left(n);
}

} // namespace

void TRecObj::Clear() {
  FBytes.fill(0);
  FCursor = 0;
}

bool TRecObj::Fits(int AWidth, const char *AOperation) const {
  if (AWidth >= 0 && FCursor + AWidth <= RecObjSize)
    return true;
  ShowErrorMessage(QStringLiteral("Oversize problem in TRecObj.%1 : ").arg(QLatin1String(AOperation)));
  return false;
}

void TRecObj::AddBase(const QString &ATag, int32_t AType) {
  Clear();
  AddChars(ATag, RecObjTagWidth);
  AddI4(AType);
}

void TRecObj::GetBase(QString &ATag, int32_t &AType) {
  FCursor = 0;
  GetChars(ATag, RecObjTagWidth);
  GetI4(AType);
}

void TRecObj::GetI2(int32_t &AValue) {
  if (!Fits(RecObjI2Width, "GetI2"))
    return;
  AValue = qFromLittleEndian<int16_t>(FBytes.data() + FCursor);
  FCursor += RecObjI2Width;
}

void TRecObj::AddI4(int32_t AValue) {
  if (!Fits(RecObjI4Width, "AddI4"))
    return;
  WriteI4(FCursor, AValue);
  FCursor += RecObjI4Width;
}

void TRecObj::GetI4(int32_t &AValue) {
  if (!Fits(RecObjI4Width, "GetI4"))
    return;
  AValue = ReadI4(FCursor);
  FCursor += RecObjI4Width;
}

void TRecObj::AddR4(double AValue) {
  if (!Fits(RecObjR4Width, "AddR4"))
    return;
  qToLittleEndian<float>(static_cast<float>(AValue), FBytes.data() + FCursor);
  FCursor += RecObjR4Width;
}

void TRecObj::GetR4(double &AValue) {
  if (!Fits(RecObjR4Width, "GetR4"))
    return;
  AValue = SingleToDouble(6, qFromLittleEndian<float>(FBytes.data() + FCursor));
  FCursor += RecObjR4Width;
}

void TRecObj::AddChars(const QString &AText, int AWidth) {
  if (!Fits(AWidth, "AddChars"))
    return;
  const QByteArray bytes = ToWindows1252(AText).left(AWidth);
  std::memset(FBytes.data() + FCursor, 0, AWidth);
  std::memcpy(FBytes.data() + FCursor, bytes.constData(), bytes.size());
  FCursor += AWidth;
}

void TRecObj::GetChars(QString &AText, int AWidth) {
  if (!Fits(AWidth, "GetChars"))
    return;
  const char *field = reinterpret_cast<const char *>(FBytes.data() + FCursor);
  AText = FromWindows1252(field, static_cast<qsizetype>(strnlen(field, AWidth)));
  FCursor += AWidth;
}

void TRecObj::AddLastI4(int32_t AValue) {
  FCursor = RecObjLastI4Offset;
  AddI4(AValue);
}

void TRecObj::GetLastI4(int32_t &AValue) {
  FCursor = RecObjLastI4Offset;
  GetI4(AValue);
}

int32_t TRecObj::GetType() {
  FCursor = RecObjTypeOffset;
  int32_t type = 0;
  GetI4(type);
  return type;
}

void TRecObj::AddType(int32_t AValue) {
  FCursor = RecObjTypeOffset;
  AddI4(AValue);
}

void TRecObj::GetTitle(QString &AText) {
  FCursor = RecObjTitleOffset;
  GetChars(AText, RecObjTitleSize);
}

void TRecObj::AddTitle(const QString &AText) {
  FCursor = RecObjTitleOffset;
  AddChars(AText, RecObjTitleSize);
}

bool TRecObj::IsAGraphicsRecord() {
  FCursor = RecObjGraphicsMarkOffset + sizeof RecObjGraphicsMark;
  return std::memcmp(FBytes.data() + RecObjGraphicsMarkOffset, RecObjGraphicsMark, sizeof RecObjGraphicsMark) == 0;
}

void TRecObj::GetBlockGraphicsData(int32_t &ABlockNo, int32_t &ATypeCode, int32_t &AX, int32_t &AY,
                                   int32_t &AExtra1, int32_t &AExtra2) const {
  const auto i2 = [this](int AOffset) { return int32_t(qFromLittleEndian<int16_t>(FBytes.data() + AOffset)); };
  AX = i2(10);
  AY = i2(12);
  ABlockNo = i2(18);
  AExtra1 = i2(28);
  AExtra2 = i2(30);
  ATypeCode = FBytes[35] == RecObjSaturationType ? RecObjSaturationCurveType : FBytes[35];
}

void TRecObj::ReverseReals(int ACount) {
  std::vector<double> reals(ACount);
  FCursor = RecObjFirstLegacyReal;
  for (double &r : reals)
    GetR4(r);
  FCursor = RecObjFirstLegacyReal;
  for (auto r = reals.rbegin(); r != reals.rend(); ++r)
    AddR4(*r);
}

void TRecObj::ReOrderLegacyRecord() {
  const int32_t type = GetType();
  for (const TRecObjReversal &reversal : RecObjReversals)
    if (reversal.Type == type) {
      ReverseReals(reversal.Reals);
      return;
    }
  if (type == RecObjSmallSummerType) {
    std::array<int32_t, RecObjSummerInputs> inputs{};
    FCursor = RecObjFirstSummerInput;
    for (int32_t &input : inputs)
      GetI4(input);
    FCursor = RecObjFirstSummerInput;
    for (int32_t input : inputs)
      AddI4(input == 0 ? RecObjNoInput : input);
    int32_t mark = 0;
    GetI4(mark);
    if (mark != 0 && mark != RecObjSummerEndMark)
      ShowErrorMessage(QStringLiteral("Big summers cannot be imported"));
  } else if (type == RecObjSaturationType) {
    std::array<double, 4> reals{};
    FCursor = RecObjFirstLegacyReal;
    for (double &r : reals)
      GetR4(r);
    if (reals[2] != 0 || reals[3] != 0)
      AddType(RecObjSaturationCurveType);
  }
}

int32_t TRecObj::GetOutputFromFirstRecord(int N) {
  if (N < 1 || N > 3) {
    ShowErrorMessage(QStringLiteral("Exception raised in TRecObj.GetOutputFromFirstRecord : Operation aborted"));
    return 0;
  }
  FCursor = RecObjOutputBase + 4 * N;
  int32_t sequence = 0;
  GetI4(sequence);
  return sequence;
}

int32_t TRecObj::ReadI4(int offset) const {
  if (offset < 0 || offset > RecObjSize - RecObjI4Width)
    throw ERecObj(QStringLiteral("TRecObj.ReadI4: Invalid offset (%1)").arg(offset));
  return qFromLittleEndian<int32_t>(FBytes.data() + offset);
}

void TRecObj::WriteI4(int offset, int32_t value) {
  if (offset < 0 || offset > RecObjSize - RecObjI4Width)
    throw ERecObj(QStringLiteral("TRecObj.WriteI4: Invalid offset (%1)").arg(offset));
  qToLittleEndian<int32_t>(value, FBytes.data() + offset);
}

double SingleToDouble(int ADigits, float AValue) {
  if (AValue == 0)
    return 0;
  if (!std::isfinite(AValue)) {
    ShowErrorMessage(QStringLiteral("Exception raised in SingleToDouble : Invalid floating point operation"));
    return AValue;
  }
  const double sign = AValue < 0 ? -1 : 1;
  const double a = std::fabs(static_cast<double>(AValue));
  const double l = std::log10(a);
  int n = ADigits - static_cast<int>(std::trunc(l));
  if (l > 0)
    --n;
  // Dividing by an exact power of ten keeps the result the nearest double to the decimal.
  if (n >= 0) {
    const double scale = std::pow(10.0, n);
    return sign * std::nearbyint(a * scale) / scale;
  }
  const double scale = std::pow(10.0, -n);
  return sign * std::nearbyint(a / scale) * scale;
}

QString RecordDumpText(const TRecObj &ARecord) {
  const int32_t type = ARecord.ReadI4(RecObjTypeOffset);
  QString text = QString::number(type);
  const auto appendI4s = [&](int AFrom, int ACount) {
    for (int i = 0; i < ACount; ++i)
      text += QLatin1Char(',') + QString::number(ARecord.ReadI4(AFrom + 4 * i));
  };
  if (type == RecObjEndType) {
    TRecObj copy = ARecord;
    QString title;
    copy.GetTitle(title);
    text += QLatin1Char(',') + title;
    appendI4s(RecObjTitleOffset + RecObjTitleSize, 3);
  } else if (type == RecObjConnectionType) {
    appendI4s(8, 7);
  } else if (type == RecObjBodyType) {
    text += QStringLiteral(",Body dump not implemented");
  } else {
    appendI4s(8, 4);
  }
  return text;
}

QString TitleTag(const QString &ALabel) {
  const QString label = RecObjTrimRight(ALabel);
  for (int i = 1; i <= LegacyTitleCount; ++i)
    if (label.compare(QLatin1String(RecObjLegacyTitles[i]), Qt::CaseInsensitive) == 0)
      return QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
  return QStringLiteral("B000");
}

QString TitleFromIndex(int AIndex) {
  if (AIndex < 0 || AIndex > LegacyTitleCount)
    return QStringLiteral("TitleIndexNotInRange");
  return QLatin1String(RecObjLegacyTitles[AIndex]);
}
