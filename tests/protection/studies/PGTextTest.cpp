#include "protection/studies/PGText.h"

#include "foundation/BlobRoutines.h"

#include <QByteArray>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A plot 800 x 500 pixels at (100, 50), currents 10^0 to 10^4 A, times 10^-2 to 10^3 s.
class TFixturePlot : public TpgTextPlot {
public:
  QRect PlotRect() const override { return QRect(100, 50, 800, 500); }
  int LowestCurrentDecade() const override { return LowestCurrent; }
  int HighestCurrentDecade() const override { return 4; }
  int LowestTimeDecade() const override { return -2; }
  int HighestTimeDecade() const override { return 3; }
  int LowestCurrent = 0;
};

int32_t IntAt(const QByteArray &bytes, int offset) { return qFromLittleEndian<int32_t>(bytes.constData() + offset); }

TpgText Text(const TFixturePlot &plot, const QString &words) {
  TpgText text(&plot);
  text.Rec.Text = words;
  text.Rec.FontName = QStringLiteral("Arial");
  text.Rec.FontSize = 10;
  return text;
}

} // namespace

TEST(PGText, TheRecordIs152BytesAndTheOlderOne144) {
  TpgTextRec rec;
  rec.Text = QStringLiteral("Fault level 12.5 kA \u00e9");
  rec.FontName = QString(40, 'F');
  rec.FontSize = 9;
  rec.Style = 1 | 16;
  rec.Colour = 0x0000FF;
  rec.X = 250;
  rec.Y = 750;
  rec.Angle = 90;
  rec.Background = 0x00FFFF;
  const QByteArray bytes = rec.ToBytes();
  ASSERT_EQ(bytes.size(), 152);
  EXPECT_EQ(uint8_t(bytes[0]), 21);
  EXPECT_EQ(uint8_t(bytes[21]), 0xE9); // Windows-1252
  EXPECT_EQ(uint8_t(bytes[81]), 32);   // the font name cut to 32
  const std::pair<int, int32_t> fields[] = {{116, 9}, {120, 17}, {124, 0xFF}, {128, 250},
                                            {132, 750}, {144, 90}, {148, 0xFFFF}};
  for (const auto &[offset, value] : fields)
    EXPECT_EQ(IntAt(bytes, offset), value) << offset;

  // Tagged in a blob, then an untagged older record behind it.
  TFixturePlot plot;
  TpgText text(&plot);
  text.Rec = rec;
  QByteArray blob;
  const int written = text.SaveToBlob(blob, 0);
  EXPECT_EQ(written, BlobTagSize + 152);
  blob += bytes.left(144);
  TpgText again(&plot), older(&plot);
  EXPECT_EQ(again.LoadFromBlob(blob, 0), written);
  EXPECT_EQ(again.Rec.Text, rec.Text);
  EXPECT_EQ(again.Rec.FontName, QString(32, 'F'));
  EXPECT_EQ(again.Rec.Angle, 90);
  EXPECT_EQ(again.Rec.Background, 0x00FFFF);
  EXPECT_EQ(older.LoadFromBlob(blob, written), 144);
  EXPECT_EQ(older.Rec.X, 250);
  EXPECT_EQ(older.Rec.Angle, 0);
  EXPECT_EQ(older.Rec.Background, TpgTextRec::NoBackground);
}

TEST(PGText, ACollectionKeepsItsTitleCutTo80InALastRecord) {
  TFixturePlot plot;
  TpgTextColl texts;
  texts.Add(std::make_unique<TpgText>(Text(plot, "A")));
  texts.Add(std::make_unique<TpgText>(Text(plot, "B")));
  QByteArray blob;
  const QString title = QString(100, 'T');
  const int written = texts.SaveToBlob(blob, 0, title);
  EXPECT_EQ(written, 4 + 3 * (BlobTagSize + 152));
  EXPECT_EQ(IntAt(blob, 0), 3);

  TpgTextColl loaded;
  QString titleBack;
  EXPECT_EQ(loaded.LoadFromBlob(&plot, blob, titleBack, 0), written);
  EXPECT_EQ(titleBack, QString(80, 'T'));
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.GetText(1)->Rec.Text, "B");

  // A count that the blob cannot hold is refused before anything is read.
  QByteArray damaged = blob;
  qToLittleEndian<int32_t>(1000000, damaged.data());
  EXPECT_THROW(loaded.LoadFromBlob(&plot, damaged, titleBack, 0), EBlobRoutines);
}

TEST(PGText, AnUnplacedTextTakesItsPlaceWhereItsDragStarts) {
  TFixturePlot plot;
  TpgText text = Text(plot, "Note");
  ASSERT_EQ(text.Rec.X, TpgTextRec::NotPlaced);
  text.StartDrag(300, 300);
  // (300 - 100) / 800 and (300 - 50) / 500 of the plot.
  EXPECT_EQ(text.Rec.X, 250);
  EXPECT_EQ(text.Rec.Y, 500);
  EXPECT_EQ(text.Rect().topLeft(), QPoint(300, 300));
  EXPECT_EQ(text.GetDragCursor(), 11);
  text.DragTo(310, 280);
  text.DragTo(320, 290);
  EXPECT_EQ(text.Rec.X, 275); // 20 pixels of 800 to the right
  EXPECT_EQ(text.Rec.Y, 480); // 10 pixels of 500 up
  text.CancelDrag();
  EXPECT_EQ(text.Rec.X, 250);
  EXPECT_EQ(text.GetDragCursor(), 5);
}

TEST(PGText, ADragPastThePlotIsPulledBackInside) {
  TFixturePlot plot;
  TpgText text = Text(plot, "A long note on the graph");
  text.Rec.X = 500;
  text.Rec.Y = 500;
  text.Rescale(0, 4, 3, -2); // unchanged limits: measures the text where it stands
  const int width = text.Rect().width() - 1;
  ASSERT_GT(width, 50);
  text.StartDrag(text.Rect().left() + 1, text.Rect().top() + 1);
  text.DragTo(text.Rect().left() + 1 + 500, text.Rect().top() + 1);
  EXPECT_EQ(text.GetDragCursor(), 12);
  text.EndDrag();
  // Its right edge on the plot's right edge: (800 - width) thousandths of 800.
  EXPECT_EQ(text.Rec.X, int(std::nearbyint((800 - width) * 1000.0 / 800)));
  EXPECT_EQ(text.Rec.Y, 500);
}

// Current decades 1 to 4 widened to 0 to 4: 10^2.5 A, half way along the old axis, lies at
// 2.5 of 4 decades along the new one.
TEST(PGText, RescalingKeepsTheTextAtItsCurrentAndTime) {
  TFixturePlot plot;
  TpgText text = Text(plot, "x");
  text.Rec.X = 500;
  text.Rec.Y = 400; // 10^1 s: 2 of 5 decades down from 10^3
  plot.LowestCurrent = 0;
  text.Rescale(1, 4, 3, -2);
  EXPECT_EQ(text.Rec.X, 625);
  EXPECT_EQ(text.Rec.Y, 400);
}
