#pragma once

#include "components/listings/DllInterfacePrinter.h"

#include <functional>

// A drawing routine of the print: painter, page orientation, rectangle, scale, black and white.
using TDrawProc =
    std::function<void(QPainter &ACanvas, int AOrientation, const QRect &ARect, double AScale, bool ABlackAndWhite)>;

// The graph-printing library for one print: loaded from the program folder when made, its
// print window shown with the two drawing routines, let go when freed.
class TDravelDllInterface : public TPrintingLibraryBinding {
public:
  TDravelDllInterface();
  ~TDravelDllInterface() override;

  // Returns when the print window has closed.
  void Show(TDrawProc ADrawGraphProc, TDrawProc ADrawGraphLegendProc, const QRect &AOwner, int AUserProfileNumber,
            int APrinterIndex, int AStudyType, const QString &ANetworkName, const QString &ADataStateName,
            const QString &AStudyName);
  // The printer chosen in the print window.
  int GetPrinterIndex() const;

  // The library's callbacks: the binding's drawing routines on the painter.
  static void DrawGraph(void *AObject, QPainter *ACanvas, std::int32_t AOrientation, const TGraphPrintRect *ARect,
                        double AScale, bool ABlackAndWhite, std::int32_t AExtra);
  static void DrawGraphLegend(void *AObject, QPainter *ACanvas, std::int32_t AOrientation,
                              const TGraphPrintRect *ARect, double AScale, bool ABlackAndWhite, std::int32_t AExtra);

  TDrawProc DrawGraphProc;
  TDrawProc DrawGraphLegendProc;

protected:
  // For a subclass that names another file: it loads it at the end of its constructor.
  explicit TDravelDllInterface(bool ALoad);
  void BindEntryPoints() override;
  QString GetDllName() const override;

private:
  TShowKavroGraphPrintEx FShowKavroGraphPrintEx = nullptr;
  TGetPrinterIndex FGetPrinterIndex = nullptr;
  TCleanUp FCleanUp = nullptr;
};
