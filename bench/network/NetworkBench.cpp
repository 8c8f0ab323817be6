// Costs of opening, saving and drawing a network: a generated data state of busbars and the
// lines between them in working tables, loaded into a network object (database check, element
// rows through their handlers, the refresh passes with the document levels, segments), its
// graphics saved back, and every element drawn to a screen image and to a print image. Loading and saving are timed at 5,000, 10,000, 20,000
// and 50,000 elements; the fitted complexity shows whether they grow linearly. Each is printed
// beside the plain SQLite work on the same rows (for the load, the check's reads and one joined
// statement over the columns a load reads, made into the same records; one update per graphics
// row in one transaction), and the load beside the
// peak resident memory it took. The working tables lie in the session's private folder, as
// the program keeps them. Items per second are elements per second.
#include "bench/support/BenchMain.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/DrawingWalks.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/SymbolCatalogue.h"
#include "network/ViewingOptions.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "platform/tables/Transaction.h"

#include "foundation/KavroFolders.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <functional>
#include <map>
#include <tuple>
#include <memory>

namespace {

constexpr int Net = 12;
constexpr int State = 0;
// Busbars stand in rows of this many.
constexpr int BusbarsPerRow = 50;

QByteArray PointBlob(const std::vector<QPoint> &points) {
  QByteArray blob;
  int offset = 0;
  for (const QPoint &p : points) {
    offset += WriteIntegerToBlob(blob, p.x(), offset);
    offset += WriteIntegerToBlob(blob, p.y(), offset);
  }
  return blob;
}

constexpr int BusbarHeight = 4;

QPoint BusbarPlace(int seq) { return {200 * ((seq - 1) % BusbarsPerRow), 300 * ((seq - 1) / BusbarsPerRow)}; }

// One working database per size: half the elements busbars, half lines, line i from busbar i
// to busbar i + 1 with a three-segment point list.
class TGeneratedState {
public:
  TGeneratedState(const QString &root, int elements) {
    Folder = root + QStringLiteral("/work%1").arg(elements);
    QDir().mkpath(Folder);
    const TDatabase db(Folder);
    db.CreateTable(WorkingTableName(TNetworkTableKind::NT, Net), WorkingTableSchema(TNetworkTableKind::NT));
    db.CreateTable(WorkingTableName(TNetworkTableKind::GR, Net), WorkingTableSchema(TNetworkTableKind::GR));
    db.CreateTable(WorkingTableName(TNetworkTableKind::TX, Net), WorkingTableSchema(TNetworkTableKind::TX));
    db.CreateTable(WorkingTableName(TNetworkTableKind::VO, Net), WorkingTableSchema(TNetworkTableKind::VO));
    db.CreateTable(WorkingTableName(TNetworkTableKind::ED, Net, State), WorkingTableSchema(TNetworkTableKind::ED));
    TTable nt(db, WorkingTableName(TNetworkTableKind::NT, Net));
    nt.Open();
    nt.Append();
    for (auto [name, value] : {std::pair{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}})
      nt.FieldByName(name).SetAsInteger(value);
    nt.Post();
    TTable ed(db, WorkingTableName(TNetworkTableKind::ED, Net, State)), gr(db, WorkingTableName(TNetworkTableKind::GR, Net));
    ed.Open();
    gr.Open();
    TTransaction work({&ed, &gr});
    const int busbars = elements / 2;
    for (int seq = 1; seq <= busbars; ++seq) {
      const QPoint at = BusbarPlace(seq);
      Add(ed, gr, tcBusbar, seq, 0, 0, at, {at, at + QPoint(120, 0)});
    }
    for (int seq = 1; seq <= elements - busbars; ++seq) {
      const int to = seq % busbars + 1;
      const QPoint from = BusbarPlace(seq) + QPoint(60, 0), end = BusbarPlace(to) + QPoint(40, 0);
      const int middle = (from.y() + end.y()) / 2 + 20;
      Add(ed, gr, tcLine, seq, seq, to, {}, {from, {from.x(), middle}, {end.x(), middle}, end});
    }
    work.Commit();
  }

