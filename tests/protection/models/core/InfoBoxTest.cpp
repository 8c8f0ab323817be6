/*
 * Tests the information box of a graph: its size, drawing, dragging, stored record and Assign.
 * Positions are kept as graph values, so the layout and drag tests first install conversion
 * callbacks that make values equal to pixels. CalcRect or Draw works out Rect, and a drag that
 * presses on the box or on its line's end relies on an earlier Draw.
 */
#include "protection/models/core/InfoBox.h"

#include "foundation/BlobRoutines.h"
#include "platform/base/Exception.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Graph values are pixels on a paint box 300 by 200.
void PlaceInfoBoxOnTestGraph(TpgBox &box) {
  box.SetValueToXPixel([](double v) { return int(v); });
  box.SetValueToYPixel([](double v) { return int(v); });
  box.SetXPixelToValue([](int p) { return double(p); });
  box.SetYPixelToValue([](int p) { return double(p); });
  box.PaintBoxWidth = [] { return 300; };
  box.PaintBoxHeight = [] { return 200; };
}

} // namespace

TEST(InfoBox, EmptyBoxIsFiftyPlusTenTimesTheScaleWide) {
  // Halves are not rounded up: scale 1.25 gives a width of 50 + 12.5 = 62.5, expected as 62, and a
  // height of 12.5, expected as 12.
  const struct {
    double Scale;
    int Width, Height;
  } cases[] = {{1, 60, 10}, {1.25, 62, 12}, {2, 70, 20}, {3.5, 85, 35}};
  for (const auto &c : cases) {
    TpgInfoBox box(TpgInfoBox::KindFree);
    PlaceInfoBoxOnTestGraph(box);
    box.SetPosition(200, 40);
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter canvas(&image);
    box.CalcRect(canvas, c.Scale);
    // The box hangs to the left of its position here: x = 200 is its right edge and y = 40 its
    // top.
    EXPECT_EQ(box.Rect, (TGraphRect{200 - c.Width, 40, 200, 40 + c.Height})) << c.Scale;
  }
}

TEST(InfoBox, DrawsOnlyWhenShownAndHandlesWhenSelected) {
  TpgInfoBox box(TpgInfoBox::KindCurve);
  PlaceInfoBoxOnTestGraph(box);
  box.SetPosition(200, 40);
  box.Lines = {"Relay 1", "CT 200/1"};
  int refreshed = 0;
  box.OnRefresh = [&](TpgInfoBox &) { ++refreshed; };
  QImage blank(300, 200, QImage::Format_RGB32);
  // Grey differs from both the white fill and the green handle, so an unpainted pixel cannot pass
  // for either.
  blank.fill(Qt::gray);
  QImage image = blank;
  box.Shown = false;
  {
    QPainter canvas(&image);
    box.Draw(canvas, false, 1);
  }
  EXPECT_EQ(image, blank);
  // A hidden box must not call OnRefresh either, so the count stays 0 until it is shown.
  EXPECT_EQ(refreshed, 0);

  box.Shown = true;
  box.Selected = true;
  {
    QPainter canvas(&image);
    box.Draw(canvas, false, 1);
  }
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(image.pixel(box.Rect.Left + 2, box.Rect.Bottom - 4) & 0xFFFFFF, 0xFFFFFFu) << "white fill";
  EXPECT_EQ(image.pixel(box.Rect.Right + 1, box.Rect.Top) & 0xFFFFFF, 0x008000u) << "corner handle";
  EXPECT_GT(box.Rect.Bottom - box.Rect.Top, 10) << "two lines of text";
}

TEST(InfoBox, DragsItsLineEndOrMovesItself) {
  TpgInfoBox box(TpgInfoBox::KindCurve);
  PlaceInfoBoxOnTestGraph(box);
  box.SetPosition(200, 40);
  box.Line.Visible = true;
  box.Line.SetEndXValue(250);
  box.Line.SetEndYValue(150);
  QImage image(300, 200, QImage::Format_RGB32);
  {
    QPainter canvas(&image);
    // This draw sets Rect and the pixel position of the line's end, which the presses below depend
    // on.
    box.Draw(canvas, false, 1);
  }
  // Cursor 6 appears over the line's end and over empty space alike, so it does not prove a hit;
  // StartMove does.
  EXPECT_EQ(box.GetCursor(250, 150), 6);
  EXPECT_EQ(box.GetCursor(10, 10), 6);
  ASSERT_TRUE(box.StartMove(250, 150));
  EXPECT_TRUE(box.IsMoving());
  EXPECT_FALSE(box.Moving) << "the line's end is dragged, not the box";
  box.MoveTo(260, 155);
  EXPECT_EQ(box.Line.EndXValue, 260);
  box.EndMove();
  EXPECT_TRUE(box.Selected);
  EXPECT_EQ(box.Line.LineEnd.EndY, 155);

  ASSERT_TRUE(box.StartMove(box.Rect.Left + 1, box.Rect.Top + 1));
  // The mouse travels 10 right and 20 down from the press, which takes the position from (200, 40)
  // to (210, 60).
  box.MoveTo(box.Rect.Left + 11, box.Rect.Top + 21);
  EXPECT_EQ(box.XValue, 210);
  EXPECT_EQ(box.YValue, 60);
  box.CancelMove();
  EXPECT_EQ(box.XValue, 200);

  // The end's x value is multiplied by the factor: 260 x 2 = 520.
  box.SetCurrentFactor(2);
  EXPECT_EQ(box.Line.EndXValue, 520);
}

