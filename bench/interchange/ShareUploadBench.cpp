// The upload of a shared diagram, for a generated network of N busbars and N lines (2N
// elements: 20,000), phases apart: the network XML export with its library file, the two zip
// archives, the Base64 encoding of the archives and a thumbnail, and the JSON body of the file
// upload. Beside the last two, plain_body_ms is the plain way of the same body: the same files
// read, QByteArray's toBase64 of their bytes and a QJsonDocument of the same texts;
// body_vs_plain is their ratio.
#include "bench/interchange/GeneratedExportNetwork.h"
#include "bench/support/BenchMain.h"
#include "interchange/export/NetExportToFile.h"
#include "netdb/KavroZipper.h"
#include "shell/webservices/Digests.h"
#include "shell/webservices/WebServicesClient.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

using generatedexport::Net;
using generatedexport::Network;

QByteArray Bytes(const QString &file) {
  QFile in(file);
  in.open(QIODevice::ReadOnly);
  return in.readAll();
}

void BM_ShareUpload(benchmark::State &state) {
  const int count = int(state.range(0));
  const auto &network = Network(count);
  TRecordedMessageBoxes boxes;
  const QString base = network.Work() + "/77";
  double exportMs = 0, zipMs = 0, encodeMs = 0, bodyMs = 0, plainMs = 0;
  qint64 bodyBytes = 0;
  QImage(250, 210, QImage::Format_RGB32).save(base + ".png", "PNG");
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    ExportNetworkToFile(Net, 0, "Gen", network.Nets(), base + ".xml", nullptr, nullptr, {});
    exportMs += double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (const QString &name : {QStringLiteral(""), QStringLiteral("_lib")}) {
      QFile::remove(base + name + ".zip");
      TKavroZipper(base + name + ".zip", false, {}, true).ZipFiles({base + name + ".xml"});
    }
    zipMs += double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    TBase64Enc encoder;
    QStringList encoded;
    for (const char *file : {".zip", "_lib.zip", ".png"}) {
      encoder.EncodeFile(base + file);
      encoded << encoder.GetResult();
    }
    encodeMs += double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    TJsonHttpRequest request;
    request.RootName = "DiagramMetaData";
    request.AddString("recipient_emails", "client@utility.example");
    request.AddString("note", "The proposed ring.");
    request.AddString("xml_network", encoded[0]);
    request.AddString("xml_library", encoded[1]);
    request.AddString("diagram_thumbnail", encoded[2]);
    bodyBytes = request.GetPayload().size();
    bodyMs += double(timer.nsecsElapsed()) / 1e6;

    state.PauseTiming();
    timer.restart();
    const QByteArray zip = Bytes(base + ".zip"), libZip = Bytes(base + "_lib.zip"), png = Bytes(base + ".png");
    QJsonObject items{{"recipient_emails", "client@utility.example"},
                      {"note", "The proposed ring."},
                      {"xml_network", QString::fromLatin1(zip.toBase64())},
                      {"xml_library", QString::fromLatin1(libZip.toBase64())},
                      {"diagram_thumbnail", QString::fromLatin1(png.toBase64())}};
    benchmark::DoNotOptimize(QJsonDocument(QJsonObject{{"DiagramMetaData", items}}).toJson(QJsonDocument::Compact));
    plainMs += double(timer.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["export_ms"] = exportMs / runs;
  state.counters["zip_ms"] = zipMs / runs;
  state.counters["encode_ms"] = encodeMs / runs;
  state.counters["body_ms"] = bodyMs / runs;
  state.counters["plain_body_ms"] = plainMs / runs;
  state.counters["body_vs_plain"] = (encodeMs + bodyMs) / plainMs;
  state.counters["body_bytes"] = double(bodyBytes);
  state.counters["elements"] = 2.0 * count;
}
BENCHMARK(BM_ShareUpload)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
