#include "companions/sequor/DravelDllInterface.h"

#include "foundation/qvDllLoader.h"

#include <QPainter>

namespace {

void DravelDraw(const TDrawProc &AProc, QPainter *ACanvas, int AOrientation, const TGraphPrintRect *ARect,
                double AScale, bool ABlackAndWhite) {
  if (!AProc || !ACanvas || !ARect)
    return;
  // The routine gets its own state of the painter, restored also when it fails.
  struct TRestore {
    QPainter &Canvas;
    ~TRestore() { Canvas.restore(); }
  };
  ACanvas->save();
  const TRestore restore{*ACanvas};
  AProc(*ACanvas, AOrientation, QRect(QPoint(ARect->Left, ARect->Top), QPoint(ARect->Right - 1, ARect->Bottom - 1)),
        AScale, ABlackAndWhite);
}

const char16_t *DravelText(const QString &AText) { return reinterpret_cast<const char16_t *>(AText.utf16()); }

} // namespace

TDravelDllInterface::TDravelDllInterface() { LoadDll(); }

TDravelDllInterface::TDravelDllInterface(bool ALoad) {
  if (ALoad)
    LoadDll();
}

TDravelDllInterface::~TDravelDllInterface() {
  if (AllRoutinesLoaded() && FCleanUp)
    FCleanUp();
}

QString TDravelDllInterface::GetDllName() const { return QStringLiteral("libdravel.so"); }

void TDravelDllInterface::BindEntryPoints() {
  FShowKavroGraphPrintEx = reinterpret_cast<TShowKavroGraphPrintEx>(Bind("ShowKavroGraphPrintEx"));
  FGetPrinterIndex = reinterpret_cast<TGetPrinterIndex>(Bind("GetPrinterIndex"));
  FCleanUp = reinterpret_cast<TCleanUp>(Bind("CleanUp"));
}

void TDravelDllInterface::Show(TDrawProc ADrawGraphProc, TDrawProc ADrawGraphLegendProc, const QRect &AOwner,
                               int AUserProfileNumber, int APrinterIndex, int AStudyType,
                               const QString &ANetworkName, const QString &ADataStateName,
                               const QString &AStudyName) {
  DrawGraphProc = std::move(ADrawGraphProc);
  DrawGraphLegendProc = std::move(ADrawGraphLegendProc);
  FShowKavroGraphPrintEx(AOwner.left(), AOwner.top(), AOwner.width(), AOwner.height(), AUserProfileNumber,
                         APrinterIndex, AStudyType, TGraphPrintMethod{&DrawGraph, this},
                         TGraphPrintMethod{&DrawGraphLegend, this}, DravelText(ANetworkName), DravelText(ADataStateName),
                         DravelText(AStudyName), 0);
}

int TDravelDllInterface::GetPrinterIndex() const {
  std::int32_t index = -1;
  FGetPrinterIndex(&index);
  return index;
}

void TDravelDllInterface::DrawGraph(void *AObject, QPainter *ACanvas, std::int32_t AOrientation,
                                    const TGraphPrintRect *ARect, double AScale, bool ABlackAndWhite, std::int32_t) {
  DravelDraw(static_cast<TDravelDllInterface *>(AObject)->DrawGraphProc, ACanvas, AOrientation, ARect, AScale,
             ABlackAndWhite);
}

void TDravelDllInterface::DrawGraphLegend(void *AObject, QPainter *ACanvas, std::int32_t AOrientation,
                                          const TGraphPrintRect *ARect, double AScale, bool ABlackAndWhite,
                                          std::int32_t) {
  DravelDraw(static_cast<TDravelDllInterface *>(AObject)->DrawGraphLegendProc, ACanvas, AOrientation, ARect, AScale,
             ABlackAndWhite);
}
