#include "studies/MachineLFlow.h"

#include "foundation/ArcFurnaceBlock.h"
#include "foundation/ElementTypes.h"
#include "foundation/MachineCable.h"
#include "protection/models/core/MpCurveData.h"
#include "blox/core/RecObj.h"
#include "components/Collections.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/LfStudyContext.h"
#include "studies/TransformerLFlow.h"
#include "transient/models/SimBlocks.h"
#include "transient/models/SimExtPar.h"

#include <cstring>

namespace {

constexpr int MachineEmbeddedCable = tcSynchronousMachine * 256 + tcCable;        // 2051
constexpr int MotorEmbeddedCable = tcInductionMachine * 256 + tcCable;            // 1795
constexpr int MachineEmbeddedTransformer = tcSynchronousMachine * 256 + tcTransformer; // 2052
constexpr int InfiniteGeneratorKind = 10;     // machine row INTVAL4
constexpr int ArcFurnaceShunt = 21;
constexpr int DynamicShunt = 22;
static_assert(LfFurnaceBlockSize == ArcFurnaceBlockSize);
constexpr int InductionGeneratorUse = 2;      // machine row INTVAL1

// The machine's dynamic model of a key slot as the engine takes it; nullptr without one.
std::unique_ptr<TLfOwnedModels> LfModels(TLfStudyContext &study, TDataSet &row, const QString &key) {
  const std::unique_ptr<TqvBaseColl> records = SimulationAsCollection(study.Libraries(), row, key);
  if (!records || records->Count() == 0)
    return nullptr;
  auto models = std::make_unique<TLfOwnedModels>();
  models->Bytes.resize(size_t(records->Count()) * LfModelRecordSize);
  for (int i = 0; i < records->Count(); ++i)
    std::memcpy(models->Bytes.data() + size_t(i) * LfModelRecordSize,
                static_cast<const TRecObj *>(records->GetItem(i))->Data(), LfModelRecordSize);
  models->List.Count = records->Count();
  models->List.Records = reinterpret_cast<uint8_t(*)[LfModelRecordSize]>(models->Bytes.data());
  return models;
}

// The external parameters of a key slot as (block ordinal, value) entries.
std::vector<TLfExtParam> LfParams(TLfStudyContext &study, TDataSet &row, int key) {
  TSimExtPar params;
  params.Load(key, row, study.NetworkId());
  const QByteArray pairs = params.AsArray();
  std::vector<TLfExtParam> entries(size_t(pairs.size()) / sizeof(TLfExtParam));
  if (!entries.empty()) // an empty vector's data() may be null, which memcpy must never see
    std::memcpy(entries.data(), pairs.constData(), entries.size() * sizeof(TLfExtParam));
  return entries;
}

// The dynamic model and external parameters of key slot `key` into a record that references them.
template <class TRecord>
void LfFillDynamics(TLfStudyContext &study, TDataSet &row, int key, TRecord &r, std::unique_ptr<TLfOwnedModels> &models,
                    std::vector<TLfExtParam> &params) {
  models = LfModels(study, row, QString::number(key));
  r.Models = models ? &models->List : nullptr;
  params = LfParams(study, row, key);
  r.ExtParamCount = int32_t(params.size());
  r.ExtParams = params.empty() ? nullptr : params.data();
}

} // namespace

std::unique_ptr<TLfCurveBlock> LoadMpDataFromField(const QString &fieldName, TDataSet &row) {
  const std::unique_ptr<TMpCompactBlock> points = TMPCurveData::CreateFromDataSet(row, fieldName)->AsMpData();
  auto block = std::make_unique<TLfCurveBlock>();
  static_assert(sizeof(TLfCurveBlock) == MpCompactBlockSize);
  block->Count = points->Count;
  std::copy(std::begin(points->X), std::end(points->X), block->X);
  std::copy(std::begin(points->Y), std::end(points->Y), block->Y);
  return block;
}

