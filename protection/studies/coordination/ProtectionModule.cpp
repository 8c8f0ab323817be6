#include "protection/studies/coordination/ProtectionModule.h"

#include "components/calvisk/Calvisk.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroDBTables.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "network/CbNetData.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementColl.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/studies/coordination/ProtectionDataFile.h"
#include "protection/studies/coordination/ProtectionEngine.h"
#include "studies/CalculationModule.h"
#include "studies/ElementStudyContext.h"
#include "studies/ProtectionRecords.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int PathBufferSize = 200;
constexpr int NoSecondEnd = -1;
constexpr int32_t EngineNotAvailable = 12;

void CalcWindowLine(const QString &text) { PutMessage(ToWindows1252(text).constData()); }

// The values of one result row and where each goes, in the form the study's writer stores.
class TResultRowValues {
public:
  void Int(int column, int32_t value) { Add(rkInteger, column, uint32_t(value)); }
  void Real(int column, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Add(rkFloat, column, word);
  }
  // Statuses and flags held in REALVAL columns are stored as the integers they are.
  void IntAsReal(int column, int32_t value) { Real(column, float(value)); }
  void Reals(int firstColumn, const float *values, int count) {
    for (int i = 0; i < count; ++i)
      Real(firstColumn + i, values[i]);
  }
  void Connection(int32_t flags) { Add(rkConnection, 0, uint32_t(flags)); }
  const uint32_t *Words() const { return FWords.data(); }
  const std::vector<TResultDescriptor> &Descriptors() const { return FDescriptors; }

private:
  void Add(int32_t kind, int column, uint32_t word) {
    FWords.push_back(word);
    FDescriptors.push_back({kind, column});
  }
  std::vector<uint32_t> FWords;
  std::vector<TResultDescriptor> FDescriptors;
};

// Each fuse-type kind's load context.
struct TNonIdmtKind {
  int32_t Kind;
  const char *Context;
};
constexpr TNonIdmtKind NonIdmtKinds[] = {{11, "Error loading fuse with ID: "},
                                         {12, "Error loading CB with Int Relay with ID: "},
                                         {13, "Error loading ARC with ID: "},
                                         {14, "Error loading CB with Direct Release with ID: "},
                                         {15, "Error loading MCCB with ID: "},
                                         {16, "Error loading MCB with ID: "}};

// The fuse-type kinds in the order their results are fetched.
constexpr int32_t NonIdmtResultOrder[] = {11, 15, 12, 14, 13, 16};

bool IsNonIdmtKind(int32_t kind) {
  return std::any_of(std::begin(NonIdmtKinds), std::end(NonIdmtKinds), [&](const TNonIdmtKind &k) { return k.Kind == kind; });
}

} // namespace

bool &SkipStabilityCheck() {
  static bool skip = false;
  return skip;
}

TProtectionModule::TProtectionModule(TElementStudyContext &study, TTable &elementResults, TStudyResultWriter &writer,
                                     const TProtLinkColl *links)
    : FStudy(study), FElementResults(elementResults), FWriter(writer), FLinks(links),
      FDataFile(std::make_unique<TProtectionDataFile>(study.NetworkId(), study.DataStateId())),
      FBreakers(std::make_unique<TTable_ED>(study.NetworkId(), study.DataStateId())) {
  CreateEngine();
}

TProtectionModule::~TProtectionModule() { SkipStabilityCheck() = false; }

int32_t TProtectionModule::ConnectionFlags(int32_t first, int32_t second) {
  return (first > 0 ? 1 : 0) + (second > 0 ? 2 : 0);
}

void TProtectionModule::Check(int32_t code, const QString &context) {
  if (code == 0)
    return;
  // The engine's code of a device kind or case it does not model yet: the user is told so.
  const QString notModelled = code == EngineNotAvailable
                                  ? QStringLiteral(" (the protection engine does not model this device or case yet)")
                                  : QString();
  throw ECalculationModule(context + QStringLiteral(". Error No.") + QString::number(code) + notModelled);
}

void TProtectionModule::CreateEngine() {
  FEngine.reset();
  FEngine = CreateProtectionEngine(FStudy);
}

void TProtectionModule::StartProgress(int steps, const char *caption) {
  FProgress = 0;
  ShowProgressBar(&steps, caption);
}

