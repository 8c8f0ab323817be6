#include "studies/DataLoad.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "diagram/ResultsLoader.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/CbNetData.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/MsNetDevice.h"

namespace {

// The element row's columns read by name, by their place in TResultColumnsRead::Named.
enum TNamedColumn { ncName, ncKey1Lib, ncKey1Code, ncKey3Lib, ncKey3Code, ncUdfValues };

constexpr int CircuitBreakerKind = 141;
constexpr int InfeedKind = 142;
constexpr int NameplateKind = 143;
constexpr int UserFieldItemBase = 500;
constexpr int EquipmentTypeContext = 10;
constexpr double NameplateLossMarker = -99999;
// Arc-flash distances in inches rather than millimetres.
constexpr int ArcFlashUnitsInches = 1;

int64_t RecordKey(int library, int32_t keyCode) { return int64_t(library) << 32 | uint32_t(keyCode); }

} // namespace

const TDataLoad::TLibRow *TDataLoad::TLibRecord::Following(int n) const {
  const TLibRow *first = First();
  if (!first)
    return nullptr;
  for (const TLibRow &row : Rows)
    if (row.RecNumber == first->RecNumber + n)
      return &row;
  return nullptr;
}

TDataLoad::TDataLoad(TResultsDiagram &window) : TResultsLoad(window) {}

TDataLoad::~TDataLoad() = default;

void TDataLoad::Created() {
  FCircuitBreakerFlag = IsResultSelected(CircuitBreakerKind);
  FNameplateFlag = IsResultSelected(NameplateKind);
  for (int kind = 1; kind < int(FUserFieldKinds.size()); ++kind)
    FUserFieldKinds[size_t(kind)] = UserFieldSelected(kind);
  // The program's own catalogue names the arc-flash equipment types.
  FEquipmentTypes = std::make_unique<TqvMessagesLookupList>(
      TqvMessagesLookupList::FromFolder(EquipmentTypeContext, GetConfigurationFolder()));
  FCbData = std::make_unique<TCbNetData>(FWindow.NetworkID(), FWindow.DataStateID());
  FTripUnit = std::make_unique<TMsNetDevice_TripUnit>();
  FElementTable = std::make_unique<TTable>(QString(WorkingDBAlias),
                                           WorkingTableName(TNetworkTableKind::ED, FWindow.NetworkID(), FWindow.DataStateID()));
  FElementTable->SetReadOnly(true);
  FElementTable->SetIndexName(QString::fromLatin1(ElementIndexName));
  FElementTable->Open();
}

bool TDataLoad::IsResultSelected(int elementKind) const {
  return TResultsLoad::IsResultSelected(elementKind) || UserFieldSelected(elementKind);
}

bool TDataLoad::UserFieldSelected(int elementKind) const {
  TUserDefinedFieldMgr *manager = FWindow.UserDefinedFields();
  if (!manager)
    return false;
  TUserDefinedFieldColl &fields = manager->GetFieldsOfType(MapSubElementTypeCode(elementKind));
  for (int i = 0; i < fields.Count(); ++i)
    if (Selection().Contains(0, elementKind, UserFieldItemBase + fields.GetItem(i)->Number()))
      return true;
  return false;
}

TResultColumnsRead TDataLoad::LabelColumnsRead() const {
  return {6, 3, 0, {"ELEMENT_NAME", "KEY1LIB", "KEY1CODE", "KEY3LIB", "KEY3CODE", "UDFVALUES"}};
}

bool TDataLoad::OpenLibraries(const QString &networkTable, int) {
  try {
    FLibraries = std::make_unique<TNetLibrary>(networkTable);
    FLibraries->Open();
    return true;
  } catch (const std::exception &) {
    FLibraries.reset();
    FAborted = true;
    return false;
  }
}

TLibDBTables *TDataLoad::Library(int library) {
  if (!FLibraries || (library != 1 && library != 2))
    return nullptr;
  TLibDBTables *tables = FLibraries->GetDBTable(library);
  return tables && tables->IsLibraryConnected() ? tables : nullptr;
}

