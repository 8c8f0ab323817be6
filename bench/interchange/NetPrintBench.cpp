// The network data report of the eight kinds (busbars, switches, grid infeeds, bus sections,
// lines, cables, transformers with two windings each, tap changers) on a generated data state
// of 20,000 and 40,000 elements in equal shares, without a preview and without a diagram
// window (so no arc-flash rows): the engine's preparation (tables, libraries, sections) and
// the generation of the pages written as a PDF, timed apart. Beside them the plain way of the
// same output: one query over the element table and each element's texts drawn on a
// QPdfWriter, a new page whenever one fills (plain_ms); and the same report through kept pages,
// recorded and then played into the PDF as a preview's Save does (kept_ms).
//
// The machine, series element, protection device, wind turbine and shunt sections run on a
// data state of their own kinds in equal shares (20,000 and 40,000 elements), each section a
// report of its own and timed apart. The protection section (IDMT relays with phase and earth
// elements, each with its curve page) stands beside its plain way: the device rows and their
// library records in one joined query, the two curves computed and drawn as lines, and the
// texts drawn on a QPdfWriter (protection_plain_ms).
#include "bench/support/BenchMain.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "foundation/NetworkTableNames.h"
#include "interchange/printing/NetPrintBands.h"
#include "interchange/printing/NetPrintEngine.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Folders.h"
#include "platform/reports/QRPrinter.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/ReportCurves.h"

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int Kinds[] = {tcBusbar, tcSwitch, tcSynchronousMachine, tcBusSection, tcLine, tcCable, tcTransformer,
                         tcTapChanger};
constexpr int LineKey = 1, CableKey = 2, TransformerKey = 3, TapKey = 4;
// The kinds of the other sections, and a key of each.
constexpr int OtherKinds[] = {tcInductionMachine, tcSynchronousMachine, tcSeriesElement, tcProtectionDevice,
                              tcWindTurbineGenerator, tcShunt};
constexpr const char *OtherKindNames[] = {"induction", "synchronous", "series", "protection", "wind", "shunt"};
constexpr int MachineKey = 5, GeneratorKey = 6, SeriesKey = 7, RelayKey = 8, ShuntKey = 9;
// The data states of the other kinds stand beside those of the eight.
constexpr int OtherNetBase = 100;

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
  // A 1 MVA 11 kV motor in per unit, a generator, a reactor, an IEC standard inverse relay and
  // a load.
  const std::vector<std::pair<const char *, QVariant>> machine{
      {"REALVAL1", 1.0}, {"REALVAL2", 0.9},  {"REALVAL3", 11.0}, {"REALVAL4", 50.0},  {"INTVAL2", 1},
      {"REALVAL5", 0.01}, {"REALVAL6", 0.1}, {"REALVAL7", 3.0},  {"REALVAL8", 0.02},  {"REALVAL9", 0.1},
      {"REALVAL10", 0.01}, {"REALVAL11", 0.1}, {"INTVAL3", 1},   {"REALVAL13", 0.5}};
  const std::vector<std::pair<const char *, QVariant>> relay{
      {"REALVAL1", 1.0}, {"REALVAL2", 0.14}, {"REALVAL3", 0.02}, {"REALVAL4", 0.14}, {"REALVAL5", 0.02},
      {"REALVAL6", 20.0}, {"REALVAL7", 1.1}, {"INTVAL2", 0},     {"INTVAL3", 2},     {"INTVAL5", 1}};
  const std::tuple<int, int, int, std::vector<std::pair<const char *, QVariant>>> others[] = {
      {MachineKey, tcInductionMachine, 0, machine},
      {GeneratorKey, tcSynchronousMachine, 0, {{"REALVAL1", 10.0}, {"REALVAL5", 0.003}, {"REALVAL6", 0.2}}},
      {SeriesKey, tcSeriesElement, 0, {{"INTVAL1", 1}, {"REALVAL1", 25.0}, {"REALVAL3", 0.05}, {"REALVAL4", 2.0}}},
      {RelayKey, tcProtectionDevice, 4, relay},
      {ShuntKey, tcShunt, 6, {{"REALVAL2", 11.0}, {"REALVAL3", 600.0}, {"REALVAL4", 0.95}}}};
  for (const auto &[id, typeCode, subClass, values] : others) {
    Row(library, keys, {{"KEYID", id}, {"TYPECODE", typeCode}, {"SUBCLASS", subClass},
                        {"KEYNAME", QStringLiteral("K%1").arg(id)}, {"DESCRIPTION", QStringLiteral("Bench key %1").arg(id)},
                        {"CURRENT_VERSION", 1}});
    std::vector<std::pair<const char *, QVariant>> row{{"KEYID", id},           {"KEYVERSION", 1},
                                                       {"RECNUMBER", 0},        {"TYPECODE", typeCode},
                                                       {"SUBCLASS", subClass}, {"VERSION", 13.0}};
    row.insert(row.end(), values.begin(), values.end());
    Row(library, data, row);
  }
}