void TProtectionModule::StepProgress() {
  ++FProgress;
  MoveProgressBar(&FProgress);
}

// --- The load ---

void TProtectionModule::LoadExtraDll() {
  const QByteArray folder = QFile::encodeName(ProgramSettings.NetDBPath.Text());
  // The engine reads the folder from a buffer of 200 characters; a longer one would be cut.
  if (folder.size() >= PathBufferSize || folder.contains('\0'))
    throw ECalculationModule(QStringLiteral("LoadExtraDll: the network folder %1 is longer than %2 characters.")
                                 .arg(ProgramSettings.NetDBPath.Text())
                                 .arg(PathBufferSize - 1));
  char path[PathBufferSize] = {};
  std::memcpy(path, folder.constData(), size_t(folder.size()));
  Check(FEngine->LoadExtraDll(path, FStudy.NetworkId(), FStudy.DataStateId()), QStringLiteral("LoadExtraDll"));
}

void TProtectionModule::StartLoad() {
  FEngine->PassLoadflowResults();
  LoadExtraDll();
}

void TProtectionModule::LoadProtectionData() {
  FReplayed = false;
  FLeftOut.clear();
  StartLoad();
  if (FDataFile->IsValid()) {
    if (ReplayDataFile())
      return;
    // A replay that failed leaves the file valid, so every later run would fail alike: the
    // engine holds part of the devices now, so it is loaded again and the file made afresh.
    FDataFile->Delete();
    CreateEngine();
    StartLoad();
  }
  LoadFresh();
}

bool TProtectionModule::ReplayDataFile() {
  try {
    int total = 0;
    for (int32_t count : FDataFile->TrailerCounts())
      total += std::max(count, 0);
    ShowProgressBar(&total, "Loading Protection Data from Data File...");
    FDataFile->LoadProtectionEngine(*FEngine, [](int done, int) { MoveProgressBar(&done); });
    FReplayed = true;
    return true;
  } catch (const std::exception &e) {
    CalcWindowLine(MessageOf(e));
    return false;
  }
}

void TProtectionModule::CheckCircuitBreakers() {
  TTable &rows = FStudy.ElementDataTable();
  std::vector<int32_t> breakers;
  WalkKindRows(rows, tcSwitch, [&] {
    if (ReadLiveCircuitBreaker(rows))
      breakers.push_back(rows.FieldByName(QStringLiteral("SEQNO")).AsInteger());
    return true;
  });
  if (breakers.empty())
    return;
  StartProgress(int(breakers.size()), "Checking Circuit Breaker Data");
  TCbNetData breaker(FStudy.NetworkId(), FStudy.DataStateId());
  for (int32_t seqNo : breakers) {
    StepProgress();
    try {
      breaker.LocateElement(seqNo);
      breaker.CheckTripUnits();
    } catch (const std::exception &e) {
      throw Exception(QStringLiteral("Problem with circuit breaker called ") + breaker.ElementName() +
                      QStringLiteral(": ") + MessageOf(e));
    }
  }
}

void TProtectionModule::LoadFresh() {
  CheckCircuitBreakers();
  TTable &rows = FStudy.ElementDataTable();
  const auto walkDevices = [&rows](const std::function<void(const TProtectionDeviceRow &)> &visit) {
    for (rows.FindNearest({tcProtectionDevice});
         !rows.Eof() && rows.FieldByName(QStringLiteral("TYPECODE")).AsInteger() == tcProtectionDevice; rows.Next())
      visit(ReadProtectionDeviceRow(rows));
  };
  // A device's row that shares its number with a deleted row of the data state is not loaded.
  QSet<int32_t> deleted;
  int live = 0;
  walkDevices([&](const TProtectionDeviceRow &device) {
    if (device.Deleted)
      deleted.insert(device.SeqNo);
    else if (device.InService)
      ++live;
  });
  if (live == 0)
    throw ECalculationModule(QStringLiteral("Please note that your network does not contain any protection devices. "
                                            "Therefore, the study will not continue."));
  FDataFile->WriteHeader();
  StartProgress(live, "Loading Protection Device Data");
  walkDevices([&](const TProtectionDeviceRow &device) {
    if (device.Deleted || !device.InService)
      return;
    StepProgress();
    if (!deleted.contains(device.SeqNo))
      LoadDevice(device.Kind);
  });
  if (FLeftOut.isEmpty())
    return;
  for (const QString &line : FLeftOut)
    CalcWindowLine(line);
  if (!ConfirmYesNo(QStringLiteral("%1 protection device(s) cannot be included in the study (listed in the calculation "
                                   "window). Do you wish to continue without them?")
                        .arg(FLeftOut.size())))
    throw EStudyAbort(QStringLiteral("The protection study was stopped."));
}

