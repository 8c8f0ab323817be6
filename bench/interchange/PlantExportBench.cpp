// The network export of a generated plant network (bays of two busbars, a transformer with two
// windings and a tap changer, an air breaker with a trip unit, a plain switch and a relay: 20,000
// and 40,000 element rows) to the text import file and to XML, with the program's exporters.
// Each pass is timed apart, from the export's progress, which is told each row in pass order.
// Beside them, plain_<kind>_ms is the plain way of the same rows: one query per kind of the
// element rows joined with their graphics, written through a buffered stream. The processor
// times (*_cpu_ms) of the whole exports and the plain way leave out the waits of a loaded machine.
#include "bench/support/BenchMain.h"
#include "bench/support/ProcessCpu.h"
#include "foundation/NetworkTableNames.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "platform/base/Folders.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/TableNames.h"
#include "tests/support/ExportPlantNetwork.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int Net = 4;

struct TPlantNetwork {
  QTemporaryDir Dir;
  explicit TPlantNetwork(int bays) {
    WriteNetworkTemplates(Dir.path() + "/templates");
    ProgramSettings.TemplateFolder = Dir.path() + "/templates";
    // The export makes its protection devices' setting texts in the working database, a
    // private folder.
    Folders::EnsurePrivateFolder(Work());
    TSession::Default().AddAlias(QString(WorkingDBAlias), Work());
    WriteGeneratedPlantNetwork(Dir.path() + "/nets", "Plant", Net, bays, 11);
  }
  QString Nets() const { return Dir.path() + "/nets"; }
  QString Work() const { return Dir.path() + "/work"; }
};

const TPlantNetwork &Network(int bays) {
  static std::map<int, std::unique_ptr<TPlantNetwork>> made;
  auto &network = made[bays];
  if (!network)
    network = std::make_unique<TPlantNetwork>(bays);
  return *network;
}

// The time at each position the export reaches.
class TPassClock : public TExportProgress {
public:
  void SetMax(int) override {}
  void SetPosition(int position) override {
    if (position > 0)
      At[position] = double(Timer.nsecsElapsed()) / 1e6;
  }
  QElapsedTimer Timer;
  std::map<int, double> At;
};

// The passes that have rows, in the export's order, and the rows each is told: busbars,
// transformers, air breakers, the switch pass (every switch), relays, trip units.
struct TPassSpan {
  const char *Name;
  int RowsPerBay;
};
const TPassSpan Passes[] = {{"busbar", 2}, {"transformer", 1}, {"breaker", 1},
                            {"switch", 2}, {"relay", 1},       {"trip_unit", 1}};

// The plain way of one kind: its rows with their graphics in one query, each written as a line.
void PlainKind(const TPlantNetwork &network, QTextStream &stream, const QString &condition) {
  const TDatabase db(network.Nets());
  TQuery query(db);
  query.SetSQL(QStringLiteral("SELECT e.* , g.XCOORD, g.YCOORD, g.LINEARRAY FROM %1 e JOIN %2 g ON g.NETID = e.NETID AND g.TYPECODE = "
                              "e.TYPECODE AND g.SEQNO = e.SEQNO WHERE e.NETID = :N AND e.RECTYPE = 0 AND %3 "
                              "ORDER BY e.SEQNO")
                   .arg(SqlIdentifier(db, "Plant_ED.DB"), SqlIdentifier(db, "Plant_GR.DB"), condition));
  query.ParamByName("N").SetAsInteger(Net);
  for (query.Open(); !query.Eof(); query.Next()) {
    stream << query.FieldByName("TYPECODE").AsInteger() << ',' << query.FieldByName("SEQNO").AsInteger() << ",\""
           << query.FieldByName("ELEMENT_NAME").AsString() << "\"," << query.FieldByName("KEY1CODE").AsInteger();
    for (const char *column : {"INTVAL1", "INTVAL2", "INTVAL3", "BUSBAR1", "BUSBAR2", "PARENTTC", "PARENTSEQ"})
      stream << ',' << query.FieldByName(column).AsInteger();
    for (const char *column : {"REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4"})
      stream << ',' << query.FieldByName(column).AsFloat();
    stream << ',' << query.FieldByName("XCOORD").AsInteger() << ',' << query.FieldByName("YCOORD").AsInteger() << ','
           << query.FieldByName("LINEARRAY").AsBytes().size() << "\r\n";
  }
}