void FillIndMachineLibData(TDataSet &library, TLfIndMachineRecord &record) {
  TLfIndMachineData &r = record.Data;
  float *const reals[] = {&r.LibRealVal1, &r.LibRealVal2, &r.LibRealVal3, &r.LibRealVal4};
  for (int i = 0; i < 4; ++i)
    *reals[i] = LfFloat(library, LfRealColumn(1 + i));
  r.LibIntVal2 = LfInt(library, "INTVAL2");
  float *const more[] = {&r.LibRealVal5, &r.LibRealVal6, &r.LibRealVal7, &r.LibRealVal8,
                         &r.LibRealVal9, &r.LibRealVal10, &r.LibRealVal11};
  for (int i = 0; i < 7; ++i)
    *more[i] = LfFloat(library, LfRealColumn(5 + i));
  r.LibIntVal4 = LfInt(library, "INTVAL4");
  if (r.LibIntVal4 == 1) {
    record.Curve1 = LoadMpDataFromField(QStringLiteral("EXTRADATA1"), library);
    record.Curve2 = LoadMpDataFromField(QStringLiteral("EXTRADATA2"), library);
  }
  r.Curve1 = record.Curve1.get();
  r.Curve2 = record.Curve2.get();
}

// --- Induction machines ---------------------------------------------------------------------

void TMotorLFlow::FreeRecord() { FRecord.reset(); }

bool TMotorLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(
      row,
      [&] {
        FRecord = std::make_unique<TLfIndMachineRecord>();
        TLfIndMachineData &r = FRecord->Data;
        FillOneEnded(r, row);
        r.IntVal2 = LfInt(row, "INTVAL2");
        r.IntVal1 = LfInt(row, "INTVAL1");
        r.RealVal1 = LfFloat(row, "REALVAL1");
        TTable &lib = LocateRowKey(row, r.KeyName);
        FillIndMachineLibData(lib, *FRecord);
        // Older generators' rows may hold the cable under the synchronous machine's code.
        TTable &sub = FStudy.SubElementTable();
        const bool hasOwn = LocateSubElement(sub, MotorEmbeddedCable, r.Seqno);
        const int cableCode = InductionMachineCableTypecode(
            r.IntVal1 == InductionGeneratorUse, row.FieldByName(QStringLiteral("VERSION")).AsFloat(), hasOwn,
            !hasOwn && LocateSubElement(sub, MachineEmbeddedCable, r.Seqno));
        if (LocateSubElement(sub, cableCode, r.Seqno)) {
          FRecord->Cable = BuildEmbeddedCable(FStudy, sub);
          if (FRecord->Cable)
            FRecord->Cable->TypeCode = MotorEmbeddedCable;
          r.Cable = FRecord->Cable.get();
        }
      },
      true);
}

bool TMotorLFlow::PassRecord() {
  return GuardPass([&] { FStudy.Module().LoadIndMachineData(FRecord->Data); });
}

bool TMotorLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetIndMachineResult(); }, LfIndMachineResultSlots());
}

// --- Synchronous machines and infinite generators -------------------------------------------

TGeneratorLFlow::TGeneratorLFlow(TLfStudyContext &study) : TElementLFlow(study) {}

TGeneratorLFlow::~TGeneratorLFlow() = default;

void TGeneratorLFlow::FreeRecord() {
  FInfiniteRecord.reset();
  FRecord.reset();
  FEarth.reset();
  FCable.reset();
  FTransformer.reset();
}

bool TGeneratorLFlow::BuildRecord(TDataSet &row) {
  FInfinite = LfInt(row, "INTVAL4") == InfiniteGeneratorKind;
  return GuardBuild(
      row,
      [&] {
        if (!FInfinite) {
          BuildSyncMachine(row);
          return;
        }
        FInfiniteRecord = std::make_unique<TLfInfiniteGeneratorData>();
        TLfInfiniteGeneratorData &r = *FInfiniteRecord;
        FillOneEnded(r, row);
        float *const reals[] = {&r.RealVal1, &r.RealVal2, &r.RealVal3, &r.RealVal4, &r.RealVal5};
        for (int i = 0; i < 5; ++i)
          *reals[i] = LfFloat(row, LfRealColumn(1 + i));
      },
      true);
}