void TProtectionModule::LoadDevice(int32_t kind) {
  struct TLoader {
    int32_t First, Last;
    void (TProtectionModule::*Load)();
  };
  static const TLoader loaders[] = {{4, 4, &TProtectionModule::LoadStdRelay},
                                    {17, 19, &TProtectionModule::LoadTripUnit},
                                    {40, 40, &TProtectionModule::LoadMsRelay},
                                    {400, 400, &TProtectionModule::LoadEquRelay},
                                    {4000, 4000, &TProtectionModule::LoadMpRelay}};
  for (const TLoader &loader : loaders)
    if (kind >= loader.First && kind <= loader.Last) {
      (this->*loader.Load)();
      return;
    }
  if (IsNonIdmtKind(kind)) {
    LoadNonIdmtDevice(kind);
    return;
  }
  const TProtectionDeviceRow device = ReadProtectionDeviceRow(FStudy.ElementDataTable());
  FLeftOut << QStringLiteral("Protection device %1 is of a kind (%2) the protection study does not model.")
                  .arg(device.Name)
                  .arg(kind);
}

std::vector<galdric::TProtLinkRec> TProtectionModule::GetProtectionLinks(int32_t deviceSeq) {
  std::vector<galdric::TProtLinkRec> records;
  if (!FLinks)
    return records;
  TTable &lookup = FStudy.ElementLookupTable();
  const TKeyDataAt keyData = KeyDataOf(FStudy.Libraries());
  for (int i = 0; i < FLinks->Count(); ++i) {
    const TProtLinkRec &link = FLinks->GetItem(i);
    if (link.Device != deviceSeq || !FStudy.LatestRowLive(link.ElementType, link.Element))
      continue;
    if (!lookup.FindKey({link.ElementType, link.Element, 0, 0}))
      throw ECalculationModule(QStringLiteral("TProtectionModule.GetProtectionLinks: Unable to locate switch [%1, %2]")
                                   .arg(link.ElementType)
                                   .arg(link.Element));
    records.push_back(BuildProtLinkRec(lookup, keyData));
  }
  return records;
}

TNetLibrary &TProtectionModule::LocateDeviceKey(const TProtectionDeviceRow &device) {
  TNetLibrary &libraries = FStudy.Libraries();
  libraries.LocateKey(device.Library, device.KeyCode, 0);
  return libraries;
}

template <class TRec>
void TProtectionModule::PassDevice(const TRec &record, int32_t (TProtectionEngine::*load)(const TRec &),
                                   void (TProtectionDataFile::*write)(const TRec &), const QString &context) {
  const int32_t code = (FEngine.get()->*load)(record);
  (FDataFile.get()->*write)(record);
  Check(code, context);
}

template <class TRec>
void TProtectionModule::LoadRelay(TRec (*build)(TDataSet &, TDataSet &, TDataSet &, int32_t, std::span<galdric::TProtLinkRec>),
                                  int32_t (TProtectionEngine::*load)(const TRec &),
                                  void (TProtectionDataFile::*write)(const TRec &), const char *context) {
  TTable &ed = FStudy.ElementDataTable();
  const TProtectionDeviceRow device = ReadProtectionDeviceRow(ed);
  // The links first: building them locates their breakers' keys in the libraries.
  auto links = GetProtectionLinks(device.SeqNo);
  TNetLibrary &key = LocateDeviceKey(device);
  PassDevice(build(ed, *key.CurrentDataTable, *key.CurrentKeyTable, ReadStageFlags(ed), links), load, write,
             QLatin1String(context) + device.Name);
}

void TProtectionModule::LoadStdRelay() {
  LoadRelay(&BuildStdRelayRec, &TProtectionEngine::LoadStdRelay, &TProtectionDataFile::WriteStdRelay,
            "Error loading standard relay with ID: ");
}