TEST(InfoBox, StreamRoundTripAndIdentity) {
  TpgInfoBox box(TpgInfoBox::KindDiscrimination);
  box.Identity = {12, 34, 1500};
  box.FontColour = clRed;
  box.Visible = false;
  box.BackgroundColour = clSkyBlue;
  box.SetPosition(1234.5, 0.35);
  box.FullText = false;
  box.Shadow.Visible = true;
  box.Border.Width = 2;
  box.Line.Visible = true;
  box.Line.EndXValue = 800;
  box.Line.EndYValue = 1.5;
  QByteArray blob;
  int offset = 0;
  box.SaveToBlob(blob, offset);
  const int size = offset;
  // Two tags of 56 come first, the box's own and that of the identity, followed by the identity's
  // 12 bytes. The position takes 16, and the shadow, border and line close the record with 65, 65
  // and 91.
  EXPECT_EQ(size, 56 + 56 + 12 + 1 + 4 + 1 + 4 + 16 + 1 + 65 + 65 + 91);

  // Created with a different kind, so the kind checked below can only come from the blob.
  TpgInfoBox read(TpgInfoBox::KindFree);
  offset = 0;
  read.LoadFromBlob(blob, offset);
  EXPECT_EQ(offset, size);
  EXPECT_EQ(read.Identity, box.Identity);
  EXPECT_EQ(read.Kind, TpgInfoBox::KindDiscrimination);
  EXPECT_EQ(read.FontColour, clRed);
  EXPECT_FALSE(read.Visible);
  EXPECT_EQ(read.BackgroundColour, clSkyBlue);
  EXPECT_EQ(read.XValue, 1234.5);
  EXPECT_EQ(read.YValue, 0.35);
  EXPECT_TRUE(read.PositionSet);
  EXPECT_FALSE(read.FullText);
  EXPECT_TRUE(read.Shadow.Visible);
  EXPECT_EQ(read.Border.Width, 2);
  EXPECT_EQ(read.Line.EndYValue, 1.5);

  // Another name on the identity record: the identity stays, everything after it is read.
  QByteArray renamed = blob;
  // The identity's tag starts right after the box's own tag. The final offset is still the full
  // size, which shows that the unread identity is stepped over and later fields do not shift.
  renamed[BlobTagSize + 1] = 'X';
  TpgInfoBox kept(TpgInfoBox::KindFree);
  kept.Identity = {9, 9, 9};
  offset = 0;
  kept.LoadFromBlob(renamed, offset);
  EXPECT_EQ(offset, size);
  EXPECT_EQ(kept.Identity, (TpgInfoBoxUniqueCode{9, 9, 9}));
  EXPECT_EQ(kept.XValue, 1234.5);
  EXPECT_EQ(kept.Line.EndXValue, 800);

  // Not an information box at all: nothing is read.
  QByteArray foreign = blob;
  foreign[1] = 'X';
  TpgInfoBox untouched(TpgInfoBox::KindCurve);
  offset = 0;
  untouched.LoadFromBlob(foreign, offset);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(untouched.Kind, TpgInfoBox::KindCurve);
  EXPECT_FALSE(untouched.PositionSet);
}

namespace {

// The least a TpgBox needs to be created; it serves as a box of the wrong class for Assign.
class TInfoBoxTestOtherBox : public TpgBox {
public:
  double LeftLimitValue() const override { return 0; }
  double RightLimitValue() const override { return 0; }
  int AnchorX() const override { return 0; }
  void CalcRect(QPainter &, double) override {}
  void Draw(QPainter &, bool, double) override {}
  void LoadFromBlob(const QByteArray &, int &) override {}
  void SaveToBlob(QByteArray &, int &) const override {}
};

} // namespace

TEST(InfoBox, AssignTakesOnlyInformationBoxes) {
  TpgInfoBox target(TpgInfoBox::KindFree);
  target.BoxNumber = 5;
  TInfoBoxTestOtherBox other;
  try {
    target.Assign(other);
    ADD_FAILURE() << "another kind of box was taken";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "TpgInfoBox.Assign: ApgBox type incorrect");
  }
  TpgInfoBox source(TpgInfoBox::KindCurve);
  // KeepBoxNumber leaves the target's own number, 5, in place while everything else checked here
  // is copied. An ordinary number such as 7 below is taken over.
  source.BoxNumber = TpgInfoBox::KeepBoxNumber;
  source.Lines = {"a"};
  source.Identity = {1, 2, 3};
  target.Assign(source);
  EXPECT_EQ(target.BoxNumber, 5);
  EXPECT_EQ(target.Kind, TpgInfoBox::KindCurve);
  EXPECT_EQ(target.Lines, QStringList{"a"});
  EXPECT_EQ(target.Identity, source.Identity);
  source.BoxNumber = 7;
  target.Assign(source);
  EXPECT_EQ(target.BoxNumber, 7);
}
