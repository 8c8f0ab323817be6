// The network export of a generated network of N busbars and N lines with their graphics
// (2N elements: 20,000 and 40,000) to the text import file and to XML, by the busbar and
// line exporters of the tests. Timed apart: preparing (the state's rows copied into the export's temporary tables), the text export
// and the XML export, each with the identifiers and every pass. Beside them, plain_ms is the
// plain way of the same output: one query of the element rows joined with their graphics,
// written through a buffered stream. The processor times (*_cpu_ms) of the preparing, the two
// exports and the plain way leave out the waits for the disk.
#include "bench/interchange/GeneratedExportNetwork.h"
#include "bench/support/BenchMain.h"
#include "bench/support/ProcessCpu.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "interchange/export/XmlConverters.h"
#include "interchange/export/qvDomDocument.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "tests/support/ExportNetworkDatabase.h"
#include "tests/support/ExportTestExporters.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

namespace {

using generatedexport::Net;
using generatedexport::Network;
using generatedexport::TBenchNetwork;

void Register(TNetExport &exporter) {
  exporter.RegisterExporter("busbar", [](TNetExportContext &c) { return std::make_unique<TTestBusbarExporter>(c); });
  exporter.RegisterExporter("line", [](TNetExportContext &c) { return std::make_unique<TTestLineExporter>(c); });
}

// The plain way: the live element rows with their graphics rows in one query, each written
// as one line.
double PlainMs(const TBenchNetwork &network, const QString &file) {
  QElapsedTimer timer;
  timer.start();
  const TDatabase db(network.Nets());
  TQuery query(db);
  query.SetSQL(QStringLiteral("SELECT e.TYPECODE, e.SEQNO, e.ELEMENT_NAME, e.DESCRIPTION, e.REALVAL1, g.XCOORD, "
                              "g.YCOORD, g.LINEARRAY FROM %1 e JOIN %2 g ON g.TYPECODE = e.TYPECODE AND g.SEQNO = "
                              "e.SEQNO WHERE e.NETID = :N AND e.RECTYPE = 0 ORDER BY e.TYPECODE, e.SEQNO")
                   .arg(SqlIdentifier(db, "Gen_ED.DB"), SqlIdentifier(db, "Gen_GR.DB")));
  query.ParamByName("N").SetAsInteger(Net);
  QFile out(file);
  out.open(QIODevice::WriteOnly);
  QTextStream stream(&out);
  for (query.Open(); !query.Eof(); query.Next())
    stream << query.FieldByName("TYPECODE").AsInteger() << ',' << query.FieldByName("SEQNO").AsInteger() << ",\""
           << query.FieldByName("ELEMENT_NAME").AsString() << "\",\"" << query.FieldByName("DESCRIPTION").AsString()
           << "\"," << query.FieldByName("REALVAL1").AsFloat() << ',' << query.FieldByName("XCOORD").AsInteger()
           << ',' << query.FieldByName("YCOORD").AsInteger() << ','
           << query.FieldByName("LINEARRAY").AsBytes().size() << "\r\n";
  stream.flush();
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_NetworkExport(benchmark::State &state) {
  const int count = int(state.range(0));
  const TBenchNetwork &network = Network(count);
  TRecordedMessageBoxes boxes;
  double prepareMs = 0, textMs = 0, xmlMs = 0, plainMs = 0, prepareCpuMs = 0, textCpuMs = 0, xmlCpuMs = 0, plainCpuMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    double cpu = ProcessCpuMs();
    TNetExport exporter("Gen", network.Nets(), network.Work(), Net, 0);
    Register(exporter);
    prepareMs += double(timer.nsecsElapsed()) / 1e6;
    prepareCpuMs += ProcessCpuMs() - cpu;
    timer.restart();
    cpu = ProcessCpuMs();
    exporter.Export(network.Work() + "/net.txt", network.Work() + "/net.lib.txt", nullptr, false);
    textMs += double(timer.nsecsElapsed()) / 1e6;
    textCpuMs += ProcessCpuMs() - cpu;
    timer.restart();
    cpu = ProcessCpuMs();
    exporter.Export(network.Work() + "/net.xml", network.Work() + "/net.lib.xml", nullptr, false);
    xmlMs += double(timer.nsecsElapsed()) / 1e6;
    xmlCpuMs += ProcessCpuMs() - cpu;
    state.PauseTiming();
    cpu = ProcessCpuMs();
    plainMs += PlainMs(network, network.Work() + "/plain.txt");
    plainCpuMs += ProcessCpuMs() - cpu;
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["prepare_ms"] = prepareMs / runs;
  state.counters["text_ms"] = textMs / runs;
  state.counters["xml_ms"] = xmlMs / runs;
  state.counters["plain_ms"] = plainMs / runs;
  state.counters["text_vs_plain"] = (prepareMs + textMs) / plainMs;
  state.counters["xml_vs_plain"] = xmlMs / plainMs;
  state.counters["prepare_cpu_ms"] = prepareCpuMs / runs;
  state.counters["text_cpu_ms"] = textCpuMs / runs;
  state.counters["xml_cpu_ms"] = xmlCpuMs / runs;
  state.counters["plain_cpu_ms"] = plainCpuMs / runs;
  state.counters["text_cpu_vs_plain"] = textCpuMs / plainCpuMs;
  state.counters["prepare_text_cpu_vs_plain"] = (prepareCpuMs + textCpuMs) / plainCpuMs;
  state.counters["xml_cpu_vs_plain"] = xmlCpuMs / plainCpuMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * count);
}
BENCHMARK(BM_NetworkExport)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plain way of JSON: the XML read into a QJsonDocument, element by element, and written.
QJsonValue PlainJsonElement(QXmlStreamReader &xml) {
  QJsonObject object;
  QString text;
  while (xml.readNext() != QXmlStreamReader::EndElement && !xml.atEnd()) {
    if (xml.isStartElement()) {
      const QString name = xml.name().toString();
      const QJsonValue child = PlainJsonElement(xml);
      if (object.contains(name)) {
        QJsonArray many = object[name].isArray() ? object[name].toArray() : QJsonArray{object[name]};
        many.append(child);
        object[name] = many;
      } else {
        object[name] = child;
      }
    } else if (xml.isCharacters() && !xml.isWhitespace()) {
      text += xml.text();
    }
  }
  return object.isEmpty() ? QJsonValue(text) : QJsonValue(object);
}

double PlainJsonMs(const QString &xmlFile, const QString &jsonFile) {
  QElapsedTimer timer;
  timer.start();
  QFile in(xmlFile);
  in.open(QIODevice::ReadOnly);
  QXmlStreamReader xml(&in);
  QJsonObject root;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      const QString name = xml.name().toString();
      root[name] = PlainJsonElement(xml);
    }
  QFile out(jsonFile);
  out.open(QIODevice::WriteOnly);
  out.write(QJsonDocument(root).toJson());
  return double(timer.nsecsElapsed()) / 1e6;
}