void TProtectionModule::LoadEquRelay() {
  LoadRelay(&BuildEquRelayRec, &TProtectionEngine::LoadEquRelay, &TProtectionDataFile::WriteEquRelay,
            "Error loading equation relay with ID: ");
}

void TProtectionModule::LoadMsRelay() {
  LoadRelay(&BuildMsRelayRec, &TProtectionEngine::LoadMsRelay, &TProtectionDataFile::WriteMsRelay,
            "Error loading multi-stage relay with ID: ");
}

void TProtectionModule::LoadMpRelay() {
  TTable &ed = FStudy.ElementDataTable();
  const TProtectionDeviceRow device = ReadProtectionDeviceRow(ed);
  auto links = GetProtectionLinks(device.SeqNo);
  const std::array<float, 2> range = GetCurveSettingRange(device.Library, device.KeyCode);
  TNetLibrary &key = LocateDeviceKey(device);
  // The curves are kept here until the engine and the file have them.
  std::vector<std::unique_ptr<galdric::TMpCurveRec>> curves;
  PassDevice(BuildMpRelayRec(ed, *key.CurrentDataTable, *key.CurrentKeyTable, ReadStageFlags(ed), links,
                             {range[0], range[1]},
                             [&](float setting) {
                               curves.push_back(std::make_unique<galdric::TMpCurveRec>(
                                   GetMpCurveData(device.Library, device.KeyCode, setting, device.Name)));
                               return curves.back().get();
                             }),
             &TProtectionEngine::LoadMpRelay, &TProtectionDataFile::WriteMpRelay,
             QStringLiteral("Error loading MP relay with ID: ") + device.Name);
}

void TProtectionModule::LoadTripUnit() {
  TTable &ed = FStudy.ElementDataTable();
  const TProtectionDeviceRow device = ReadProtectionDeviceRow(ed);
  if (device.Library <= 0 || device.KeyCode <= 0)
    return;
  FBreakers->SetRaiseErrorIfNotFound(false);
  FBreakers->LocateElement(tcSwitch, device.ParentSeq);
  if (!FBreakers->ElementFound()) {
    FLeftOut << QStringLiteral("Unable to locate switch for trip unit %1.").arg(device.Name);
    return;
  }
  if (!ReadBreakerHasTripUnit(*FBreakers))
    return;
  TNetLibrary &key = LocateDeviceKey(device);
  PassDevice(BuildTripUnitRec(ed, *key.CurrentKeyTable, *FBreakers, KeyDataOf(key)), &TProtectionEngine::LoadTripUnit,
             &TProtectionDataFile::WriteTripUnit, QStringLiteral("Error loading trip unit with ID: ") + device.Name);
}

void TProtectionModule::LoadNonIdmtDevice(int32_t kind) {
  TTable &ed = FStudy.ElementDataTable();
  const TProtectionDeviceRow device = ReadProtectionDeviceRow(ed);
  TNetLibrary &key = LocateDeviceKey(device);
  std::unique_ptr<galdric::TMpCurveRec> curve;
  const galdric::TNonIdmtDeviceRec record =
      BuildNonIdmtDeviceRec(ed, *key.CurrentDataTable, *key.CurrentKeyTable, [&](float setting) {
        curve = std::make_unique<galdric::TMpCurveRec>(GetMpCurveData(device.Library, device.KeyCode, setting, device.Name));
        return curve.get();
      });
  const int32_t code = FEngine->LoadNonIdmtDevice(kind, record);
  FDataFile->WriteNonIdmtDevice(kind, record);
  const auto context = std::find_if(std::begin(NonIdmtKinds), std::end(NonIdmtKinds),
                                    [&](const TNonIdmtKind &k) { return k.Kind == kind; });
  Check(code, QLatin1String(context->Context) + device.Name);
}

std::array<float, 2> TProtectionModule::GetCurveSettingRange(int library, int32_t keyCode) {
  FStudy.Libraries().CheckLibrary(library, QStringLiteral("GetCurveSettingRange"));
  TLibDBTables *tables = FStudy.Libraries().GetDBTable(library);
  float largest = 0;
  float smallest = 9e9f;
  for (int rec = 1; tables && tables->LocateKeyRecord(TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode), rec);
       ++rec) {
    const float setting = ReadCurveSetting(tables->DataTable());
    largest = std::max(largest, setting);
    smallest = std::min(smallest, setting);
  }
  return {std::min(largest, smallest), largest};
}

