#pragma once

#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// A network database "Nets" holding network 12 (states 0 and 3, 3 derived from 0) and
// network 20, the working copy of network 12, state 3, with rows marked as a user's edits
// leave them: unchanged (CONTROL 0), changed or new (1) and deleted (-1), and a database
// "Copy" beside them holding one other network. The folders lie under a root folder.
class TSavedNetworkTables {
public:
  using TValues = TRowValues;
  static constexpr int Net = 12;
  static constexpr int State = 3;

  void CreateSavedNetworkTables(const QString &root) {
    FRoot = root;
    MakeFixtureFiles(QStringLiteral("SavedNetworkTables"), root, [](const QString &folder) {
      TSavedNetworkTables made;
      made.FRoot = folder;
      for (const QString &path : {made.WorkingFolder(), made.NetDBFolder(), made.OtherFolder()})
        QDir().mkpath(path);
      for (TNetworkTableKind kind : NetworkTableKinds) {
        made.Target().CreateTable(TargetTable(kind), NetworkTableSchema(kind));
        made.Other().CreateTable(OtherTable(kind), NetworkTableSchema(kind));
      }
      made.FillNetworkDatabase();
      made.FillWorkingCopy();
    });
  }

  QString WorkingFolder() const { return FRoot + "/working"; }
  QString NetDBFolder() const { return FRoot + "/netdb"; }
  QString OtherFolder() const { return FRoot + "/other"; }
  TDatabase Working() const { return TDatabase(WorkingFolder()); }
  TDatabase Target() const { return TDatabase(NetDBFolder()); }
  TDatabase Other() const { return TDatabase(OtherFolder()); }
  static QString TargetTable(TNetworkTableKind kind) { return "Nets_" + NetworkTableKindCode(kind) + ".DB"; }
  static QString OtherTable(TNetworkTableKind kind) { return "Copy_" + NetworkTableKindCode(kind) + ".DB"; }
  static QString WorkingTable(TNetworkTableKind kind, int net, int state) {
    return WorkingTableName(kind, net, state);
  }

  void FillNetworkDatabase() {
    using K = TNetworkTableKind;
    const TDatabase db = Target();
    const auto add = [&](K kind, const TValues &values) { AppendTableRow(db, TargetTable(kind), values); };
    add(K::NT, {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Net12"}, {"PSTATE", 0}});
    add(K::NT, {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "Base"}, {"PSTATE", 0}});
    add(K::NT, {{"NETID", Net}, {"STATEID", 3}, {"RECTYPE", 2}, {"NAME", "S3"}, {"PSTATE", 0}});
    add(K::NT, {{"NETID", 20}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Other"}, {"PSTATE", 0}});
    add(K::NT, {{"NETID", 20}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "Base"}, {"PSTATE", 0}});
    for (int seq : {1, 2, 3})
      add(K::GR, {{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", seq}, {"XCOORD", seq * 10}, {"CONTROL", 0}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 1}, {"STATEID", 0}, {"RECTYPE", 1}, {"TEXT", "net text"}, {"CONTROL", 0}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 2}, {"STATEID", 3}, {"RECTYPE", 2}, {"TEXT", "state text"}, {"CONTROL", 0}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 4}, {"STATEID", 0}, {"RECTYPE", 1}, {"TEXT", "gone text"}, {"CONTROL", 0}});
    for (int seq : {1, 2, 3, 4})
      add(K::ED, Element(0, seq, 0, QStringLiteral("db%1").arg(seq), 0));
    add(K::ED, Element(3, 2, 0, "db2s3", 0));
    add(K::SS, {{"NETID", Net}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDY_TITLE", "study"},
                {"CONTROL", 0}});
    add(K::SR, {{"NETID", Net}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 1}, {"CONTROL", 0}});
    add(K::ER, {{"NETID", Net}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 1}, {"TYPECODE", 1},
                {"SEQNO", 1}, {"CONTROL", 0}});
    add(K::VO, {{"NETID", Net}, {"RECTYPE", 0}, {"GridX", 5}});
    AppendTableRow(Other(), OtherTable(K::NT),
           {{"NETID", 3}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Elsewhere"}, {"PSTATE", 0}});
  }

  static TValues Element(int state, int seq, int recType, const QString &name, int control, int net = Net) {
    return {{"NETID", net},     {"STATEID", state},   {"TYPECODE", 1},       {"SEQNO", seq},
            {"RECTYPE", recType}, {"ELEMENT_NAME", name}, {"CONTROL", control}};
  }

  void FillWorkingCopy() {
    using K = TNetworkTableKind;
    const TDatabase db = Working();
    for (TNetworkTableKind kind : NetworkTableKinds)
      db.CreateTable(WorkingTable(kind, Net, State), WorkingTableSchema(kind));
    const auto add = [&](K kind, const TValues &values) { AppendTableRow(db, WorkingTable(kind, Net, State), values); };
    add(K::NT, {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Net12"}, {"PSTATE", 0}});
    add(K::NT, {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "Base"}, {"PSTATE", 0}});
    add(K::NT, {{"NETID", Net}, {"STATEID", 3}, {"RECTYPE", 2}, {"NAME", "S3"}, {"PSTATE", 0}});
    add(K::GR, {{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", 1}, {"XCOORD", 10}, {"CONTROL", 0}});
    add(K::GR, {{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", 2}, {"XCOORD", 25}, {"CONTROL", 1}});
    add(K::GR, {{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", 3}, {"RECTYPE", -1}, {"XCOORD", 30}, {"CONTROL", -1}});
    add(K::GR, {{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", 4}, {"XCOORD", 40}, {"CONTROL", 1}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 1}, {"STATEID", 0}, {"RECTYPE", 1}, {"TEXT", "net text"}, {"CONTROL", 0}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 2}, {"STATEID", 3}, {"RECTYPE", 2}, {"TEXT", "state text edited"},
                {"CONTROL", 1}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 3}, {"STATEID", 0}, {"RECTYPE", 1}, {"TEXT", "new text"}, {"CONTROL", 1}});
    add(K::TX, {{"NETID", Net}, {"SEQNO", 4}, {"STATEID", 0}, {"RECTYPE", 1}, {"TEXT", "gone text"}, {"CONTROL", -1}});
    add(K::ED, Element(0, 1, 0, "db1", 0));
    add(K::ED, Element(3, 2, 0, "w2", 1));
    add(K::ED, Element(0, 3, 0, "w3", 1)); // inherited from state 0, changed in state 3
    add(K::ED, Element(0, 4, -1, "db4", -1));
    add(K::ED, Element(3, 5, 0, "w5", 1));
    add(K::SS, {{"NETID", Net}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDY_TITLE", "study"},
                {"CONTROL", 0}});
    add(K::SR, {{"NETID", Net}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 1}, {"RECTYPE", -1},
                {"CONTROL", -1}});
    add(K::ER, {{"NETID", Net}, {"STATEID", 3}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 1}, {"TYPECODE", 1},
                {"SEQNO", 1}, {"RECTYPE", -1}, {"CONTROL", -1}});
    add(K::VO, {{"NETID", Net}, {"RECTYPE", 0}, {"GridX", 8}});
  }

private:
  QString FRoot;
};
