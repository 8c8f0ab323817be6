#pragma once
// What the benchmarks of storing a study's results share: a sink that prints what a run tells,
// fresh result tables, and the store of one run as a study dialog does it.

#include "foundation/NetworkTableNames.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"

#include <cstdio>

class TQuietStudySink : public TStudyMessageSink {
public:
  void Tell(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  void Fail(const QString &text) override { Tell(text); }
  void AdviseIssue(const QString &, const QString &text, const QString &) override { Tell(text); }
};

// Empty summary and element-result tables of the network's data state 0.
inline void FreshStudyResultTables(const QString &working, int networkId) {
  const TDatabase db(working);
  for (TNetworkTableKind kind : {TNetworkTableKind::SR, TNetworkTableKind::ER})
    db.CreateTable(WorkingTableName(kind, networkId, 0), WorkingTableSchema(kind), true);
}

// A run's results stored as the study dialog stores them: the study's earlier results discarded,
// the run given the writer and the two tables, the rest marked and all committed in one
// transaction of the two tables.
template <class TRun> void StoreStudyResults(const QString &working, const TStudyResultKey &key, TRun run) {
  const TDatabase db(working);
  TTable sr(db, WorkingTableName(TNetworkTableKind::SR, key.NetworkId, 0));
  TTable er(db, WorkingTableName(TNetworkTableKind::ER, key.NetworkId, 0));
  sr.Open();
  er.Open();
  TQuietStudySink sink;
  TStudyResultWriter writer(sink);
  writer.Key = key;
  TTransaction results({&sr, &er});
  writer.DiscardStudyResults(er, true);
  run(sink, writer, sr, er);
  writer.MarkUnstoredResultsDiscarded(er);
  results.Commit();
}