  QString Folder;

private:
  static void Add(TTable &ed, TTable &gr, int tc, int seq, int busbar1, int busbar2, QPoint symbol,
                  const std::vector<QPoint> &points) {
    ed.Append();
    for (auto [name, value] : {std::pair{"NETID", Net}, {"STATEID", State}, {"TYPECODE", tc}, {"SEQNO", seq},
                               {"PHASE", 0}, {"RECTYPE", 0}, {"CONTROL", 0}, {"BUSBAR1", busbar1},
                               {"BUSBAR2", busbar2}})
      ed.FieldByName(name).SetAsInteger(value);
    ed.FieldByName("ELEMENT_NAME").SetAsString(QStringLiteral("E%1").arg(seq));
    // Busbars saved by this version carry their arc-flash gap; the load fills it in only
    // for rows from older versions.
    if (tc == tcBusbar)
      ed.FieldByName("REALVAL6").SetAsFloat(25.0);
    ed.Post();
    gr.Append();
    for (auto [name, value] : {std::pair{"NETID", Net}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0},
                               {"RECTYPE", 0}, {"CONTROL", 0}, {"XCOORD", symbol.x()}, {"YCOORD", symbol.y()},
                               {"LINESECTIONS", int(points.size()) - 1}})
      gr.FieldByName(name).SetAsInteger(value);
    // A busbar is a horizontal bar as long as its point list, drawn as a band on the diagram.
    if (tc == tcBusbar) {
      gr.FieldByName("WIDTH").SetAsInteger(points.back().x() - points.front().x());
      gr.FieldByName("HEIGHT").SetAsInteger(BusbarHeight);
    }
    gr.FieldByName("ID_SHOWN").SetAsBoolean(true);
    gr.FieldByName("LINEARRAY").SetAsBytes(PointBlob(points));
    gr.Post();
  }
};