const TDataLoad::TLibRecord &TDataLoad::LibraryRecord(int library, int32_t keyCode) {
  const auto [it, made] = FRecords.try_emplace(RecordKey(library, keyCode));
  TLibDBTables *tables = made ? Library(library) : nullptr;
  if (!tables)
    return it->second;
  TTable &data = tables->DataTable();
  const QVariantList key{TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode)};
  data.SetRange(key, key);
  for (data.First(); !data.Eof(); data.Next()) {
    TLibRow row;
    row.RecNumber = data.FieldByName(QStringLiteral("RECNUMBER")).AsInteger();
    for (int n = 1; n < int(row.Real.size()); ++n)
      row.Real[size_t(n)] = data.FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat();
    for (int n = 1; n < int(row.Int.size()); ++n)
      row.Int[size_t(n)] = data.FieldByName(QStringLiteral("INTVAL%1").arg(n)).AsInteger();
    it->second.Rows.push_back(row);
  }
  data.CancelRange();
  return it->second;
}

const TDataLoad::TLibRow *TDataLoad::FirstLibraryRow(const TResultRowFields &row, int keyNumber) {
  const bool first = keyNumber == 1;
  return LibraryRecord(row.NamedInt(first ? ncKey1Lib : ncKey3Lib), row.NamedInt(first ? ncKey1Code : ncKey3Code)).First();
}

const TTwoWdgTransformerLibData *TDataLoad::NameplateData(int library, int32_t keyCode) {
  const auto [it, made] = FNameplates.try_emplace(RecordKey(library, keyCode));
  const TLibRow *first = LibraryRecord(library, keyCode).First();
  if (!made || !first)
    return it->second.get();
  TLibDBTables &tables = *Library(library);
  if (tables.LocateKeyRecord(TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode), first->RecNumber))
    it->second = LoadTwoWdgTransformerLibData(tables.KeyTable(), tables.DataTable(), tables.DataTable().TableName());
  return it->second.get();
}

bool TDataLoad::WindSpeedOfKey(int library, int32_t keyCode, double &speed) {
  const auto [it, made] = FWindSpeeds.try_emplace(RecordKey(library, keyCode), false, 0.0);
  const TLibRow *first = LibraryRecord(library, keyCode).First();
  if (made && first) {
    TLibDBTables &tables = *Library(library);
    if (tables.LocateKeyRecord(TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode), first->RecNumber)) {
      TMpChartData_WV curve;
      curve.LoadFromField(tables.DataTable(), QStringLiteral("EXTRADATA1"));
      if (curve.GetCount() > 0)
        it->second = {true, curve.GetY(0)};
    }
  }
  speed = it->second.second;
  return it->second.first;
}

void TDataLoad::AddUserFieldLines(int elementKind, const TResultRowFields &row) {
  if (elementKind >= int(FUserFieldKinds.size()) || !FUserFieldKinds[size_t(elementKind)])
    return;
  TUserDefinedFieldColl &fields = FWindow.UserDefinedFields()->GetFieldsOfType(MapSubElementTypeCode(elementKind));
  if (fields.Count() == 0)
    return;
  fields.LoadValuesFromBlob(row.NamedBytes(ncUdfValues));
  const bool symbols = FWindow.ViewingOptions().IncludeSymbols;
  for (int i = 0; i < fields.Count(); ++i) {
    const TUserDefinedField &field = *fields.GetItem(i);
    if (Selection().Contains(0, elementKind, UserFieldItemBase + field.Number()))
      FLines.append((symbols ? field.Symbol + QStringLiteral(": ") : QString()) + field.GetValueText());
  }
}

void TDataLoad::AddLibraryItems(int elementKind, const TLibRow &library, int firstItem, std::initializer_list<int> columns) {
  int item = firstItem;
  for (const int column : columns)
    AddResultReal(elementKind, item++, library.Real[size_t(column)], ResultValueMarker);
}

void TDataLoad::SendBothEnds(int typeCode, int seqNo) {
  SendLabel(typeCode, seqNo, PackResultFlags(0, 1, 0));
  SendLabel(typeCode, seqNo, PackResultFlags(0, 2, 0));
}

void TDataLoad::LoadBusbarResults(const TResultRowFields &row) {
  if (!KindSelected(tcBusbar))
    return;
  for (int item = 1; item <= 4; ++item)
    AddResultReal(tcBusbar, item, row.Real(item), ResultValueMarker);
  AddResultText(tcBusbar, 5, FEquipmentTypes->GetTextById(row.Int(1)));
  const bool inches = FWindow.ViewingOptions().ArcFlashUnits == ArcFlashUnitsInches;
  for (int item = 6; item <= 7; ++item) {
    const double mm = row.Real(item - 1);
    AddResultText(tcBusbar, item,
                  inches ? FormatRealTrimmed(2, ConvertMmInches(true, mm)) + QStringLiteral(" in.")
                         : FormatRealTrimmed(0, mm) + QStringLiteral(" mm"));
  }
  AddUserFieldLines(tcBusbar, row);
  SendLabel(tcBusbar, row.SeqNo(), 0);
}

