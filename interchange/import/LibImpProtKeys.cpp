#include "interchange/import/LibImpProtKeys.h"

#include "engines/curves/IecCurves.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "harmonics/core/RelayPhaseIndicator.h"
#include "library/shared/ManufacturerList.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/RelayEquation.h"

#include <cmath>
#include <map>

namespace {

constexpr int TimeMultiplierSubclass = 4000;
constexpr int RelayCatalogueSubclass = 4;
constexpr int ProtectionTypeCode = 11;
constexpr int CharacteristicContext = 8;
const QString PtNone = QString();

TField &PtColumn(TDataSet &row, const QString &name) { return row.FieldByName(name); }
QString PtRealVal(int n) { return QStringLiteral("REALVAL%1").arg(n); }
QString PtIntVal(int n) { return QStringLiteral("INTVAL%1").arg(n); }
double PtReal(TDataSet &row, int n) { return PtColumn(row, PtRealVal(n)).AsFloat(); }
int PtInteger(TDataSet &row, int n) { return PtColumn(row, PtIntVal(n)).AsInteger(); }
void PtSetReal(TDataSet &row, int n, double value) { PtColumn(row, PtRealVal(n)).SetAsFloat(value); }
void PtSetInt(TDataSet &row, int n, int value) { PtColumn(row, PtIntVal(n)).SetAsInteger(value); }
void PtClearReal(TDataSet &row, int n) { PtColumn(row, PtRealVal(n)).Clear(); }

// The catalogues of protection manufacturers by subclass; none for a negative one.
const TManufacturerList &ProtectionManufacturers(int subclass) {
  return CachedManufacturers(subclass < 0 ? 0 : ProtectionTypeCode, subclass);
}

// The characteristics a miniature circuit breaker may name, read once for each folder.
const TqvMessagesLookupList &Characteristics() {
  static std::map<QString, std::unique_ptr<TqvMessagesLookupList>> lists;
  const QString folder = GetConfigurationFolder();
  auto &list = lists[folder];
  if (!list)
    list = std::make_unique<TqvMessagesLookupList>(TqvMessagesLookupList::FromFolder(CharacteristicContext, folder));
  return *list;
}

// The curve records of rated devices and relays; both keywords are read alike.
bool IsCurveRecord(const QString &keyword) {
  return keyword.compare(QStringLiteral("MP_GeneralProt"), Qt::CaseInsensitive) == 0 ||
         keyword.compare(QStringLiteral("MP_TMCurve"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsOnSettingGrid(double value, double minimum, double maximum, double interval) {
  if (value < minimum && !FloatsEqual(value, minimum, 0))
    return false;
  if (value > maximum && !FloatsEqual(value, maximum, 0))
    return false;
  if (!(interval > 0))
    return FloatsEqual(value, minimum, 0);
  return FloatsEqual(value, minimum + interval * std::nearbyint((value - minimum) / interval), 0);
}

// Curves.

TLibImpChild_Prot::TLibImpChild_Prot(TLibImpKey_MR *owner) : TLibImpChild(owner) {
  Points.OwnerKind = QStringLiteral("Prot. Device");
  Points.XName = QStringLiteral("I");
  Points.YName = QStringLiteral("T");
  Points.XMinimumOn = true;
  Points.XMinimum = 1e-7;
  Points.XMaximumOn = false;
  Points.YMinimumOn = true;
  Points.YMinimum = 1e-7;
  Points.YMaximumOn = false;
  Points.FirstXOn = false;
  Points.FirstYOn = false;
}

bool TLibImpChild_Prot::ReadFields(const TDelimitedString &line, int lineNumber, QStringList &messages) {
  LineNumber = lineNumber;
  bool failed = false;
  if (line.Count() <= 3) {
    AddError(QStringLiteral("Not enough fields for a protection device curve record."), messages, failed);
    return false;
  }
  Points.OwnerName = line.GetStrField(1);
  Rating = float(ReadFloatField(line, 2, failed, messages, QStringLiteral("Rating")));
  const bool pointsRead = Points.ReadFromLine(line, lineNumber, messages, 3);
  return !failed && pointsRead;
}

void TLibImpChild_Prot::SetSubclass(int subclass) {
  const bool timeMultiplier = subclass == TimeMultiplierSubclass;
  Caption = timeMultiplier ? QStringLiteral("Time multiplier") : QStringLiteral("Rating");
  MessagePrefix = FloatToGeneral5(Rating) + (timeMultiplier ? QStringLiteral("TM curve: ") : QStringLiteral("A curve: "));
  Points.MessagePrefix = MessagePrefix;
}

void TLibImpChild_Prot::Validate(QStringList &messages, bool &failed) {
  if (!(Rating > 0))
    AddError(Caption + QStringLiteral(" <= 0."), messages, failed);
  Points.Validate(messages, failed);
}

void TLibImpChild_Prot::WriteDataColumns(TTable &row) const {
  PtSetReal(row, 1, Rating);
  Points.SaveToBlob(row, QStringLiteral("EXTRADATA1"));
}

bool TLibImpChild_Prot::CompareWithRow(TDataSet &row, QStringList &differences) const {
  bool differs = CompareFloat(Caption, differences, PtReal(row, 1), Rating);
  differs |= Points.CompareWithBlob(row, QStringLiteral("EXTRADATA1"), differences);
  return differs;
}

// Keys of curves.

bool TLibImpKey_Curves::LoadCurveRecord(const QString &keyword, const TDelimitedString &line, int lineNumber,
                                        const QString &duplicate) {
  if (!IsCurveRecord(keyword))
    return TLibImpKey::LoadChildRecord(keyword, line, lineNumber);
  Errors.clear();
  auto curve = std::make_unique<TLibImpChild_Prot>(this);
  const bool read = curve->ReadFields(line, lineNumber, Errors);
  if (FindChild(curve->Rating)) {
    AddError(duplicate + QStringLiteral("(") + FloatToGeneral5(curve->Rating) + QStringLiteral(")."), FieldError);
    return false;
  }
  curve->SetSubclass(FSubclass);
  AddChild(std::move(curve));
  FieldError = !read;
  return read;
}

void TLibImpKey_Curves::ValidateCurves() {
  for (const auto &curve : FChildren)
    curve->Validate(Errors, CheckError);
}

bool TLibImpKey_Curves::CompareCurveRows(TDataSet &keyRow, TDataSet &dataRow, const QString &missing,
                                         const QString &missingUnit) {
  const auto stored = StoredChildRows(keyRow, dataRow);
  TTable &rows = **stored;
  // Also with no stored curve: a key whose curves are gone differs from one that has some.
  bool differs = CompareInt(QStringLiteral("Number of members"), ChildCount(), rows.RecordCount());
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const double value = PtReal(rows, 1);
    if (const TLibImpChild *curve = FindChild(value)) {
      differs |= curve->CompareWithRow(rows, FDifferences);
      continue;
    }
    FDifferences.append(missing + FloatToGeneral5(value) + missingUnit);
    differs = true;
  }
  return differs;
}

void TLibImpKey_Curves::WriteManufacturer(TTable &row, const TManufacturerList &list) const {
  if (FManufacturer.trimmed().isEmpty())
    PtColumn(row, PtRealVal(30)).Clear();
  else
    list.SetRecordFromName(row, FManufacturer);
}

bool TLibImpKey_Curves::CompareManufacturer(TDataSet &row, const TManufacturerList &list) {
  QString stored;
  if (!PtColumn(row, PtRealVal(30)).IsNull())
    list.GetNameFromRecord(row, stored);
  return CompareText(QStringLiteral("Manufacturer"), FManufacturer, stored);
}

// Rated devices.

TLibImpKey_Prot0::TLibImpKey_Prot0(const QString &keyName, int subclass, int fieldCount, bool withCatalogue)
    : TLibImpKey_Curves(keyName), FWithCatalogue(withCatalogue) {
  Typecode = ProtectionTypeCode;
  FSubclass = subclass;
  ExpectedFieldCount = fieldCount;
}

const TManufacturerList &TLibImpKey_Prot0::Catalogue() const {
  // The auto recloser has no catalogue of its own: its names are kept as typed.
  return ProtectionManufacturers(FWithCatalogue ? FSubclass : -1);
}

void TLibImpKey_Prot0::ReadFields(const TDelimitedString &line) { FManufacturer = line.GetStrField(9); }

bool TLibImpKey_Prot0::LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  return LoadCurveRecord(keyword, line, lineNumber, QStringLiteral("Duplicate rating curve"));
}

bool TLibImpKey_Prot0::Validate() {
  TLibImpKey::Validate();
  if (FChildren.empty())
    AddError(QStringLiteral("There must be at least one curve for this protection device."), CheckError);
  ValidateCurves();
  CheckIntInRange(FConvInd, 1, 3, QStringLiteral("Conversion indicator"), PtNone, PtNone);
  if (FConvInd == 1)
    CheckRealGreater(FLogOff, 0, QStringLiteral("Log offset"), PtNone);
  CheckRealAtLeast(FKVRat, 0, QStringLiteral("Rated kV"), PtNone);
  return !CheckError;
}

void TLibImpKey_Prot0::WriteLibraryRecord(TTable &row) {
  PtSetInt(row, 1, ChildCount());
  PtSetInt(row, 2, FConvInd);
  PtSetReal(row, 2, FKVRat);
  if (FConvInd == 1)
    PtSetReal(row, 1, FLogOff);
  else
    PtClearReal(row, 1);
  WriteManufacturer(row, Catalogue());
}

bool TLibImpKey_Prot0::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = CompareFloat(QStringLiteral("Rated kV"), PtReal(row, 2), FKVRat);
  differs |= CompareInt(QStringLiteral("Conversion indicator"), FConvInd, PtInteger(row, 2));
  if (FConvInd == 1)
    differs |= CompareFloat(QStringLiteral("Log offset"), PtReal(row, 1), FLogOff);
  differs |= CompareManufacturer(row, Catalogue());
  differs |= CompareCurveRows(keyRow, row, QStringLiteral("Input collection does not contain a "), QStringLiteral("A rated curve"));
  return differs;
}

namespace {

const char *const FaultRatingNames[] = {"Symmetrical fault rating in Amps", "Symmetrical fault rating in MVA",
                                        "Asymmetrical fault rating in Amps", "Asymmetrical fault rating in MVA"};

} // namespace

bool TLibImpKey_Prot1::Validate() {
  TLibImpKey_Prot0::Validate();
  const float values[] = {FSymA, FSymMVA, FAsymA, FAsymMVA};
  for (int n = 0; n < 4; ++n)
    CheckRealAtLeast(values[n], 0, QString::fromLatin1(FaultRatingNames[n]), PtNone);
  return !CheckError;
}

void TLibImpKey_Prot1::WriteLibraryRecord(TTable &row) {
  TLibImpKey_Prot0::WriteLibraryRecord(row);
  const float values[] = {FSymA, FSymMVA, FAsymA, FAsymMVA};
  for (int n = 0; n < 4; ++n)
    PtSetReal(row, 4 + n, values[n]);
}

bool TLibImpKey_Prot1::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = false;
  const float values[] = {FSymA, FSymMVA, FAsymA, FAsymMVA};
  for (int n = 0; n < 4; ++n)
    differs |= CompareFloat(QString::fromLatin1(FaultRatingNames[n]), PtReal(row, 4 + n), values[n]);
  differs |= TLibImpKey_Prot0::CompareData(keyRow, row);
  return differs;
}