// The handlers and the configuration database, set up once for the whole run.
class TBenchEnvironment {
public:
  TBenchEnvironment() {
    // The run keeps its installation, user and work folders to itself.
    const Folders::TNames names = KavroFolderNames();
    for (auto [variable, folder] : {std::pair{names.DataVariable, "/data"}, {names.ConfigVariable, "/config"},
                                    {names.WorkVariable, "/work"}}) {
      QDir().mkpath(Dir.path() + folder);
      // The user's folders are his alone, as the program requires of them.
      QFile::setPermissions(Dir.path() + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv(variable, (Dir.path() + folder).toLocal8Bit());
    }
    // Working tables are scratch copies in the private folder, written without waiting
    // for the disk; the network databases elsewhere keep full durability.
    TSession::Default().SetPrivateDir(Dir.path());
    // An installed program: the load works out the document levels of a network that never
    // had them, as every generated one is.
    MarkProgramInstalledIn(Dir.path() + "/kavro");
    ConfigFolder = Dir.path() + "/configdb";
    QDir().mkpath(ConfigFolder);
    TDatabase(ConfigFolder).CreateTable(SymbolTableName, SymbolTableSchema());
    TSession::Default().AddAlias(QString(ConfigDBAlias), ConfigFolder);
    for (int32_t tc : {tcBusbar, tcLine})
      if (!ElementFactory(tc))
        SetElementFactory(tc, [](int32_t code) { return std::make_unique<TElement>(code); });
    InitElements();
  }

  TGeneratedState &State(int elements) {
    auto &state = States[elements];
    if (!state)
      state = std::make_unique<TGeneratedState>(Dir.path(), elements);
    TSession::Default().AddAlias(QString(WorkingDBAlias), state->Folder);
    return *state;
  }

private:
  QTemporaryDir Dir;
  QString ConfigFolder;
  std::map<int, std::unique_ptr<TGeneratedState>> States;
};

TBenchEnvironment &Environment() {
  static TBenchEnvironment environment;
  return environment;
}

struct TWindow {
  THeaderCollection Headers;
  TProtLinkColl Links;
  THotspotCollection Hotspots;
};

// Work timed once per run beside a figure (the plain SQLite work, a first open): its wall time in ms.
template <typename TWork> double WallMs(TWork work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

sqlite3 *OpenPlain(const QString &path) {
  sqlite3 *db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  return db;
}

int ColumnInt(sqlite3_stmt *stmt, int &column) { return sqlite3_column_int(stmt, column++); }

// The plain way of an open, doing the reads an open does and making the records it makes:
// the database check's reads (the key, links, state and name of every element row, into a map
// by element; the keys of the graphics rows, sorted), then one joined statement over the
// columns an open reads of each element row and its graphics row, each row made into the
// element's header and its draw record (with the point list from its blob) in their
// collections. It leaves out what an open adds to that: the check's findings, the hotspots,
// the label sizes and the passes over the records.
void PlainOpen(const QString &folder) {
  sqlite3 *db = OpenPlain(folder + "/" + WorkingTableName(TNetworkTableKind::ED, Net, State));
  const std::string attach = "ATTACH DATABASE '" + (folder + "/" + WorkingTableName(TNetworkTableKind::GR, Net)).toStdString() + "' AS g";
  sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
  struct TChecked {
    int ParentTC, ParentSeq, ChildTC, ChildSeq, Busbar1, Busbar2, RecType, Control;
    QString Name;
  };
  std::map<std::pair<int, int>, TChecked> checked;
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT TYPECODE, SEQNO, PARENTTC, PARENTSEQ, CHILDTC, CHILDSEQ, BUSBAR1, BUSBAR2, RECTYPE, "
                     "CONTROL, ELEMENT_NAME FROM t ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE",
                     -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    int c = 0;
    const int tc = ColumnInt(stmt, c), seq = ColumnInt(stmt, c);
    TChecked row{};
    for (int *value : {&row.ParentTC, &row.ParentSeq, &row.ChildTC, &row.ChildSeq, &row.Busbar1, &row.Busbar2,
                       &row.RecType, &row.Control})
      *value = ColumnInt(stmt, c);
    row.Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))).left(12);
    checked.emplace(std::pair{tc, seq}, row);
  }
  sqlite3_finalize(stmt);
  std::vector<std::array<int, 3>> graphicsKeys;
  sqlite3_prepare_v2(db, "SELECT NETID, TYPECODE, SEQNO FROM g.t", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    graphicsKeys.push_back({sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 2)});
  sqlite3_finalize(stmt);
  std::sort(graphicsKeys.begin(), graphicsKeys.end());

  THeaderCollection headers;
  TDrawRecordCollection drawn;
  sqlite3_prepare_v2(db,
                     "SELECT e.TYPECODE, e.SEQNO, e.PARENTTC, e.PARENTSEQ, e.BUSBAR1, e.BUSBAR2, e.KEY1CODE, e.INTVAL1, "
                     "e.CONTROL, r.XCOORD, r.YCOORD, r.IDXCOORD, r.IDYCOORD, r.RESXCOORD, r.RESYCOORD, r.RES2XCOORD, "
                     "r.RES2YCOORD, r.RES3XCOORD, r.RES3YCOORD, r.ORIENTATION, r.RESULT_SHOWN, r.ID_SHOWN, "
                     "r.LINESECTIONS, r.DocListState, r.ShowDocMarker, r.ShowWithstandSymbol, r.BOOLVAL1, r.WIDTH, "
                     "r.HEIGHT, e.REALVAL1, e.REALVAL6, e.ELEMENT_NAME, r.LINEARRAY FROM t e JOIN g.t r ON "
                     "r.NETID = e.NETID AND r.TYPECODE = e.TYPECODE AND r.SEQNO = e.SEQNO "
                     "ORDER BY e.TYPECODE, e.SEQNO, e.PHASE, e.RECTYPE",
                     -1, &stmt, nullptr);
  double values = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    int c = 0;
    auto header = std::make_unique<TElementHeaderRec>();
    auto rec = std::make_unique<TDrawElementRec>();
    header->Typecode = rec->Typecode = ColumnInt(stmt, c);
    header->SeqNo = rec->SeqNo = ColumnInt(stmt, c);
    rec->ParentTypecode = ColumnInt(stmt, c);
    rec->ParentSeqNo = ColumnInt(stmt, c);
    rec->Busbar1 = ColumnInt(stmt, c);
    rec->Busbar2 = ColumnInt(stmt, c);
    rec->Subtype = ColumnInt(stmt, c);
    header->SymbolVariant = ColumnInt(stmt, c);
    rec->Spare = ColumnInt(stmt, c);
    rec->SymbolX = ColumnInt(stmt, c);
    rec->SymbolY = ColumnInt(stmt, c);
    rec->IdX = ColumnInt(stmt, c);
    rec->IdY = ColumnInt(stmt, c);
    for (size_t k = 0; k < 3; ++k) {
      rec->ResX[k] = ColumnInt(stmt, c);
      rec->ResY[k] = ColumnInt(stmt, c);
    }
    rec->Orientation = uint8_t(ColumnInt(stmt, c));
    header->ResultsHidden = !ColumnInt(stmt, c);
    header->IdentifierHidden = !ColumnInt(stmt, c);
    rec->LineSections = std::clamp(ColumnInt(stmt, c), 0, MaxLineSections);
    rec->DocListState = ColumnInt(stmt, c);
    header->DocMarkerShown = uint8_t(ColumnInt(stmt, c));
    header->WithstandSymbolShown = uint8_t(ColumnInt(stmt, c));
    header->AdditionalSymbolsShown = uint8_t(ColumnInt(stmt, c));
    rec->Width = ColumnInt(stmt, c);
    rec->Height = ColumnInt(stmt, c);
    values += sqlite3_column_double(stmt, c) + sqlite3_column_double(stmt, c + 1);
    c += 2;
    rec->Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c++))).left(DrawNameLength);
    const QByteArray blob = QByteArray::fromRawData(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                                    sqlite3_column_bytes(stmt, c));
    rec->PointList.emplace();
    for (int k = 0; k <= rec->LineSections; ++k) {
      int32_t x = 0, y = 0;
      ReadIntegerFromBlob(blob, x, k * 8);
      ReadIntegerFromBlob(blob, y, k * 8 + 4);
      (*rec->PointList)[size_t(k)] = QPoint(x, y);
    }
    headers.Replace(std::move(header));
    drawn.Replace(std::move(rec));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(values);
  if (drawn.Count() != int(checked.size()) || graphicsKeys.size() != checked.size())
    throw std::runtime_error("the plain open did not read every element");
}