galdric::TMpCurveRec TProtectionModule::GetMpCurveData(int library, int32_t keyCode, float setting,
                                                        const QString &deviceName) {
  TNetLibrary &libraries = FStudy.Libraries();
  libraries.LocateKey(library, keyCode, 0);
  TLibDBTables *tables = libraries.GetDBTable(library);
  const int keyId = TqvLibCode::GetKeyId(keyCode);
  const int keyVersion = TqvLibCode::GetKeyVersion(keyCode);
  if (ReadSingleCurveKey(*libraries.CurrentDataTable)) {
    if (tables && tables->LocateKeyRecord(keyId, keyVersion, 1))
      return MpCurveRecFromRow(ReadCurveRow(tables->DataTable()), deviceName);
  } else {
    for (int rec = 1; tables && tables->LocateKeyRecord(keyId, keyVersion, rec); ++rec)
      if (FloatsEqual(ReadCurveSetting(tables->DataTable()), setting, 0))
        return MpCurveRecFromRow(ReadCurveRow(tables->DataTable()), deviceName);
  }
  throw ECalculationModule(QStringLiteral("Error getting Multi-Point curve data"));
}

// --- The stability check and the fault ---

void TProtectionModule::CheckStability() {
  if (SkipStabilityCheck() || (FReplayed && FDataFile->StabilityPassed())) {
    FStabilityPassed = true;
    return;
  }
  int32_t result = 0;
  Check(FEngine->StabilityCheck(result), QStringLiteral("CheckStability"));
  FStabilityPassed = result == 0;
  StoreStageResults(0, -1);
  FDataFile->WriteTrailer(FStabilityPassed);
}

void TProtectionModule::SetUpCalculation(const galdric::TProtSetupRec &setup, bool applyToSimpleModel) {
  if (!FStabilityPassed)
    throw ECalculationModule(QStringLiteral("TProtectionModule.SetUpCalculation: Stability check failed."));
  FFaultedTypeCode = setup.FaultedTypeCode;
  FFaultedSeqNo = setup.FaultedSeqno;
  FStage = 0;
  Check(FEngine->SetupCalculation(setup), QStringLiteral("SetupCalculation"));
  ChangeMachineImpedances(setup.ReactanceOption, applyToSimpleModel);
  Check(FEngine->ZoneSystem(), QStringLiteral("ZoneSystem"));
}

void TProtectionModule::ChangeMachineImpedances(int option, bool applyToSimpleModel) {
  if (option != 2 && option != 3)
    return;
  TTable &machines = FStudy.ElementLookupTable();
  std::vector<TMachineReactances> changes;
  WalkKindRows(machines, tcSynchronousMachine, [&] {
    if (IsInfeedMachineRow(machines))
      return true;
    const int library = machines.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
    const int32_t keyCode = machines.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
    TNetLibrary &libraries = FStudy.Libraries();
    libraries.LocateKey(library, keyCode, 0);
    if (const auto change = ReadMachineReactances(machines, *libraries.CurrentDataTable, option, applyToSimpleModel))
      changes.push_back(*change);
    return true;
  });
  for (const TMachineReactances &c : changes)
    Check(FEngine->ChangeImpedance(c.SeqNo, c.First, c.Second), QStringLiteral("ChangeImpedance"));
}

int32_t TProtectionModule::LoadArcFlashData(const galdric::TArcFlashDataRec &record) {
  if (!FStabilityPassed)
    throw ECalculationModule(QStringLiteral("TProtectionModule.LoadArcFlashData: Stability check failed."));
  if (FStage != 0)
    throw ECalculationModule(QStringLiteral(
        "TProtectionModule.LoadArcFlashData: Should be called after SetupCalculation and before the 1st stage."));
  return FEngine->LoadArcFlashData(record);
}

void TProtectionModule::LoadWithstandCurves() {
  Check(FEngine->LoadWithstandCurves(), QStringLiteral("LoadWithstandCurves"));
}

void TProtectionModule::CalculateWithstand() {
  Check(FEngine->CalculateWithstand(), QStringLiteral("CalculateWithstand"));
}

void TProtectionModule::GetSettingData(QString &listing, QString &csv) {
  Check(FEngine->GetSettingData(listing, csv), QStringLiteral("GetSettingData"));
}