void TLibImpKey_Prot2::ReadFields(const TDelimitedString &line) {
  TLibImpKey_Prot0::ReadFields(line);
  FKVRat = float(ReadFloatField(line, 10, QStringLiteral("KVRat")));
  FSymA = float(ReadFloatField(line, 11, QStringLiteral("SymRat")));
  FSymMVA = float(ReadFloatField(line, 12, QStringLiteral("SymMVARat")));
  FAsymA = float(ReadFloatField(line, 13, QStringLiteral("AsymRat")));
  FAsymMVA = float(ReadFloatField(line, 14, QStringLiteral("AsymMVARat")));
  FConvInd = ReadIntField(line, 15, QStringLiteral("ConvInd"));
  FLogOff = float(ReadFloatOrNone(line, 16, QStringLiteral("LogOff")));
}

void TLibImpKey_Fuse::ReadFields(const TDelimitedString &line) {
  TLibImpKey_Prot0::ReadFields(line);
  FKVRat = float(ReadFloatField(line, 10, QStringLiteral("KVRat")));
  FConvInd = ReadIntField(line, 11, QStringLiteral("ConvInd"));
  FLogOff = float(ReadFloatOrNone(line, 12, QStringLiteral("LogOff")));
}

void TLibImpKey_MCB::ReadFields(const TDelimitedString &line) {
  TLibImpKey_Prot0::ReadFields(line);
  FKVRat = float(ReadFloatField(line, 10, QStringLiteral("KVRat")));
  const QString characteristic = line.GetStrField(11);
  FCharacteristic = characteristic.isEmpty() ? NotGiven : Characteristics().GetIdByText(characteristic);
  if (FCharacteristic < 0 && !characteristic.isEmpty())
    FCharacteristic = NotRecognised;
  FSymA = float(ReadFloatField(line, 12, QStringLiteral("SymRat")));
  FPowerFactor = float(ReadFloatField(line, 13, QStringLiteral("PowerFactor")));
  FConvInd = ReadIntField(line, 14, QStringLiteral("ConvInd"));
  FLogOff = float(ReadFloatOrNone(line, 15, QStringLiteral("LogOff")));
}

