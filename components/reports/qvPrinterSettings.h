#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QPrinter;

// One paper the printer offers: its name and its paper code.
struct TPaperInfo {
  QString Name;
  int16_t Code = 0;
};
using TPaperInfoArray = std::vector<TPaperInfo>;

// The metrics and papers of a printer, all lengths in its pixels. The margins are what it
// cannot print: the paper less the printable area on each side.
class TqvPrinterSettings {
public:
  // Metrics given directly (a test's printer); the paper list stays empty until filled.
  TqvPrinterSettings() = default;
  // The metrics of the printer, read at once.
  explicit TqvPrinterSettings(const QPrinter &APrinter);

  void ReadDeviceCaps(const QPrinter &APrinter);
  // Fills the paper list when it is empty; Exception when the printer offers none.
  void Refresh();
  int PaperCount();
  TPaperInfo GetPaper(int AIndex);
  void CheckIndex(int AIndex) const;
  int CurrentPaperIndex();
  // The paper code the printer is set to.
  int GetCurrentPaperSize() const { return FCurrentPaperCode; }

  double PixelsToCm(int APixels) const { return APixels * 2.54 / PixelsPerInchX; }
  int CmToPixels(double ACm) const;

  int PrintableRight() const { return OffsetX + PrintableWidth; }
  int PrintableBottom() const { return OffsetY + PrintableHeight; }
  int MarginLeft() const { return OffsetX; }
  int MarginTop() const { return OffsetY; }
  int MarginRight() const { return PhysicalWidth - PrintableRight(); }
  int MarginBottom() const { return PhysicalHeight - PrintableBottom(); }

  int PixelsPerInchX = 300;
  int PixelsPerInchY = 300;
  int PrintableWidth = 0;
  int PrintableHeight = 0;
  int PhysicalWidth = 0;
  int PhysicalHeight = 0;
  int OffsetX = 0;
  int OffsetY = 0;
  // The papers the printer offers; a test may fill it.
  TPaperInfoArray Papers;

private:
  QString FPrinterName;
  bool FPdf = false;
  int FCurrentPaperCode = 0;
};
