#include "interchange/import/network/NetImpSettings.h"

#include "components/foundation/FontStyles.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/WorkingSet.h"
#include "network/NetworkKey.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "foundation/NetworkTableNames.h"

namespace {

const QString TxBaseVersion = QStringLiteral("3.9.10");
const QString UsePVVersion = QStringLiteral("3.9.6");

// A real range with the shared equality tolerance at both bounds.
void CheckRealRange(TImpObj &obj, double value, double lower, double upper, const QString &name,
                    const QString &lowerName = QString()) {
  obj.CheckRealInRange(value, lower, upper, name, lowerName, QString());
}

void LocateRow(TTable &network, int netId, int stateId, int recType) {
  if (!network.FindKey({netId, stateId, recType}))
    throw Exception(QStringLiteral("Unable to locate the network table record (%1, %2, %3).")
                        .arg(netId)
                        .arg(stateId)
                        .arg(recType));
}

} // namespace

// ---- header

TNetImpHeader::TNetImpHeader(TNetImpContext &context) : FContext(context) { ExpectedFieldCount = 7; }

bool TNetImpHeader::Read(int lineIndex, const TDelimitedString &line) {
  HeaderRead = false;
  if (!BeginNetImpRead(*this, lineIndex, line, 7))
    return false;
  FContext.FileVersion = VersionFromProductTitle(line.GetStrField(6));
  NetName = line.GetStrField(1);
  StateName = line.GetStrField(2);
  SysBase = ReadFloatField(line, 3, QStringLiteral("SysBase"));
  SysFreq = ReadFloatField(line, 4, QStringLiteral("SysFreq"));
  LibName = line.GetStrField(5);
  if (FContext.VersionAtLeast(TxBaseVersion)) {
    ExpectedFieldCount = 8;
    TxBaseVoltage = line.Count() >= 8 ? ReadIntField(line, 7, QStringLiteral("TxBaseVoltage")) : 1;
  } else {
    TxBaseVoltage = 0;
  }
  HeaderRead = !FieldError;
  return !FieldError;
}

bool TNetImpHeader::ValidData(const QString &databaseName, const QString &databaseFolder) {
  BeginNetImpCheck(*this);
  if (NetName.isEmpty())
    AddError(QStringLiteral("Network name is not specified"), CheckError);
  if (StateName.isEmpty())
    AddError(QStringLiteral("State name is not specified"), CheckError);
  if (!databaseName.isEmpty() && !NetName.isEmpty() && NetworkNameExists(0, NetName, databaseFolder, databaseName))
    AddError(QStringLiteral("A network with the name, \"") + NetName +
                 QStringLiteral("\", already exists in your database. Please change the name."),
             CheckError);
  if (NetName.length() > MaxNameLength)
    AddError(QStringLiteral("Network name exceeds 40 characters"), CheckError);
  if (StateName.length() > MaxNameLength)
    AddError(QStringLiteral("State name exceeds 40 characters"), CheckError);
  CheckRealGreater(SysBase, 0, QStringLiteral("System base (MVA)"), QString());
  CheckRealGreater(SysFreq, 0, QStringLiteral("System base frequency (Hz)"), QString());
  CheckIntInRange(TxBaseVoltage, 0, 1, QStringLiteral("Transformer base voltage indicator"),
                  QStringLiteral("winding rated voltage"), QStringLiteral("tapped voltage"));
  return !CheckError;
}

void TNetImpHeader::Write(TTable &network, int netId, const QString &libraryPath, int stateId) const {
  const QString user = CurrentUserId();
  LocateRow(network, netId, stateId, 1);
  network.Edit();
  network.FieldByName(QStringLiteral("NAME")).SetAsString(NetName);
  network.FieldByName(QStringLiteral("LIBRARY_1")).SetAsString(libraryPath);
  network.FieldByName(QStringLiteral("EXVAL4")).SetAsFloat(TxBaseVoltage);
  network.FieldByName(QStringLiteral("START_ID")).SetAsString(user);
  network.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(user);
  network.FieldByName(QStringLiteral("PSTATE")).SetAsInteger(0);
  network.Post();
  LocateRow(network, netId, stateId, 2);
  network.Edit();
  network.FieldByName(QStringLiteral("START_ID")).SetAsString(user);
  network.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(user);
  network.FieldByName(QStringLiteral("PSTATE")).SetAsInteger(0);
  network.FieldByName(QStringLiteral("NAME")).SetAsString(StateName);
  network.FieldByName(QStringLiteral("BASE")).SetAsFloat(SysBase);
  network.FieldByName(QStringLiteral("FREQ")).SetAsFloat(SysFreq);
  network.Post();
}