bool TLibImpKey_MCB::Validate() {
  TLibImpKey_Prot0::Validate();
  if (FCharacteristic == NotRecognised) {
    QStringList texts;
    const TqvMessagesLookupList &list = Characteristics();
    for (int i = 0; i < list.Count(); ++i)
      texts << list.GetItem(i).Text;
    AddError(QStringLiteral("Type of characteristic must be one of the following values: ") + texts.join(QStringLiteral(", ")),
             CheckError);
  }
  CheckRealAtLeast(FSymA, 0, QStringLiteral("Symmetrical fault rating (A)"), PtNone);
  CheckRealAtLeast(FPowerFactor, 0, QStringLiteral("Rated fault power factor"), PtNone);
  return !CheckError;
}

void TLibImpKey_MCB::WriteLibraryRecord(TTable &row) {
  TLibImpKey_Prot0::WriteLibraryRecord(row);
  if (FCharacteristic != NotGiven)
    PtSetInt(row, 3, FCharacteristic);
  else
    PtColumn(row, PtIntVal(3)).Clear();
  PtSetReal(row, 3, FSymA);
  PtSetReal(row, 4, FPowerFactor);
}

bool TLibImpKey_MCB::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = CompareFloat(QStringLiteral("Symmetrical fault rating (A)"), PtReal(row, 3), FSymA);
  differs |= CompareFloat(QStringLiteral("Rated fault power factor"), PtReal(row, 4), FPowerFactor);
  if (FCharacteristic != NotGiven)
    differs |= CompareInt(QStringLiteral("Type of characteristic"), FCharacteristic, PtInteger(row, 3));
  differs |= TLibImpKey_Prot0::CompareData(keyRow, row);
  return differs;
}

