#include "diagram/NetworkPrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {

struct TAcrossDown {
  int Across, Down;
};
// Pages across and down of the posters in portrait; landscape swaps them.
constexpr TAcrossDown PortraitPosters[PosterChoices] = {{1, 2}, {2, 2}, {1, 3}, {1, 4},
                                                        {2, 4}, {4, 4}, {1, 8}, {1, 16}};

TPrintOrientation Other(TPrintOrientation o) { return o == poPortrait ? poLandscape : poPortrait; }

QSize SheetIn(QSize portraitSheet, TPrintOrientation o) {
  return o == poPortrait ? portraitSheet : portraitSheet.transposed();
}

void LayOutOnePage(TPrintLayout &layout, const TEdges &rect) {
  const int m = layout.Margin;
  const int pw = layout.Page.width(), ph = layout.Page.height();
  const int usableWidth = pw - 4 * m;
  // The legend is reserved from the page height widened by the margins, as the system has it.
  const int usableHeight = ph - 4 * m - PrintRound(double(LegendFraction(layout.Sheet)) * (ph + 2 * m));
  layout.Scale = std::min(double(usableWidth) / rect.Width(), double(usableHeight) / rect.Height());
  const int w = PrintRound(rect.Width() * layout.Scale), h = PrintRound(rect.Height() * layout.Scale);
  const int x0 = (usableWidth - w) / 2 + 2 * m, y0 = (usableHeight - h) / 2 + 2 * m;
  TPrintPageRec &page = layout.Pages[0];
  page.Printer = {x0, y0, x0 + w, y0 + h};
  page.Diagram = {rect.Left - PrintRound(x0 / layout.Scale), rect.Top - PrintRound(y0 / layout.Scale), rect.Right, rect.Bottom};
}

void LayOutPoster(TPrintLayout &layout, const TEdges &rect) {
  const int m = layout.Margin;
  const int pw = layout.Page.width(), ph = layout.Page.height();
  const int totalWidth = (pw - 2 * m) * layout.Across;
  const int totalHeight = (ph - 2 * m) * layout.Down - PrintRound(double(LegendFraction(layout.Sheet)) * (ph - 2 * m));
  const double scale = std::min(double(totalWidth) / rect.Width(), double(totalHeight) / rect.Height());
  layout.Scale = scale;
  for (int row = 1; row <= layout.Down; ++row)
    for (int column = 1; column <= layout.Across; ++column) {
      TPrintPageRec &page = layout.Pages[size_t(column + (row - 1) * layout.Across - 1)];
      if (column == 1) {
        page.Printer.Left = (totalWidth - PrintRound(rect.Width() * scale) + 2) / 2 + m;
        page.Diagram.Left = rect.Left - PrintRound(page.Printer.Left / scale);
      } else {
        page.Printer.Left = m;
        page.Diagram.Left = layout.Pages[size_t(column + (row - 1) * layout.Across - 2)].Diagram.Right;
      }
      if (row == 1) {
        page.Printer.Top = (totalHeight - PrintRound(rect.Height() * scale) + 2) / 2 + m;
        page.Diagram.Top = rect.Top - PrintRound(page.Printer.Top / scale);
      } else {
        page.Printer.Top = m;
        page.Diagram.Top = layout.Pages[size_t(column + (row - 2) * layout.Across - 1)].Diagram.Bottom;
      }
      page.Printer.Right = pw - m;
      page.Printer.Bottom = ph - m;
      page.Diagram.Right = PrintRound((page.Printer.Right - m) / scale) + page.Diagram.Left;
      page.Diagram.Bottom = PrintRound((page.Printer.Bottom - m) / scale) + page.Diagram.Top;
    }
}

constexpr TLegendLine PortraitLines[] = {
    {0, 0, 100, 0},     {0, 22, 100, 22},   {44, 43, 44, 100},  {44.2, 43, 44.2, 100}, {75.8, 22, 75.8, 100},
    {76, 22, 76, 100},  {0, 43, 100, 43},   {0, 0, 0, 0},       {83, 43, 83, 59},      {91, 43, 91, 59},
    {87, 22, 87, 43},   {76, 59, 100, 59},  {26.5, 45, 26.5, 85}, {0, 0, 0, 100}};
constexpr TLegendLine LandscapeLines[] = {
    {0, 0, 100, 0},     {0, 24, 100, 24},   {35, 24, 35, 100},  {35.2, 24, 35.2, 100}, {56, 24, 56, 100},
    {56.2, 24, 56.2, 100}, {78, 0, 78, 100}, {78.2, 0, 78.2, 100}, {85, 24, 85, 50},    {92, 24, 92, 50},
    {89.5, 0, 89.5, 24}, {78.2, 50, 100, 50}, {22, 45, 22, 85},  {0, 0, 0, 100}};

constexpr TLegendCaption PortraitCaptions[] = {
    {100, {3, 10, 4, 90, 20, true}},       {104, {1, 27, 47, 43.6, 63, false}},   {105, {1, 27, 64, 43.6, 80, false}},
    {106, {1, 27, 81, 43.6, 97, false}},   {107, {1, 87.5, 24, 99, 40, false}},   {108, {1, 76.5, 44.5, 82, 57.5, false}},
    {109, {1, 83.5, 44.5, 90, 57.5, false}}, {110, {1, 91.4, 44.5, 99, 57.5, false}}, {111, {2, 76.5, 69, 99, 82, false}}};