void TDataLoad::LoadBranchResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  if (!KindSelected(tc))
    return;
  const TLibRow *library = FirstLibraryRow(row, 1);
  if (!library)
    return;
  AddResultText(tc, 1, row.NamedText(ncName));
  AddResultInteger(tc, 2, row.Int(1));
  AddResultReal(tc, 3, row.Real(1), ResultValueMarker);
  if (tc == tcLine) {
    AddLibraryItems(tc, *library, 4, {1, 2, 3, 5, 6, 7, 8, 9, 10});
  } else {
    // The rating the cable uses, when it names one.
    const int rating = row.Int(3);
    if (rating >= 1 && rating <= 3)
      AddResultReal(tc, 4, library->Real[size_t(rating)], ResultValueMarker);
    AddLibraryItems(tc, *library, 5, {5, 6, 7, 8, 9, 10});
  }
  AddUserFieldLines(tc, row);
  SendBothEnds(tc, row.SeqNo());
}

void TDataLoad::LoadSeriesElementResults(const TResultRowFields &row) {
  if (!KindSelected(tcSeriesElement))
    return;
  const TLibRow *library = FirstLibraryRow(row, 1);
  if (!library)
    return;
  AddResultText(tcSeriesElement, 1, row.NamedText(ncName));
  AddResultInteger(tcSeriesElement, 2, row.Int(1));
  AddLibraryItems(tcSeriesElement, *library, 3, {1, 2, 3, 4});
  AddUserFieldLines(tcSeriesElement, row);
  SendBothEnds(tcSeriesElement, row.SeqNo());
}

void TDataLoad::LoadTransformerResults(const TResultRowFields &row) {
  if (row.TypeCode() != tcTransformer)
    return;
  const int library = row.NamedInt(ncKey1Lib);
  const int32_t keyCode = row.NamedInt(ncKey1Code);
  const TLibRecord &record = LibraryRecord(library, keyCode);
  if (!record.First())
    return;
  if (const TTwoWdgTransformerLibData *nameplate = NameplateData(library, keyCode)) {
    if (FNameplateFlag)
      LoadNameplateTransformer(row, *nameplate);
  } else if (KindSelected(tcTransformer)) {
    LoadClassicTransformer(row, record);
  }
}

void TDataLoad::LoadNameplateTransformer(const TResultRowFields &row, const TTwoWdgTransformerLibData &data) {
  AddResultText(NameplateKind, 1, row.NamedText(ncName));
  AddResultInteger(NameplateKind, 2, row.Int(1));
  AddResultText(NameplateKind, 3, data.GetVectorGroup());
  const bool mvaAndKv = data.RatingUnits() == 1;
  AddResultReal(NameplateKind, 4, mvaAndKv ? data.PowerRatingMVA() : data.PowerRatingKVA() / 1000, ResultValueMarker);
  AddResultReal(NameplateKind, 5, mvaAndKv ? data.HVVoltageKV() : data.HVVoltageV() / 1000, ResultValueMarker);
  AddResultReal(NameplateKind, 6, mvaAndKv ? data.LVVoltageKV() : data.LVVoltageV() / 1000, ResultValueMarker);
  AddResultReal(NameplateKind, 7, data.PosSeqZ(), ResultValueMarker);
  AddResultReal(NameplateKind, 8, data.PosSeqXToR(), ResultValueMarker);
  AddResultReal(NameplateKind, 9, data.ZeroSeqZ(), ResultValueMarker);
  AddResultReal(NameplateKind, 10, data.ZeroSeqXToR(), ResultValueMarker);
  AddResultReal(NameplateKind, 11, data.LoadLoss(), NameplateLossMarker);
  AddResultReal(NameplateKind, 12, data.NoLoadLoss(), NameplateLossMarker);
  AddUserFieldLines(NameplateKind, row);
  SendLabel(tcTransformer, row.SeqNo(), 0);
}