void TLibImpKey_ARC::ReadFields(const TDelimitedString &line) {
  TLibImpKey_Prot0::ReadFields(line);
  FCloseTime = float(ReadFloatField(line, 10, QStringLiteral("CloseTime")));
  FNumClose = ReadIntField(line, 11, QStringLiteral("NumClose"));
  FKVRat = float(ReadFloatField(line, 12, QStringLiteral("kVRat")));
  FSymA = float(ReadFloatField(line, 13, QStringLiteral("SymRat")));
  FSymMVA = float(ReadFloatField(line, 14, QStringLiteral("SymMVARat")));
  FAsymA = float(ReadFloatField(line, 15, QStringLiteral("AsymRat")));
  FAsymMVA = float(ReadFloatField(line, 16, QStringLiteral("AsymMVARat")));
  FConvInd = ReadIntField(line, 17, QStringLiteral("ConvInd"));
  FLogOff = float(ReadFloatOrNone(line, 18, QStringLiteral("LogOff")));
}

bool TLibImpKey_ARC::Validate() {
  TLibImpKey_Prot1::Validate();
  CheckRealAtLeast(FCloseTime, 0, QStringLiteral("Reclose time"), PtNone);
  CheckIntAtLeast(FNumClose, 0, QStringLiteral("Number of recloses"), PtNone);
  return !CheckError;
}

void TLibImpKey_ARC::WriteLibraryRecord(TTable &row) {
  TLibImpKey_Prot1::WriteLibraryRecord(row);
  PtSetReal(row, 3, FCloseTime);
  PtSetInt(row, 3, FNumClose);
}

bool TLibImpKey_ARC::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = CompareFloat(QStringLiteral("Reclose time"), PtReal(row, 3), FCloseTime);
  differs |= CompareInt(QStringLiteral("Number of recloses"), FNumClose, PtInteger(row, 3));
  differs |= TLibImpKey_Prot1::CompareData(keyRow, row);
  return differs;
}

// Relays.

TLibImpKey_Rel0::TLibImpKey_Rel0(const QString &keyName, int subclass, int fieldCount) : TLibImpKey_Curves(keyName) {
  Typecode = ProtectionTypeCode;
  FSubclass = subclass;
  ExpectedFieldCount = fieldCount;
}

const TManufacturerList &TLibImpKey_Rel0::Catalogue() { return ProtectionManufacturers(RelayCatalogueSubclass); }

void TLibImpKey_Rel0::ReadElements(const TDelimitedString &line, int first) {
  FPhaseInd = ReadIntField(line, first, QStringLiteral("PhaseInd"));
  FEarthInd = ReadIntField(line, first + 1, QStringLiteral("EarthInd"));
  FNumElms = ReadIntField(line, first + 2, QStringLiteral("NumElms"));
  FDirInd = ReadIntField(line, first + 3, QStringLiteral("DirInd"));
  FVoltPolar = float(ReadFloatOrNone(line, first + 4, QStringLiteral("VoltPolar")));
}

bool TLibImpKey_Rel0::Validate() {
  TLibImpKey::Validate();
  if (FPhaseInd != 0 && FPhaseInd != 1)
    AddError(QStringLiteral("Phase element indicator (PhaseInd) must be set to 0 or 1"), CheckError);
  if (FEarthInd != 0 && FEarthInd != 1)
    AddError(QStringLiteral("Earth element indicator (EarthInd) must be set to 0 or 1"), CheckError);
  if (FPhaseInd == 1 && FEarthInd == 1)
    CheckIntInRange(FNumElms, 1, 4, QStringLiteral("Number of elements"), PtNone, PtNone);
  else if (FPhaseInd == 1)
    CheckIntInRange(FNumElms, 1, 3,
                    QStringLiteral("Just the phase indicator (PhaseInd=1) is set. Number of elements"), PtNone, PtNone);
  else if (FEarthInd == 1)
    CheckIntEqual(FNumElms, 1, QStringLiteral("Just the earth indicator (EarthInd=1) is set. Number of elements"),
                  PtNone);
  if (FDirInd != 0 && FDirInd != 1)
    AddError(QStringLiteral("Directional indicator (DirInd) must be set to 0 or 1"), CheckError);
  if (FDirInd == 1)
    CheckRealInRange(FVoltPolar, 0.0001, 100, QStringLiteral("Polarisation voltage"), PtNone, PtNone);
  return !CheckError;
}

