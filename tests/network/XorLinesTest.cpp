#include "network/XorLines.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t Ink = 0x123456;
constexpr int Width = 40, Height = 30;

QImage White() {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The screen pen of the element drawings: opaque, flat caps, mitred joins, exclusive-or.
void ScreenPen(QPainter &canvas, int width, bool cosmetic) {
  QPen pen(QColor::fromRgb(Ink));
  pen.setWidth(width);
  pen.setCosmetic(cosmetic);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setPen(pen);
}

// What the raster engine draws for the polyline, and what the direct writing draws.
std::pair<QImage, QImage> BothPolylines(const std::vector<QPoint> &points) {
  QImage engine = White(), direct = White();
  {
    QPainter canvas(&engine);
    ScreenPen(canvas, 1, true);
    canvas.drawPolyline(points.data(), int(points.size()));
  }
  QPainter canvas(&direct);
  EXPECT_TRUE(XorAxisPolyline(canvas, points.data(), int(points.size()), Ink));
  canvas.end();
  return {engine, direct};
}

std::string Describe(const std::vector<QPoint> &points) {
  std::string text;
  for (const QPoint &p : points)
    text += "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ") ";
  return text;
}

TEST(XorLinesTest, PolylinesAlongTheAxesMatchTheRasterEnginePixelForPixel) {
  const std::vector<std::vector<QPoint>> cases = {
      {{2, 2}, {9, 2}},                                   // one segment, either way
      {{9, 2}, {2, 2}},
      {{2, 2}, {2, 6}, {8, 6}, {8, 10}},                  // a line's usual dog-leg
      {{8, 10}, {8, 6}, {2, 6}, {2, 2}},
      {{2, 2}, {8, 2}, {8, 8}, {2, 8}},                   // three sides: the last corner is filled
      {{2, 12}, {9, 12}, {3, 12}},                        // straight back over itself
      {{9, 12}, {2, 12}, {7, 12}},
      {{5, 5}, {5, 5}, {5, 9}, {5, 9}, {12, 9}},          // repeated points
      {{3, 3}, {4, 3}, {4, 4}, {3, 4}, {3, 6}},           // one-pixel segments
      {{8, 1}, {11, 1}, {7, 1}, {7, 5}},                  // back past the start, then down
      {{18, 2}, {18, 1}, {18, 2}, {18, 4}},               // a one-pixel turn back left empty
      {{0, 0}, {Width - 1, 0}, {Width - 1, Height - 1}},  // along the image's edges
      {{-30, 5}, {10, 5}, {10, 50}, {20, 50}, {20, 8}},   // out across the edges and back
      {{5, -1}, {5, 4}, {Width + 1, 4}, {Width + 1, 9}, {3, 9}},  // along the rows and columns beyond
      {{-500, -500}, {-500, 12}, {8, 12}, {8, 0}},        // starting far off the image
  };
  for (const auto &points : cases) {
    const auto [engine, direct] = BothPolylines(points);
    EXPECT_EQ(engine, direct) << Describe(points);
  }
  // Any open polyline along the axes, on the image and beyond its edges.
  std::mt19937 random(20261214);
  const auto near = [&](int extent) { return int(random() % unsigned(extent + 40)) - 20; };
  for (int n = 0; n < 4000; ++n) {
    std::vector<QPoint> points{{near(Width), near(Height)}};
    for (int k = 1 + int(random() % 5); k > 0; --k) {
      QPoint p = points.back();
      const int step = int(random() % 41) - 20;
      if (random() % 2)
        p.rx() += step;
      else
        p.ry() += step;
      points.push_back(p);
    }
    if (points.front() == points.back())
      continue;
    const auto [engine, direct] = BothPolylines(points);
    ASSERT_EQ(engine, direct) << Describe(points);
  }
}

TEST(XorLinesTest, WideLinesAlongTheAxesMatchTheRasterEngine) {
  for (int width = 1; width <= 7; ++width)
    for (auto [from, to] : {std::pair{QPoint(5, 10), QPoint(30, 10)}, {QPoint(30, 10), QPoint(5, 10)},
                            {QPoint(20, 4), QPoint(20, 25)}, {QPoint(20, 25), QPoint(20, 4)},
                            {QPoint(0, 3), QPoint(Width, 3)}, {QPoint(7, 7), QPoint(7, 7)}}) {
      QImage engine = White(), direct = White();
      {
        QPainter canvas(&engine);
        ScreenPen(canvas, width, false);
        canvas.drawLine(from, to);
      }
      QPainter canvas(&direct);
      EXPECT_TRUE(XorAxisLine(canvas, from, to, width, Ink));
      canvas.end();
      EXPECT_EQ(engine, direct) << width << " " << Describe({from, to});
    }
}

// Where the pixels cannot be told in advance, nothing is drawn and the caller is told.
TEST(XorLinesTest, DrawsNothingWhereTheCanvasMustDraw) {
  const auto refused = [](const std::function<bool(QPainter &)> &draw, const std::function<void(QPainter &)> &setUp,
                          QImage::Format format) {
    QImage image = White().convertToFormat(format);
    const QImage before = image.copy();
    QPainter canvas(&image);
    setUp(canvas);
    const bool drawn = draw(canvas);
    canvas.end();
    return !drawn && image == before;
  };
  const auto plain = [](QPainter &) {};
  const std::vector<std::pair<const char *, std::vector<QPoint>>> shapes = {
      {"a slanting segment", {{2, 2}, {9, 5}}},
      {"a closed polyline", {{2, 2}, {8, 2}, {8, 8}, {2, 2}}},
  };
  for (const auto &[what, points] : shapes)
    EXPECT_TRUE(refused([&](QPainter &c) { return XorAxisPolyline(c, points.data(), int(points.size()), Ink); },
                        plain, QImage::Format_RGB32))
        << what;
  const auto wide = [](QPoint from, QPoint to, int width) {
    return [=](QPainter &c) { return XorAxisLine(c, from, to, width, Ink); };
  };
  EXPECT_TRUE(refused(wide({2, 2}, {9, 5}, 1), plain, QImage::Format_RGB32)) << "a slanting line";
  EXPECT_TRUE(refused(wide({Width, 4}, {Width, 4}, 1), plain, QImage::Format_RGB32)) << "a dot off the image";
  EXPECT_TRUE(refused(wide({5, 1}, {20, 1}, 5), plain, QImage::Format_RGB32)) << "a band leaving the image";

  const std::vector<QPoint> dogLeg = {{2, 2}, {2, 6}, {8, 6}};
  const std::vector<std::tuple<const char *, std::function<void(QPainter &)>, QImage::Format>> canvases = {
      {"a clipped canvas", [](QPainter &c) { c.setClipRect(0, 0, 5, 5); }, QImage::Format_RGB32},
      {"a moved canvas", [](QPainter &c) { c.translate(1, 0); }, QImage::Format_RGB32},
      {"a translucent canvas", [](QPainter &c) { c.setOpacity(0.5); }, QImage::Format_RGB32},
      {"an image with an alpha channel", plain, QImage::Format_ARGB32_Premultiplied},
  };
  for (const auto &[what, setUp, format] : canvases) {
    EXPECT_TRUE(refused([&](QPainter &c) { return XorAxisPolyline(c, dogLeg.data(), int(dogLeg.size()), Ink); },
                        setUp, format))
        << what;
    EXPECT_TRUE(refused(wide({2, 6}, {8, 6}, 3), setUp, format)) << what;
  }
}

} // namespace
