// The network data report of the eight kinds (busbars, switches, grid infeeds, bus sections,
// lines, cables, transformers with two windings each, tap changers) on a generated data state
// of 20,000 and 40,000 elements in equal shares, without a preview and without a diagram
// window (so no arc-flash rows): the engine's preparation (tables, libraries, sections) and
// the generation of the pages written as a PDF, timed apart. Beside them the plain way of the
// same output: one query over the element table and each element's texts drawn on a
// QPdfWriter, a new page whenever one fills (plain_ms).
#include "bench/support/BenchMain.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "interchange/printing/NetPrintBands.h"
#include "interchange/printing/NetPrintEngine.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Folders.h"
#include "platform/reports/QRPrinter.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

namespace {

constexpr int Kinds[] = {tcBusbar, tcSwitch, tcSynchronousMachine, tcBusSection, tcLine, tcCable, tcTransformer,
                         tcTapChanger};
constexpr int LineKey = 1, CableKey = 2, TransformerKey = 3, TapKey = 4;

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString Working() { return BenchRoot().path() + "/working"; }

void Row(const TDatabase &db, const QString &table, const std::vector<std::pair<const char *, QVariant>> &values) {
  TTable t(db, table);
  t.Open();
  t.Append();
  for (const auto &[column, value] : values)
    t.FieldByName(QLatin1String(column)).SetValue(value);
  t.Post();
}

// A line, a cable, a two-winding transformer (its unit and two winding records) and a tap
// changer key, each of version 1.
void WriteLibrary(const QString &folder) {
  QDir().mkpath(folder);
  const TDatabase library(folder);
  const QString keys = QStringLiteral("BenchLib") + KeyTableSuffix, data = QStringLiteral("BenchLib") + DataTableSuffix;
  library.CreateTable(keys, LibraryKeyTableSchema());
  library.CreateTable(data, LibraryDataTableSchema());
  for (const auto &[id, typeCode, records] : {std::tuple{LineKey, tcLine, 1}, {CableKey, tcCable, 1},
                                              {TransformerKey, tcTransformer, 3}, {TapKey, tcTapChanger, 1}}) {
    Row(library, keys, {{"KEYID", id}, {"TYPECODE", typeCode}, {"KEYNAME", QStringLiteral("K%1").arg(id)},
                        {"DESCRIPTION", QStringLiteral("Bench key %1").arg(id)}, {"CURRENT_VERSION", 1}});
    for (int r = 0; r < records; ++r)
      Row(library, data,
          {{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", r}, {"TYPECODE", typeCode}, {"INTVAL1", r ? 3 : 2},
           {"INTVAL2", 2}, {"REALVAL1", 10.0}, {"REALVAL2", 11.0}, {"REALVAL4", 0.5}, {"REALVAL5", 6.0}});
  }
}

int NetOf(int elements) { return elements / 1000; }
QString EdPath(int net) { return TDatabase(Working()).TablePath(WorkingTableName(TNetworkTableKind::ED, net, 0)); }

// Element i of kind i % 8, sequence number i / 8 + 1; a transformer's two windings follow it.
void WriteNetwork(int elements) {
  const int net = NetOf(elements);
  const TDatabase db(Working());
  db.CreateTable(WorkingTableName(TNetworkTableKind::ED, net, 0), WorkingTableSchema(TNetworkTableKind::ED), true);
  const QString nt = WorkingTableName(TNetworkTableKind::NT, net);
  db.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT), true);
  Row(db, nt, {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Bench"},
               {"LIBRARY_1", BenchRoot().path() + "/library/BenchLib"}});
  Row(db, nt, {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "State"}});
  FillTableFile(
      EdPath(net),
      "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, DESCRIPTION, BUSBAR1, "
      "BUSBAR2, PARENTTC, PARENTSEQ, KEY1LIB, KEY1CODE, INTVAL1, INTVAL4, REALVAL1, REALVAL2, REALVAL3) "
      "VALUES (?1, 0, ?2, ?3, 0, 0, 0, ?4, 'Generated element', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 11.0, 50.0, 250.0)",
      [net, elements](sqlite3_stmt *insert, int i) {
        // Rows past the elements are the windings, two per transformer.
        const bool winding = i > elements;
        const int n = winding ? (i - elements - 1) / 2 : i - 1;
        const int kind = winding ? 40 + (i - elements - 1) % 2 + 1 : Kinds[n % 8];
        const int seq = winding ? n * 8 + 7 : n / 8 + 1;
        const int transformerSeq = winding ? n + 1 : seq;
        int key = 0, parentTc = 0, parentSeq = 0, int4 = 0;
        if (kind == tcLine)
          key = LineKey;
        else if (kind == tcCable)
          key = CableKey;
        else if (kind == tcTransformer)
          key = TransformerKey;
        else if (kind == tcTapChanger) {
          key = TapKey;
          parentTc = 41;
          parentSeq = seq;
        } else if (kind == tcSynchronousMachine)
          int4 = 10;
        const std::string name = "E" + std::to_string(kind) + "_" + std::to_string(winding ? transformerSeq : seq);
        const int values[] = {net, kind, winding ? transformerSeq : seq};
        for (int k = 0; k < 3; ++k)
          sqlite3_bind_int(insert, 1 + k, values[k]);
        sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        const int more[] = {seq % 100 + 1, seq % 100 + 2, parentTc, parentSeq, key ? 1 : 0, key ? (key << 16) | 1 : 0,
                            winding ? 3 : 1, int4};
        for (int k = 0; k < 8; ++k)
          sqlite3_bind_int(insert, 5 + k, more[k]);
      },
      elements + elements / 8 * 2);
}

