// Pasting a block of 5,000 elements (2,500 busbars, each joined to the next by a line) copied
// from one generated network into another of 20,000 elements, both open in diagram windows of
// the main window, in one transaction (ms). Beside it, plain_ms is SQLite alone appending the
// same element and graphics rows under new numbers with one INSERT ... SELECT per table, in one
// transaction. The elements are drawn by a plain box handler, so the figures are the paste's
// own work and the table layer's, not any element kind's drawing.
#include "bench/support/BenchMain.h"
#include "diagram/FrameOps.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/core/ClipboardFormats.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "tests/support/MasterNetworkTable.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int SourceNet = 12, TargetNet = 13, State = 3;

class TPasteBenchBox : public TElement {
public:
  explicit TPasteBenchBox(int32_t typecode) : TElement(typecode, 1) {}
  void ReadTypeFields(TDrawElementRec &rec, TTable &, TTable &) override {
    rec.Width = rec.Typecode == tcBusbar ? 120 : 20;
    rec.Height = rec.Typecode == tcBusbar ? 4 : 20;
  }
  void AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &, int, int,
                         THotspotCollection &hotspots) const override {
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkSymbol, rec.SymbolX, rec.SymbolY, rec.SymbolX + rec.Width,
                        rec.SymbolY + rec.Height);
  }
};

QString FileOf(const QString &table) { return TTable(QString(WorkingDBAlias), table).FilePath(); }

// Runs the statements on a scratch connection with the files attached as a0, a1, ...; the
// milliseconds they took.
double Sql(const QStringList &files, const QStringList &statements) {
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  const auto run = [db](const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "SQLite error";
      sqlite3_free(error);
      sqlite3_close(db);
      throw std::runtime_error(text);
    }
  };
  for (int i = 0; i < files.size(); ++i)
    run(QStringLiteral("ATTACH DATABASE '%1' AS a%2").arg(files[i]).arg(i));
  const auto start = std::chrono::steady_clock::now();
  run(QStringLiteral("BEGIN"));
  for (const QString &sql : statements)
    run(sql);
  run(QStringLiteral("COMMIT"));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  return ms;
}

// Busbars in rows of 100, each but the last joined to the next by a line; names start with
// the prefix, so the two networks share none.
void Generate(const QString &folder, int net, int busbars, const QString &prefix) {
  const TDatabase db{folder};
  for (TNetworkTableKind kind : {TNetworkTableKind::NT, TNetworkTableKind::GR, TNetworkTableKind::TX, TNetworkTableKind::VO})
    db.CreateTable(WorkingTableName(kind, net), WorkingTableSchema(kind));
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::SS, TNetworkTableKind::SR, TNetworkTableKind::ER})
    db.CreateTable(WorkingTableName(kind, net, State), WorkingTableSchema(kind));
  const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(busbars);
  const QString x = QStringLiteral("(20 + 200 * ((i - 1) % 100))"), y = QStringLiteral("(20 + 300 * ((i - 1) / 100))");
  Sql({FileOf(WorkingTableName(TNetworkTableKind::NT, net)), FileOf(WorkingTableName(TNetworkTableKind::ED, net, State)),
       FileOf(WorkingTableName(TNetworkTableKind::GR, net))},
      {QStringLiteral("INSERT INTO a0.t(NETID, STATEID, RECTYPE, NAME) VALUES (%1, 0, 1, 'Grid')").arg(net),
       n + QStringLiteral("INSERT INTO a1.t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, "
                          "BUSBAR2, CONTROL) SELECT %1, %2, %3, i, 0, 0, '%4B' || i, 0, 0, 0 FROM n")
               .arg(net).arg(State).arg(tcBusbar).arg(prefix),
       n + QStringLiteral("INSERT INTO a1.t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, "
                          "BUSBAR2, CONTROL) SELECT %1, %2, %3, i, 0, 0, '%4L' || i, i, i + 1, 0 FROM n WHERE i < %5")
               .arg(net).arg(State).arg(tcLine).arg(prefix).arg(busbars),
       n + QStringLiteral("INSERT INTO a2.t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, LINESECTIONS, "
                          "LINEARRAY, CONTROL) SELECT %1, %2, i, 0, 0, %3, %4, 1, zeroblob(16), 0 FROM n")
               .arg(net).arg(tcBusbar).arg(x, y),
       n + QStringLiteral("INSERT INTO a2.t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, LINESECTIONS, "
                          "LINEARRAY, CONTROL) SELECT %1, %2, i, 0, 0, %3 + 60, %4 + 40, 1, zeroblob(16), 0 FROM n WHERE i < %5")
               .arg(net).arg(tcLine).arg(x, y).arg(busbars)});
}

struct TPasteBench {
  QTemporaryDir Root;
  std::unique_ptr<TRecordedMessageBoxes> Boxes;
  std::unique_ptr<TMasterNetworkTable> Master;
  std::unique_ptr<TMainAppWin> Main;
  TNetDiagWin *Source = nullptr;
  TNetDiagWin *Target = nullptr;

