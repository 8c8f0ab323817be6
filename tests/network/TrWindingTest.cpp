#include "network/TrWinding.h"

#include "tests/support/ElementHandlerFixture.h"

namespace {

class TrWindingTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    UseStandardHandlers();
  }
};

// A winding's line of n segments from its connection point (100, 76) upwards in steps of 2;
// the last point is selected.
TEST_F(TrWindingTest, LineTakesSegmentsUpToFiftyAndRefusesTheFiftyFirst) {
  TTrWinding &winding = dynamic_cast<TTrWinding &>(*ElementHandler(tcWinding1));
  for (int n : {49, 50}) {
    std::vector<QPoint> points;
    for (int k = 0; k <= n; ++k)
      points.emplace_back(100 + (k % 2), 76 - 2 * k);
    TDrawElementRec &rec = AddLine(tcWinding1, n, points, 1, 0);
    Boxes.Clear();
    winding.AddLineSegment(rec, {tcWinding1, n, 0, n + 1}, *gr, hotspots, drawn);
    if (n == 49) {
      EXPECT_EQ(rec.LineSections, 50);
      EXPECT_TRUE(Boxes.Requests().empty());
      // The new point halves the last segment; the busbar end stays.
      EXPECT_EQ((*rec.PointList)[49], QPoint(100, -21));
      EXPECT_EQ((*rec.PointList)[50], points.back());
      EXPECT_EQ(SavedPoints(tcWinding1, n).size(), 51u);
    } else {
      EXPECT_EQ(rec.LineSections, 50);
      ASSERT_EQ(Boxes.Requests().size(), 1u);
      EXPECT_EQ(Boxes.Requests()[0].Text, "Unable to add another segment as it will exceed the maximum number of 50");
    }
  }
}

} // namespace
