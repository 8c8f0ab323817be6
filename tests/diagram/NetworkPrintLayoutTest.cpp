/*
 * Checks the arithmetic behind printing a diagram on one sheet or on a poster of several, without
 * a printer or window. A sheet size, an orientation, a pages choice and a diagram area go into
 * LayOutPrint, and the resulting layout supplies scale, margin and per-page rectangles, which the
 * connector label test then passes on. Borders, legend geometry and legend font sizes are checked
 * from plain numbers. Most tests run a table of cases, so a new rule usually needs only a new row.
 */
#include "diagram/NetworkPrintLayout.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

// The expected figures are worked by hand from the layout rules on a printable sheet of 1000
// by 1400 pixels (margin 10 in portrait, 14 in landscape), rounding halves to even.

std::ostream &operator<<(std::ostream &os, const TEdges &e) {
  // Failure messages print the edges as left, top, right, bottom, the same order as the brace
  // lists of expected values, so the two can be compared directly.
  return os << "(" << e.Left << ", " << e.Top << ", " << e.Right << ", " << e.Bottom << ")";
}

namespace {

const QSize Sheet(1000, 1400);

} // namespace

// The chosen orientation describes the whole poster, not its sheets. In these cases a square grid
// (1 x 1, 2 x 2, 4 x 4) keeps the chosen orientation, while an uneven one turns the sheets: a
// portrait poster of 1 x 2 consists of two landscape sheets, one above the other.
TEST(NetworkPrintLayoutTest, PagesChoicesGiveAcrossDownAndTheSheetOrientation) {
  const struct {
    TPrintOrientation Chosen;
    int Index;
    int Across, Down;
    TPrintOrientation Sheet;
  } cases[] = {
      {poPortrait, 0, 1, 1, poPortrait},   {poLandscape, 0, 1, 1, poLandscape}, {poPortrait, 1, 1, 2, poLandscape},
      {poLandscape, 1, 2, 1, poPortrait},  {poPortrait, 2, 2, 2, poPortrait},   {poLandscape, 2, 2, 2, poLandscape},
      {poPortrait, 5, 2, 4, poLandscape},  {poLandscape, 5, 4, 2, poPortrait},  {poPortrait, 6, 4, 4, poPortrait},
      {poPortrait, 8, 1, 16, poLandscape}, {poLandscape, 8, 16, 1, poPortrait},
  };
  for (const auto &c : cases) {
    const TPrintLayout layout = LayOutPrint(Sheet, c.Chosen, c.Index, {0, 0, 1000, 1000});
    EXPECT_EQ(layout.Across, c.Across) << c.Index << " " << c.Chosen;
    EXPECT_EQ(layout.Down, c.Down) << c.Index << " " << c.Chosen;
    EXPECT_EQ(layout.PageCount, c.Across * c.Down);
    EXPECT_EQ(layout.Sheet, c.Sheet) << c.Index << " " << c.Chosen;
    // Sheet here is the portrait constant, not the case's member of the same name, so a landscape
    // page is its transpose, 1400 by 1000.
    EXPECT_EQ(layout.Page, c.Sheet == poPortrait ? Sheet : Sheet.transposed());
    EXPECT_EQ(layout.Margin, c.Sheet == poPortrait ? 10 : 14);
  }
}

TEST(NetworkPrintLayoutTest, OnePageIsCentredAboveTheLegend) {
  // W = 960, H = 1360 - round(0.0892857 x 1420) = 1233; scale = 1233 / 700; w = 881, h = 1233.
  const TPrintLayout layout = LayOutPrint(Sheet, poPortrait, 0, {0, 0, 500, 700});
  EXPECT_DOUBLE_EQ(layout.Scale, 1233.0 / 700);
  EXPECT_EQ(layout.PageCount, 1);
  EXPECT_EQ(layout.Pages[0].Printer, (TEdges{59, 20, 940, 1253})) << layout.Pages[0].Printer;
  EXPECT_EQ(layout.Pages[0].Diagram, (TEdges{-33, -11, 500, 700})) << layout.Pages[0].Diagram;
  EXPECT_EQ(layout.Pages[1], TPrintPageRec{});
}

