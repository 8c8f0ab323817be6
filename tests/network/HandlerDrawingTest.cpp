#include "network/BusSection.h"
#include "network/Busbar.h"
#include "network/Cable.h"
#include "network/ElementDraw.h"
#include "network/SeriesElement.h"
#include "network/Switch.h"
#include "network/ViewingOptions.h"

#include "tests/support/ElementHandlerFixture.h"

#include "foundation/ProgramSettings.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// Windows colour values: red in the low byte.
constexpr int32_t Red = 0x0000FF;
constexpr int32_t Blue = 0xFF0000;
constexpr int32_t White = 0xFFFFFF;

// A small network drawn through its handlers the way the diagram walks draw it: two 11 kV
// bars joined by a line, a dashed cable and a bus section, and two 0.4 kV bars joined by a
// series capacitor; a closed switch at the line's lower end and an open air breaker with a
// shunt trip and a trip unit at the cable's; a grid infeed, a transformer, a motor, a load and a
// wind turbine.
class HandlerDrawingTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    saved = std::make_tuple(ProgramSettings.WindowColour, DrawingSettings.CableStyle, ElementDrawState().PrintUsingVectors);
    ProgramSettings.WindowColour = White;
    for (int variant = 0; variant < 2; ++variant)
      AddSymbol(tcBusSection, variant, 16, 16);
    for (int kind = 0; kind < TSeriesElement::KindCount; ++kind)
      AddSymbol(tcSeriesElement, kind, 12, 16);
    for (int block = 0; block < TSwitch::StatusBlockCount; ++block)
      AddSymbol(tcSwitch, block, 16, 16);
    AddOneBusbarSymbols();
    UseStandardHandlers();
    AddBusbar(1, {100, 100}, 400, 6, 11);
    AddBusbar(2, {100, 300}, 400, 6, 11);
    AddBusbar(3, {100, 500}, 400, 6, 0.4);
    AddBusbar(4, {600, 400}, 6, 200, 0.4);
    for (int32_t seq = 1; seq <= 4; ++seq) {
      Load(tcBusbar, seq);
      headers.FindElement(tcBusbar, seq)->Colour = seq <= 2 ? Red : Blue;
    }
    AddBranch(tcLine, 1, 1, 2, {{150, 100}, {150, 300}});
    AddBranch(tcCable, 1, 1, 2, {{250, 100}, {250, 200}, {280, 200}, {280, 300}});
    AddBranch(tcBusSection, 1, 1, 2, {{400, 100}, {400, 300}});
    AddBranch(tcSeriesElement, 1, 3, 4, {{450, 500}, {450, 450}, {600, 450}}, 1, 2);
    for (auto [tc, seq] : {std::pair{tcLine, 1}, {tcCable, 1}, {tcBusSection, 1}, {tcSeriesElement, 1}})
      Load(tc, seq);
    AppendEd(tcSwitch, 1, "SW1", 2, 0, {}, {{"INTVAL1", 1}, {"INTVAL3", 0}, {"PARENTTC", tcLine}, {"PARENTSEQ", 1}});
    AppendGr(tcSwitch, 1, {150, 292}, {}, {{"ORIENTATION", 3}});
    AppendEd(tcSwitch, 2, "CB2", 2, 0, {},
             {{"INTVAL1", 0}, {"INTVAL3", 1}, {"INTVAL4", 1}, {"INTVAL5", 2}, {"PARENTTC", tcCable}, {"PARENTSEQ", 1}});
    AppendGr(tcSwitch, 2, {280, 292}, {}, {{"ORIENTATION", 3}});
    Load(tcSwitch, 1);
    Load(tcSwitch, 2);
    // A grid infeed above bar 1, a motor and a load below bar 3, a wind turbine right of bar 4.
    AppendEd(tcSynchronousMachine, 1, "GRID", 1, 0, {}, {{"INTVAL1", 1}, {"INTVAL4", 10}});
    AppendGr(tcSynchronousMachine, 1, {0, 0}, {{480, 100}, {480, 60}});
    AppendEd(tcInductionMachine, 1, "M1", 3, 0, {}, {{"INTVAL1", 1}, {"KEY2CODE", 65537}});
    AppendGr(tcInductionMachine, 1, {0, 0}, {{200, 500}, {200, 540}});
    AppendEd(tcShunt, 1, "LOAD", 3, 0, {{"VERSION", 13}}, {{"INTVAL2", 0}, {"INTVAL3", 6}});
    AppendGr(tcShunt, 1, {0, 0}, {{350, 500}, {350, 540}});
    AppendEd(tcWindTurbineGenerator, 1, "WT1", 4, 0);
    AppendGr(tcWindTurbineGenerator, 1, {0, 0}, {{603, 420}, {640, 420}});
    // A delta-star transformer between bars 1 and 2: its layout square at (426, 176).
    AppendEd(tcTransformer, 1, "TX1", 0, 0, {}, {{"INTVAL2", 2}});
    AppendEd(tcWinding1, 1, "", 1, 0, {}, {{"INTVAL1", 3}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}});
    AppendEd(tcWinding2, 1, "", 2, 0, {}, {{"INTVAL1", 1}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}});
    AppendGr(tcTransformer, 1, {426, 176}, {});
    AppendGr(tcWinding1, 1, {0, 0}, {{450, 176}, {450, 100}});
    AppendGr(tcWinding2, 1, {0, 0}, {{450, 224}, {450, 300}});
    for (int32_t tc : {tcSynchronousMachine, tcInductionMachine, tcShunt, tcWindTurbineGenerator, tcTransformer,
                       tcWinding1, tcWinding2})
      Load(tc, 1);
  }

  // The symbols of the one-busbar elements, each at the end of its lead, turned to it.
  static void ExpectOneBusbarSymbols(const QImage &image, double zoom) {
    for (QRect symbol : {QRect(465, 30, 30, 30), QRect(185, 540, 30, 30), QRect(340, 540, 20, 20),
                         QRect(640, 405, 30, 30)})
      EXPECT_GT(Ink(image, symbol, zoom), 0) << zoom << " symbol at " << symbol.x() << "," << symbol.y();
    // The transformer's two winding circles, their connection symbols and their lines.
    for (QRect winding : {QRect(437, 181, 26, 3), QRect(437, 216, 26, 3), QRect(445, 188, 10, 10),
                          QRect(445, 202, 10, 10), QRect(449, 120, 2, 40), QRect(449, 240, 2, 40)})
      EXPECT_GT(Ink(image, winding, zoom), 0) << zoom << " winding at " << winding.x() << "," << winding.y();
  }
  void TearDown() override {
    std::tie(ProgramSettings.WindowColour, std::ignore, ElementDrawState().PrintUsingVectors) = saved;
    DrawingSettings.CableStyle = std::get<1>(saved);
    ElementHandlerTest::TearDown();
  }

  // Every element with a header, through its handler. A canvas clipped to the whole image draws
  // the same, but leaves no pixel to be written except through the canvas.
  void Draw(QImage &image, double zoom, bool print, QPoint origin = {}, bool clipped = false) {
    QPainter canvas(&image);
    if (clipped)
      canvas.setClipRect(image.rect());
    for (int i = 0; i < drawn.Count(); ++i) {
      TDrawElementRec &rec = *drawn.GetItem(i);
      const TElementHeaderRec *header = headers.FindElement(rec.Typecode, rec.SeqNo);
      TElement *handler = ElementHandler(rec.Typecode);
      if (!header || !handler)
        continue;
      if (print)
        handler->PrintElement(rec, *header, false, origin, zoom, canvas);
      else
        handler->DrawElement(rec, *header, false, origin, zoom, canvas);
    }
  }

  static QImage Blank(double zoom) {
    QImage image(int(700 * zoom), int(650 * zoom), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(ColourToRgb(White)));
    return image;
  }

  // Beside the test program, in the build folder, for a person to look at.
  static void Keep(const QImage &image, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../renders";
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
  }

  static QRgb Rgb(int32_t colour) { return ColourToRgb(colour) | 0xFF000000; }

  // Each busbar's name stands left of the bar's start; none stands at the page's corner.
  static void ExpectNamesBesideTheBars(const QImage &image, double zoom) {
    for (QPoint bar : {QPoint(100, 100), QPoint(100, 300), QPoint(100, 500), QPoint(600, 400)}) {
      const QRect beside(bar - QPoint(BusbarLabelWidth, 0), QSize(BusbarLabelWidth, BusbarLabelHeight));
      EXPECT_GT(Ink(image, beside, zoom), 0) << zoom << " bar at " << bar.x() << "," << bar.y();
    }
    EXPECT_EQ(Ink(image, QRect(0, 0, 40, 40), zoom), 0) << zoom;
  }

  // The pixels that are not background in a rectangle of diagram units.
  static int Ink(const QImage &image, const QRect &area, double zoom) {
    int ink = 0;
    for (int y = RoundHalfEven(area.top() * zoom); y < RoundHalfEven((area.bottom() + 1) * zoom); ++y)
      for (int x = RoundHalfEven(area.left() * zoom); x < RoundHalfEven((area.right() + 1) * zoom); ++x)
        ink += image.pixel(x, y) == Rgb(White) ? 0 : 1;
    return ink;
  }

  std::tuple<int32_t, bool, bool> saved;
};

