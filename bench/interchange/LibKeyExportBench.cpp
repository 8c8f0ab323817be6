// The library export of a generated library of N keys of the curve, machine, transformer,
// protection device, multi-stage device and breaker kinds (the fixture library of the tests,
// repeated under new names: 20,000 and 40,000 keys) to the library import file and to XML.
// Timed apart by family of kinds, each to text and to XML. Beside them, plain_ms is the plain
// way of writing the same keys: one query of the key table joined with the keys' first data
// rows, each written as one line through a buffered stream. The processor times (*_cpu_ms) of
// the exports and the plain way leave out the waits of a loaded machine.
#include "bench/support/BenchMain.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/GeneratedKeyLibrary.h"
#include "foundation/KavroFolders.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/LibExport.h"
#include "interchange/export/NetExportToFile.h"
#include "platform/base/Folders.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/LibraryKeyKinds.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <map>

namespace {

// The families timed apart, by the keys' type codes and subclasses.
enum TFamily { Curves, Transformers, RatedDevices, Relays, Devices, FamilyCount };
const char *const FamilyNames[] = {"curves_machines", "transformers", "rated_devices", "relays", "stage_devices"};

TFamily FamilyOf(const TExportLibKey &key) {
  if (key.TypeCode == tcTransformer)
    return Transformers;
  if (key.TypeCode == tcSwitch)
    return Devices;
  if (key.TypeCode != tcProtectionDevice)
    return Curves;
  if (key.Subclass == 4 || key.Subclass == 400 || key.Subclass == 4000)
    return Relays;
  return key.Subclass >= 11 && key.Subclass <= 16 ? RatedDevices : Devices;
}

struct TBenchLibrary : TGeneratedKeyLibrary {
  TExport_LibKeyList Family[FamilyCount];