int NetOf(int elements) { return elements / 1000; }
QString EdPath(int net) { return TDatabase(Working()).TablePath(WorkingTableName(TNetworkTableKind::ED, net, 0)); }

// The element table and network rows of data state 0 of the network, on the bench library.
void WriteState(int net) {
  const TDatabase db(Working());
  db.CreateTable(WorkingTableName(TNetworkTableKind::ED, net, 0), WorkingTableSchema(TNetworkTableKind::ED), true);
  const QString nt = WorkingTableName(TNetworkTableKind::NT, net);
  db.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT), true);
  Row(db, nt, {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Bench"},
               {"LIBRARY_1", BenchRoot().path() + "/library/BenchLib"}});
  Row(db, nt, {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "State"}});
}

// Element i of kind i % 8, sequence number i / 8 + 1; a transformer's two windings follow it.
void WriteNetwork(int elements) {
  const int net = NetOf(elements);
  WriteState(net);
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

// Element i of the other kinds' i % 6, sequence number i / 6 + 1.
void WriteOtherNetwork(int elements) {
  const int net = OtherNetBase + NetOf(elements);
  WriteState(net);
  FillTableFile(
      EdPath(net),
      "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, DESCRIPTION, BUSBAR1, "
      "KEY1LIB, KEY1CODE, INTVAL1, INTVAL3, INTVAL4, INTVAL5, INTVAL6, REALVAL1, REALVAL2, REALVAL5, REALVAL6, "
      "REALVAL7, REALVAL8) VALUES (?1, 0, ?2, ?3, 0, 0, 0, ?4, 'Generated element', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
      "1.0, 100.0, 1.0, 0.1, 0.2, 0.1)",
      [net](sqlite3_stmt *insert, int i) {
        const int kind = OtherKinds[(i - 1) % 6];
        const int seq = (i - 1) / 6 + 1;
        int key = 0, int1 = 1, int3 = 0, int4 = 0, int5 = 0, int6 = 1;
        if (kind == tcInductionMachine) {
          key = MachineKey;
        } else if (kind == tcSynchronousMachine) {
          key = GeneratorKey;
          int1 = 2;
          int4 = 2;
        } else if (kind == tcSeriesElement) {
          key = SeriesKey;
        } else if (kind == tcProtectionDevice) {
          key = RelayKey;
          int1 = 4;
          int5 = 9; // a phase and the earth element
        } else if (kind == tcShunt) {
          key = ShuntKey;
          int3 = 6;
        }
        const std::string name = "E" + std::to_string(kind) + "_" + std::to_string(seq);
        sqlite3_bind_int(insert, 1, net);
        sqlite3_bind_int(insert, 2, kind);
        sqlite3_bind_int(insert, 3, seq);
        sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        const int more[] = {seq % 100 + 1, key ? 1 : 0, key ? (key << 16) | 1 : 0, int1, int3, int4, int5, int6};
        for (int k = 0; k < 8; ++k)
          sqlite3_bind_int(insert, 5 + k, more[k]);
      },
      elements);
}

void WriteBenchData() {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QDir().mkpath(Working());
  TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
  WriteLibrary(BenchRoot().path() + "/library");
  for (int elements : {20000, 40000}) {
    WriteNetwork(elements);
    WriteOtherNetwork(elements);
  }
  // The unit names of lengths are read from the installation the registry names.
  {
    TqvRegistry machine(pkLocalMachine, raAll);
    machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
    machine.WriteString("Configuration Directory", GetConfigurationFolder());
  }
  if (!InstallMessageCatalogue()) {
    std::fprintf(stderr, "the shipped message catalogue was not installed\n");
    std::exit(1);
  }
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

// The engine of the eight kinds, prepared: its tables, libraries and sections.
std::unique_ptr<TNetPrintEngine> PreparedEngine(int elements) {
  QStringList kinds;
  for (int kind : Kinds)
    kinds << QString::number(kind);
  auto engine = std::make_unique<TNetPrintEngine>(TNetPrintSubject{nullptr, NetOf(elements), 0, -1, -1, kinds});
  engine->PrepareReport();
  return engine;
}

void CheckPrinted(const TNetPrintEngine &engine, int elements) {
  if (engine.PrintedItems().size() < elements) {
    std::fprintf(stderr, "the report printed %lld items\n", qlonglong(engine.PrintedItems().size()));
    std::exit(1);
  }
}

// Ours is the report saved as PDF without a preview: the pages generated straight into the
// PDF. Beside it the same report through kept pages (each page recorded, then played into the
// PDF), as a preview's Save does (kept_ms).
void BM_NetworkDataReport(benchmark::State &state) {
  const int elements = int(state.range(0));
  double preparing = 0, generating = 0, kept = 0, plain = 0;
  int pages = 0, keptPages = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TNetPrintEngine> engine = PreparedEngine(elements);
    preparing += Ms(start);
    start = std::chrono::steady_clock::now();
    engine->Report.SaveAsPdf(BenchRoot().path() + "/report.pdf");
    generating += Ms(start);
    pages = engine->Report.QRPrinter()->PageCount();
    CheckPrinted(*engine, elements);
    engine.reset();
    start = std::chrono::steady_clock::now();
    engine = PreparedEngine(elements);
    engine->Report.Prepare();
    engine->Report.QRPrinter()->SaveAsPdf(BenchRoot().path() + "/report-kept.pdf");
    kept += Ms(start);
    keptPages = engine->Report.QRPrinter()->PageCount();
    CheckPrinted(*engine, elements);
    engine.reset();
    plain += PlainMs(elements);
  }
  if (keptPages != pages) {
    std::fprintf(stderr, "the report made %d pages straight and %d kept\n", pages, keptPages);
    std::exit(1);
  }
  const double n = double(state.iterations());
  state.counters["prepare_ms"] = preparing / n;
  state.counters["generate_ms"] = generating / n;
  state.counters["kept_ms"] = kept / n;
  state.counters["plain_ms"] = plain / n;
  state.counters["ratio"] = (preparing + generating) / plain;
  state.counters["kept_ratio"] = kept / plain;
  state.counters["pages"] = pages;
}
BENCHMARK(BM_NetworkDataReport)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The protection devices' rows and library records in one joined query; each device's texts
// drawn, and its phase and earth curves computed and drawn as lines on a logarithmic box of
// its own page.
double ProtectionPlainMs(int elements) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open(EdPath(OtherNetBase + NetOf(elements)).toUtf8().constData(), &db);
  const QString library = TDatabase(BenchRoot().path() + "/library").TablePath(QStringLiteral("BenchLib") + DataTableSuffix);
  RunSql(db, ("ATTACH DATABASE '" + library.toStdString() + "' AS lib").c_str());
  sqlite3_stmt *query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT e.ELEMENT_NAME, e.DESCRIPTION, e.REALVAL2, e.REALVAL5, e.REALVAL6, e.REALVAL7, e.REALVAL8, "
                     "d.REALVAL2, d.REALVAL3, d.REALVAL4, d.REALVAL5, d.REALVAL6, d.REALVAL7 FROM t e JOIN lib.t d "
                     "ON d.KEYID = (e.KEY1CODE >> 16) AND d.KEYVERSION = (e.KEY1CODE & 65535) AND d.RECNUMBER = 0 "
                     "WHERE e.RECTYPE = 0 AND e.TYPECODE = 11 ORDER BY e.SEQNO",
                     -1, &query, nullptr);
  QPdfWriter pdf(BenchRoot().path() + "/plain-protection.pdf");
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(72);
  QPainter painter(&pdf);
  painter.setFont(QFont(QStringLiteral("Arial"), 10));
  int rows = 0;
  const QRectF box(40, 320, 400, 240);
  const auto map = [&box](double current, double time) {
    return QPointF(box.left() + box.width() * std::log10(current) / 5,
                   box.bottom() - box.height() * (std::log10(time) + 2) / 5);
  };
  while (sqlite3_step(query) == SQLITE_ROW) {
    if (rows++)
      pdf.newPage();
    double y = 30;
    for (int column = 0; column < 13; ++column) {
      painter.drawText(QPointF(30, y), QString::fromLatin1(sqlite3_column_name(query, column)));
      painter.drawText(QPointF(250, y), QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, column))));
      y += 18;
    }
    painter.drawRect(box);
    const auto value = [query](int column) { return sqlite3_column_double(query, column); };
    for (bool earth : {false, true}) {
      const double ct = value(2), setting = value(earth ? 5 : 3), tm = value(earth ? 6 : 4);
      QPolygonF line;
      for (const QPointF &p : IdmtCurve(value(earth ? 9 : 7), value(earth ? 10 : 8), value(12), value(11)))
        line << map(ct * p.x() * setting, p.y() * tm);
      painter.drawPolyline(line);
    }
  }
  painter.end();
  sqlite3_finalize(query);
  sqlite3_close(db);
  // Element i is a protection device when (i - 1) % 6 is 3.
  if (rows != (elements - 4) / 6 + 1) {
    std::fprintf(stderr, "the plain query read %d devices\n", rows);
    std::exit(1);
  }
  return Ms(start);
}