// ---- load-flow parameters

TNetImpLoadflowParams::TNetImpLoadflowParams(TNetImpContext &context) : FContext(context) { ExpectedFieldCount = 10; }

bool TNetImpLoadflowParams::Read(int lineIndex, const TDelimitedString &line) {
  if (!BeginNetImpRead(*this, lineIndex, line, 10))
    return false;
  PMult = float(ReadFloatField(line, 1, QStringLiteral("PMult")));
  QMult = float(ReadFloatField(line, 2, QStringLiteral("QMult")));
  ConvTol = float(ReadFloatField(line, 3, QStringLiteral("ConvTol")));
  OFlag = float(ReadFloatField(line, 4, QStringLiteral("OFlag")));
  LoVolts = float(ReadFloatField(line, 5, QStringLiteral("LoVolts")));
  HiVolts = float(ReadFloatField(line, 6, QStringLiteral("HiVolts")));
  ItCount = ReadIntField(line, 7, QStringLiteral("ItCount"));
  TapSel = ReadIntField(line, 8, QStringLiteral("TapSel"));
  LineRat = ReadIntField(line, 9, QStringLiteral("LineRat"));
  if (FContext.VersionAtLeast(UsePVVersion)) {
    ExpectedFieldCount = 11;
    if (!CheckFieldCount(line))
      return false;
    UsePVvolt = ReadIntField(line, 10, QStringLiteral("UsePVvolt"));
  } else {
    UsePVvolt = 0;
  }
  return !FieldError;
}

bool TNetImpLoadflowParams::ValidData() {
  BeginNetImpCheck(*this);
  CheckRealRange(*this, PMult, 0.01, 999, QStringLiteral("P Multiplier"));
  CheckRealRange(*this, QMult, 0.01, 999, QStringLiteral("Q Multiplier"));
  CheckRealRange(*this, ConvTol, 1e-6, 999, QStringLiteral("Convergence Tolerance"));
  CheckRealRange(*this, OFlag, 0.01, 1.5, QStringLiteral("Overload Threshold (pu)"));
  CheckRealRange(*this, LoVolts, 0, 10, QStringLiteral("Bus Lower Voltage Limit (pu)"));
  CheckRealRange(*this, HiVolts, LoVolts, 10, QStringLiteral("Bus Upper Voltage Limit (pu)"),
                 QStringLiteral("Bus Lower Voltage Limit (pu)"));
  CheckIntInRange(ItCount, 1, 999, QStringLiteral("Initial Iteration Count"), QString(), QString());
  CheckIntInRange(TapSel, 0, 2, QStringLiteral("Auto Tap Changer Selector"), QString(), QString());
  CheckIntInRange(LineRat, 1, 3, QStringLiteral("Line Rating Selector"), QString(), QString());
  CheckIntInRange(UsePVvolt, 0, 1, QStringLiteral("Use PV voltage for slack"), QString(), QString());
  return !CheckError;
}

void TNetImpLoadflowParams::Write(TTable &network, int netId, int stateId) const {
  LocateRow(network, netId, stateId, 2);
  network.Edit();
  const std::pair<const char *, double> values[] = {
      {"PMULT", PMult},      {"QMULT", QMult},   {"CONVTOL", ConvTol},   {"OLFLAG", OFlag},      {"BUSLV", LoVolts},
      {"BUSHV", HiVolts},    {"ITERCOUNT", ItCount}, {"AUTOTAP", TapSel}, {"RATINGSEL", LineRat}, {"EXVAL1", UsePVvolt}};
  for (const auto &[column, value] : values)
    network.FieldByName(QLatin1String(column)).SetAsFloat(value);
  network.Post();
}

// ---- voltage levels and their key

TNetImpVoltageLevels::TNetImpVoltageLevels() { ExpectedFieldCount = 21; }