// The windings' rows follow the key's first row; a key short of the element's windings ends
// the labels at its last row rather than reading another key's.
void TDataLoad::LoadClassicTransformer(const TResultRowFields &row, const TLibRecord &record) {
  AddResultText(tcTransformer, 1, row.NamedText(ncName));
  AddResultInteger(tcTransformer, 2, row.Int(1));
  AddUserFieldLines(tcTransformer, row);
  SendLabel(tcTransformer, row.SeqNo(), 0);
  FLines.clear();
  for (int winding = 1; winding <= row.Int(2); ++winding) {
    const TLibRow *library = record.Following(winding);
    if (!library)
      break;
    AddResultReal(tcTransformer, 3, library->Real[1], ResultValueMarker);
    AddResultReal(tcTransformer, 4, library->Real[2], ResultValueMarker);
    AddResultInteger(tcTransformer, 5, library->Int[1]);
    AddLibraryItems(tcTransformer, *library, 6, {3, 4, 5, 6, 7});
    SendLabel(40 + winding, row.SeqNo(), 0);
    FLines.clear();
  }
}

void TDataLoad::LoadTapChangerResults(const TResultRowFields &row) {
  if (!KindSelected(tcTapChanger))
    return;
  const TLibRow *library = FirstLibraryRow(row, 1);
  if (!library)
    return;
  AddResultReal(tcTapChanger, 1, row.Real(2), ResultValueMarker);
  AddResultReal(tcTapChanger, 2, row.Real(1), ResultValueMarker);
  AddLibraryItems(tcTapChanger, *library, 3, {1, 2, 3});
  AddResultReal(tcTapChanger, 6, row.Real(3), ResultValueMarker);
  AddResultReal(tcTapChanger, 7, row.Real(4), ResultValueMarker);
  AddResultInteger(tcTapChanger, 8, row.Int(2));
  AddResultText(tcTapChanger, 9, row.NamedText(ncName));
  AddUserFieldLines(tcTapChanger, row);
  SendLabel(tcTapChanger, row.SeqNo(), 0);
}

void TDataLoad::LoadSwitchResults(const TResultRowFields &row) {
  if (row.Int(3) != 0)
    LoadCircuitBreakerData(row);
  else
    LoadSwitchData(row);
  SendLabel(tcSwitch, row.SeqNo(), 0);
}

void TDataLoad::LoadSwitchData(const TResultRowFields &row) {
  if (!KindSelected(tcSwitch))
    return;
  AddResultText(tcSwitch, 1, row.NamedText(ncName));
  for (int item = 2; item <= 4; ++item)
    AddResultReal(tcSwitch, item, row.Real(item - 1), ResultValueMarker);
  AddUserFieldLines(tcSwitch, row);
}

void TDataLoad::LoadCircuitBreakerData(const TResultRowFields &row) {
  if (!FCircuitBreakerFlag)
    return;
  const TLibRow *library = FirstLibraryRow(row, 1);
  if (!library)
    return;
  const int seqNo = row.SeqNo();
  FCbData->LocateElement(tcSwitch, seqNo);
  AddResultText(CircuitBreakerKind, 1, row.NamedText(ncName));
  AddLibraryItems(CircuitBreakerKind, *library, 2, {1, 2});
  QString value1;
  FCbData->GetValue1Text(value1);
  AddResultText(CircuitBreakerKind, 4, value1);
  AddTripUnitLine(5, TCbNetTripUnit::PhaseIndex);
  AddTripUnitLine(6, TCbNetTripUnit::EarthIndex);
  AddUserFieldLines(CircuitBreakerKind, row);
}

void TDataLoad::AddTripUnitLine(int item, int tripUnit) {
  if (!Selection().Contains(0, CircuitBreakerKind, item))
    return;
  TCbNetTripUnit &unit = tripUnit == TCbNetTripUnit::PhaseIndex ? *FCbData->PhaseTripUnit : *FCbData->EarthTripUnit;
  try {
    unit.LocateElement(FCbData->SeqNo(), tripUnit);
  } catch (const EQuery &) {
    return; // the breaker has no such trip unit
  }
  TLibDBTables *tables = Library(unit.KeyLib);
  if (!unit.HasLibraryKey || !tables || !tables->LocateKeyRecord(unit.KeyId(), unit.KeyVersion(), 0) ||
      !FElementTable->FindKey({tcProtectionDevice, unit.SeqNo()}))
    return;
  FTripUnit->NetworkId = FWindow.NetworkID();
  FTripUnit->StateId = FWindow.DataStateID();
  FTripUnit->LoadFromRecords(*FElementTable, tables->KeyTable(), tables->DataTable());
  AddResultText(CircuitBreakerKind, item, FTripUnit->GetStagesText(QStringLiteral("; ")));
}

