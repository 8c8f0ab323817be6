// The graph-printing library: a print window for one graph with its legend, drawn by the
// caller's callbacks on the printer's page. The program calls the first entry with
// Windows-1252 names, the sequence-of-operation library the extended one with UTF-16 names.

#include "companions/dravel/GraphPrintWindow.h"
#include "platform/base/CodePage.h"

#include <QPainter>

#define DRAVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The printer the last print window printed on; -1 before any.
int DravelPrinterIndex = -1;

// What the callers' drawing routines take as their print choice, by the graph kind they pass:
// the harmonic waveforms print all their charts (0), the harmonic profiles both (2).
int DravelPrintChoice(int AGraphKind) { return AGraphKind == 8 ? 2 : 0; }

QRect DravelOwner(int ALeft, int ATop, int AWidth, int AHeight) { return QRect(ALeft, ATop, AWidth, AHeight); }

void DravelRun(TGraphPrintJob &AJob) {
  // Nothing may cross the entry: a failure leaves the printer as it was.
  try {
    DravelPrinterIndex = RunGraphPrint(AJob);
  } catch (...) {
    DravelPrinterIndex = AJob.PrinterIndex;
  }
}

} // namespace

DRAVEL_EXPORT void ShowKavroGraphPrint(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                                       std::int32_t AHeight, std::int32_t, std::int32_t APrinterIndex,
                                       std::int32_t AValue, TGraphPrintCallback AGraphCallback, void *AGraphData,
                                       TGraphPrintCallback ALegendCallback, void *ALegendData,
                                       const char *ANetworkName, const char *ADataStateName, const char *ATitle,
                                       std::int32_t) {
  TGraphPrintJob job;
  job.Owner = DravelOwner(ALeft, ATop, AWidth, AHeight);
  job.PrinterIndex = APrinterIndex;
  job.NetworkName = FromWindows1252(QByteArray(ANetworkName ? ANetworkName : ""));
  job.DataStateName = FromWindows1252(QByteArray(ADataStateName ? ADataStateName : ""));
  job.Title = FromWindows1252(QByteArray(ATitle ? ATitle : ""));
  const int choice = DravelPrintChoice(AValue);
  const auto draw = [choice](TGraphPrintCallback ACallback, void *AData) -> TGraphPrintJob::TDraw {
    if (!ACallback)
      return {};
    return [ACallback, AData, choice](QPainter &ACanvas, int AOrientation, const TGraphPrintRect &ARect,
                                      double AScale, bool ABlackAndWhite) {
      ACallback(&ACanvas, AOrientation, choice, ABlackAndWhite, AScale, ARect, AData);
    };
  };
  job.DrawGraph = draw(AGraphCallback, AGraphData);
  job.DrawLegend = draw(ALegendCallback, ALegendData);
  DravelRun(job);
}

DRAVEL_EXPORT void ShowKavroGraphPrintEx(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                                         std::int32_t AHeight, std::int32_t, std::int32_t APrinterIndex, std::int32_t,
                                         TGraphPrintMethod AGraphCallback, TGraphPrintMethod ALegendCallback,
                                         const char16_t *ANetworkName, const char16_t *ADataStateName,
                                         const char16_t *AStudyName, std::int32_t) {
  TGraphPrintJob job;
  job.Owner = DravelOwner(ALeft, ATop, AWidth, AHeight);
  job.PrinterIndex = APrinterIndex;
  job.NetworkName = QString::fromUtf16(ANetworkName ? ANetworkName : u"");
  job.DataStateName = QString::fromUtf16(ADataStateName ? ADataStateName : u"");
  job.Title = QString::fromUtf16(AStudyName ? AStudyName : u"");
  const auto draw = [](TGraphPrintMethod AMethod) -> TGraphPrintJob::TDraw {
    if (!AMethod.Proc)
      return {};
    return [AMethod](QPainter &ACanvas, int AOrientation, const TGraphPrintRect &ARect, double AScale,
                     bool ABlackAndWhite) {
      AMethod.Proc(AMethod.Object, &ACanvas, AOrientation, &ARect, AScale, ABlackAndWhite, 0);
    };
  };
  job.DrawGraph = draw(AGraphCallback);
  job.DrawLegend = draw(ALegendCallback);
  DravelRun(job);
}

DRAVEL_EXPORT void GetPrinterIndex(std::int32_t *APrinterIndex) {
  if (APrinterIndex)
    *APrinterIndex = DravelPrinterIndex;
}

DRAVEL_EXPORT void CleanUp() { DravelPrinterIndex = -1; }