// The export of the generated network of N busbars and N lines (2N elements) to each kind of
// file by the export's one entry, with the real exporters. Timed apart: each whole export, and
// the step after the network XML (the style sheet's transformation, the JSON and DXF
// conversions) on an XML made beforehand. Beside them the plain ways: one formatted query into
// a file (plain_ms) and a QJsonDocument of the XML (plain_json_ms). The processor times of the
// CSV and XML exports and the plain way (*_cpu_ms) leave out the waits for the disk.
void BM_NetworkExportToFile(benchmark::State &state) {
  const int count = int(state.range(0));
  const TBenchNetwork &network = Network(count);
  TRecordedMessageBoxes boxes;
  const QString out = network.Work() + "/out";
  QDir().mkpath(out);
  std::map<QString, double> ms;
  double plainMs = 0, plainJsonMs = 0, transformMs = 0, jsonMs = 0, dxfMs = 0, csvCpuMs = 0, xmlCpuMs = 0, plainCpuMs = 0;
  for (auto _ : state) {
    for (const char *ext : {"csv", "xml", "svg", "json", "dxf"}) {
      QElapsedTimer timer;
      timer.start();
      const double cpu = ProcessCpuMs();
      ExportNetworkToFile(Net, 0, "Gen", network.Nets(), out + "/net." + ext, nullptr, nullptr, {});
      ms[QString::fromLatin1(ext)] += double(timer.nsecsElapsed()) / 1e6;
      if (QLatin1String(ext) == QLatin1String("csv"))
        csvCpuMs += ProcessCpuMs() - cpu;
      if (QLatin1String(ext) == QLatin1String("xml"))
        xmlCpuMs += ProcessCpuMs() - cpu;
    }
    state.PauseTiming();
    const QString xml = out + "/net.xml";
    QElapsedTimer timer;
    timer.start();
    TqvDomDocument().TransformToFile(xml, TemplateFolder() + "network_svg_direct.xsl", out + "/t.svg");
    transformMs += double(timer.nsecsElapsed()) / 1e6;
    QFile::copy(xml, out + "/j.xml");
    timer.restart();
    ConvertXmlToJson(out + "/j.xml", out + "/j.json", true);
    jsonMs += double(timer.nsecsElapsed()) / 1e6;
    QFile::copy(xml, out + "/d.xml");
    timer.restart();
    ConvertXmlToDxf(out + "/d.xml", out + "/d.dxf");
    dxfMs += double(timer.nsecsElapsed()) / 1e6;
    const double cpu = ProcessCpuMs();
    plainMs += PlainMs(network, out + "/plain.txt");
    plainCpuMs += ProcessCpuMs() - cpu;
    plainJsonMs += PlainJsonMs(xml, out + "/plain.json");
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  for (const auto &[ext, total] : ms)
    state.counters[(ext + "_ms").toStdString()] = total / runs;
  state.counters["svg_transform_ms"] = transformMs / runs;
  state.counters["json_convert_ms"] = jsonMs / runs;
  state.counters["dxf_convert_ms"] = dxfMs / runs;
  state.counters["plain_ms"] = plainMs / runs;
  state.counters["plain_json_ms"] = plainJsonMs / runs;
  state.counters["csv_vs_plain"] = ms["csv"] / plainMs;
  state.counters["csv_cpu_ms"] = csvCpuMs / runs;
  state.counters["plain_cpu_ms"] = plainCpuMs / runs;
  state.counters["csv_cpu_vs_plain"] = csvCpuMs / plainCpuMs;
  state.counters["xml_vs_plain"] = ms["xml"] / plainMs;
  state.counters["xml_cpu_ms"] = xmlCpuMs / runs;
  state.counters["xml_cpu_vs_plain"] = xmlCpuMs / plainCpuMs;
  state.counters["json_convert_vs_plain"] = jsonMs / plainJsonMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * count);
}
BENCHMARK(BM_NetworkExportToFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