std::map<std::string, double> PlainMs(const TPlantNetwork &network, const QString &file) {
  QFile out(file);
  out.open(QIODevice::WriteOnly);
  QTextStream stream(&out);
  std::map<std::string, double> ms;
  const std::pair<const char *, const char *> kinds[] = {
      {"busbar", "e.TYPECODE = 1"},          {"transformer", "e.TYPECODE IN (4, 41, 42, 5)"},
      {"breaker", "e.TYPECODE = 6 AND e.INTVAL3 = 1"}, {"switch", "e.TYPECODE = 6 AND e.INTVAL3 = 0"},
      {"relay", "e.TYPECODE = 11 AND e.INTVAL1 = 4"},  {"trip_unit", "e.TYPECODE = 11 AND e.INTVAL1 = 17"}};
  for (const auto &[kind, condition] : kinds) {
    QElapsedTimer timer;
    timer.start();
    PlainKind(network, stream, QString::fromLatin1(condition));
    stream.flush();
    ms[kind] = double(timer.nsecsElapsed()) / 1e6;
  }
  return ms;
}

// The time of each pass from the clock of one export; the last ends with the export.
std::map<std::string, double> PassMs(const TPassClock &clock, int bays, double endMs) {
  std::map<std::string, double> ms;
  int first = 1;
  for (size_t k = 0; k < std::size(Passes); ++k) {
    const int next = first + Passes[k].RowsPerBay * bays;
    const double start = clock.At.count(first) ? clock.At.at(first) : 0;
    const double end = k + 1 < std::size(Passes) && clock.At.count(next) ? clock.At.at(next) : endMs;
    ms[Passes[k].Name] = end - start;
    first = next;
  }
  return ms;
}

void BM_PlantExport(benchmark::State &state) {
  const int count = int(state.range(0));
  const int bays = count / PlantBayElements;
  const TPlantNetwork &network = Network(bays);
  TRecordedMessageBoxes boxes;
  std::map<std::string, double> text, xml, plain;
  double prepareMs = 0, textMs = 0, xmlMs = 0, textCpuMs = 0, xmlCpuMs = 0, plainCpuMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TNetExport exporter("Plant", network.Nets(), network.Work(), Net, 0);
    RegisterNetworkExporters(exporter);
    prepareMs += double(timer.nsecsElapsed()) / 1e6;
    for (const bool isXml : {false, true}) {
      TPassClock clock;
      clock.Timer.start();
      const double cpu = ProcessCpuMs();
      exporter.Export(network.Work() + (isXml ? "/net.xml" : "/net.txt"), network.Work() + "/lib", &clock, false);
      (isXml ? xmlCpuMs : textCpuMs) += ProcessCpuMs() - cpu;
      const double total = double(clock.Timer.nsecsElapsed()) / 1e6;
      (isXml ? xmlMs : textMs) += total;
      for (const auto &[name, ms] : PassMs(clock, bays, total))
        (isXml ? xml : text)[name] += ms;
    }
    state.PauseTiming();
    const double cpu = ProcessCpuMs();
    for (const auto &[name, ms] : PlainMs(network, network.Work() + "/plain.txt"))
      plain[name] += ms;
    plainCpuMs += ProcessCpuMs() - cpu;
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["prepare_ms"] = prepareMs / runs;
  state.counters["text_ms"] = textMs / runs;
  state.counters["xml_ms"] = xmlMs / runs;
  double plainTotal = 0;
  for (const auto &[name, ms] : plain) {
    state.counters["text_" + name + "_ms"] = text[name] / runs;
    state.counters["xml_" + name + "_ms"] = xml[name] / runs;
    state.counters["plain_" + name + "_ms"] = ms / runs;
    plainTotal += ms;
  }
  state.counters["plain_ms"] = plainTotal / runs;
  state.counters["text_vs_plain"] = textMs / plainTotal;
  state.counters["xml_vs_plain"] = xmlMs / plainTotal;
  state.counters["text_cpu_ms"] = textCpuMs / runs;
  state.counters["xml_cpu_ms"] = xmlCpuMs / runs;
  state.counters["plain_cpu_ms"] = plainCpuMs / runs;
  state.counters["text_cpu_vs_plain"] = textCpuMs / plainCpuMs;
  state.counters["xml_cpu_vs_plain"] = xmlCpuMs / plainCpuMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_PlantExport)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