const galdric::TSummaryResultRec *TProtectionModule::GetSummaryResults() {
  galdric::TSummaryResultRec *record = nullptr;
  Check(FEngine->GetSummaryResults(record), QStringLiteral("GetSummaryResults"));
  return record;
}

const galdric::TStageInfoRec *TProtectionModule::GetStageInformation() {
  galdric::TStageInfoRec *record = nullptr;
  Check(FEngine->GetStageInformation(record), QStringLiteral("GetStageInformation"));
  return record;
}

const galdric::TOperatedCbRec *TProtectionModule::GetOperatedCb() {
  galdric::TOperatedCbRec *record = nullptr;
  Check(FEngine->GetOperatedCb(record), QStringLiteral("GetOperatedCb"));
  return record;
}

const galdric::TDeviceResultRec *TProtectionModule::GetDeviceResult(int kind) {
  galdric::TDeviceResultRec *record = nullptr;
  Check(FEngine->GetDeviceResult(kind, record), QLatin1String(kind == 4 ? "GetRelayResult" : "GetTripUnitResult"));
  return record;
}

const galdric::TNonIdmtResultRec *TProtectionModule::GetNonIdmtResult(int kind) {
  galdric::TNonIdmtResultRec *record = nullptr;
  Check(FEngine->GetNonIdmtResult(kind, record), QStringLiteral("GetNonIdmtResult %1").arg(kind));
  return record;
}

const galdric::TCableResultRec *TProtectionModule::GetCableResult() {
  galdric::TCableResultRec *record = nullptr;
  Check(FEngine->GetCableResult(record), QStringLiteral("GetCableResult"));
  return record;
}

std::span<const int32_t> TProtectionModule::NonIdmtResultKinds() { return NonIdmtResultOrder; }

const galdric::TNonIdmtResultRec *TProtectionModule::GetFuseResult() {
  constexpr int FuseKind = 11;
  return GetNonIdmtResult(FuseKind);
}

bool TProtectionModule::OperateDevicesAndCbs() {
  int32_t another = 0;
  Check(FEngine->OperateDevicesAndCbs(another), QStringLiteral("OperateDevicesAndCbs"));
  return another != 0;
}

std::array<QString, 4> TProtectionModule::GetFileNames() {
  std::array<QString, 4> names;
  Check(FEngine->GetFileNames(names), QStringLiteral("GetFileNames"));
  return names;
}

void TProtectionModule::CloseFilesAndArrays() { FEngine->CloseFilesAndArrays(); }

void TProtectionModule::RestoreConnectivity() { FEngine->RestoreConnectivity(); }

void TProtectionModule::RunStage() {
  ++FStage;
  Check(FEngine->PerformFaultCalculation(), QStringLiteral("PerformFaultCalculation"));
  Check(FEngine->CalculateOperatingTimes(), QStringLiteral("CalculateOperatingTimes"));
}

void TProtectionModule::CleanUp() { FEngine->CleanUp(); }

void TProtectionModule::GetIsolatedBusbars(TElementColl &busbars) {
  busbars.Clear();
  TTable &rows = FStudy.ElementLookupTable();
  std::vector<int32_t> seqNos;
  WalkKindRows(rows, tcBusbar, [&] {
    seqNos.push_back(rows.FieldByName(QStringLiteral("SEQNO")).AsInteger());
    return true;
  });
  for (int32_t seqNo : seqNos)
    if (FEngine->GetElementIsolated(seqNo, tcBusbar))
      busbars.Add(tcBusbar, seqNo);
}

// --- The results of a stage ---

namespace {

// Fetches the records of one kind until the engine has no more, storing each as it comes.
template <class TRecord, class TFetch, class TStore>
void StoreEach(const QString &context, TFetch fetch, TStore store, const std::function<void(int32_t, const QString &)> &check) {
  for (;;) {
    TRecord *record = nullptr;
    check(fetch(record), context);
    if (!record)
      return;
    store(*record);
  }
}

} // namespace