// Pages are numbered from 1, along each row and then down. Neighbouring sheets share a diagram
// coordinate, so nothing is lost or repeated at a join: in the 2 x 2 poster a sheet covers 980 /
// 0.98 = 1000 units, page 1 runs from -11 to 989 and page 2 starts at 989.
TEST(NetworkPrintLayoutTest, PostersContinueFromSheetToSheet) {
  const struct {
    TPrintOrientation Chosen;
    int Index;
    TEdges Rect;
    double Scale;
    int Page;
    TEdges Printer, Diagram;
  } cases[] = {
      // 2 x 2 portrait: TW 1960, TH 2760 - 123 = 2637, scale 0.98.
      {poPortrait, 2, {0, 0, 2000, 2000}, 0.98, 1, {11, 349, 990, 1390}, {-11, -356, 989, 1052}},
      {poPortrait, 2, {0, 0, 2000, 2000}, 0.98, 2, {10, 349, 990, 1390}, {989, -356, 1989, 1052}},
      {poPortrait, 2, {0, 0, 2000, 2000}, 0.98, 3, {11, 10, 990, 1390}, {-11, 1052, 989, 2460}},
      {poPortrait, 2, {0, 0, 2000, 2000}, 0.98, 4, {10, 10, 990, 1390}, {989, 1052, 1989, 2460}},
      // 2 x 4 portrait on landscape sheets: TW 2744, TH 3888 - 118 = 3770, scale 2744 / 3000.
      {poPortrait, 5, {0, 0, 3000, 3000}, 2744.0 / 3000, 1, {15, 528, 1386, 986}, {-16, -577, 1484, 486}},
      {poPortrait, 5, {0, 0, 3000, 3000}, 2744.0 / 3000, 8, {14, 14, 1386, 986}, {1484, 2612, 2984, 3675}},
  };
  for (const auto &c : cases) {
    const TPrintLayout layout = LayOutPrint(Sheet, c.Chosen, c.Index, c.Rect);
    EXPECT_NEAR(layout.Scale, c.Scale, 1e-12);
    const TPrintPageRec &page = layout.Pages[size_t(c.Page - 1)];
    EXPECT_EQ(page.Printer, c.Printer) << "page " << c.Page << " " << page.Printer;
    EXPECT_EQ(page.Diagram, c.Diagram) << "page " << c.Page << " " << page.Diagram;
  }
}

// The limit is inclusive and applies to width and height separately: 200 x 5 = 1000 and 280 x 5 =
// 1400 still fit, 201 or 281 do not. The second case has the same size at another position, so the
// edges themselves must not matter.
TEST(NetworkPrintLayoutTest, AreaSmallEnoughFiveTimesEachWayFitsOnePage) {
  const struct {
    TEdges Rect;
    bool OnePage;
  } cases[] = {{{0, 0, 200, 280}, true}, {{50, 50, 250, 330}, true}, {{0, 0, 201, 100}, false}, {{0, 0, 100, 281}, false}};
  for (const auto &c : cases)
    EXPECT_EQ(AreaFitsOnePage(Sheet, c.Rect), c.OnePage) << c.Rect;
}

// A sheet draws only the sides that lie on the outside of the poster. Page 6 of a 4 x 4 poster is
// in the second row and second column, so it has none (bsTop * 0 is simply 0); page 8 ends that
// row and keeps its right side.
TEST(NetworkPrintLayoutTest, BorderSidesOutlineTheComposite) {
  const struct {
    int Page, Across, Count;
    unsigned Sides;
  } cases[] = {
      {1, 1, 1, bsTop | bsRight | bsBottom | bsLeft},
      {1, 2, 4, bsTop | bsLeft},
      {2, 2, 4, bsTop | bsRight},
      {3, 2, 4, bsBottom | bsLeft},
      {4, 2, 4, bsBottom | bsRight},
      {1, 1, 2, bsTop | bsRight | bsLeft},
      {2, 1, 2, bsBottom | bsRight | bsLeft},
      {6, 4, 16, bsTop * 0},
      {8, 4, 16, bsRight},
  };
  for (const auto &c : cases)
    EXPECT_EQ(BorderSides(c.Page, c.Across, c.Count), c.Sides) << c.Page << " of " << c.Count;
}

// Ten digits for each of 26 letters give 260 labels before lower case begins, so the 261st is a0.
// The case numbers count from 1 and the list from 0.
TEST(NetworkPrintLayoutTest, ConnectorLabelsRunFromA0ToZ9ThenLowerCase) {
  TConnectorLabelCounter counter;
  QStringList labels;
  for (int i = 0; i < 262; ++i)
    labels << counter.Next();
  const std::pair<int, const char *> cases[] = {{1, "A0"}, {10, "A9"}, {11, "B0"}, {260, "Z9"}, {261, "a0"}, {262, "a1"}};
  for (const auto &[n, label] : cases)
    EXPECT_EQ(labels[n - 1], label) << n;
  counter.Reset();
  EXPECT_EQ(counter.Next(), "A0");
}

// Sides are numbered 1 top, 2 right, 3 bottom, 4 left. The crossing fixes the position along the
// edge, and margin and text size fix the other coordinate. In portrait, 200 units down at scale
// 1.761 give y = 352, and a right-hand label starts at 1000 - 10 - 20 = 970.
TEST(NetworkPrintLayoutTest, ConnectorLabelsLieInsideTheMarginsOfEachEdge) {
  const QSize text(20, 12);
  for (const TPrintOrientation chosen : {poPortrait, poLandscape}) {
    const TPrintLayout layout = LayOutPrint(Sheet, chosen, 0, {0, 0, 500, 700});
    const TEdges &diagram = layout.Pages[0].Diagram;
    const QPoint crossing(diagram.Left + 100, diagram.Top + 200);
    const int m = layout.Margin, pw = layout.Page.width(), ph = layout.Page.height();
    const int x = int(std::nearbyint(100 * layout.Scale)), y = int(std::nearbyint(200 * layout.Scale));
    const std::pair<int, QPoint> cases[] = {
        {1, {x, m}}, {2, {pw - m - 20, y}}, {3, {x, ph - m - 12}}, {4, {m, y}}};
    for (const auto &[side, expected] : cases)
      EXPECT_EQ(ConnectorLabelPosition(side, crossing, layout, 1, text), expected) << side << " " << chosen;
    // A bottom label ends on the bottom margin line, above it.
    EXPECT_EQ(ConnectorLabelPosition(3, crossing, layout, 1, text).y() + text.height(), ph - m);
  }
}