void WriteBenchData() {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QDir().mkpath(Working());
  TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
  WriteLibrary(BenchRoot().path() + "/library");
  for (int elements : {20000, 40000})
    WriteNetwork(elements);
  InstallMessageCatalogue();
  InstallNetPrintBands();
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// One query, then each element's identifier, description and ten values drawn down the pages.
double PlainMs(int elements) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open(EdPath(NetOf(elements)).toUtf8().constData(), &db);
  sqlite3_stmt *query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT TYPECODE, ELEMENT_NAME, DESCRIPTION, REALVAL1, REALVAL2, REALVAL3, INTVAL1, BUSBAR1, "
                     "BUSBAR2, KEY1CODE, PARENTSEQ, SEQNO FROM t WHERE RECTYPE = 0 AND TYPECODE < 16 ORDER BY TYPECODE",
                     -1, &query, nullptr);
  QPdfWriter pdf(BenchRoot().path() + "/plain.pdf");
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(72);
  QPainter painter(&pdf);
  painter.setFont(QFont(QStringLiteral("Arial"), 10));
  const double bottom = pdf.height() - 40;
  double y = 30;
  int rows = 0;
  while (sqlite3_step(query) == SQLITE_ROW) {
    ++rows;
    if (y + 12 * 18 > bottom) {
      pdf.newPage();
      y = 30;
    }
    for (int column = 1; column < 12; ++column) {
      painter.drawText(QPointF(30, y), QString::fromLatin1(sqlite3_column_name(query, column)));
      painter.drawText(QPointF(250, y), QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, column))));
      y += 18;
    }
  }
  painter.end();
  sqlite3_finalize(query);
  sqlite3_close(db);
  if (rows != elements) {
    std::fprintf(stderr, "the plain query read %d rows\n", rows);
    std::exit(1);
  }
  return Ms(start);
}

void BM_NetworkDataReport(benchmark::State &state) {
  const int elements = int(state.range(0));
  double preparing = 0, generating = 0, plain = 0;
  int pages = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    QStringList kinds;
    for (int kind : Kinds)
      kinds << QString::number(kind);
    TNetPrintEngine engine({nullptr, NetOf(elements), 0, -1, -1, kinds});
    engine.LoadCaptions();
    engine.OpenTables();
    engine.OpenLibraries();
    engine.EnableSections();
    engine.FillPageHeader();
    preparing += Ms(start);
    start = std::chrono::steady_clock::now();
    engine.Report.Prepare();
    engine.Report.QRPrinter()->SaveAsPdf(BenchRoot().path() + "/report.pdf");
    generating += Ms(start);
    pages = engine.Report.QRPrinter()->PageCount();
    if (engine.PrintedItems().size() < elements) {
      std::fprintf(stderr, "the report printed %lld items\n", qlonglong(engine.PrintedItems().size()));
      std::exit(1);
    }
    plain += PlainMs(elements);
  }
  const double n = double(state.iterations());
  state.counters["prepare_ms"] = preparing / n;
  state.counters["generate_ms"] = generating / n;
  state.counters["plain_ms"] = plain / n;
  state.counters["ratio"] = (preparing + generating) / plain;
  state.counters["pages"] = pages;
}
BENCHMARK(BM_NetworkDataReport)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv, WriteBenchData); }
