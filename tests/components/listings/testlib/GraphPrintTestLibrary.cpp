// A stand-in for the graph-printing library in the printer's tests: each entry point
// appends what it received to the file named by KAVRO_GRAPHPRINT_LOG, and the print entry
// calls both callbacks on a small picture, as the library does while printing.
#include "components/listings/GraphPrintEntryPoints.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {
void GraphPrintTestLog(const QString &line) {
  if (FILE *log = std::fopen(std::getenv("KAVRO_GRAPHPRINT_LOG"), "a")) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), log);
    std::fclose(log);
  }
}
} // namespace

extern "C" __attribute__((visibility("default"))) void
ShowKavroGraphPrint(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight,
                    std::int32_t AProfileNumber, std::int32_t APrinterIndex, std::int32_t AValue,
                    TGraphPrintCallback AGraphCallback, void *AGraphData, TGraphPrintCallback ALegendCallback,
                    void *ALegendData, const char *ANetworkName, const char *ADataStateName, const char *ATitle,
                    std::int32_t AExtra) {
  GraphPrintTestLog(QStringLiteral("show %1 %2 %3 %4 %5 %6 %7 %8 %9")
                        .arg(ALeft)
                        .arg(ATop)
                        .arg(AWidth)
                        .arg(AHeight)
                        .arg(AProfileNumber)
                        .arg(APrinterIndex)
                        .arg(AValue)
                        .arg(ALegendCallback ? "legend" : "nolegend")
                        .arg(QString::fromLatin1("%1|%2|%3|%4")
                                 .arg(QString::fromLatin1(ANetworkName), QString::fromLatin1(ADataStateName),
                                      QString::fromLatin1(ATitle))
                                 .arg(AExtra)));
  QImage page(100, 80, QImage::Format_RGB32);
  QPainter painter(&page);
  AGraphCallback(&painter, 7, 8, true, 1.5, TGraphPrintRect{1, 2, 31, 22}, AGraphData);
  if (ALegendCallback)
    ALegendCallback(&painter, 9, 10, false, 2.0, TGraphPrintRect{0, 0, 10, 10}, ALegendData);
  GraphPrintTestLog(QStringLiteral("callbacks returned"));
}

extern "C" __attribute__((visibility("default"))) void GetPrinterIndex(std::int32_t *APrinterIndex) {
  GraphPrintTestLog(QStringLiteral("printer index"));
  *APrinterIndex = 1;
}

extern "C" __attribute__((visibility("default"))) void CleanUp() { GraphPrintTestLog(QStringLiteral("clean up")); }