bool TNetImpVoltageLevels::Read(int lineIndex, const TDelimitedString &line) {
  if (!BeginNetImpRead(*this, lineIndex, line, ExpectedFieldCount))
    return false;
  Levels.Clear();
  for (int n = 0; n < VoltageLevelCount; ++n) {
    const double voltage = float(ReadFloatField(line, 2 * n + 1, QStringLiteral("VoltageL%1").arg(n)));
    const TColor colour = ReadColourField(line, 2 * n + 2, QStringLiteral("ColourL%1").arg(n));
    Levels.AddLevel(int32_t(colour), voltage);
  }
  return !FieldError;
}

bool TNetImpVoltageLevels::ValidData() {
  BeginNetImpCheck(*this);
  CheckIntEqual(Levels.Count(), VoltageLevelCount, QStringLiteral("Number of voltage levels"), QString());
  for (int n = 0; n < Levels.Count(); ++n)
    CheckRealGreater(Levels.GetLevel(n).Voltage, 0, QStringLiteral("Voltage level no.%1").arg(n), QString());
  return !CheckError;
}

void TNetImpVoltageLevels::Write(TTable &network, int netId) const {
  LocateRow(network, netId, 0, 1);
  network.Edit();
  network.FieldByName(QStringLiteral("NET_IMAGE")).SetAsBytes(Levels.SaveToNetworkBlob());
  network.Post();
}

TNetImpVoltageLevelKey::TNetImpVoltageLevelKey() { ExpectedFieldCount = 4; }

bool TNetImpVoltageLevelKey::Read(int lineIndex, const TDelimitedString &line) {
  if (!BeginNetImpRead(*this, lineIndex, line, ExpectedFieldCount))
    return false;
  Visible = ReadBooleanField(line, 1, QStringLiteral("Visible"));
  X = ReadIntField(line, 2, QStringLiteral("X"));
  Y = ReadIntField(line, 3, QStringLiteral("Y"));
  Present = !FieldError;
  return !FieldError;
}

bool TNetImpVoltageLevelKey::ValidData() {
  BeginNetImpCheck(*this);
  if (!Present)
    return true;
  CheckIntGreater(X, 0, QStringLiteral("X co-ordinate"), QString());
  CheckIntGreater(Y, 0, QStringLiteral("Y co-ordinate"), QString());
  return !CheckError;
}

void TNetImpVoltageLevelKey::Write(TTable &network, int netId, const TVoltageLevels &levels) const {
  if (!Present)
    return;
  TNetworkKey_VoltageLevel key(levels, WorkingTableName(TNetworkTableKind::NT, netId));
  key.SetVisible(Visible);
  key.SetLeft(X);
  key.SetTop(Y);
  LocateRow(network, netId, 0, 1);
  key.SaveToRecord(network);
  network.Post();
}

// ---- viewing options

TNetImpViewingOptions::TNetImpViewingOptions() {
  TViewingOptions &o = Options;
  o.ArcFlashUnits = 0;
  o.CableStyle = o.GreyState = o.IncludeSymbols = o.IncludeUnits = o.DirectionArrows = false;
  o.ProtTextLines = o.ProtMarker = false;
  o.DefBusThickness = o.DefBusLength = o.GridX = o.GridY = o.DecimalPlaces = 0;
  o.ResultFontSize = o.ResultFontStyle = 0;
  o.ResultFontName.clear();
}

bool TNetImpViewingOptions::ReadAppearance(int lineIndex, const TDelimitedString &line) {
  if (!BeginNetImpRead(*this, lineIndex, line, 10))
    return false;
  TViewingOptions &o = Options;
  o.GreyState = ReadBooleanField(line, 1, QStringLiteral("HilightIsolated"));
  o.CableStyle = ReadBooleanField(line, 2, QStringLiteral("DashedCables"));
  o.DirectionArrows = ReadBooleanField(line, 3, QStringLiteral("ShowPowerArrows"));
  o.ProtTextLines = ReadBooleanField(line, 4, QStringLiteral("ShowProtDirArrow"));
  o.ProtMarker = ReadBooleanField(line, 5, QStringLiteral("ShowProtDirID"));
  o.GridX = ReadIntField(line, 6, QStringLiteral("GridXSpace"));
  o.GridY = ReadIntField(line, 7, QStringLiteral("GridYSpace"));
  o.DefBusThickness = ReadIntField(line, 8, QStringLiteral("DefBusThickness"));
  o.DefBusLength = ReadIntField(line, 9, QStringLiteral("DefBusLength"));
  if (!FieldError)
    FAppearanceLine = lineIndex;
  return !FieldError;
}

