#include "diagram/ElementClipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(ElementClipboardTest, TheElementRecordIsThirtyTwoLittleEndianBytes) {
  TSingleElementClip clip;
  clip.NetId = 12;
  clip.StateId = 3;
  clip.Typecode = 1;
  clip.SeqNo = 258;
  clip.Subtype = -1;
  clip.Width = 200;
  clip.Height = 6;
  clip.ResultsHidden = 1;
  clip.DocMarkerShown = 1;
  const QByteArray expected = QByteArray::fromHex("0c000000"
                                                  "03000000"
                                                  "01000000"
                                                  "02010000"
                                                  "ffffffff"
                                                  "c8000000"
                                                  "06000000"
                                                  "01000100");
  EXPECT_EQ(clip.ToBytes().toHex(), expected.toHex());
  TSingleElementClip back;
  ASSERT_TRUE(back.FromBytes(expected));
  EXPECT_EQ(back.ToBytes(), expected);
  EXPECT_EQ(back.SeqNo, 258);
  EXPECT_EQ(back.Subtype, -1);
  EXPECT_EQ(back.DocMarkerShown, 1);
  EXPECT_EQ(back.AuxSymbolShown, 0);
}

TEST(ElementClipboardTest, TheTextRecordIsSeventySixBytesWithAWindows1252FontName) {
  TTextClip clip;
  clip.Kind = 2;
  clip.FontName = QStringLiteral("\u00c5 Sans");
  clip.Width = 40;
  clip.Height = 14;
  clip.FontSize = 10;
  clip.Style = 3;
  clip.Colour = 0xFF;
  clip.BgColour = 4660;
  clip.Rotation = 90;
  // The length byte, then the code page's byte C5 for the A with a ring.
  const QByteArray expected = QByteArray::fromHex("02000000"
                                                  "06c52053616e73" +
                                                  QByteArray(34 + 3, '\0').toHex() +
                                                  "28000000"
                                                  "0e000000"
                                                  "0a000000"
                                                  "03000000"
                                                  "ff000000"
                                                  "34120000"
                                                  "5a000000");
  ASSERT_EQ(expected.size(), 76);
  EXPECT_EQ(clip.ToBytes().toHex(), expected.toHex());
  TTextClip back;
  ASSERT_TRUE(back.FromBytes(expected));
  EXPECT_EQ(back.FontName, clip.FontName);
  EXPECT_EQ(back.ToBytes(), expected);
}

TEST(ElementClipboardTest, FontNamesStayWithinTheirFortyCharacters) {
  TTextClip clip;
  clip.FontName = QString(45, QLatin1Char('F'));
  QByteArray data = clip.ToBytes();
  EXPECT_EQ(uint8_t(data[4]), 40);
  EXPECT_EQ(data[45], '\0');
  // A length byte from elsewhere that claims more reads no further than the field.
  data[4] = char(200);
  data[45] = 'X';
  TTextClip back;
  ASSERT_TRUE(back.FromBytes(data));
  EXPECT_EQ(back.FontName, QString(40, QLatin1Char('F')));
}

TEST(ElementClipboardTest, DataOfAnyOtherLengthIsRefusedAndChangesNothing) {
  TSingleElementClip element;
  element.SeqNo = 7;
  TTextClip text;
  text.FontName = QStringLiteral("Arial");
  for (const int size : {0, 4, 31, 33, 64, 75, 77, 152}) {
    SCOPED_TRACE(size);
    const QByteArray data(size, char(0x11));
    EXPECT_FALSE(element.FromBytes(data));
    EXPECT_FALSE(text.FromBytes(data));
    EXPECT_EQ(element.SeqNo, 7);
    EXPECT_EQ(text.FontName, "Arial");
  }
}

TEST(ElementClipboardTest, ThePlainLineNamesKindNumberAndNetwork) {
  EXPECT_EQ(ElementClipText(6, 14, QStringLiteral("Grid")), "KAVRO element 6, 14  from network Grid");
  EXPECT_EQ(ElementClipText(1, 1, QString(200, QLatin1Char('N'))).size(), 160);
}

} // namespace
