#include "components/reports/qvPageSetup.h"

#include "components/reports/DiagramPrinterService.h"
#include "components/reports/qvPrinterSettings.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>

namespace {

// Stored as the page setup always stored them: within 0 to 10 cm, as a 32-bit real.
double KeptBorder(double ACm) { return double(float(std::clamp(ACm, 0.0, 10.0))); }

} // namespace

TPageBorders DefaultBorders(const QPrinter &APrinter) {
  const TqvPrinterSettings settings(APrinter);
  return {settings.PixelsToCm(settings.MarginLeft()) + 0.01, settings.PixelsToCm(settings.MarginTop()) + 0.01,
          settings.PixelsToCm(settings.MarginRight()) + 0.01, settings.PixelsToCm(settings.MarginBottom()) + 0.01};
}

TqvPageSetup::TqvPageSetup() {
  const TPageBorders borders = DefaultBorders(ServicePrinter());
  FBorders = {KeptBorder(borders.Left), KeptBorder(borders.Top), KeptBorder(borders.Right), KeptBorder(borders.Bottom)};
}

void TqvPageSetup::Assign(const TqvPageSetup &ASource) {
  FBorders = ASource.FBorders;
  FPrintBorder = ASource.FPrintBorder;
  FPaperSize = ASource.FPaperSize;
  FOrientation = ASource.FOrientation;
  FSheetsDown = ASource.FSheetsDown;
  FSheetsAcross = ASource.FSheetsAcross;
  FBlackAndWhite = ASource.FBlackAndWhite;
  FPrintLegend = ASource.FPrintLegend;
}

void TqvPageSetup::Changed() const {
  if (OnChange)
    OnChange();
}

template <class T> void TqvPageSetup::Set(T &AField, T AValue, bool AToPrinter) {
  if (AField == AValue)
    return;
  AField = AValue;
  if (AToPrinter)
    ApplyToPrinter();
  Changed();
}

void TqvPageSetup::SetBorders(const TPageBorders &ABorders) {
  FBorders = {KeptBorder(ABorders.Left), KeptBorder(ABorders.Top), KeptBorder(ABorders.Right),
              KeptBorder(ABorders.Bottom)};
  Changed();
}

void TqvPageSetup::SetOrientation(int AOrientation) {
  Set(FOrientation, AOrientation == OrientationLandscape ? OrientationLandscape : OrientationPortrait, true);
}
void TqvPageSetup::SetPaperSize(int APaperSize) { Set(FPaperSize, APaperSize, true); }
void TqvPageSetup::SetPrintBorder(bool AOn) { Set(FPrintBorder, AOn); }
void TqvPageSetup::SetBlackAndWhite(bool AOn) { Set(FBlackAndWhite, AOn); }
void TqvPageSetup::SetPrintLegend(bool AOn) { Set(FPrintLegend, AOn); }
void TqvPageSetup::SetSheetsAcross(int ACount) { Set(FSheetsAcross, ACount); }
void TqvPageSetup::SetSheetsDown(int ACount) { Set(FSheetsDown, ACount); }

void TqvPageSetup::ApplyToPrinter() const { ApplyToPrinter(ServicePrinter()); }

void TqvPageSetup::ApplyToPrinter(QPrinter &APrinter) const {
  APrinter.setPageOrientation(FOrientation == OrientationLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  const QPageSize paper(QPageSize::id(FPaperSize));
  if (paper.isValid())
    APrinter.setPageSize(paper);
}