bool TNetImpViewingOptions::ReadResultSettings(int lineIndex, const TDelimitedString &line) {
  if (!BeginNetImpRead(*this, lineIndex, line, 9))
    return false;
  TViewingOptions &o = Options;
  o.DecimalPlaces = ReadIntField(line, 1, QStringLiteral("NumDPs"));
  o.IncludeSymbols = ReadBooleanField(line, 2, QStringLiteral("IncSymbol"));
  o.IncludeUnits = ReadBooleanField(line, 3, QStringLiteral("IncUnits"));
  o.ResultFontName = line.GetStrField(4).left(ResultFontNameLength);
  o.ResultFontSize = ReadIntField(line, 5, QStringLiteral("FontSize"));
  const bool bold = ReadBooleanField(line, 6, QStringLiteral("Bold"));
  const bool italic = ReadBooleanField(line, 7, QStringLiteral("Italic"));
  o.ResultFontStyle = FontStylesToInt((bold ? unsigned(fsBold) : 0u) | (italic ? unsigned(fsItalic) : 0u));
  const int units = ReadIntField(line, 8, QStringLiteral("ArcFlashUnits"));
  o.ArcFlashUnits = uint8_t(units < 0 || units > 255 ? 255 : units);
  if (!FieldError)
    FResultLine = lineIndex;
  return !FieldError;
}

bool TNetImpViewingOptions::ValidData() {
  BeginNetImpCheck(*this);
  if (!BothRead())
    return true;
  const TViewingOptions &o = Options;
  LineNumber = FAppearanceLine;
  CheckIntInRange(o.GridX, 4, 50, QStringLiteral("Horizontal grid spacing"), QString(), QString());
  CheckIntInRange(o.GridY, 4, 50, QStringLiteral("Vertical grid spacing"), QString(), QString());
  CheckIntInRange(o.DefBusThickness, 2, 22, QStringLiteral("Default busbar thickness"), QString(), QString());
  CheckIntInRange(o.DefBusLength, o.DefBusThickness, 500, QStringLiteral("Default busbar length"),
                  QStringLiteral("Default busbar thickness"), QString());
  LineNumber = FResultLine;
  CheckIntInRange(o.DecimalPlaces, 0, 5, QStringLiteral("Number of decimal places for results"), QString(), QString());
  CheckRealBetween(o.ResultFontSize, 0, 100, QStringLiteral("Result font size"), QString(), QString());
  CheckIntInRange(o.ArcFlashUnits, 0, 1, QStringLiteral("Arc Flash Units"), QStringLiteral("metric"),
                  QStringLiteral("imperial"));
  if (!IsFontInstalled(o.ResultFontName))
    Options.ResultFontName = ProgramSettings.ResultsFontName.Text();
  return !CheckError;
}

void TNetImpViewingOptions::Write(TTable &viewing, int netId) const {
  if (BothRead())
    Options.Save(viewing, netId);
}

// ---- user-defined field definitions

bool TNetImpUserDefinedFieldMgr::Read(int lineIndex, const TDelimitedString &line) {
  if (!BeginNetImpRead(*this, lineIndex, line, 13))
    return false;
  TUserDefinedField field;
  field.Typecode = TypecodeFromKindName(line.GetStrField(1));
  field.Caption = line.GetStrField(2);
  field.TabOrder = ReadIntField(line, 3, QStringLiteral("TabOrder"));
  field.SetFieldTypeName(line.GetStrField(4));
  field.MaxChars = ReadIntField(line, 5, QStringLiteral("MaxChars"));
  field.AllowNegative = ReadBooleanField(line, 6, QStringLiteral("AllowNegative"));
  field.SetValidationName(line.GetStrField(7));
  field.MinValue = float(ReadFloatField(line, 8, QStringLiteral("MinValue")));
  field.MaxValue = float(ReadFloatField(line, 9, QStringLiteral("MaxValue")));
  field.Required = ReadBooleanField(line, 10, QStringLiteral("Required"));
  field.Symbol = line.GetStrField(11);
  field.Units = line.GetStrField(12);
  if (FieldError)
    return false;
  try {
    Fields.AddField(field);
  } catch (const Exception &e) {
    AddError(QStringLiteral("User-defined Field: ") + e.Message(), FieldError);
  }
  return !FieldError;
}

void TNetImpUserDefinedFieldMgr::Write(TTable &network, int netId) { Fields.SaveToTable(network, netId); }
