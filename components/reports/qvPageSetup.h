#pragma once

#include <functional>

class QPrinter;

// Borders in centimetres from the paper's edges.
struct TPageBorders {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TPageBorders &) const = default;
};

constexpr int OrientationPortrait = 1;
constexpr int OrientationLandscape = 2;
constexpr int PaperA4 = 9;

// How the user puts a drawing on paper: borders, orientation, paper, sheets across and down,
// frame, black and white and legend. Orientation and paper are written into the program's
// printer as they change, so that printer and page setup agree.
class TqvPageSetup {
public:
  // The defaults; the borders are the printer's margins plus 0.01 cm.
  TqvPageSetup();

  // Everything but OnChange.
  void Assign(const TqvPageSetup &ASource);

  const TPageBorders &Borders() const { return FBorders; }
  // Each border is kept within 0 to 10 cm; always stores and reports the change.
  void SetBorders(const TPageBorders &ABorders);
  int Orientation() const { return FOrientation; }
  // 2 is landscape; anything else is portrait.
  void SetOrientation(int AOrientation);
  int PaperSize() const { return FPaperSize; }
  void SetPaperSize(int APaperSize);
  bool PrintBorder() const { return FPrintBorder; }
  void SetPrintBorder(bool AOn);
  bool BlackAndWhite() const { return FBlackAndWhite; }
  void SetBlackAndWhite(bool AOn);
  bool PrintLegend() const { return FPrintLegend; }
  void SetPrintLegend(bool AOn);
  int SheetsAcross() const { return FSheetsAcross; }
  void SetSheetsAcross(int ACount);
  int SheetsDown() const { return FSheetsDown; }
  void SetSheetsDown(int ACount);
  int PageCount() const { return FSheetsAcross * FSheetsDown; }

  // Writes orientation and paper into the program's printer.
  void ApplyToPrinter() const;
  void ApplyToPrinter(QPrinter &APrinter) const;

  std::function<void()> OnChange;

private:
  template <class T> void Set(T &AField, T AValue, bool AToPrinter = false);
  void Changed() const;

  TPageBorders FBorders;
  int FOrientation = OrientationPortrait;
  int FPaperSize = PaperA4;
  bool FPrintBorder = true;
  bool FBlackAndWhite = false;
  bool FPrintLegend = true;
  int FSheetsAcross = 1;
  int FSheetsDown = 1;
};

// The printer's margins in cm, each 0.01 cm further in: the borders a new page setup starts with.
TPageBorders DefaultBorders(const QPrinter &APrinter);
