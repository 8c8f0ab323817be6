#include "diagram/NetDiagWin.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "network/Network.h"
#include "network/core/ElementColl.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

int TNetDiagWin::GetGraphicFlags(int32_t typeCode, int32_t seqNo) const {
  const TElementHeaderRec *header = FHeaders->FindElement(typeCode, seqNo);
  return header ? int(header->DisplayFlags) : -1;
}

// The drawn records are ordered by type code, so the busbars come first.
const TSeqNoList &TNetDiagWin::BuildBusbarSeqNoList() {
  if (!FBusbarSeqNos)
    FBusbarSeqNos = std::make_unique<TSeqNoList>();
  FBusbarSeqNos->Clear();
  if (!FNetwork->DrawRecords)
    return *FBusbarSeqNos;
  const TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
  for (int i = 0; i < drawn.Count() && drawn.GetItem(i)->Typecode == tcBusbar; ++i)
    FBusbarSeqNos->Add(drawn.GetItem(i)->SeqNo);
  return *FBusbarSeqNos;
}

bool TNetDiagWin::NetworkHasSimpleSyncMachines() const {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM"),
                           QuotedIdentifier(CheckedTableName(GetEDTableName())), QStringLiteral("WHERE"),
                           QStringLiteral("(RECTYPE=0) AND"), QStringLiteral("(CONTROL>=0) AND"),
                           QStringLiteral("(TYPECODE=:Typecode) AND"), QStringLiteral("(INTVAL4<>:GridInfeed) AND"),
                           QStringLiteral("(INTVAL6=1)")});
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(tcSynchronousMachine);
  query.ParamByName(QStringLiteral("GridInfeed")).SetAsInteger(GridInfeedVariant);
  query.Open();
  return !query.Eof();
}

bool TNetDiagWin::NetworkHasInductionMachines() const {
  int count = 0;
  int32_t firstFree = 0;
  CountElementsOfType(tcInductionMachine, count, firstFree);
  return count > 0;
}

QString TNetDiagWin::GetEDTableName() const { return MakeStateTableName(QStringLiteral("ED"), NetworkID(), FStateId); }
QString TNetDiagWin::GetERTableName() const { return MakeStateTableName(QStringLiteral("ER"), NetworkID(), FStateId); }
QString TNetDiagWin::GetSRTableName() const { return MakeStateTableName(QStringLiteral("SR"), NetworkID(), FStateId); }
QString TNetDiagWin::GetSSTableName() const { return MakeStateTableName(QStringLiteral("SS"), NetworkID(), FStateId); }