void TProtectionModule::StoreStageResults(int studySeq, int control) {
  const TStudyResultKey kept = FWriter.Key;
  FWriter.Key.NetworkId = FStudy.NetworkId();
  FWriter.Key.DataStateId = FStudy.DataStateId();
  FWriter.Key.StudyType = ProtectionStudyType;
  FWriter.Key.StudySeq = studySeq;
  FWriter.Key.StudyStage = FStage;
  FWriter.Key.Control = control;
  struct TRestore {
    TStudyResultWriter &Writer;
    TStudyResultKey Key;
    ~TRestore() { Writer.Key = Key; }
  } restore{FWriter, kept};

  TTable &er = FElementResults;
  const auto check = [this](int32_t code, const QString &context) { Check(code, context); };
  const auto post = [&](int typeCode, int32_t seqNo, const TResultRowValues &values) {
    if (!FWriter.StoreElementResult(er, values.Words(), typeCode, seqNo, values.Descriptors())) {
      er.Cancel();
      throw ECalculationModule(QStringLiteral("The results of element %1, %2 could not be stored.").arg(typeCode).arg(seqNo));
    }
    er.Post();
  };
  const auto storeDevice = [&](const galdric::TDeviceResultRec &r) {
    TResultRowValues v;
    v.Int(1, r.ResultCode);
    v.Int(2, r.Status);
    for (int k = 1; k <= 4; ++k)
      if (const galdric::TDeviceStageRec *block = r.Stages[k - 1]) {
        v.IntAsReal(8 * k - 7, block->Status);
        v.Reals(8 * k - 6, block->Values, 6);
        v.IntAsReal(8 * k, block->CtSaturated);
      }
    post(tcProtectionDevice, r.Seqno, v);
  };
  const auto storeNonIdmt = [&](const galdric::TNonIdmtResultRec &r) {
    TResultRowValues v;
    v.Int(1, r.ResultCode);
    v.Int(2, r.Status);
    for (int k = 1; k <= 3; ++k)
      if (const galdric::TNonIdmtStageRec *block = r.Stages[k - 1]) {
        v.IntAsReal(8 * k - 7, block->Status);
        v.Reals(8 * k - 6, block->Values, 6);
      }
    post(tcProtectionDevice, r.Seqno, v);
  };
  const auto branchValues = [](const galdric::TBranchResultRec &r, TResultRowValues &v) {
    v.Reals(1, r.End1.Values, 14);
    v.Reals(15, r.End2.Values, 14);
    v.Int(1, r.End1.Result);
    v.Int(2, r.End2.Result);
    v.Connection(ConnectionFlags(r.End1.Connected, r.End2.Connected));
  };
  const auto storeOnePort = [&](int typeCode) {
    return [&, typeCode](const galdric::TOnePortResultRec &r) {
      TResultRowValues v;
      v.Reals(1, r.Values, 14);
      v.Int(1, r.Result);
      v.Connection(ConnectionFlags(r.Connected, NoSecondEnd));
      post(typeCode, r.Seqno, v);
    };
  };

  for (int kind : {4, 17})
    StoreEach<galdric::TDeviceResultRec>(
        QLatin1String(kind == 4 ? "GetRelayResult" : "GetTripUnitResult"),
        [&](galdric::TDeviceResultRec *&r) { return FEngine->GetDeviceResult(kind, r); }, storeDevice, check);
  static const std::pair<int32_t, const char *> nonIdmtEntries[] = {
      {11, "GetFuseResult"}, {15, "GetMccbResult"}, {12, "GetCbWithIntRelayResult"},
      {14, "GetCbWithDirectReleaseResult"}, {13, "GetArcResult"}, {16, "GetMcbResult"}};
  static_assert(std::size(nonIdmtEntries) == std::size(NonIdmtResultOrder));
  for (const auto &[kind, entry] : nonIdmtEntries)
    StoreEach<galdric::TNonIdmtResultRec>(
        QLatin1String(entry), [&, kind = kind](galdric::TNonIdmtResultRec *&r) { return FEngine->GetNonIdmtResult(kind, r); },
        storeNonIdmt, check);
  StoreEach<galdric::TBusbarResultRec>(
      QStringLiteral("GetBusbarResult"), [&](galdric::TBusbarResultRec *&r) { return FEngine->GetBusbarResult(r); },
      [&](const galdric::TBusbarResultRec &r) {
        TResultRowValues v;
        v.Reals(1, r.Values, 14);
        post(tcBusbar, r.Seqno, v);
      },
      check);
  StoreEach<galdric::TBranchResultRec>(
      QStringLiteral("GetLineResult"), [&](galdric::TBranchResultRec *&r) { return FEngine->GetBranchResult(tcLine, r); },
      [&](const galdric::TBranchResultRec &r) {
        TResultRowValues v;
        branchValues(r, v);
        post(tcLine, r.Seqno, v);
      },
      check);
  StoreEach<galdric::TCableResultRec>(
      QStringLiteral("GetCableResult"), [&](galdric::TCableResultRec *&r) { return FEngine->GetCableResult(r); },
      [&](const galdric::TCableResultRec &r) {
        TResultRowValues v;
        v.Reals(29, r.WithstandUsed, 3);
        for (int i = 0; i < 3; ++i)
          v.IntAsReal(32 + i, r.WithstandStatus[i]);
        branchValues(r.Branch, v);
        post(tcCable, r.Branch.Seqno, v);
      },
      check);
  StoreEach<galdric::TBranchResultRec>(
      QStringLiteral("GetSeriesElementResult"),
      [&](galdric::TBranchResultRec *&r) { return FEngine->GetBranchResult(tcSeriesElement, r); },
      [&](const galdric::TBranchResultRec &r) {
        TResultRowValues v;
        branchValues(r, v);
        post(tcSeriesElement, r.Seqno, v);
      },
      check);
  StoreEach<galdric::TTxResultRec>(
      QStringLiteral("GetTxResult"), [&](galdric::TTxResultRec *&r) { return FEngine->GetTxResult(r); },
      [&](const galdric::TTxResultRec &r) { StoreTransformerResult(r); }, check);
  static const std::pair<int, const char *> onePorts[] = {{tcInductionMachine, "GetIndMachineResult"},
                                                          {tcSynchronousMachine, "GetSyncMachineResult"},
                                                          {tcShunt, "GetShuntResult"},
                                                          {tcBusSection, "GetBusSectionResult"}};
  for (const auto &[typeCode, entry] : onePorts)
    StoreEach<galdric::TOnePortResultRec>(
        QLatin1String(entry),
        [&, typeCode = typeCode](galdric::TOnePortResultRec *&r) { return FEngine->GetOnePortResult(typeCode, r); },
        storeOnePort(typeCode), check);
  StoreEach<galdric::TNeutralEarthResultRec>(
      QStringLiteral("GetNeutralEarthResult"),
      [&](galdric::TNeutralEarthResultRec *&r) { return FEngine->GetNeutralEarthResult(r); },
      [&](const galdric::TNeutralEarthResultRec &r) {
        TResultRowValues v;
        v.Reals(1, r.Values, 4);
        post(tcNeutralEarth, r.Seqno, v);
      },
      check);
  StoreEach<galdric::TOnePortResultRec>(
      QStringLiteral("GetWtgResult"),
      [&](galdric::TOnePortResultRec *&r) { return FEngine->GetOnePortResult(tcWindTurbineGenerator, r); },
      storeOnePort(tcWindTurbineGenerator), check);
}