void TLibImpKey_Rel0::CheckPlugSettingRange(const QString &prefix, double minimum, double maximum, double interval) {
  const QString low = QStringLiteral("Minimum plug setting [") + prefix + QStringLiteral("MinPS]");
  CheckRealGreater(minimum, 0, low, PtNone);
  CheckRealGreater(maximum, minimum, QStringLiteral("Maximum plug setting [") + prefix + QStringLiteral("MaxPS]"),
                   low + QStringLiteral("."));
  CheckRealGreater(interval, 0, QStringLiteral("Plug setting interval [") + prefix + QStringLiteral("PSInt]"), PtNone);
}

void TLibImpKey_Rel0::CheckTimeMultiplierRange(const QString &prefix, double minimum, double maximum,
                                               double interval) {
  const QString low = QStringLiteral("Minimum time multiplier [") + prefix + QStringLiteral("MinTM]");
  CheckRealGreater(minimum, 0, low, PtNone);
  CheckRealGreater(maximum, minimum, QStringLiteral("Maximum time multiplier [") + prefix + QStringLiteral("MaxTM]"),
                   low + QStringLiteral("."));
  CheckRealGreater(interval, 0, QStringLiteral("Time multiplier interval [") + prefix + QStringLiteral("TMInt]"), PtNone);
}

void TLibImpKey_Rel0::WriteLibraryRecord(TTable &row) {
  PtSetInt(row, 3, FNumElms);
  PtSetInt(row, 4, FDirInd);
  PtSetReal(row, 29, FPhaseInd);
  PtSetInt(row, 5, FEarthInd);
  if (FDirInd == 1)
    PtSetReal(row, 20, FVoltPolar);
  else
    PtClearReal(row, 20);
  WriteManufacturer(row, Catalogue());
}

bool TLibImpKey_Rel0::CompareData(TDataSet &, TDataSet &row) {
  bool differs = CompareInt(QStringLiteral("Number of elements"), FNumElms, PtInteger(row, 3));
  differs |= CompareInt(QStringLiteral("Directional indicator"), FDirInd, PtInteger(row, 4));
  differs |= CompareInt(QStringLiteral("Phase indicator"), FPhaseInd, GetRelayPhaseIndicator(row, FSubclass) ? 1 : 0);
  differs |= CompareInt(QStringLiteral("Earth indicator"), FEarthInd, PtInteger(row, 5));
  if (FDirInd == 1)
    differs |= CompareFloat(QStringLiteral("Polarisation voltage"), PtReal(row, 20), FVoltPolar);
  differs |= CompareManufacturer(row, Catalogue());
  return differs;
}

bool TLibImpKey_Rel1::Validate() {
  TLibImpKey_Rel0::Validate();
  CheckPlugSettingRange(PtNone, FMinPS, FMaxPS, FPSInt);
  CheckTimeMultiplierRange(PtNone, FMinTM, FMaxTM, FTMInt);
  return !CheckError;
}

bool TLibImpKey_Rel1::IsValidPlugSetting(bool, double value) const {
  return IsOnSettingGrid(value, FMinPS, FMaxPS, FPSInt);
}

bool TLibImpKey_Rel1::IsValidTimeMultiplier(bool, double value) const {
  return IsOnSettingGrid(value, FMinTM, FMaxTM, FTMInt);
}

// Relays of time multiplier curves.

void TLibImpKey_Rel2::ReadRelayFields(const TDelimitedString &line, bool withTimeMultipliers) {
  FManufacturer = line.GetStrField(9);
  ReadElements(line, 10);
  FMinPS = ReadFloatField(line, 15, QStringLiteral("MinPS"));
  FMaxPS = ReadFloatField(line, 16, QStringLiteral("MaxPS"));
  FPSInt = ReadFloatField(line, 17, QStringLiteral("PSInt"));
  int at = 18;
  if (withTimeMultipliers) {
    FMinTM = ReadFloatField(line, 18, QStringLiteral("MinTM"));
    FMaxTM = ReadFloatField(line, 19, QStringLiteral("MaxTM"));
    FTMInt = ReadFloatField(line, 20, QStringLiteral("TMInt"));
    at = 21;
  } else {
    // Not in the record: a range that passes the checks.
    FMinTM = 0.1;
    FMaxTM = 0.2;
    FTMInt = 0.1;
  }
  FConvInd = ReadIntField(line, at, QStringLiteral("ConvInd"));
  FLogOff = float(ReadFloatOrNone(line, at + 1, QStringLiteral("LogOff")));
}

bool TLibImpKey_Rel2::LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) {
  return LoadCurveRecord(keyword, line, lineNumber, QStringLiteral("Duplicate time multiplier curve"));
}

bool TLibImpKey_Rel2::Validate() {
  TLibImpKey_Rel1::Validate();
  CheckIntInRange(FConvInd, 1, 2, QStringLiteral("Conversion indicator"), PtNone, PtNone);
  if (FConvInd == 1)
    CheckRealGreater(FLogOff, 0, QStringLiteral("Log offset"), PtNone);
  return !CheckError;
}

void TLibImpKey_Rel2::WriteLibraryRecord(TTable &row) {
  TLibImpKey_Rel0::WriteLibraryRecord(row);
  PtSetReal(row, 1, FMinPS);
  PtSetReal(row, 2, FMaxPS);
  PtSetReal(row, 3, FPSInt);
  PtSetReal(row, 4, FLogOff);
  PtSetInt(row, 1, ChildCount());
  PtSetInt(row, 2, FConvInd);
}