constexpr TLegendCaption LandscapeCaptions[] = {
    {101, {3, 35.5, 31, 55.5, 49, true}},   {102, {3, 35.5, 53, 55.5, 74, true}},  {103, {3, 35.5, 78, 55.5, 96, true}},
    {104, {2, 22.5, 33, 35, 49.5, false}},  {105, {2, 22.5, 53.5, 35, 74, false}}, {106, {2, 22.5, 78, 35, 98.5, false}},
    {107, {2, 89.8, 6, 98, 22, false}},     {108, {2, 78.5, 29, 84, 45, false}},   {109, {2, 85.3, 29, 91, 45, false}},
    {110, {2, 92.3, 29, 98, 45, false}},    {111, {2, 78.5, 53, 87, 67, false}}};

constexpr std::array<TLegendCell, 15> PortraitValues = {{{2, 1.5, 47, 25, 63, false},
                                                         {2, 1.5, 64, 25, 80, false},
                                                         {2, 1.5, 81, 25, 97, false},
                                                         {1, 28.75, 47, 44, 63, false},
                                                         {1, 28.75, 64, 44, 80, false},
                                                         {1, 28.75, 81, 44, 97, false},
                                                         {3, 1.5, 24, 74.5, 40, true},
                                                         {2, 45.5, 47, 74.5, 63, false},
                                                         {2, 45.5, 64, 74.5, 80, false},
                                                         {2, 45.5, 81, 74.5, 97, false},
                                                         {1, 79.25, 44.5, 82.75, 57.5, false},
                                                         {1, 87.25, 44.5, 90.5, 57.5, false},
                                                         {1, 93.8, 44.6, 99, 57.5, false},
                                                         {2, 82, 69, 99, 82, false},
                                                         {1, 91.8, 24, 99, 40, false}}};
constexpr std::array<TLegendCell, 15> LandscapeValues = {{{2, 2, 33, 21, 49, false},
                                                          {2, 2, 54.5, 21, 70.5, false},
                                                          {2, 2, 78, 21, 94, false},
                                                          {2, 24.15, 33, 34, 49, false},
                                                          {2, 24.15, 54.5, 34, 70.5, false},
                                                          {2, 24.15, 78, 34, 94, false},
                                                          {3, 2, 6, 77, 22, true},
                                                          {2, 57, 33, 77, 49, false},
                                                          {2, 57, 54.5, 77, 70.5, false},
                                                          {2, 57, 78, 77, 94, false},
                                                          {2, 81, 29, 85, 45, false},
                                                          {2, 89, 29, 92, 45, false},
                                                          {2, 96, 29, 99, 45, false},
                                                          {2, 84, 60, 98, 76, false},
                                                          {2, 93, 6, 99, 22, false}}};

bool Fits(QSize text, QSize cell) { return text.width() <= cell.width() && text.height() <= cell.height(); }
bool FitsStrictly(QSize text, QSize cell) { return text.width() < cell.width() && text.height() < cell.height(); }

} // namespace

int PrintRound(double value) { return static_cast<int>(std::nearbyint(value)); }

QSize PagesAcrossDown(int pagesIndex, TPrintOrientation orientation) {
  if (pagesIndex < 1 || pagesIndex > PosterChoices)
    return {1, 1};
  const TAcrossDown &p = PortraitPosters[pagesIndex - 1];
  return orientation == poPortrait ? QSize(p.Across, p.Down) : QSize(p.Down, p.Across);
}

float LegendFraction(TPrintOrientation sheet) { return sheet == poPortrait ? 0.0892857f : 0.12154696f; }

TPrintLayout LayOutPrint(QSize portraitSheet, TPrintOrientation chosen, int pagesIndex, const TEdges &rect) {
  TPrintLayout layout;
  const QSize acrossDown = PagesAcrossDown(pagesIndex, chosen);
  layout.Across = acrossDown.width();
  layout.Down = acrossDown.height();
  layout.PageCount = layout.Across * layout.Down;
  layout.Sheet = layout.Across == layout.Down ? chosen : Other(chosen);
  layout.Page = SheetIn(portraitSheet, layout.Sheet);
  layout.Margin = PrintRound(layout.Page.width() * 0.01);
  if (rect.Width() <= 0 || rect.Height() <= 0)
    return layout;
  if (pagesIndex < 1 || pagesIndex > PosterChoices)
    LayOutOnePage(layout, rect);
  else
    LayOutPoster(layout, rect);
  return layout;
}

bool AreaFitsOnePage(QSize sheet, const TEdges &rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0)
    return true;
  return double(sheet.width()) / rect.Width() >= 5 && double(sheet.height()) / rect.Height() >= 5;
}