TEST_F(HandlerDrawingTest, ScreenDrawingShowsTheNetworkAndASecondDrawingErasesIt) {
  DrawingSettings.CableStyle = true;
  for (double zoom : {1.0, 0.5}) {
    QImage image = Blank(zoom);
    const QImage blank = image;
    Draw(image, zoom, false);
    Keep(image, QString("handlers-screen-zoom%1").arg(int(zoom * 100)));
    const auto at = [&](int x, int y) { return image.pixel(RoundHalfEven(x * zoom), RoundHalfEven(y * zoom)); };
    // Over a white background the exclusive-or shows each element in its own colour.
    EXPECT_EQ(at(300, 100), Rgb(Red)) << zoom;  // bar 1
    EXPECT_EQ(at(300, 500), Rgb(Blue)) << zoom; // bar 3
    EXPECT_EQ(at(600, 550), Rgb(Blue)) << zoom; // the vertical bar 4
    EXPECT_EQ(at(150, 200), Rgb(Red)) << zoom;  // the line
    EXPECT_EQ(at(560, 450), Rgb(Blue)) << zoom; // the series element's line beyond its symbol
    // The line leaves a gap for the symbol: nothing at the symbol's centre.
    EXPECT_EQ(at(525, 450), Rgb(White)) << zoom;
    // The switches' blocks beside the bar, the open breaker's bar and its decorations.
    EXPECT_GT(Ink(image, QRect(142, 278, 2, 12), zoom), 0) << zoom;
    // The open breaker's bar is as wide as the zoom rounds to: none at half size.
    EXPECT_EQ(Ink(image, QRect(287, 266, 3, 6), zoom) > 0, zoom == 1.0) << zoom;
    EXPECT_GT(Ink(image, QRect(289, 276, 11, 16), zoom), 0) << zoom;
    EXPECT_EQ(at(480, 80), Rgb(Red)) << zoom; // the grid infeed's lead
    ExpectOneBusbarSymbols(image, zoom);
    if (zoom == 1.0)
      ExpectNamesBesideTheBars(image, zoom);
    Draw(image, zoom, false);
    EXPECT_EQ(image, blank) << zoom;
  }
}

