#include "transient/studies/TransientResults.h"

#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementStudyContext.h"
#include "studies/LoadflowModule.h"
#include "transient/studies/TransientModule.h"

#include <cstddef>
#include <cstring>
#include <functional>

#define TS_SEQNO(T) {TLfSlotKind::Seqno, 0, offsetof(T, SeqNo)}
#define TS_INT(T, n) {TLfSlotKind::IntVal, n, offsetof(T, IntVal##n)}
#define TS_REAL(T, n) {TLfSlotKind::RealVal, n, offsetof(T, RealVal##n)}
#define TS_CONN(T) {TLfSlotKind::Connection, 0, offsetof(T, Connection)}
#define TS_CONN2(T) {TLfSlotKind::ConnectionFlag, 0, offsetof(T, Connection2)}
#define TS_MODELS(T, field) {TLfSlotKind::Models, 0, offsetof(T, field)}

namespace {

using B = TTSBusbarResultRec;
const TLfResultSlot TsBusbarSlots[] = {TS_SEQNO(B),   TS_REAL(B, 1), TS_REAL(B, 2), TS_REAL(B, 3), TS_REAL(B, 4),
                                       TS_REAL(B, 5), TS_REAL(B, 6), TS_REAL(B, 7), TS_INT(B, 1)};

using L = TTSBranchResultRec;
const TLfResultSlot TsBranchSlots[] = {
    TS_SEQNO(L),    TS_REAL(L, 1),  TS_REAL(L, 2),  TS_REAL(L, 3),  TS_REAL(L, 4),  TS_REAL(L, 5),  TS_REAL(L, 6),
    TS_REAL(L, 7),  TS_REAL(L, 8),  TS_INT(L, 1),   TS_CONN(L),     TS_REAL(L, 9),  TS_REAL(L, 10), TS_REAL(L, 11),
    TS_REAL(L, 12), TS_REAL(L, 13), TS_REAL(L, 14), TS_REAL(L, 15), TS_REAL(L, 16), TS_INT(L, 2),   TS_CONN2(L),
    TS_REAL(L, 17), TS_REAL(L, 18), TS_REAL(L, 19), TS_REAL(L, 20), TS_INT(L, 3)};

using W = TTSWindingResultRec;
const TLfResultSlot TsWindingSlots[] = {TS_REAL(W, 1), TS_REAL(W, 2), TS_REAL(W, 3), TS_REAL(W, 4),
                                        TS_REAL(W, 5), TS_REAL(W, 6), TS_REAL(W, 7), TS_REAL(W, 8),
                                        TS_INT(W, 1),  TS_INT(W, 2),  TS_CONN(W)};

using M = TTSIndMachineResultRec;
const TLfResultSlot TsIndMachineSlots[] = {
    TS_SEQNO(M),    TS_REAL(M, 1),  TS_REAL(M, 2),  TS_REAL(M, 3),  TS_REAL(M, 4),  TS_REAL(M, 5),  TS_REAL(M, 6),
    TS_REAL(M, 7),  TS_INT(M, 1),   TS_REAL(M, 8),  TS_REAL(M, 9),  TS_REAL(M, 10), TS_REAL(M, 11), TS_REAL(M, 12),
    TS_REAL(M, 13), TS_REAL(M, 14), TS_REAL(M, 15), TS_REAL(M, 16), TS_REAL(M, 17), TS_INT(M, 2),   TS_CONN(M)};

using G = TTSSyncMachineResultRec;
const TLfResultSlot TsSyncMachineSlots[] = {
    TS_SEQNO(G),    TS_REAL(G, 1),  TS_REAL(G, 2),  TS_REAL(G, 3),  TS_REAL(G, 4),  TS_REAL(G, 5),
    TS_REAL(G, 6),  TS_REAL(G, 7),  TS_INT(G, 1),   TS_REAL(G, 8),  TS_REAL(G, 9),  TS_REAL(G, 10),
    TS_REAL(G, 11), TS_REAL(G, 12), TS_REAL(G, 13), TS_REAL(G, 14), TS_REAL(G, 15), TS_REAL(G, 16),
    TS_INT(G, 2),   TS_CONN(G),     TS_MODELS(G, AvrModels), TS_MODELS(G, GovernorModels)};

using S = TTSShuntResultRec;
const TLfResultSlot TsShuntSlots[] = {TS_SEQNO(S),   TS_REAL(S, 1), TS_REAL(S, 2), TS_REAL(S, 3), TS_REAL(S, 4),
                                      TS_REAL(S, 5), TS_REAL(S, 6), TS_INT(S, 1),  TS_REAL(S, 7), TS_REAL(S, 8),
                                      TS_REAL(S, 9), TS_INT(S, 2),  TS_CONN(S),    TS_MODELS(S, Models)};

using BS = TTSBusSectionResultRec;
const TLfResultSlot TsBusSectionSlots[] = {TS_SEQNO(BS),   TS_REAL(BS, 1), TS_REAL(BS, 2), TS_REAL(BS, 3),
                                           TS_REAL(BS, 4), TS_REAL(BS, 5), TS_REAL(BS, 6), TS_INT(BS, 1),
                                           TS_INT(BS, 2),  TS_CONN(BS)};

using WT = TTSWtgResultRec;
const TLfResultSlot TsWtgSlots[] = {TS_SEQNO(WT),   TS_REAL(WT, 1), TS_REAL(WT, 2), TS_REAL(WT, 3),
                                    TS_REAL(WT, 4), TS_REAL(WT, 5), TS_REAL(WT, 6), TS_REAL(WT, 7),
                                    TS_REAL(WT, 8), TS_MODELS(WT, Models), TS_INT(WT, 1), TS_CONN(WT)};

constexpr int WindingTypeCodeBase = 40;

// One kind of result: the element type code its rows take, the engine's getter and the slots.
struct TTsResultKind {
  int TypeCode;
  const void *(*Fetch)(TTransientModule &);
  TLfResultSlots Slots;
};

template <class TRecord, const TRecord *(TTransientModule::*Getter)()>
const void *FetchResult(TTransientModule &module) {
  return (module.*Getter)();
}

const TTsResultKind TsResultKinds[] = {
    {1, FetchResult<TTSBusbarResultRec, &TTransientModule::GetBusbarResult>, TsBusbarSlots},
    {2, FetchResult<TTSBranchResultRec, &TTransientModule::GetLineResult>, TsBranchSlots},
    {3, FetchResult<TTSBranchResultRec, &TTransientModule::GetCableResult>, TsBranchSlots},
    {14, FetchResult<TTSBranchResultRec, &TTransientModule::GetSeriesElementResult>, TsBranchSlots},
    {7, FetchResult<TTSIndMachineResultRec, &TTransientModule::GetIndMachineResult>, TsIndMachineSlots},
    {8, FetchResult<TTSSyncMachineResultRec, &TTransientModule::GetSyncMachineResult>, TsSyncMachineSlots},
    {9, FetchResult<TTSShuntResultRec, &TTransientModule::GetShuntResult>, TsShuntSlots},
    {15, FetchResult<TTSWtgResultRec, &TTransientModule::GetWtgResult>, TsWtgSlots},
    {10, FetchResult<TTSBusSectionResultRec, &TTransientModule::GetBusSectionResult>, TsBusSectionSlots},
};

int32_t RecordSeqNo(const void *record) {
  int32_t seqNo;
  std::memcpy(&seqNo, record, sizeof seqNo);
  return seqNo;
}

bool StoreRow(TElementStudyContext &study, TTable &er, const void *record, int typeCode, int seqNo,
              TLfResultSlots slotTable) {
  if (!study.StoreElementResult(er, record, typeCode, seqNo, slotTable)) {
    er.Cancel();
    return false;
  }
  er.Post();
  return true;
}

bool StoreTransformers(TElementStudyContext &study, TTransientModule &module, TTable &er) {
  while (const TTSTxResultRec *tx = module.GetTxResult()) {
    const int32_t seqNo = tx->SeqNo;
    for (int w = 0; w < 4; ++w) {
      const TTSWindingResultRec *winding = tx->Windings[w];
      if (winding && !StoreRow(study, er, winding, WindingTypeCodeBase + w + 1, seqNo, TsWindingSlots))
        return false;
    }
  }
  return true;
}

} // namespace

