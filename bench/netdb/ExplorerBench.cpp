// The database explorer's tree, which is built again after every save: a generated network
// database of 200 networks, each with 10 data states (2,000) holding 10 studies each (20,000:
// a load flow and nine dependent studies of several types, most with a summary row). Timed:
// building the tree from the tables (the network, study set-up and summary results tables,
// each read once), and the explorer window's rebuild of its tree widget from them. Beside the
// tree, plain_ms is SQLite alone reading the same rows (the network rows in their order, the
// studies joined to their summary rows) into scratch tables in one transaction; beside the
// window's rebuild, the same rows read and made into the items of a plain tree widget, as many
// as the window shows.
#include "bench/support/BenchMain.h"
#include "tests/support/SourcePaths.h"

#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"

#include "foundation/ProgramSettings.h"
#include "netdb/ExplorerTree.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/forms/SelectionForm.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

using K = TNetworkTableKind;
constexpr int Networks = 200, StatesPerNetwork = 10, StudiesPerState = 10;
// The study types of a state's studies: a load flow first, then dependent studies.
constexpr int StudyTypes[StudiesPerState] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 101};

void AppendRows(const TDatabase &db, K kind, const std::function<void(TTable &)> &fill) {
  TTable table(db, QStringLiteral("Bench_") + NetworkTableKindCode(kind) + QStringLiteral(".DB"));
  table.Open();
  table.StartTransaction();
  fill(table);
  table.Commit();
}

void Set(TTable &t, const char *field, int value) { t.FieldByName(QLatin1String(field)).SetAsInteger(value); }

struct TBenchDatabase {
  QTemporaryDir Dir;
  QString Folder;
  TBenchDatabase() : Folder(Dir.path()) {
    const TDatabase db(Folder);
    for (K kind : NetworkTableKinds)
      db.CreateTable(QStringLiteral("Bench_") + NetworkTableKindCode(kind) + QStringLiteral(".DB"),
                     NetworkTableSchema(kind));
    AppendRows(db, K::NT, [](TTable &t) {
      for (int net = 1; net <= Networks; ++net) {
        t.Append();
        Set(t, "NETID", net);
        Set(t, "STATEID", 0);
        Set(t, "RECTYPE", 1);
        t.FieldByName("NAME").SetAsString(QStringLiteral("Network %1").arg((net * 7919) % 1000));
        t.Post();
        for (int state = 0; state < StatesPerNetwork; ++state) {
          t.Append();
          Set(t, "NETID", net);
          Set(t, "STATEID", state);
          Set(t, "RECTYPE", 2);
          Set(t, "PSTATE", state == 0 ? 0 : (state - 1) / 2);
          t.FieldByName("NAME").SetAsString(QStringLiteral("State %1").arg(state));
          t.Post();
        }
      }
    });
    const auto eachStudy = [](const std::function<void(int, int, int, int)> &visit) {
      for (int net = 1; net <= Networks; ++net)
        for (int state = 0; state < StatesPerNetwork; ++state)
          for (int i = 0; i < StudiesPerState; ++i)
            visit(net, state, StudyTypes[i], i + 1);
    };
    AppendRows(db, K::SS, [&](TTable &t) {
      eachStudy([&t](int net, int state, int type, int seq) {
        t.Append();
        Set(t, "NETID", net);
        Set(t, "STATEID", state);
        Set(t, "STUDYTYPE", type);
        Set(t, "STUDYSEQ", seq);
        Set(t, "RECTYPE", 0);
        t.FieldByName("STUDY_TITLE").SetAsString(QStringLiteral("Study %1 of state %2").arg(seq).arg(state));
        t.FieldByName("SAVERESULTS").SetAsBoolean(seq % 4 != 0);
        t.Post();
      });
    });
    AppendRows(db, K::SR, [&](TTable &t) {
      eachStudy([&t](int net, int state, int type, int seq) {
        if (seq % 5 == 0)
          return;
        t.Append();
        Set(t, "NETID", net);
        Set(t, "STATEID", state);
        Set(t, "STUDYTYPE", type);
        Set(t, "STUDYSEQ", seq);
        Set(t, "STUDYSTAGE", 0);
        Set(t, "RECTYPE", 0);
        Set(t, "STATUSCODE", (net + state) % 17 == 0 ? 21001 : 0);
        t.Post();
      });
    });
  }
  TExplorerTreeSource Source() const {
    TExplorerTreeSource source;
    source.Folder = Folder;
    source.DatabaseName = QStringLiteral("Bench");
    source.StudyTypeName = [](int type) { return QStringLiteral("Type %1").arg(type); };
    return source;
  }
};

TBenchDatabase &Database() {
  static TBenchDatabase db;
  return db;
}

double PlainMilliseconds(const QString &folder) {
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  const auto run = [db](const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "SQLite error";
      sqlite3_free(error);
      throw std::runtime_error(text);
    }
  };
  for (const char *kind : {"NT", "SS", "SR"})
    run(QStringLiteral("ATTACH DATABASE '%1/Bench_%2.DB' AS %2").arg(folder, QLatin1String(kind)));
  QElapsedTimer timer;
  timer.start();
  run(QStringLiteral("BEGIN"));
  run(QStringLiteral("CREATE TEMP TABLE n AS SELECT NETID, STATEID, RECTYPE, PSTATE, NAME FROM NT.t "
                     "ORDER BY NETID, STATEID, RECTYPE"));
  run(QStringLiteral("CREATE TEMP TABLE s AS SELECT s.NETID, s.STATEID, s.STUDYTYPE, s.STUDYSEQ, s.STUDY_TITLE, "
                     "s.SAVERESULTS, r.STATUSCODE FROM SS.t s LEFT JOIN SR.t r ON r.NETID = s.NETID AND "
                     "r.STATEID = s.STATEID AND r.STUDYTYPE = s.STUDYTYPE AND r.STUDYSEQ = s.STUDYSEQ "
                     "ORDER BY s.NETID, s.STATEID, s.STUDYTYPE, s.STUDYSEQ"));
  run(QStringLiteral("COMMIT"));
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  sqlite3_close(db);
  return ms;
}