TEST_F(HandlerDrawingTest, PrintDrawsOpaqueInkInEachElementsColour) {
  DrawingSettings.CableStyle = false;
  for (auto [zoom, vectors] : {std::pair{1.0, false}, {0.5, true}}) {
    ElementDrawState().PrintUsingVectors = vectors;
    QImage image = Blank(zoom);
    Draw(image, zoom, true);
    Keep(image, QString("handlers-print-zoom%1").arg(int(zoom * 100)));
    const auto at = [&](int x, int y) { return image.pixel(RoundHalfEven(x * zoom), RoundHalfEven(y * zoom)); };
    EXPECT_EQ(at(300, 100), Rgb(Red)) << zoom;
    EXPECT_EQ(at(150, 200), Rgb(Red)) << zoom;
    EXPECT_EQ(at(280, 250), Rgb(Red)) << zoom; // the cable, solid now
    EXPECT_EQ(at(300, 500), Rgb(Blue)) << zoom;
    EXPECT_EQ(at(560, 450), Rgb(Blue)) << zoom;
    EXPECT_GT(Ink(image, QRect(142, 278, 2, 12), zoom), 0) << zoom;
    EXPECT_GT(Ink(image, QRect(289, 276, 11, 16), zoom), 0) << zoom;
    EXPECT_EQ(at(350, 520), Rgb(Blue)) << zoom; // the load's lead
    ExpectOneBusbarSymbols(image, zoom);
    ExpectNamesBesideTheBars(image, zoom);
  }
}