// One update of each graphics row, all in one transaction.
void PlainGraphicsUpdate(const QString &folder) {
  sqlite3 *db = OpenPlain(folder + "/" + WorkingTableName(TNetworkTableKind::GR, Net));
  sqlite3_stmt *rows = nullptr, *update = nullptr;
  sqlite3_prepare_v2(db, "SELECT TYPECODE, SEQNO, XCOORD, LINEARRAY FROM t", -1, &rows, nullptr);
  sqlite3_prepare_v2(db, "UPDATE t SET XCOORD = ?, LINEARRAY = ? WHERE NETID = ? AND TYPECODE = ? AND SEQNO = ? "
                         "AND PHASE = 0 AND RECTYPE = 0", -1, &update, nullptr);
  std::vector<std::tuple<int, int, int, QByteArray>> all;
  while (sqlite3_step(rows) == SQLITE_ROW)
    all.emplace_back(sqlite3_column_int(rows, 0), sqlite3_column_int(rows, 1), sqlite3_column_int(rows, 2),
                     QByteArray(static_cast<const char *>(sqlite3_column_blob(rows, 3)), sqlite3_column_bytes(rows, 3)));
  sqlite3_finalize(rows);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto &[tc, seq, x, points] : all) {
    sqlite3_bind_int(update, 1, x);
    sqlite3_bind_blob(update, 2, points.constData(), int(points.size()), SQLITE_STATIC);
    sqlite3_bind_int(update, 3, Net);
    sqlite3_bind_int(update, 4, tc);
    sqlite3_bind_int(update, 5, seq);
    sqlite3_step(update);
    sqlite3_reset(update);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(update);
  sqlite3_close(db);
}

// The peak resident memory since the last reset, in MB (the kernel's high-water mark).
void ResetPeakMemory() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

double PeakMemoryMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

void Sizes(benchmark::internal::Benchmark *b) {
  for (int elements : {5000, 10000, 20000, 50000})
    b->Arg(elements);
}

bool LoadInto(TNetwork &network, TWindow &window) {
  bool modified = false;
  return network.Load(window.Headers, window.Links, modified, State, window.Hotspots);
}