  TPasteBench(int blockBusbars, int targetBusbars) {
    const QString working = Root.path() + "/working";
    QDir().mkpath(working);
    TSession::Default().AddAlias(QString(WorkingDBAlias), working);
    TSession::Default().AddAlias(QString(ConfigDBAlias), QCoreApplication::applicationDirPath() + "/../data/Configuration");
    Generate(working, SourceNet, blockBusbars, "S");
    Generate(working, TargetNet, targetBusbars, "T");
    Boxes = std::make_unique<TRecordedMessageBoxes>();
    Master = std::make_unique<TMasterNetworkTable>(Root.path(), SourceNet);
    Master->AddState(State, 0);
    InstallMessageCatalogue();
    RegisterInstallation("KAVRO");
    for (int32_t tc = 1; tc <= ElementHandlerCount; ++tc)
      SetElementFactory(tc, {});
    for (int32_t tc : {tcBusbar, tcLine})
      SetElementFactory(tc, [](int32_t code) { return std::make_unique<TPasteBenchBox>(code); });
    InitElements();
    MainWindowState = {};
    InstallDiagramWindows();
    Main = std::make_unique<TMainAppWin>();
    Main->LoadWindow();
    Source = static_cast<TNetDiagWin *>(Main->Open(SourceNet, State, QStringLiteral("Block"), QStringLiteral("Base")));
    Target = static_cast<TNetDiagWin *>(Main->Open(TargetNet, State, QStringLiteral("Grid"), QStringLiteral("Base")));
    if (!Source || !Target) {
      QString shown;
      for (const QString &text : Boxes->Texts())
        shown += text + QLatin1Char('\n');
      throw std::runtime_error(("the generated networks did not open: " + shown).toStdString());
    }
  }
};

// The block of every element of the source, on the clipboard.
void CopyWholeSource(TNetDiagWin &source) {
  TDiagramBlockClip block;
  block.NetId = SourceNet;
  block.StateId = State;
  block.Width = 1000;
  block.Height = 1000;
  source.Network()->DrawRecords->Walk([&block](TDrawElementRec &r) { block.Entries.emplace_back(r.Typecode, r.SeqNo); },
                                      true);
  auto *mime = new QMimeData;
  mime->setData(CF_KAVRO_BLCF, block.ToBytes());
  QGuiApplication::clipboard()->setMimeData(mime);
}

// The source's element and graphics rows appended to the target's under numbers past those the paste gave.
double PlainPasteMs(int targetBusbars) {
  const auto columns = [targetBusbars](TNetworkTableKind kind) {
    QStringList all, values;
    for (const TFieldDef &field : WorkingTableSchema(kind).Fields) {
      all << field.Name;
      values << (field.Name == "NETID"   ? QString::number(TargetNet)
                 : field.Name == "SEQNO" ? QStringLiteral("SEQNO + %1").arg(targetBusbars)
                 : field.Name == "BUSBAR1" || field.Name == "BUSBAR2"
                     ? QStringLiteral("CASE WHEN %1 > 0 THEN %1 + %2 ELSE 0 END").arg(field.Name).arg(targetBusbars)
                     : field.Name);
    }
    return std::pair{all.join(", "), values.join(", ")};
  };
  const auto [edColumns, edValues] = columns(TNetworkTableKind::ED);
  const auto [grColumns, grValues] = columns(TNetworkTableKind::GR);
  return Sql({FileOf(WorkingTableName(TNetworkTableKind::ED, SourceNet, State)),
              FileOf(WorkingTableName(TNetworkTableKind::ED, TargetNet, State)),
              FileOf(WorkingTableName(TNetworkTableKind::GR, SourceNet)), FileOf(WorkingTableName(TNetworkTableKind::GR, TargetNet))},
             {QStringLiteral("INSERT INTO a1.t(%1) SELECT %2 FROM a0.t").arg(edColumns, edValues),
              QStringLiteral("INSERT INTO a3.t(%1) SELECT %2 FROM a2.t").arg(grColumns, grValues)});
}

void BM_PasteBlockIntoAnotherNetwork(benchmark::State &state) {
  const int blockBusbars = int(state.range(0)), targetBusbars = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    TPasteBench bench(blockBusbars, targetBusbars);
    CopyWholeSource(*bench.Source);
    bench.Target->StartBlockPaste({10, 10});
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool pasted = bench.Target->FrameOps()->PasteBlock();
    state.counters["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (!pasted)
      state.SkipWithError("the block was not pasted");
    state.counters["block"] = bench.Source->Network()->DrawRecords->Count();
    state.counters["target_before"] = 2 * targetBusbars - 1;
    bench.Target->EndFrameOperation();
    state.counters["plain_ms"] = PlainPasteMs(4 * targetBusbars);
    for (TNetDiagWin *window : {bench.Source, bench.Target}) {
      window->ClearChangeFlags();
      window->Close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
// Busbars of the block and of the target: as many lines, one fewer, join them.
BENCHMARK(BM_PasteBlockIntoAnotherNetwork)->Args({2500, 10000})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
