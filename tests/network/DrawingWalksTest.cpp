#include "netdb/core/NetworkTableSet.h"
#include "network/DrawingWalks.h"

#include "foundation/ConfigTable.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "network/Element.h"
#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/SymbolCatalogue.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

// What the handlers were asked to draw, in order: "draw 6/2", "print 1/4", "labels 2/1/3".
QStringList &Calls() {
  static QStringList calls;
  return calls;
}

QString Key(const TDrawElementRec &rec) { return QString("%1/%2").arg(rec.Typecode).arg(rec.SeqNo); }

// Records what it is asked to draw, and any element drawn with another's header; the element
// with sequence number 99 fails to draw.
class TRecordingElement : public TElement {
public:
  using TElement::TElement;
  void DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool, const QPoint &, double,
                   QPainter &) override {
    if (rec.SeqNo == 99)
      throw EElement("no symbol");
    Calls() << "draw " + Key(rec);
    if (header.Typecode != rec.Typecode || header.SeqNo != rec.SeqNo)
      Calls() << "with the header of " + QString("%1/%2").arg(header.Typecode).arg(header.SeqNo);
  }
  void PrintElement(TDrawElementRec &rec, const TElementHeaderRec &, bool, const QPoint &, double, QPainter &) override {
    Calls() << "print " + Key(rec);
  }
  void DrawResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &, bool, int label, const QPoint &, double,
                        QPainter &) override {
    Calls() << QString("labels %1/%2").arg(Key(rec)).arg(label);
  }
};

constexpr int32_t Kinds[] = {1, 2, 5, 6, 11, 128};

QImage WhiteImage() {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

} // namespace

class DrawingWalksTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    const QString config = Root() + "/configdb";
    QDir().mkpath(config);
    TSession::Default().AddAlias(QString(ConfigDBAlias), config);
    TDatabase(config).CreateTable(SymbolTableName, SymbolTableSchema());
    for (int32_t tc : Kinds)
      SetElementFactory(tc, [](int32_t code) { return std::make_unique<TRecordingElement>(code); });
    InitElements();
    Calls().clear();
  }
  void TearDown() override {
    FreeElements();
    TSession::Default().DeleteAlias(QString(ConfigDBAlias));
    TempEnvTest::TearDown();
  }

  // An element drawn in the window; withHeader false leaves it out of the window.
  TElementHeaderRec *Add(int32_t tc, int32_t seq, int32_t variant = 0, bool withHeader = true, QPoint at = {}) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->SymbolX = at.x();
    rec->SymbolY = at.y();
    drawn.Insert(std::move(rec));
    if (!withHeader)
      return nullptr;
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tc;
    header->SeqNo = seq;
    header->SymbolVariant = variant;
    return headers.Insert(std::move(header));
  }

  QStringList Printed() {
    Calls().clear();
    DrawNetworkForPrint(network, canvas, false, {}, 1.0, links, headers);
    QStringList printed = Calls().filter("print ");
    return printed;
  }

  TDrawRecordCollection drawn;
  THeaderCollection headers;
  TProtLinkColl links;
  TViewingOptions options;
  TNetworkDrawing network{drawn, options, nullptr};
  QImage image = WhiteImage();
  QPainter canvas{&image};
  TRecordedMessageBoxes boxes;
};

TEST_F(DrawingWalksTest, PrintingDrawsInLayerOrder) {
  Add(1, 1);
  Add(1, 2, 0, false);
  Add(2, 1);
  Add(5, 1);
  Add(6, 1, 0);  // open
  Add(6, 2, 1);  // closed
  Add(6, 3, 4);  // closed
  Add(11, 1, 0); // beneath
  Add(11, 2, 2); // above
  Add(11, 3, 7); // above
  Add(11, 4, 1)->ProtectionByte2 = 2; // stacked under another device: drawn by that one
  Add(128, 1);
  EXPECT_EQ(Printed(), (QStringList{"print 11/1", "print 6/2", "print 6/3", "print 5/1", "print 1/1", "print 2/1",
                                    "print 6/1", "print 11/2", "print 11/3", "print 128/1"}));
}

TEST_F(DrawingWalksTest, ScreenDrawingGivesEachElementItsOwnHeaderWhereverTheWindowsHeadersDiffer) {
  Add(1, 1);
  Add(1, 2, 0, false);
  Add(1, 3, 0, true, {5000, 5000}); // beyond the visible part below
  Add(1, 4);
  Add(2, 2);
  // A header of the window whose element has no drawn record.
  auto orphan = std::make_unique<TElementHeaderRec>();
  orphan->Typecode = 2;
  orphan->SeqNo = 1;
  headers.Insert(std::move(orphan));
  const QRect visible(-100, -100, 1000, 1000);
  DrawNetwork(network, canvas, headers, {}, 1.0, links);
  EXPECT_EQ(Calls(), (QStringList{"draw 1/1", "draw 1/3", "draw 1/4", "draw 2/2"}));
  Calls().clear();
  DrawNetwork(network, canvas, headers, {}, 1.0, links, &visible);
  EXPECT_EQ(Calls(), (QStringList{"draw 1/1", "draw 1/4", "draw 2/2"}));
}