void TGeneratorLFlow::BuildSyncMachine(TDataSet &row) {
  FRecord = std::make_unique<TLfSyncMachineData>();
  TLfSyncMachineData &r = *FRecord;
  FillOneEnded(r, row);
  r.IntVal4 = LfInt(row, "INTVAL4");
  r.RealVal1 = LfFloat(row, "REALVAL1");
  r.RealVal2 = LfFloat(row, "REALVAL2");
  r.IntVal1 = LfInt(row, "INTVAL1");
  r.RealVal3 = LfFloat(row, "REALVAL3");
  r.RealVal4 = LfFloat(row, "REALVAL4");
  r.IntVal2 = LfInt(row, "INTVAL2");
  TTable &lib = LocateRowKey(row, r.KeyName);
  r.LibRealVal1 = LfFloat(lib, "REALVAL1");
  r.LibRealVal2 = LfFloat(lib, "REALVAL2");
  r.LibRealVal3 = LfFloat(lib, "REALVAL3");
  float *const more[] = {&r.LibRealVal5, &r.LibRealVal6, &r.LibRealVal7, &r.LibRealVal8, &r.LibRealVal9, &r.LibRealVal10};
  for (int i = 0; i < 6; ++i)
    *more[i] = LfFloat(lib, LfRealColumn(5 + i));
  r.BusbarNumber = LfInt(row, "INTVAL16") == 1 ? LfInt(row, "INTVAL7") : r.Busbar1;
  FEarth = FillNeutralEarth(r.TypeCode, r.Seqno);
  r.NeutralEarth = FEarth.get();
  TTable &sub = FStudy.SubElementTable();
  if (LocateSubElement(sub, MachineEmbeddedCable, r.Seqno)) {
    FCable = BuildEmbeddedCable(FStudy, sub);
    r.Cable = FCable.get();
  }
  TTable &embedded = FStudy.EmbeddedElementTable();
  if (LocateSubElement(embedded, MachineEmbeddedTransformer, r.Seqno)) {
    TTransformerLFlow transformer(FStudy);
    if (transformer.BuildRecord(embedded)) {
      FTransformer = transformer.TakeRecord();
      r.Transformer = &FTransformer->Data;
    }
  }
}

bool TGeneratorLFlow::PassRecord() {
  return GuardPass([&] {
    if (FInfinite)
      FStudy.Module().LoadInfiniteGeneratorData(*FInfiniteRecord);
    else
      FStudy.Module().LoadSyncMachineData(*FRecord);
  });
}

bool TGeneratorLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetSyncMachineResult(); }, LfSyncMachineResultSlots());
}

// --- Shunts ---------------------------------------------------------------------------------

void TShuntLFlow::FreeRecord() {
  FRecord.reset();
  FBlock.clear();
  FParams.clear();
  FModels.reset();
}

bool TShuntLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(
      row,
      [&] {
        FRecord = std::make_unique<TLfShuntData>();
        TLfShuntData &r = *FRecord;
        FillOneEnded(r, row);
        r.Kind = LfInt(row, "INTVAL3");
        r.IntVal1 = LfInt(row, "INTVAL1");
        TTable &lib = LocateRowKey(row, r.KeyName);
        r.Value1 = LfFloat(lib, "REALVAL1");
        float *const reals[] = {&r.LibRealVal2, &r.LibRealVal3, &r.LibRealVal4, &r.LibRealVal5, &r.LibRealVal6};
        for (int i = 0; i < 5; ++i)
          *reals[i] = LfFloat(lib, LfRealColumn(2 + i));
        r.RealVal1 = LfFloat(row, "REALVAL1");
        r.RealVal2 = LfFloat(row, "REALVAL2");
        if (r.Kind == ArcFurnaceShunt) {
          // The furnace block is read byte for byte; a shorter blob leaves the rest zero.
          FBlock.assign(LfFurnaceBlockSize, 0);
          const QByteArray stored = lib.FieldByName(QStringLiteral("EXTRADATA1")).ReadBlob(0, LfFurnaceBlockSize);
          std::memcpy(FBlock.data(), stored.constData(), size_t(stored.size()));
          r.FurnaceBlock = FBlock.data();
          if (LfInt(lib, "INTVAL1") == ArcFurnaceDataMarker) {
            r.LibRealVal3 = LfFloat(row, "REALVAL1");
            r.RealVal1 = 1.0f;
          }
        } else if (r.Kind == DynamicShunt) {
          BuildDynamicShunt(row);
        }
      },
      true);
}