bool TLibImpKey_Rel2::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey_Rel0::CompareData(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Minimum plug setting"), PtReal(row, 1), FMinPS);
  differs |= CompareFloat(QStringLiteral("Maximum plug setting"), PtReal(row, 2), FMaxPS);
  differs |= CompareFloat(QStringLiteral("Plug setting interval"), PtReal(row, 3), FPSInt);
  differs |= CompareInt(QStringLiteral("Conversion indicator"), FConvInd, PtInteger(row, 2));
  if (FConvInd == 1)
    differs |= CompareFloat(QStringLiteral("Log offset"), PtReal(row, 4), FLogOff);
  differs |= CompareCurveRows(keyRow, row, QStringLiteral("Input collection does not contain a curve for a time multiplier of "),
                              PtNone);
  return differs;
}

void TLibImpKey_Rel_1Curve::ReadFields(const TDelimitedString &line) { ReadRelayFields(line, true); }

bool TLibImpKey_Rel_1Curve::Validate() {
  TLibImpKey_Rel2::Validate();
  if (ChildCount() != 1) {
    AddError(QStringLiteral("Incorrect number of curves for relay described by a single time multiplier curve:  1 "
                            "required: %1 found.")
                 .arg(ChildCount()),
             CheckError);
  } else if (!FloatsEqual(Child(0).SortValue(), 1, 0)) {
    AddError(QStringLiteral("Time multiplier for the relay's time multiplier curve must be set to 1."), CheckError);
  }
  ValidateCurves();
  return !CheckError;
}

void TLibImpKey_Rel_1Curve::WriteLibraryRecord(TTable &row) {
  TLibImpKey_Rel2::WriteLibraryRecord(row);
  PtSetReal(row, 5, 1);
  PtSetReal(row, 6, FMinTM);
  PtSetReal(row, 7, FMaxTM);
  PtSetReal(row, 8, FTMInt);
}

bool TLibImpKey_Rel_1Curve::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey_Rel2::CompareData(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Minimum time multiplier"), PtReal(row, 6), FMinTM);
  differs |= CompareFloat(QStringLiteral("Maximum time multiplier"), PtReal(row, 7), FMaxTM);
  differs |= CompareFloat(QStringLiteral("Time multiplier interval"), PtReal(row, 8), FTMInt);
  return differs;
}

void TLibImpKey_Rel_nCurve::ReadFields(const TDelimitedString &line) { ReadRelayFields(line, false); }

bool TLibImpKey_Rel_nCurve::Validate() {
  TLibImpKey_Rel2::Validate();
  if (ChildCount() == 0)
    AddError(QStringLiteral("Incorrect number of curves (%1) for relay described by multiple time multiplier curves.  "
                            "There must be at least 1.")
                 .arg(ChildCount()),
             CheckError);
  ValidateCurves();
  return !CheckError;
}

bool TLibImpKey_Rel_nCurve::IsValidTimeMultiplier(bool, double value) const { return FindChild(value) != nullptr; }

// Relays of an equation.

TLibImpKey_RelEqu::TLibImpKey_RelEqu(const QString &keyName)
    : TLibImpKey_Rel1(keyName, 400, 23), FEquation(std::make_unique<TRelayEquation>()) {
  FEquation->SetTS(1);
}

TLibImpKey_RelEqu::~TLibImpKey_RelEqu() = default;

void TLibImpKey_RelEqu::ReadFields(const TDelimitedString &line) {
  FManufacturer = line.GetStrField(9);
  FMinMS = float(ReadFloatField(line, 10, QStringLiteral("MinMS")));
  FMaxMS = float(ReadFloatField(line, 11, QStringLiteral("MaxMS")));
  ReadElements(line, 12);
  FMinPS = ReadFloatField(line, 17, QStringLiteral("MinPS"));
  FMaxPS = ReadFloatField(line, 18, QStringLiteral("MaxPS"));
  FPSInt = ReadFloatField(line, 19, QStringLiteral("PSInt"));
  FMinTM = ReadFloatField(line, 20, QStringLiteral("MinTM"));
  FMaxTM = ReadFloatField(line, 21, QStringLiteral("MaxTM"));
  FTMInt = ReadFloatField(line, 22, QStringLiteral("TMInt"));
  if (line.Count() <= 23) {
    AddError(QStringLiteral("Equation: the field is missing."), FieldError);
    return;
  }
  const QString text = line.GetStrField(23);
  // The row keeps 80 characters: a longer equation would be stored cut.
  if (text.size() > TRelayEquation::MaxLength)
    AddError(QStringLiteral("Equation: %1 characters; an equation holds at most %2.")
                 .arg(text.size())
                 .arg(TRelayEquation::MaxLength),
             FieldError);
  FEquation->SetExpression(text);
}