unsigned BorderSides(int page, int across, int pageCount) {
  if (pageCount <= 1)
    return bsTop | bsRight | bsBottom | bsLeft;
  unsigned sides = 0;
  if (page <= across)
    sides |= bsTop;
  if (page % across == 0)
    sides |= bsRight;
  if (page > pageCount - across)
    sides |= bsBottom;
  if (across == 1 || page % across == 1)
    sides |= bsLeft;
  return sides;
}

QString TConnectorLabelCounter::Next() {
  const int letterIndex = FIssued / 10, digit = FIssued % 10;
  ++FIssued;
  // Past Z the letters go on from a, as the character codes of the lower case letters.
  const QChar letter = letterIndex < 26 ? QChar('A' + letterIndex) : QChar('a' + letterIndex - 26);
  return QString(letter) + QChar('0' + digit);
}

QPoint ConnectorLabelPosition(int side, QPoint crossing, const TPrintLayout &layout, int page, QSize text) {
  const TEdges &diagram = layout.Pages[size_t(page - 1)].Diagram;
  const int m = layout.Margin;
  const int alongX = PrintRound((crossing.x() - diagram.Left) * layout.Scale);
  const int alongY = PrintRound((crossing.y() - diagram.Top) * layout.Scale);
  switch (side) {
  case 1:
    return {alongX, m};
  case 2:
    return {layout.Page.width() - m - text.width(), alongY};
  case 3:
    return {alongX, layout.Page.height() - m - text.height()};
  default:
    return {m, alongY};
  }
}

TLegendFrame LegendFrameOf(QSize page, int margin, TPrintOrientation sheet) {
  TLegendFrame frame;
  frame.PrintableWidth = page.width() - 2 * margin;
  frame.PrintableHeight = page.height() - 2 * margin;
  frame.Height = PrintRound(frame.PrintableHeight * double(LegendFraction(sheet)));
  frame.Top = page.height() - margin - frame.Height;
  return frame;
}

QPoint LegendPoint(const TLegendFrame &frame, int margin, double xPercent, double yPercent) {
  return {PrintRound(frame.PrintableWidth * xPercent / 100 + margin), PrintRound(yPercent / 100 * frame.Height + frame.Top)};
}

std::vector<TLegendLine> LegendLines(TPrintOrientation sheet, int pageCount, int across) {
  const TLegendLine *lines = sheet == poPortrait ? PortraitLines : LandscapeLines;
  const size_t count = pageCount >= 2 && across >= 2 ? 14 : 13;
  return {lines, lines + count};
}

std::vector<TLegendCaption> LegendCaptions(TPrintOrientation sheet) {
  if (sheet == poPortrait)
    return {std::begin(PortraitCaptions), std::end(PortraitCaptions)};
  return {std::begin(LandscapeCaptions), std::end(LandscapeCaptions)};
}

std::array<TLegendCell, 15> LegendValueCells(TPrintOrientation sheet) {
  return sheet == poPortrait ? PortraitValues : LandscapeValues;
}

int LegendLargeFontSize(const TTextMeasure &measure, QSize cell) {
  int size = 12;
  if (Fits(measure(size), cell)) {
    while (Fits(measure(size + 1), cell))
      ++size;
    return size;
  }
  while (size > 1 && !FitsStrictly(measure(size), cell))
    --size;
  return size;
}

TLegendFonts LegendFontsFrom(int large) {
  TLegendFonts fonts;
  fonts.Large = large;
  fonts.Medium = PrintRound(large * 0.8);
  fonts.Small = PrintRound(fonts.Medium * 0.8);
  return fonts;
}

int FittedLegendFontSize(const TTextMeasure &measure, int startSize, QSize cell) {
  int size = std::max(startSize, 1);
  while (size > 1 && !Fits(measure(size), cell))
    --size;
  return size;
}

QSize LegendCellSize(const TLegendFrame &frame, const TLegendCell &cell) {
  return {PrintRound(frame.PrintableWidth * (cell.Right - cell.Left) / 100),
          PrintRound(frame.Height * (cell.Bottom - cell.Top) / 100)};
}

QSize LegendReferenceCell(const TLegendFrame &frame, TPrintOrientation sheet) {
  const TLegendCell &cell = sheet == poPortrait ? PortraitCaptions[0].Cell : LandscapeCaptions[1].Cell;
  return {PrintRound(frame.PrintableWidth * (cell.Right - cell.Left) / 100),
          PrintRound(frame.PrintableHeight * (cell.Bottom - cell.Top) / 100)};
}

TLegendTextPlace PlaceLegendText(const TLegendFrame &frame, int margin, const TLegendCell &cell, QSize text) {
  const QSize size = LegendCellSize(frame, cell);
  TLegendTextPlace place;
  place.Cell = QRect(LegendPoint(frame, margin, cell.Left, cell.Top), LegendPoint(frame, margin, cell.Right, cell.Bottom));
  int x = PrintRound(frame.PrintableWidth * cell.Left / 100 + margin);
  if (cell.Centred)
    x += (size.width() - text.width()) / 2;
  const int y = PrintRound(cell.Bottom * frame.Height / 100 + frame.Top) - PrintRound(text.height() * 0.75 + size.height() * 0.25);
  place.TopLeft = {x, y};
  return place;
}
