#pragma once

#include "components/listings/GraphPrintEntryPoints.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TqvDllLoader;

// The base of the printing libraries' bindings, loaded by name from the program folder (a name
// of its own: the companion libraries' base is the shell's TDllInterface, and one program
// links both). A subclass names the library and binds its entry points; it calls LoadDll at
// the end of its constructor. A missing library or entry point raises the loader's error.
class TPrintingLibraryBinding {
public:
  virtual ~TPrintingLibraryBinding();
  TPrintingLibraryBinding(const TPrintingLibraryBinding &) = delete;
  TPrintingLibraryBinding &operator=(const TPrintingLibraryBinding &) = delete;

protected:
  TPrintingLibraryBinding() = default;
  void LoadDll();
  virtual void BindEntryPoints() = 0;
  virtual QString GetDllName() const = 0;
  void *Bind(const char *AName) const;
  bool AllRoutinesLoaded() const;

private:
  std::unique_ptr<TqvDllLoader> FDllLoader;
};

// A graph window's drawing routine: canvas, the two integers, black and white, scale and
// rectangle as the printing library gives them.
using TGraphDrawRoutine =
    std::function<void(QPainter &ACanvas, int AValue1, int AValue2, bool ABlackAndWhite, double AScale, const QRect &ARect)>;

// Everything a graph window hands to the printing library.
struct TGraphPrintRequest {
  QWidget *GraphForm = nullptr;
  int NetworkID = 0;
  int DataStateID = 0;
  TGraphDrawRoutine GraphRoutine;
  TGraphDrawRoutine LegendRoutine;
  int Value = 0;
  QString Title;
  bool Legend = true;
  int Extra = 0;
};

// Prints a graph through the outside graph-printing library, which shows its own print
// window and calls back into the program to draw.
class TDllInterfacePrinter : public TPrintingLibraryBinding {
public:
  TDllInterfacePrinter();
  ~TDllInterfacePrinter() override;

  void Print(const TGraphPrintRequest &ARequest);
  // What the library's callbacks reach: the stored routine, or nothing when none is set.
  void DrawGraph(QPainter *AWindow, int AValue1, int AValue2, bool ABlackAndWhite, double AScale,
                 const TGraphPrintRect &ARect) const;
  void DrawLegend(QPainter *AWindow, int AValue1, int AValue2, bool ABlackAndWhite, double AScale,
                  const TGraphPrintRect &ARect) const;

protected:
  // For subclasses that load another file; the printing library otherwise.
  explicit TDllInterfacePrinter(bool ALoad);
  void BindEntryPoints() override;
  QString GetDllName() const override;

private:
  TShowKavroGraphPrint FShowKavroGraphPrint = nullptr;
  TGetPrinterIndex FGetPrinterIndex = nullptr;
  TCleanUp FCleanUp = nullptr;
  TGraphDrawRoutine FGraphRoutine;
  TGraphDrawRoutine FLegendRoutine;
};

// Loads the printing library, prints and lets it go.
void PrintThroughDllPrinter(const TGraphPrintRequest &ARequest);
