#include "components/listings/DllInterfacePrinter.h"

#include "foundation/ConfigTable.h"
#include "foundation/KavroQuery.h"
#include "foundation/qvDllLoader.h"
#include "platform/base/CodePage.h"
#include "platform/reports/PrintSystem.h"

#include <QPainter>
#include <QWidget>

namespace {

// The library's callbacks: the data is the printer object the call was handed.
void DllPrinterGraphCallback(QPainter *AWindow, std::int32_t AValue1, std::int32_t AValue2, bool ABlackAndWhite,
                             double AScale, TGraphPrintRect ARect, void *AData) {
  static_cast<const TDllInterfacePrinter *>(AData)->DrawGraph(AWindow, AValue1, AValue2, ABlackAndWhite, AScale, ARect);
}

void DllPrinterLegendCallback(QPainter *AWindow, std::int32_t AValue1, std::int32_t AValue2, bool ABlackAndWhite,
                              double AScale, TGraphPrintRect ARect, void *AData) {
  static_cast<const TDllInterfacePrinter *>(AData)->DrawLegend(AWindow, AValue1, AValue2, ABlackAndWhite, AScale,
                                                               ARect);
}

void CallDrawRoutine(const TGraphDrawRoutine &ARoutine, QPainter *AWindow, int AValue1, int AValue2,
                     bool ABlackAndWhite, double AScale, const TGraphPrintRect &ARect) {
  if (!ARoutine || !AWindow)
    return;
  AWindow->save();
  ARoutine(*AWindow, AValue1, AValue2, ABlackAndWhite, AScale,
           QRect(QPoint(ARect.Left, ARect.Top), QPoint(ARect.Right - 1, ARect.Bottom - 1)));
  AWindow->restore();
}

} // namespace

// --- TPrintingLibraryBinding ---

TPrintingLibraryBinding::~TPrintingLibraryBinding() = default;

void TPrintingLibraryBinding::LoadDll() {
  FDllLoader = std::make_unique<TqvDllLoader>(GetDllName());
  BindEntryPoints();
  FDllLoader->SetAllRoutinesLoaded(true);
}

void *TPrintingLibraryBinding::Bind(const char *AName) const { return FDllLoader->ProcAddress(QLatin1String(AName)); }

bool TPrintingLibraryBinding::AllRoutinesLoaded() const { return FDllLoader && FDllLoader->AllRoutinesLoaded(); }

// --- TDllInterfacePrinter ---

TDllInterfacePrinter::TDllInterfacePrinter() { LoadDll(); }

TDllInterfacePrinter::TDllInterfacePrinter(bool ALoad) {
  if (ALoad)
    LoadDll();
}

TDllInterfacePrinter::~TDllInterfacePrinter() {
  if (AllRoutinesLoaded() && FCleanUp)
    FCleanUp();
}

QString TDllInterfacePrinter::GetDllName() const { return QStringLiteral("libdravel.so"); }

void TDllInterfacePrinter::BindEntryPoints() {
  FShowKavroGraphPrint = reinterpret_cast<TShowKavroGraphPrint>(Bind("ShowKavroGraphPrint"));
  FGetPrinterIndex = reinterpret_cast<TGetPrinterIndex>(Bind("GetPrinterIndex"));
  FCleanUp = reinterpret_cast<TCleanUp>(Bind("CleanUp"));
}

void TDllInterfacePrinter::DrawGraph(QPainter *AWindow, int AValue1, int AValue2, bool ABlackAndWhite, double AScale,
                                     const TGraphPrintRect &ARect) const {
  CallDrawRoutine(FGraphRoutine, AWindow, AValue1, AValue2, ABlackAndWhite, AScale, ARect);
}

void TDllInterfacePrinter::DrawLegend(QPainter *AWindow, int AValue1, int AValue2, bool ABlackAndWhite,
                                      double AScale, const TGraphPrintRect &ARect) const {
  CallDrawRoutine(FLegendRoutine, AWindow, AValue1, AValue2, ABlackAndWhite, AScale, ARect);
}

void TDllInterfacePrinter::Print(const TGraphPrintRequest &ARequest) {
  FGraphRoutine = ARequest.GraphRoutine;
  FLegendRoutine = ARequest.LegendRoutine;
  TQuery_NT network(ARequest.NetworkID);
  const QByteArray networkName = ToWindows1252(network.NetworkName());
  network.LocateDataState(ARequest.DataStateID);
  const QByteArray dataStateName = ToWindows1252(network.DataStateName());
  const QByteArray title = ToWindows1252(ARequest.Title);
  const QRect place = ARequest.GraphForm ? ARequest.GraphForm->geometry() : QRect();
  const std::int32_t profile = ConfigTable() ? ConfigTable()->GetUserProfileNumber(1) : 1;
  FShowKavroGraphPrint(place.left(), place.top(), place.width(), place.height(), profile, Printer().PrinterIndex(),
                       ARequest.Value, &DllPrinterGraphCallback, this,
                       ARequest.Legend ? &DllPrinterLegendCallback : nullptr, ARequest.Legend ? this : nullptr,
                       networkName.constData(), dataStateName.constData(), title.constData(), ARequest.Extra);
  std::int32_t printerIndex = -1;
  FGetPrinterIndex(&printerIndex);
  Printer().SetPrinterIndex(printerIndex);
}

void PrintThroughDllPrinter(const TGraphPrintRequest &ARequest) {
  TDllInterfacePrinter printer;
  printer.Print(ARequest);
}