TEST_F(DrawingWalksTest, ScreenDrawingSkipsElementsOutsideTheWindowAndGoesOnAfterAFailure) {
  Add(1, 1);
  Add(1, 2, 0, false);
  Add(1, 99);
  Add(2, 1);
  DrawNetwork(network, canvas, headers, {}, 1.0, links);
  EXPECT_EQ(Calls(), (QStringList{"draw 1/1", "draw 2/1"}));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("WalkDraw"));
  EXPECT_TRUE(boxes.Texts()[0].contains("Error in draw iteration procedure, typecode - 1 sequence number - 99"));
}

struct FlashCase {
  uint8_t Flags;
  QStringList Expected;
};

class FlashWalkTest : public DrawingWalksTest, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashWalkTest, FlashMarksSayWhatFlashes) {
  TElementHeaderRec *header = Add(2, 1);
  header->DisplayFlags = GetParam().Flags | dfOverloaded;
  header->ResultTexts[0] = QStringList{"1.2 kA"};
  header->ResultTexts[2] = QStringList{"90 %"};
  FlashDrawNetwork(network, canvas, headers, {}, 1.0);
  EXPECT_EQ(Calls(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Marks, FlashWalkTest,
                         ::testing::Values(FlashCase{0, {}},
                                           FlashCase{dfFlashElement, {"draw 2/1", "labels 2/1/1", "labels 2/1/3"}},
                                           FlashCase{dfFlashResults, {"labels 2/1/1", "labels 2/1/3"}},
                                           FlashCase{dfFlashElement | dfFlashResults, {"draw 2/1"}}));

TEST_F(DrawingWalksTest, WalksPublishTheViewingOptions) {
  options.ResultFontName = "Tahoma";
  options.DirectionArrows = false;
  options.ProtMarker = false;
  DrawNetwork(network, canvas, headers, {}, 1.0, links);
  EXPECT_EQ(ElementDrawState().LabelFontName, "Tahoma");
  EXPECT_FALSE(ElementDrawState().DirectionArrows);
  EXPECT_FALSE(DrawingSettings.ProtMarker);
}

class ProtectionLinkWalkTest : public DrawingWalksTest {
protected:
  void SetUp() override {
    DrawingWalksTest::SetUp();
    FSaved = {ProgramSettings.ProtLinkColour, ProgramSettings.ProtLinkWidth};
    ProgramSettings.ProtLinkColour = 0x0000FF;
    ProgramSettings.ProtLinkWidth = 2;
    Add(6, 1, 1, true, {150, 50});
    Add(11, 1, 0, true, {20, 50});
    links.AddLink(1, 2, 7, 6, 1, true);
  }
  void TearDown() override {
    ProgramSettings.ProtLinkColour = FSaved.first;
    ProgramSettings.ProtLinkWidth = FSaved.second;
    DrawingWalksTest::TearDown();
  }
  // The colour halfway along the link at the zoom.
  QRgb Midway(double zoom) const { return image.pixel(int(85 * zoom), int(50 * zoom)); }
  std::pair<int32_t, int32_t> FSaved;
};

TEST_F(ProtectionLinkWalkTest, LinksAreDrawnFromZoomPointSixOn) {
  DrawNetwork(network, canvas, headers, {}, 0.59, links);
  EXPECT_EQ(Midway(0.59), qRgb(255, 255, 255));
  DrawNetwork(network, canvas, headers, {}, 0.6, links);
  EXPECT_EQ(Midway(0.6), qRgb(255, 0, 0));
}

TEST_F(ProtectionLinkWalkTest, OnlyShownLinksArePrintedAndMonochromeInBlack) {
  links.SetAllShown(false);
  DrawNetworkForPrint(network, canvas, true, {}, 1.0, links, headers);
  EXPECT_EQ(Midway(1.0), qRgb(255, 255, 255));
  links.SetAllShown(true);
  DrawNetworkForPrint(network, canvas, true, {}, 1.0, links, headers);
  EXPECT_EQ(Midway(1.0), qRgb(0, 0, 0));
}

// What the window's repaint tests against the visible area: a line is where its points are,
// even when its symbol place is the diagram's corner, and its labels are taken in.
TEST(DrawnAreaTest, LineIsWhereItsPointsAreAndItsLabelsReach) {
  const TElement handler(tcLine);
  TDrawElementRec line;
  line.Typecode = tcLine;
  line.PointList = TPointList{};
  (*line.PointList)[0] = {5000, 4000};
  (*line.PointList)[1] = {5000, 4600};
  line.LineSections = 1;
  const QRect corner(0, 0, 1000, 800), beside(5200, 4300, 400, 400);
  EXPECT_FALSE(DrawnArea(handler, line).intersects(corner));
  EXPECT_TRUE(DrawnArea(handler, line).intersects(beside));
  line.IdX = 300;
  line.IdY = 300;
  EXPECT_TRUE(DrawnArea(handler, line).intersects(corner));
}
