#include "components/reports/qvPrinterSettings.h"

#include "platform/base/Exception.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

// What a PDF writer offers: the common papers.
TPaperInfoArray PdfPapers() {
  TPaperInfoArray papers;
  for (const QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid})
    papers.push_back({QPageSize::name(id), int16_t(QPageSize::windowsId(id))});
  return papers;
}

} // namespace

TqvPrinterSettings::TqvPrinterSettings(const QPrinter &APrinter) { ReadDeviceCaps(APrinter); }

void TqvPrinterSettings::ReadDeviceCaps(const QPrinter &APrinter) {
  const int dpi = APrinter.resolution();
  const QPageLayout layout = APrinter.pageLayout();
  const QRect paper = layout.fullRectPixels(dpi);
  const QRect printable = layout.paintRectPixels(dpi);
  PixelsPerInchX = PixelsPerInchY = dpi;
  PhysicalWidth = paper.width();
  PhysicalHeight = paper.height();
  PrintableWidth = printable.width();
  PrintableHeight = printable.height();
  OffsetX = printable.left();
  OffsetY = printable.top();
  FPrinterName = APrinter.printerName();
  FPdf = APrinter.outputFormat() == QPrinter::PdfFormat;
  FCurrentPaperCode = QPageSize::windowsId(layout.pageSize().id());
  Papers.clear();
}

void TqvPrinterSettings::Refresh() {
  if (!Papers.empty())
    return;
  if (FPdf) {
    Papers = PdfPapers();
    return;
  }
  for (const QPageSize &size : QPrinterInfo::printerInfo(FPrinterName).supportedPageSizes())
    Papers.push_back({size.name(), int16_t(size.windowsId())});
  if (Papers.empty())
    throw Exception(QStringLiteral("TqvPrinterSettings.Refresh: no papers supported."));
}

int TqvPrinterSettings::PaperCount() {
  Refresh();
  return int(Papers.size());
}

void TqvPrinterSettings::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= int(Papers.size()))
    throw Exception(QStringLiteral("TqvPrinterSettings.CheckIndex: Invalid index [%1]. Should be between or equal to 0 and %2")
                        .arg(AIndex)
                        .arg(Papers.size()));
}

TPaperInfo TqvPrinterSettings::GetPaper(int AIndex) {
  Refresh();
  CheckIndex(AIndex);
  return Papers[size_t(AIndex)];
}

int TqvPrinterSettings::CurrentPaperIndex() {
  Refresh();
  for (size_t i = 0; i < Papers.size(); ++i)
    if (Papers[i].Code == FCurrentPaperCode)
      return int(i);
  return 0;
}

int TqvPrinterSettings::CmToPixels(double ACm) const { return int(std::lround(ACm / 2.54 * PixelsPerInchX)); }