// Lines written straight into the screen image give the picture the canvas gives, also where
// the diagram runs off the image.
TEST_F(HandlerDrawingTest, ScreenDrawingIsTheSameWrittenDirectlyOrThroughTheCanvas) {
  for (bool dashed : {false, true})
    for (double zoom : {1.0, 0.5, 0.25})
      for (QPoint origin : {QPoint(0, 0), QPoint(260, 170), QPoint(-90, -40)}) {
        DrawingSettings.CableStyle = dashed;
        QImage direct = Blank(zoom), throughCanvas = Blank(zoom);
        Draw(direct, zoom, false, origin);
        Draw(throughCanvas, zoom, false, origin, true);
        EXPECT_EQ(direct, throughCanvas) << zoom << " " << origin.x() << "," << origin.y() << " " << dashed;
      }
}

// A selected line or cable is drawn in white by exclusive-or, not in black ink: the editor
// erases a selected element by drawing it again, which ink could not undo.
TEST_F(HandlerDrawingTest, SelectedLinesAndCablesAreErasedByASecondDrawing) {
  DrawingSettings.CableStyle = false;
  for (auto [tc, seq] : {std::pair{tcLine, 1}, {tcCable, 1}}) {
    QImage image = Blank(1.0);
    const QImage blank = image;
    TDrawElementRec &rec = *drawn.FindElement(tc, seq);
    const TElementHeaderRec &header = *headers.FindElement(tc, seq);
    {
      QPainter canvas(&image);
      ElementHandler(tc)->DrawElement(rec, header, true, QPoint(0, 0), 1.0, canvas);
    }
    EXPECT_EQ(image.pixel(tc == tcLine ? 150 : 280, 250), qRgb(0, 0, 0)) << tc; // white over white
    {
      QPainter canvas(&image);
      ElementHandler(tc)->DrawElement(rec, header, true, QPoint(0, 0), 1.0, canvas);
    }
    EXPECT_EQ(image, blank) << tc;
  }
}

TEST_F(HandlerDrawingTest, DashedCableLeavesGapsAndALineNeverDoes) {
  QImage image = Blank(1.0);
  DrawingSettings.CableStyle = true;
  Draw(image, 1.0, false);
  int cableInk = 0, lineInk = 0;
  for (int y = 110; y < 190; ++y) {
    cableInk += image.pixel(250, y) == Rgb(Red) ? 1 : 0;
    lineInk += image.pixel(150, y) == Rgb(Red) ? 1 : 0;
  }
  EXPECT_EQ(lineInk, 80);
  EXPECT_GT(cableInk, 20);
  EXPECT_LT(cableInk, 60);
}

} // namespace