// The extra line depends on the number of sheets across, not on the page count: two sheets one
// above the other keep 13 lines, two side by side get 14.
TEST(NetworkPrintLayoutTest, LegendHasThirteenLinesAndAFourteenthOnWidePosters) {
  const struct {
    TPrintOrientation Sheet;
    int Count, Across;
    size_t Lines;
  } cases[] = {{poPortrait, 1, 1, 13}, {poPortrait, 2, 1, 13}, {poPortrait, 2, 2, 14},
               {poLandscape, 2, 1, 13}, {poLandscape, 4, 2, 14}, {poLandscape, 16, 4, 14}};
  for (const auto &c : cases)
    EXPECT_EQ(LegendLines(c.Sheet, c.Count, c.Across).size(), c.Lines) << c.Count << " " << c.Across;
}

TEST(NetworkPrintLayoutTest, LegendGeometryFromTheSheet) {
  // Portrait: printable 980 by 1380; LH = round(1380 x 0.0892857) = 123, LT = 1400 - 10 - 123.
  const TLegendFrame frame = LegendFrameOf(Sheet, 10, poPortrait);
  EXPECT_EQ(frame.Height, 123);
  EXPECT_EQ(frame.Top, 1267);
  // Legend positions are percentages of the legend frame: 50 across gives 10 + 980 / 2 = 500, and
  // 100 down gives 1267 + 123 = 1390, the bottom margin line.
  EXPECT_EQ(LegendPoint(frame, 10, 50, 100), QPoint(500, 1390));
  EXPECT_EQ(LegendPoint(frame, 10, 0, 0), QPoint(10, 1267));
  // The title (value 7): cell 715 by 20, centred; a text of 200 by 20 pixels.
  const TLegendCell title = LegendValueCells(poPortrait)[6];
  EXPECT_EQ(LegendCellSize(frame, title), QSize(715, 20));
  const TLegendTextPlace place = PlaceLegendText(frame, 10, title, {200, 20});
  EXPECT_EQ(place.TopLeft, QPoint(282, 1296));
  // Landscape: printable 1372 by 972; LH = round(972 x 0.12154696) = 118.
  const TLegendFrame wide = LegendFrameOf(Sheet.transposed(), 14, poLandscape);
  EXPECT_EQ(wide.Height, 118);
  EXPECT_EQ(wide.Top, 1000 - 14 - 118);
  // The reference caption is measured against the printable page height.
  EXPECT_EQ(LegendReferenceCell(frame, poPortrait), QSize(784, 221));
  EXPECT_EQ(LegendReferenceCell(wide, poLandscape), QSize(274, 204));
}

// Height never limits these cases, as even 20 points are only 40 pixels high, so width alone
// decides. An exact fit is accepted at 120 and 200, yet a cell of 100 expects 9 although 10 points
// would measure exactly 100. Derived sizes and searches must not fall below 1.
TEST(NetworkPrintLayoutTest, LegendFontSizesFitTheirCells) {
  // A text 10 pixels wide and 2 high per point.
  const TTextMeasure measure = [](int points) { return QSize(10 * points, 2 * points); };
  const struct {
    QSize Cell;
    int Large;
  } cases[] = {{{125, 100}, 12}, {{200, 100}, 20}, {{120, 100}, 12}, {{100, 100}, 9}, {{5, 100}, 1}};
  for (const auto &c : cases)
    EXPECT_EQ(LegendLargeFontSize(measure, c.Cell), c.Large) << c.Cell.width();
  const std::pair<int, TLegendFonts> fonts[] = {{12, {12, 10, 8}}, {9, {9, 7, 6}}, {1, {1, 1, 1}}};
  for (const auto &[large, expected] : fonts) {
    const TLegendFonts f = LegendFontsFrom(large);
    EXPECT_EQ(f.Medium, expected.Medium) << large;
    EXPECT_EQ(f.Small, expected.Small) << large;
  }
  EXPECT_EQ(FittedLegendFontSize(measure, 12, {125, 100}), 12);
  EXPECT_EQ(FittedLegendFontSize(measure, 12, {95, 100}), 9);
  // A title that does not fit even at one point stops there (and is clipped to its cell).
  const TTextMeasure never = [](int points) { return QSize(1000 + points, 10); };
  EXPECT_EQ(FittedLegendFontSize(never, 12, {100, 100}), 1);
  EXPECT_EQ(LegendLargeFontSize(never, {100, 100}), 1);
}