// The plain way of the window's refresh: the same rows read by SQLite alone, each made into an
// item of a plain tree widget as it comes (a state under its parent state, a study under its
// state in a group item of its type, a fault survey with the protection studies), the widget's
// items of the last fill cleared first. Returns the
// milliseconds of the second fill, as a refresh finds the widget filled; items, the items made.
double PlainWindowMilliseconds(const QString &folder, QTreeWidget &tree, size_t &items) {
  const QIcon icon = tree.style()->standardIcon(QStyle::SP_FileIcon);
  const auto fill = [&] {
    tree.clear();
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    for (const char *kind : {"NT", "SS", "SR"})
      sqlite3_exec(db, QStringLiteral("ATTACH DATABASE '%1/Bench_%2.DB' AS %2").arg(folder, QLatin1String(kind)).toUtf8().constData(),
                   nullptr, nullptr, nullptr);
    const auto text = [](sqlite3_stmt *stmt, int column) {
      return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
    };
    const auto key = [](qint64 net, qint64 state) { return (net << 32) | state; };
    QList<QTreeWidgetItem *> roots;
    QHash<qint64, QTreeWidgetItem *> states, groups;
    items = 0;
    const auto item = [&](QTreeWidgetItem *parent, const QString &caption, int kind) {
      auto *made = new QTreeWidgetItem;
      made->setText(0, caption);
      made->setIcon(0, icon);
      made->setData(0, Qt::UserRole, kind);
      if (parent)
        parent->addChild(made);
      ++items;
      return made;
    };
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT NETID, STATEID, RECTYPE, PSTATE, NAME FROM NT.t ORDER BY NETID, STATEID, RECTYPE", -1,
                       &stmt, nullptr);
    QTreeWidgetItem *network = nullptr;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const qint64 net = sqlite3_column_int64(stmt, 0), state = sqlite3_column_int64(stmt, 1);
      if (sqlite3_column_int(stmt, 2) == 1) {
        roots.append(network = item(nullptr, text(stmt, 4), 1));
        continue;
      }
      QTreeWidgetItem *parent = network->childCount() == 0 ? network : states.value(key(net, sqlite3_column_int64(stmt, 3)));
      states.insert(key(net, state), item(parent ? parent : network, text(stmt, 4), 2));
    }
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "SELECT s.NETID, s.STATEID, s.STUDYTYPE, s.STUDY_TITLE, r.STATUSCODE FROM SS.t s LEFT JOIN SR.t r "
                           "ON r.NETID = s.NETID AND r.STATEID = s.STATEID AND r.STUDYTYPE = s.STUDYTYPE AND "
                           "r.STUDYSEQ = s.STUDYSEQ ORDER BY s.NETID, s.STATEID, s.STUDYTYPE, s.STUDYSEQ",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const qint64 net = sqlite3_column_int64(stmt, 0), state = sqlite3_column_int64(stmt, 1);
      const int type = sqlite3_column_int(stmt, 2);
      QTreeWidgetItem *parent = states.value(key(net, state));
      if (!parent)
        continue;
      if (type != 1) {
        // A fault survey goes with the protection studies.
        const int grouped = type == 101 ? 5 : type;
        QTreeWidgetItem *&at = groups[key(net, state) * 1000 + grouped];
        if (!at)
          at = item(parent, QStringLiteral("Type %1 Studies:").arg(grouped), 5);
        parent = at;
      }
      item(parent, text(stmt, 3), sqlite3_column_type(stmt, 4) == SQLITE_NULL ? 6 : 3);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    tree.addTopLevelItems(roots);
  };
  fill();
  QElapsedTimer timer;
  timer.start();
  fill();
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ExplorerTreeBuild(benchmark::State &state) {
  TBenchDatabase &db = Database();
  size_t nodes = 0;
  for (auto _ : state) {
    const TExplorerForest forest = BuildExplorerTree(db.Source());
    nodes = 0;
    ForEachExplorerNode(forest, [&nodes](TExplorerNode &) { ++nodes; });
  }
  state.counters["nodes"] = double(nodes);
  state.counters["plain_ms"] = PlainMilliseconds(db.Folder);
}
BENCHMARK(BM_ExplorerTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// The explorer window's rebuild after a save: the tree read and its widget filled.
void BM_ExplorerWindowRefresh(benchmark::State &state) {
  TBenchDatabase &db = Database();
  ProgramSettings.WorkFolder = db.Folder + QStringLiteral("/work");
  TSelectionForm form;
  form.SetDatabase(QStringLiteral("Bench"), db.Folder);
  form.SetMode({1, 0, 0, 0, 0, 0}, 1);
  for (auto _ : state)
    form.RefreshTree();
  state.counters["items"] = double(form.Items().size());
  QTreeWidget plain;
  size_t plainItems = 0;
  state.counters["plain_ms"] = PlainWindowMilliseconds(db.Folder, plain, plainItems);
  state.counters["plain_items"] = double(plainItems);
}
BENCHMARK(BM_ExplorerWindowRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The run keeps its installation, user and work folders to itself; the installation's message
// catalogue names the study types in the tree.
int main(int argc, char **argv) {
  static QTemporaryDir root;
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (root.path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (root.path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (root.path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, [] {
    EnsureFolderExists(GetConfigurationFolder());
    WriteMessageCatalogue(sourcepaths::MessagesTxt(), GetConfigurationFolder() + MessagesTableName);
  });
}