void TDataLoad::LoadMotorResults(const TResultRowFields &row) {
  if (!KindSelected(tcInductionMachine))
    return;
  const TLibRow *library = FirstLibraryRow(row, 1);
  if (!library)
    return;
  AddResultText(tcInductionMachine, 1, row.NamedText(ncName));
  AddResultInteger(tcInductionMachine, 2, row.Int(2));
  AddLibraryItems(tcInductionMachine, *library, 3, {1, 2, 5, 6, 7, 8, 9, 10, 11});
  AddUserFieldLines(tcInductionMachine, row);
  SendLabel(tcInductionMachine, row.SeqNo(), 0);
}

void TDataLoad::LoadSyncMachineResults(const TResultRowFields &row) {
  if (!KindSelected(tcSynchronousMachine))
    return;
  const TLibRow *library = FirstLibraryRow(row, 1);
  if (!library)
    return;
  AddResultText(tcSynchronousMachine, 1, row.NamedText(ncName));
  AddResultInteger(tcSynchronousMachine, 2, row.Int(2));
  AddLibraryItems(tcSynchronousMachine, *library, 3, {1, 2, 3, 5, 6, 7, 8, 9, 10});
  AddUserFieldLines(tcSynchronousMachine, row);
  SendLabel(tcSynchronousMachine, row.SeqNo(), 0);
}

void TDataLoad::LoadInfeedResults(const TResultRowFields &row) {
  if (!InfeedSelected())
    return;
  AddResultText(InfeedKind, 1, row.NamedText(ncName));
  for (int item = 2; item <= 5; ++item)
    AddResultReal(InfeedKind, item, row.Real(item), ResultValueMarker);
  AddUserFieldLines(InfeedKind, row);
  SendLabel(tcSynchronousMachine, row.SeqNo(), 0);
}

void TDataLoad::LoadShuntResults(const TResultRowFields &row) {
  if (!KindSelected(tcShunt))
    return;
  AddResultText(tcShunt, 1, row.NamedText(ncName));
  AddResultInteger(tcShunt, 2, row.Int(3));
  AddResultInteger(tcShunt, 3, row.Int(1));
  AddUserFieldLines(tcShunt, row);
  SendLabel(tcShunt, row.SeqNo(), 0);
}

void TDataLoad::LoadBusSectionResults(const TResultRowFields &row) {
  if (!KindSelected(tcBusSection))
    return;
  AddResultText(tcBusSection, 1, row.NamedText(ncName));
  for (int item = 2; item <= 4; ++item)
    AddResultReal(tcBusSection, item, row.Real(item - 1), ResultValueMarker);
  AddUserFieldLines(tcBusSection, row);
  SendLabel(tcBusSection, row.SeqNo(), 0);
}

void TDataLoad::LoadWindTurbineResults(const TResultRowFields &row) {
  if (!KindSelected(tcWindTurbineGenerator))
    return;
  const int tc = tcWindTurbineGenerator;
  AddResultText(tc, 1, row.NamedText(ncName));
  AddResultInteger(tc, 2, row.Int(2));
  const int generator = row.Int(1);
  if (generator == 0) {
    AddResultReal(tc, 3, row.Real(2), ResultValueMarker);
  } else if (const TLibRow *machine = FirstLibraryRow(row, 3)) {
    AddResultReal(tc, 3, machine->Real[1], ResultValueMarker);
  }
  double speed = 0;
  if (row.NamedInt(ncKey1Code) < 1)
    AddResultReal(tc, 4, row.Real(1), ResultValueMarker);
  else if (WindSpeedOfKey(row.NamedInt(ncKey1Lib), row.NamedInt(ncKey1Code), speed))
    AddResultReal(tc, 4, speed, ResultValueMarker);
  AddResultText(tc, 5, generator == 1 ? QStringLiteral("Ind") : generator == 2 ? QStringLiteral("Sync") : QStringLiteral("DFIG"));
  AddUserFieldLines(tc, row);
  SendLabel(tc, row.SeqNo(), 0);
}