void BM_NetworkDataReportOtherSections(benchmark::State &state) {
  const int elements = int(state.range(0));
  std::array<double, 6> sections{};
  double plain = 0;
  int pages = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < sections.size(); ++k) {
      const auto start = std::chrono::steady_clock::now();
      TNetPrintEngine engine({nullptr, OtherNetBase + NetOf(elements), 0, -1, -1, {QString::number(OtherKinds[k])}});
      engine.PrepareReport();
      engine.Report.SaveAsPdf(BenchRoot().path() + "/report-other.pdf");
      sections[k] += Ms(start);
      pages += engine.Report.QRPrinter()->PageCount();
      if (engine.PrintedItems().size() < elements / 6) {
        std::fprintf(stderr, "the %s section printed %lld items\n", OtherKindNames[k],
                     qlonglong(engine.PrintedItems().size()));
        std::exit(1);
      }
    }
    plain += ProtectionPlainMs(elements);
  }
  const double n = double(state.iterations());
  for (size_t k = 0; k < sections.size(); ++k)
    state.counters[std::string(OtherKindNames[k]) + "_ms"] = sections[k] / n;
  state.counters["protection_plain_ms"] = plain / n;
  state.counters["protection_ratio"] = sections[3] / plain;
  state.counters["pages"] = pages / n;
}
BENCHMARK(BM_NetworkDataReportOtherSections)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // A private installation, so that the shipped message catalogue is the one the captions come
  // from (an installation left by another program keeps its own).
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (BenchRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (BenchRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (BenchRoot().path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, WriteBenchData);
}