void TProtectionModule::StoreTransformerResult(const galdric::TTxResultRec &r) {
  TTable &lookup = FStudy.ElementLookupTable();
  if (!lookup.FindKey({tcTransformer, r.Seqno, 0, 0}))
    throw Exception(QStringLiteral("Unable to locate transformer"));
  const int windings = std::clamp(ReadWindingCount(lookup), 0, 4);
  TTable &er = FElementResults;
  const auto post = [&](int typeCode, const TResultRowValues &v) {
    if (!FWriter.StoreElementResult(er, v.Words(), typeCode, r.Seqno, v.Descriptors())) {
      er.Cancel();
      throw ECalculationModule(QStringLiteral("The results of transformer %1 could not be stored.").arg(r.Seqno));
    }
    er.Post();
  };
  for (int i = 1; i <= windings; ++i) {
    const galdric::TWindingResultRec *winding = r.Windings[i - 1];
    if (!winding)
      continue;
    TResultRowValues v;
    v.Connection(ConnectionFlags(winding->Connected, NoSecondEnd));
    v.Reals(1, winding->Values, 14);
    v.Int(1, winding->Result);
    post(40 + i, v);
  }
  if (FFaultedTypeCode >= 41 && FFaultedTypeCode <= 40 + windings && r.Seqno == FFaultedSeqNo && r.Fault) {
    TResultRowValues v;
    v.Reals(15, r.Fault->Values, 14);
    post(FFaultedTypeCode, v);
  }
}