#undef TS_SEQNO
#undef TS_INT
#undef TS_REAL
#undef TS_CONN
#undef TS_CONN2
#undef TS_MODELS

bool StoreTransientElementResults(TElementStudyContext &study, TTransientModule &module, TTable &er) {
  for (const TTsResultKind &kind : TsResultKinds) {
    while (const void *record = kind.Fetch(module))
      if (!StoreRow(study, er, record, kind.TypeCode, RecordSeqNo(record), kind.Slots))
        return false;
    // The transformers' results come between the series elements' and the machines'.
    if (kind.TypeCode == 14 && !StoreTransformers(study, module, er))
      return false;
  }
  return true;
}

void StoreTransientSummary(TDataSet &sr, const TTSSummaryResultRec &summary) {
  const std::pair<int, int32_t> integers[] = {{2, summary.IntVal2}, {1, summary.IntVal1}, {4, summary.IntVal4}};
  for (const auto &[column, value] : integers)
    sr.FieldByName(ResultValueColumn("INTVAL", column)).SetAsInteger(value);
  const float reals[] = {summary.RealVal1,  summary.RealVal2,  summary.RealVal3,  summary.RealVal4,  summary.RealVal5,
                         summary.RealVal6,  summary.RealVal7,  summary.RealVal8,  summary.RealVal9,  summary.RealVal10,
                         summary.RealVal11, summary.RealVal12, summary.RealVal13, summary.RealVal14, summary.RealVal15};
  for (int n = 1; n <= 15; ++n)
    sr.FieldByName(ResultValueColumn("REALVAL", n)).SetAsFloat(reals[n - 1]);
  sr.FieldByName(ResultValueColumn("REALVAL", 19)).SetAsFloat(summary.RealVal19);
  sr.FieldByName(ResultValueColumn("REALVAL", 20)).SetAsFloat(summary.RealVal20);
}