bool TLibImpKey_RelEqu::Validate() {
  TLibImpKey_Rel1::Validate();
  CheckRealGreater(FMinMS, 1, QStringLiteral("Minimum multiple of setting"), PtNone);
  CheckRealGreater(FMaxMS, FMinMS, QStringLiteral("Maximum multiple of setting"),
                   QStringLiteral("Minimum multiple of setting"));
  try {
    FEquation->Validate(FMinMS, FMaxMS);
  } catch (const Exception &e) {
    AddError(e.Message(), CheckError);
  }
  return !CheckError;
}

void TLibImpKey_RelEqu::WriteLibraryRecord(TTable &row) {
  TLibImpKey_Rel0::WriteLibraryRecord(row);
  const double values[] = {FMinPS, FMaxPS, FPSInt, FMinTM, FMaxTM, FTMInt, FMinMS, FMaxMS};
  for (int n = 0; n < 8; ++n)
    PtSetReal(row, 2 + n, values[n]);
  QByteArray blob = FEquation->Expression().toLatin1().left(TRelayEquation::MaxLength);
  blob.append(QByteArray(TRelayEquation::BlobSize - blob.size(), '\0'));
  PtColumn(row, QStringLiteral("EXTRADATA2")).SetAsBytes(blob);
}

bool TLibImpKey_RelEqu::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = TLibImpKey_Rel0::CompareData(keyRow, row);
  const char *const names[] = {"Minimum plug setting",    "Maximum plug setting",     "Plug setting interval",
                               "Minimum time multiplier", "Maximum time multiplier",  "Time multiplier interval",
                               "Minimum multiple of setting", "Maximum multiple of setting"};
  const double values[] = {FMinPS, FMaxPS, FPSInt, FMinTM, FMaxTM, FTMInt, FMinMS, FMaxMS};
  for (int n = 0; n < 8; ++n)
    differs |= CompareFloat(QString::fromLatin1(names[n]), PtReal(row, 2 + n), values[n]);
  differs |= CompareText(QStringLiteral("Equation expression"), FEquation->Expression(),
                         TRelayEquation::ReadEquationFromBlob(row));
  return differs;
}

// Relays to the IEC 60255 curves.

namespace {

const char *const ElementPrefixes[] = {"Ph_", "Eth_"};

} // namespace

void TLibImpKey_RelIEC::ReadFields(const TDelimitedString &line) {
  FManufacturer = line.GetStrField(9);
  FRating = float(ReadFloatField(line, 10, QStringLiteral("Rating")));
  FCurveInd = ReadIntField(line, 11, QStringLiteral("CurveInd"));
  FMinPSM = float(ReadFloatField(line, 12, QStringLiteral("MinPSM")));
  FMaxPSM = float(ReadFloatField(line, 13, QStringLiteral("MaxPSM")));
  FContPSM = float(ReadFloatField(line, 14, QStringLiteral("ContPSM")));
  FPhaseInd = ReadIntField(line, 15, QStringLiteral("PhaseInd"));
  FEarthInd = ReadIntField(line, 16, QStringLiteral("EarthInd"));
  FNumElms = ReadIntField(line, 17, QStringLiteral("NumElms"));
  for (int e = 0; e < 2; ++e) {
    const QString p = QString::fromLatin1(ElementPrefixes[e]);
    const int at = 18 + 8 * e;
    TElement &el = FElements[e];
    el.K = float(ReadFloatField(line, at, p + QStringLiteral("K")));
    el.N = float(ReadFloatField(line, at + 1, p + QStringLiteral("n")));
    el.MinPS = ReadFloatField(line, at + 2, p + QStringLiteral("MinPS"));
    el.MaxPS = ReadFloatField(line, at + 3, p + QStringLiteral("MaxPS"));
    el.PSInt = ReadFloatField(line, at + 4, p + QStringLiteral("PSInt"));
    el.MinTM = ReadFloatField(line, at + 5, p + QStringLiteral("MinTM"));
    el.MaxTM = ReadFloatField(line, at + 6, p + QStringLiteral("MaxTM"));
    el.TMInt = ReadFloatField(line, at + 7, p + QStringLiteral("TMInt"));
  }
  FDirInd = ReadIntField(line, 34, QStringLiteral("DirInd"));
  FVoltPolar = float(ReadFloatOrNone(line, 35, QStringLiteral("VoltPolar")));
}