// Every size reports repeated opens: one open outside the timing comes first, as the plain way
// beside it reads files an open has just read, so a size run once (the largest) is timed like
// the others and the growth compares like with like. That first open's wall time is given
// beside (first_open_ms), a single sample.
void BM_Load(benchmark::State &state) {
  const int elements = int(state.range(0));
  Environment().State(elements);
  TRecordedMessageBoxes boxes;
  const auto loadWhole = [&] {
    TNetwork network(1, Net);
    TWindow window;
    return LoadInto(network, window) && network.DrawRecords->Count() == elements;
  };
  bool whole = false;
  const double firstOpenMs = WallMs([&] { whole = loadWhole(); });
  if (!whole) {
    state.SkipWithError("the network did not load whole");
    return;
  }
  ResetPeakMemory();
  for (auto _ : state)
    if (!loadWhole()) {
      state.SkipWithError("the network did not load whole");
      break;
    }
  state.counters["peak_rss_MB"] = PeakMemoryMB();
  state.counters["first_open_ms"] = firstOpenMs;
  state.counters["plain_open_ms"] = WallMs([&] { PlainOpen(Environment().State(elements).Folder); });
  state.SetItemsProcessed(state.iterations() * elements);
  state.SetComplexityN(elements);
}
BENCHMARK(BM_Load)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_SaveGraphics(benchmark::State &state) {
  const int elements = int(state.range(0));
  Environment().State(elements);
  TRecordedMessageBoxes boxes;
  TNetwork network(1, Net);
  TWindow window;
  if (!LoadInto(network, window)) {
    state.SkipWithError("the network did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Every element moved: each graphics row has a changed field to write.
    network.DrawRecords->Walk(
        [](TDrawElementRec &rec) {
          rec.Changed = 1;
          ++rec.IdX;
        },
        true);
    state.ResumeTiming();
    network.SaveGraphics(window.Headers);
  }
  state.counters["plain_update_ms"] = WallMs([&] { PlainGraphicsUpdate(Environment().State(elements).Folder); });
  state.SetItemsProcessed(state.iterations() * elements);
  state.SetComplexityN(elements);
}
BENCHMARK(BM_SaveGraphics)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Every element of a 10,000-element network drawn to a screen image (exclusive-or, the whole
// diagram shrunk to fit) and to a print image (opaque, an A3 page at 300 dots per inch).
constexpr int DrawnElements = 10000;

// The working tables a network object reads as it is made: set up before it.
struct TDrawnState {
  TDrawnState() { Environment().State(DrawnElements); }
};

struct TLoadedNetwork {
  TDrawnState State;
  TNetwork Network{1, Net};
  TWindow Window;
  TProtLinkColl Links;
  bool Loaded = false;
  TLoadedNetwork() {
    TRecordedMessageBoxes boxes;
    Loaded = LoadInto(Network, Window);
  }
  TNetworkDrawing Drawing() const { return {*Network.DrawRecords, *Network.ViewingOptions, nullptr}; }
  double ZoomToFit(const QSize &size) const {
    const QPoint extent = Network.GetExtent();
    return std::min(double(size.width()) / std::max(1, extent.x()), double(size.height()) / std::max(1, extent.y()));
  }
};

// Draws the loaded network on an image of the size given, the whole diagram shrunk to fit.
void TimeDrawing(benchmark::State &state, QSize size,
                 const std::function<void(TLoadedNetwork &, QPainter &, double)> &draw) {
  TLoadedNetwork loaded;
  if (!loaded.Loaded) {
    state.SkipWithError("the network did not load");
    return;
  }
  QImage image(size, QImage::Format_RGB32);
  const double zoom = loaded.ZoomToFit(size);
  TRecordedMessageBoxes boxes;
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter canvas(&image);
    draw(loaded, canvas, zoom);
  }
  state.SetItemsProcessed(state.iterations() * DrawnElements);
}

void BM_DrawScreen(benchmark::State &state) {
  TimeDrawing(state, {1920, 1080}, [](TLoadedNetwork &loaded, QPainter &canvas, double zoom) {
    DrawNetwork(loaded.Drawing(), canvas, loaded.Window.Headers, {}, zoom, loaded.Links);
  });
}
BENCHMARK(BM_DrawScreen)->Unit(benchmark::kMillisecond);

void BM_DrawPrint(benchmark::State &state) {
  TimeDrawing(state, {4961, 3508}, [](TLoadedNetwork &loaded, QPainter &canvas, double zoom) {
    DrawNetworkForPrint(loaded.Drawing(), canvas, false, {}, zoom, loaded.Links, loaded.Window.Headers);
  });
}
BENCHMARK(BM_DrawPrint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