void TShuntLFlow::BuildDynamicShunt(TDataSet &row) {
  TLfShuntData &r = *FRecord;
  r.Value1 = LfFloat(row, "REALVAL1");
  r.ControlBusbar = LfInt(row, "BUSBAR2");
  if (r.ControlBusbar > 0 && !FStudy.ElementLookupTable().FindKey({tcBusbar, r.ControlBusbar}))
    throw EElementLFlow(QStringLiteral(" with identifier ") + LfString(row, "ELEMENT_NAME") +
                        QStringLiteral(": please select a control busbar."));
  r.IntVal5 = LfInt(row, "INTVAL5");
  r.IntVal6 = LfInt(row, "INTVAL6");
  r.IntVal7 = LfInt(row, "INTVAL7");
  r.IntVal8 = LfInt(row, "INTVAL8");
  LfFillDynamics(FStudy, row, 1, r, FModels, FParams);
}

bool TShuntLFlow::PassRecord() {
  return GuardPass([&] { FStudy.Module().LoadShuntData(*FRecord); });
}

bool TShuntLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetShuntResult(); }, LfShuntResultSlots());
}

// --- Wind turbine generators ----------------------------------------------------------------

void TWtgLFlow::FreeRecord() {
  FRecord.reset();
  FWindPoints.clear();
  FWindCurve = {};
  FMachine.reset();
  FParams.clear();
  FModels.reset();
}

void TWtgLFlow::LoadWindModelCurve(TDataSet &row) {
  TLfWtgData &r = *FRecord;
  const int32_t keyCode = LfInt(row, "KEY1CODE");
  if (keyCode < 1) {
    FWindPoints = {{0.0f, LfFloat(row, "REALVAL1")}};
    r.WindModel = 0;
  } else {
    TTable *model = nullptr;
    try {
      model = &FStudy.LocateLibraryKey(LfInt(row, "KEY1LIB"), keyCode);
    } catch (const EElementLFlow &) {
      throw EElementLFlow(QStringLiteral("Unable to locate library key for the wind model."));
    }
    const auto curve = TMPCurveData::CreateFromDataSet(*model, QStringLiteral("EXTRADATA1"));
    for (const TMpPoint &p : curve->Points())
      FWindPoints.push_back({float(p.X), float(p.Y)});
    r.WindModel = LfInt(*model, "INTVAL1");
  }
  FWindCurve.Count = int32_t(FWindPoints.size());
  FWindCurve.Points = FWindPoints.data();
  r.WindCurve = &FWindCurve;
}

void TWtgLFlow::BuildMachine(TDataSet &row) {
  TLfWtgData &r = *FRecord;
  TTable &lib = LocateRowKey(row, r.MachineKeyName, "3");
  FMachine = std::make_unique<TLfIndMachineRecord>();
  TLfIndMachineData &m = FMachine->Data;
  m.TypeCode = tcInductionMachine;
  m.Busbar1 = r.Busbar1;
  m.InService = r.InService;
  std::memcpy(m.Name, r.Name, sizeof m.Name);
  m.IntVal2 = LfInt(row, "INTVAL2");
  m.IntVal1 = 2;
  std::memcpy(m.KeyName, r.MachineKeyName, sizeof m.KeyName);
  FillIndMachineLibData(lib, *FMachine);
  r.Machine = &m;
  r.Rating = m.LibRealVal1;
}

bool TWtgLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(
      row,
      [&] {
        FRecord = std::make_unique<TLfWtgData>();
        TLfWtgData &r = *FRecord;
        FillOneEnded(r, row);
        r.IntVal2 = LfInt(row, "INTVAL2");
        LoadWindModelCurve(row);
        r.MachineKind = LfInt(row, "INTVAL1");
        if (r.MachineKind == 1) {
          BuildMachine(row);
        } else if (r.MachineKind == 0) {
          LfSetText(r.MachineKeyName, QString());
          r.Rating = LfFloat(row, "REALVAL2");
        } else {
          throw EElementLFlow(QStringLiteral("Invalid type of machine."));
        }
        LfSetText(r.LibKey2, LfString(row, "LIBKEY2"));
        LfFillDynamics(FStudy, row, 2, r, FModels, FParams);
        r.IntVal5 = LfInt(row, "INTVAL5");
        r.IntVal6 = LfInt(row, "INTVAL6");
        r.IntVal7 = LfInt(row, "INTVAL7");
      },
      true);
}

bool TWtgLFlow::PassRecord() {
  return GuardPass([&] { FStudy.Module().LoadWtgData(*FRecord); });
}

bool TWtgLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetWtgResult(); }, LfWtgResultSlots(), true);
}