bool TLibImpKey_RelIEC::Validate() {
  TLibImpKey_Rel0::Validate();
  CheckIntInRange(FCurveInd, 0, 4, QStringLiteral("Curve indicator"), PtNone, PtNone);
  CheckRealGreater(FRating, 0, QStringLiteral("Device rating"), PtNone);
  CheckRealGreater(FMinPSM, 1, QStringLiteral("Minimum plug setting multiple"), PtNone);
  CheckRealGreater(FMaxPSM, FMinPSM, QStringLiteral("Maximum plug setting multiple"),
                   QStringLiteral("Minimum plug setting multiple (MinPSM)."));
  CheckRealInRange(FContPSM, 1, FMinPSM, QStringLiteral("Plug setting multiple to continue operation"), PtNone,
                   QStringLiteral("Minimum plug setting multiple"));
  const int indicators[] = {FPhaseInd, FEarthInd};
  for (int e = 0; e < 2; ++e) {
    if (indicators[e] != 1 || FCurveInd != 4)
      continue;
    const QString p = QString::fromLatin1(ElementPrefixes[e]);
    CheckRealGreater(FElements[e].K, 0, QStringLiteral("Curve constant [") + p + QStringLiteral("K]"), PtNone);
    CheckRealGreater(FElements[e].N, 0, QStringLiteral("Curve index [") + p + QStringLiteral("n]"), PtNone);
  }
  for (int e = 0; e < 2; ++e) {
    if (indicators[e] != 1)
      continue;
    const QString p = QString::fromLatin1(ElementPrefixes[e]);
    const TElement &el = FElements[e];
    CheckPlugSettingRange(p, el.MinPS, el.MaxPS, el.PSInt);
    CheckTimeMultiplierRange(p, el.MinTM, el.MaxTM, el.TMInt);
  }
  return !CheckError;
}

bool TLibImpKey_RelIEC::IsValidPlugSetting(bool earth, double value) const {
  const TElement &el = FElements[earth ? 1 : 0];
  return IsOnSettingGrid(value, el.MinPS, el.MaxPS, el.PSInt);
}

bool TLibImpKey_RelIEC::IsValidTimeMultiplier(bool earth, double value) const {
  const TElement &el = FElements[earth ? 1 : 0];
  return IsOnSettingGrid(value, el.MinTM, el.MaxTM, el.TMInt);
}

void TLibImpKey_RelIEC::SettleElements() {
  const int indicators[] = {FPhaseInd, FEarthInd};
  for (int e = 0; e < 2; ++e) {
    TElement &el = FElements[e];
    if (indicators[e] == 0) {
      el = TElement();
      continue;
    }
    if (FCurveInd >= 0 && FCurveInd < int(std::size(IecCurves))) {
      el.K = float(IecCurves[FCurveInd].K);
      el.N = float(IecCurves[FCurveInd].N);
    }
  }
}

void TLibImpKey_RelIEC::WriteLibraryRecord(TTable &row) {
  SettleElements();
  TLibImpKey_Rel0::WriteLibraryRecord(row);
  PtSetReal(row, 1, FRating);
  PtSetReal(row, 2, FElements[0].K);
  PtSetReal(row, 3, FElements[0].N);
  PtSetReal(row, 4, FElements[1].K);
  PtSetReal(row, 5, FElements[1].N);
  PtSetReal(row, 6, FMaxPSM);
  PtSetReal(row, 7, FMinPSM);
  for (int e = 0; e < 2; ++e) {
    const TElement &el = FElements[e];
    const double values[] = {el.MaxPS, el.MinPS, el.PSInt, el.MaxTM, el.MinTM, el.TMInt};
    for (int n = 0; n < 6; ++n)
      PtSetReal(row, 8 + 6 * e + n, values[n]);
  }
  PtSetReal(row, 21, FContPSM);
  PtSetInt(row, 2, FCurveInd);
}

bool TLibImpKey_RelIEC::CompareData(TDataSet &keyRow, TDataSet &row) {
  SettleElements();
  bool differs = TLibImpKey_Rel0::CompareData(keyRow, row);
  differs |= CompareFloat(QStringLiteral("Device rating"), PtReal(row, 1), FRating);
  differs |= CompareFloat(QStringLiteral("Maximum plug setting multiple"), PtReal(row, 6), FMaxPSM);
  differs |= CompareFloat(QStringLiteral("Minimum plug setting multiple"), PtReal(row, 7), FMinPSM);
  differs |= CompareFloat(QStringLiteral("Plug setting multiple to continue operation"), PtReal(row, 21), FContPSM);
  differs |= CompareInt(QStringLiteral("Curve indicator"), FCurveInd, PtInteger(row, 2));
  const int indicators[] = {FPhaseInd, FEarthInd};
  const char *const words[] = {"Phase ", "Earth "};
  for (int e = 0; e < 2; ++e) {
    if (indicators[e] != 1)
      continue;
    const QString w = QString::fromLatin1(words[e]);
    const TElement &el = FElements[e];
    differs |= CompareFloat(w + QStringLiteral("Curve constant"), PtReal(row, 2 + 2 * e), el.K);
    differs |= CompareFloat(w + QStringLiteral("Curve index"), PtReal(row, 3 + 2 * e), el.N);
    const char *const names[] = {"Maximum plug setting",    "Minimum plug setting",    "Plug setting interval",
                                 "Maximum time multiplier", "Minimum time multiplier", "Time multiplier interval"};
    const double values[] = {el.MaxPS, el.MinPS, el.PSInt, el.MaxTM, el.MinTM, el.TMInt};
    for (int n = 0; n < 6; ++n)
      differs |= CompareFloat(w + QString::fromLatin1(names[n]), PtReal(row, 8 + 6 * e + n), values[n]);
  }
  return differs;
}
