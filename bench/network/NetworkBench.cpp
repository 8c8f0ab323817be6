// Costs of opening and saving a network: a generated data state of busbars and the lines
// between them in working tables, loaded into a network object (database check, element
// rows through their handlers, segments) and its graphics saved back, each timed on its own
// at 5,000, 10,000 and 20,000 elements. The fitted complexity shows whether loading grows
// linearly with the number of elements. Items per second are elements per second.
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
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
#include <QDir>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int Net = 12;
constexpr int State = 0;
// Busbars stand in rows of this many.
constexpr int BusbarsPerRow = 50;

TTableSchema SymbolSchema() {
  TTableSchema s;
  for (const char *key : {"SYMBOLID", "VARIANT", "SUBVARIANT"})
    s.Fields.push_back({key, TFieldType::ftInteger, 0, true});
  s.KeyFieldCount = 3;
  for (const char *blob : {"Bitmap1", "Bitmap2", "Bitmap3", "Bitmap4"})
    s.Fields.push_back({blob, TFieldType::ftBlob});
  for (const char *n : {"BMWidth", "BMHeight", "Rotation", "WipeLine", "AT1X", "AT2X", "AT3X", "AT4X", "AT1Y",
                        "AT2Y", "AT3Y", "AT4Y"})
    s.Fields.push_back({n, TFieldType::ftInteger});
  return s;
}

QByteArray PointBlob(const std::vector<QPoint> &points) {
  QByteArray blob;
  int offset = 0;
  for (const QPoint &p : points) {
    offset += WriteIntegerToBlob(blob, p.x(), offset);
    offset += WriteIntegerToBlob(blob, p.y(), offset);
  }
  return blob;
}

QPoint BusbarPlace(int seq) { return {200 * ((seq - 1) % BusbarsPerRow), 300 * ((seq - 1) / BusbarsPerRow)}; }

// One working database per size: half the elements busbars, half lines, line i from busbar i
// to busbar i + 1 with a three-segment point list.
class TGeneratedState {
public:
  explicit TGeneratedState(int elements) {
    Folder = Dir.path();
    const TDatabase db(Folder);
    db.CreateTable(MakeNetworkTableName(Net), WorkingTableSchema(TNetworkTableKind::NT));
    db.CreateTable(MakeGraphicsTableName(Net), WorkingTableSchema(TNetworkTableKind::GR));
    db.CreateTable(MakeTextTableName(Net), WorkingTableSchema(TNetworkTableKind::TX));
    db.CreateTable(MakeViewingOptionsTableName(Net), WorkingTableSchema(TNetworkTableKind::VO));
    db.CreateTable(MakeStateTableName("ED", Net, State), WorkingTableSchema(TNetworkTableKind::ED));
    TTable nt(db, MakeNetworkTableName(Net));
    nt.Open();
    nt.Append();
    for (auto [name, value] : {std::pair{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}})
      nt.FieldByName(name).SetAsInteger(value);
    nt.Post();
    TTable ed(db, MakeStateTableName("ED", Net, State)), gr(db, MakeGraphicsTableName(Net));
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

  QTemporaryDir Dir;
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
    ed.Post();
    gr.Append();
    for (auto [name, value] : {std::pair{"NETID", Net}, {"TYPECODE", tc}, {"SEQNO", seq}, {"PHASE", 0},
                               {"RECTYPE", 0}, {"CONTROL", 0}, {"XCOORD", symbol.x()}, {"YCOORD", symbol.y()},
                               {"LINESECTIONS", int(points.size()) - 1}})
      gr.FieldByName(name).SetAsInteger(value);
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
      qputenv(variable, (Dir.path() + folder).toLocal8Bit());
    }
    ConfigFolder = Dir.path() + "/configdb";
    QDir().mkpath(ConfigFolder);
    TDatabase(ConfigFolder).CreateTable("KAVROSYM.DB", SymbolSchema());
    TSession::Default().AddAlias("ConfigDB", ConfigFolder);
    for (int32_t tc : {tcBusbar, tcLine})
      if (!ElementFactory(tc))
        SetElementFactory(tc, [](int32_t code) { return std::make_unique<TElement>(code); });
    InitElements();
  }

  TGeneratedState &State(int elements) {
    auto &state = States[elements];
    if (!state)
      state = std::make_unique<TGeneratedState>(elements);
    TSession::Default().AddAlias("WorkingDB", state->Folder);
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

bool LoadInto(TNetwork &network, TWindow &window) {
  bool modified = false;
  return network.Load(window.Headers, window.Links, modified, State, window.Hotspots);
}

void BM_Load(benchmark::State &state) {
  const int elements = int(state.range(0));
  Environment().State(elements);
  TRecordedMessageBoxes boxes;
  for (auto _ : state) {
    TNetwork network(1, Net);
    TWindow window;
    if (!LoadInto(network, window) || network.DrawRecords->Count() != elements) {
      state.SkipWithError("the network did not load whole");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.SetComplexityN(elements);
}
BENCHMARK(BM_Load)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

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
    network.DrawRecords->Walk([](TDrawElementRec &rec) { rec.Changed = 1; }, true);
    state.ResumeTiming();
    network.SaveGraphics(window.Headers);
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.SetComplexityN(elements);
}
BENCHMARK(BM_SaveGraphics)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  Folders::SetNames(KavroFolderNames());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
