#include "studies/MachineLFlow.h"

#include "studies/LfStudyContext.h"

std::unique_ptr<TLfCurveBlock> LoadMpDataFromField(const QString &fieldName, TDataSet &row) {
  return PackCurve(ReadCurve(row, fieldName));
}

// --- Induction machines ---------------------------------------------------------------------

void TMotorLFlow::FreeRecord() { FElement.reset(); }

bool TMotorLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadInductionMachine(FStudy, row); }, true);
}

bool TMotorLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.InductionMachines); }

bool TMotorLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetIndMachineResult(); }, LfIndMachineResultSlots());
}

// --- Synchronous machines and grid infeeds --------------------------------------------------

void TGeneratorLFlow::FreeRecord() { FElement.reset(); }

bool TGeneratorLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadSynchronousMachine(FStudy, row); }, true);
}

bool TGeneratorLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.SynchronousMachines); }

bool TGeneratorLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetSyncMachineResult(); }, LfSyncMachineResultSlots());
}

// --- Shunts ---------------------------------------------------------------------------------

void TShuntLFlow::FreeRecord() { FElement.reset(); }

bool TShuntLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadShunt(FStudy, row); }, true);
}

bool TShuntLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.Shunts); }

bool TShuntLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetShuntResult(); }, LfShuntResultSlots());
}

// --- Wind turbine generators ----------------------------------------------------------------

void TWtgLFlow::FreeRecord() { FElement.reset(); }

bool TWtgLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadWindTurbine(FStudy, row); }, true);
}

bool TWtgLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.WindTurbines); }

bool TWtgLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetWtgResult(); }, LfWtgResultSlots(), true);
}