  explicit TBenchLibrary(int count) : TGeneratedKeyLibrary(count) {
    for (int i = 0; i < Keys.Count(); ++i)
      Family[FamilyOf(*Keys.GetItem(i))].AddKey(*Keys.GetItem(i));
  }
};

const TBenchLibrary &Library(int count) {
  static std::map<int, std::unique_ptr<TBenchLibrary>> made;
  auto &library = made[count];
  if (!library)
    library = std::make_unique<TBenchLibrary>(count);
  return *library;
}

// The plain way: every key row with its first data row in one query, a line each.
double PlainMs(const TBenchLibrary &library, const QString &file) {
  QElapsedTimer timer;
  timer.start();
  const TDatabase db(library.Folder());
  TQuery query(db);
  query.SetSQL(QStringLiteral("SELECT k.KEYNAME, k.DESCRIPTION, d.* FROM %1 k JOIN %2 d ON d.KEYID = k.KEYID AND "
                              "d.KEYVERSION = k.CURRENT_VERSION AND d.RECNUMBER = 0 WHERE k.KEYID > 1 "
                              "ORDER BY k.TYPECODE, k.SUBCLASS, k.KEYID")
                   .arg(SqlIdentifier(db, "Gen_KT.DB"), SqlIdentifier(db, "Gen_LD.DB")));
  QFile out(file);
  out.open(QIODevice::WriteOnly);
  QTextStream stream(&out);
  for (query.Open(); !query.Eof(); query.Next()) {
    stream << '"' << query.FieldByName("KEYNAME").AsString() << "\",\"" << query.FieldByName("DESCRIPTION").AsString()
           << '"';
    for (const char *column : {"INTVAL1", "INTVAL2", "INTVAL3", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4"})
      stream << ',' << query.FieldByName(column).AsFloat();
    stream << ',' << query.FieldByName("EXTRADATA1").AsBytes().size() << "\r\n";
  }
  stream.flush();
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_LibraryKeyExport(benchmark::State &state) {
  const TBenchLibrary &library = Library(int(state.range(0)));
  TRecordedMessageBoxes boxes;
  double text[FamilyCount] = {}, xml[FamilyCount] = {};
  double plainMs = 0, textCpuMs = 0, xmlCpuMs = 0, plainCpuMs = 0;
  for (auto _ : state) {
    for (int family = 0; family < FamilyCount; ++family) {
      for (const char *ext : {"txt", "xml"}) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = ProcessCpuMs();
        TLibExport exporter("Gen", library.Folder());
        RegisterLibraryExporters(exporter);
        exporter.ExportKeys(library.Dir.path() + "/keys." + ext, library.Family[family], nullptr, {});
        const bool isText = QLatin1String(ext) == QLatin1String("txt");
        (isText ? text : xml)[family] += double(timer.nsecsElapsed()) / 1e6;
        (isText ? textCpuMs : xmlCpuMs) += ProcessCpuMs() - cpu;
      }
    }
    state.PauseTiming();
    const double cpu = ProcessCpuMs();
    plainMs += PlainMs(library, library.Dir.path() + "/plain.txt");
    plainCpuMs += ProcessCpuMs() - cpu;
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  double textMs = 0, xmlMs = 0;
  for (int family = 0; family < FamilyCount; ++family) {
    state.counters[std::string(FamilyNames[family]) + "_text_ms"] = text[family] / runs;
    state.counters[std::string(FamilyNames[family]) + "_xml_ms"] = xml[family] / runs;
    textMs += text[family] / runs;
    xmlMs += xml[family] / runs;
  }
  state.counters["keys"] = library.Keys.Count();
  state.counters["text_ms"] = textMs;
  state.counters["xml_ms"] = xmlMs;
  state.counters["plain_ms"] = plainMs / runs;
  state.counters["text_vs_plain"] = textMs / (plainMs / runs);
  state.counters["xml_vs_plain"] = xmlMs / (plainMs / runs);
  state.counters["text_cpu_ms"] = textCpuMs / runs;
  state.counters["xml_cpu_ms"] = xmlCpuMs / runs;
  state.counters["plain_cpu_ms"] = plainCpuMs / runs;
  state.counters["text_cpu_vs_plain"] = textCpuMs / plainCpuMs;
  state.counters["xml_cpu_vs_plain"] = xmlCpuMs / plainCpuMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * library.Keys.Count());
}
BENCHMARK(BM_LibraryKeyExport)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every key to text with its id, version, memo and document list, as the Library menu's export
// writes them by default; beside it, the same export without the document lists
// (nodoclist_cpu_ms), the cost the lists add being doclist_cpu_vs_nodoclist.
void BM_LibraryKeyExportWithDocumentLists(benchmark::State &state) {
  const TBenchLibrary &library = Library(int(state.range(0)));
  TRecordedMessageBoxes boxes;
  double withMs = 0, withCpuMs = 0, withoutCpuMs = 0;
  for (auto _ : state)
    for (const bool docLists : {true, false}) {
      QElapsedTimer timer;
      timer.start();
      const double cpu = ProcessCpuMs();
      TLibExport exporter("Gen", library.Folder());
      RegisterLibraryExporters(exporter);
      exporter.ExportKeys(library.Dir.path() + "/keys.txt", library.Keys, nullptr, {true, true, docLists});
      (docLists ? withCpuMs : withoutCpuMs) += ProcessCpuMs() - cpu;
      if (docLists)
        withMs += double(timer.nsecsElapsed()) / 1e6;
    }
  const double runs = double(state.iterations());
  state.counters["keys"] = library.Keys.Count();
  state.counters["doclist_ms"] = withMs / runs;
  state.counters["doclist_cpu_ms"] = withCpuMs / runs;
  state.counters["nodoclist_cpu_ms"] = withoutCpuMs / runs;
  state.counters["doclist_cpu_vs_nodoclist"] = withCpuMs / withoutCpuMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * library.Keys.Count());
}
BENCHMARK(BM_LibraryKeyExportWithDocumentLists)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
