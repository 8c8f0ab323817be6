#include "diagram/DiagramStreams.h"

#include "foundation/ElementTypes.h"
#include "network/core/DiagramCollections.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TElementHeaderRec> ElementHeader() {
  auto h = std::make_unique<TElementHeaderRec>();
  h->Typecode = tcSwitch;
  h->SeqNo = 70000;
  h->Subtype = 3;
  h->SymbolVariant = -2;
  h->ResultsHidden = 1;
  h->DocMarkerShown = 1;
  h->AdditionalSymbolsShown = 1;
  h->DisplayFlags = 0x8A;
  h->ProtectionByte2 = 200;
  h->ProtectionByte1 = 7;
  h->ArrowIndex = -300;
  h->ProtectionValues[0] = 123456789;
  h->Colour = 0x00FF8040;
  h->DirectionFirst = 255;
  h->DirectionLast = 1;
  h->Controlled = 1;
  h->NeutralEarthing = 2;
  h->ResultLineCount = 3;
  h->ResultTexts[0] = QStringList{QStringLiteral("11.0 kV")};
  return h;
}

TEST(DiagramStreamsTest, HeadersReadBackAsWrittenWithoutTheirResultTexts) {
  THeaderCollection headers;
  headers.Insert(ElementHeader());
  auto text = std::make_unique<TElementHeaderRec>();
  text->Typecode = tcText;
  text->SeqNo = 4;
  text->IdentifierHidden = 1;
  text->TextRecType = 2;
  text->TextStateId = 17;
  text->TextStudyType = 5;
  text->TextStudySeq = 40000;
  text->TextStudyStage = -1;
  headers.Insert(std::move(text));

  THeaderCollection read;
  LoadHeaders(StoreHeaders(headers), read);
  ASSERT_EQ(read.Count(), 2);
  const TElementHeaderRec &sw = *read.FindElement(tcSwitch, 70000);
  TElementHeaderRec expected = *ElementHeader();
  expected.ResultTexts = {};
  EXPECT_EQ(std::tie(sw.Subtype, sw.SymbolVariant, sw.ResultsHidden, sw.IdentifierHidden, sw.DocMarkerShown,
                     sw.WithstandSymbolShown, sw.AdditionalSymbolsShown, sw.DisplayFlags, sw.ProtectionByte2,
                     sw.ProtectionByte1, sw.ArrowIndex, sw.ProtectionValues[0], sw.Colour, sw.DirectionFirst,
                     sw.DirectionLast, sw.DashedConnection, sw.Controlled, sw.NeutralEarthing, sw.ResultLineCount),
            std::tie(expected.Subtype, expected.SymbolVariant, expected.ResultsHidden, expected.IdentifierHidden,
                     expected.DocMarkerShown, expected.WithstandSymbolShown, expected.AdditionalSymbolsShown,
                     expected.DisplayFlags, expected.ProtectionByte2, expected.ProtectionByte1, expected.ArrowIndex,
                     expected.ProtectionValues[0], expected.Colour, expected.DirectionFirst, expected.DirectionLast,
                     expected.DashedConnection, expected.Controlled, expected.NeutralEarthing,
                     expected.ResultLineCount));
  EXPECT_FALSE(sw.ResultTexts[0].has_value());
  // A text keeps its five values.
  const TElementHeaderRec &t = *read.FindElement(tcText, 4);
  EXPECT_EQ(std::tie(t.IdentifierHidden, t.TextRecType, t.TextStateId, t.TextStudyType, t.TextStudySeq,
                     t.TextStudyStage),
            std::make_tuple(uint8_t(1), 2, 17, 5, 40000, -1));
}

TEST(DiagramStreamsTest, ProtectionLinksReadBackWithTheirElementType) {
  TProtLinkColl links;
  links.AddLink(1, tcLine, 4, tcSwitch, 2, true);
  links.AddLink(1, tcLine, 4, tcBusSection, 2, false);
  TProtLinkColl read;
  LoadProtLinks(StoreProtLinks(links), read);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.GetItem(0), links.GetItem(0));
  EXPECT_EQ(read.GetItem(1), links.GetItem(1));
}

TEST(DiagramStreamsTest, IntegersTakeTheFewestBytes) {
  const std::pair<int32_t, int> cases[] = {{0, 2}, {-128, 2}, {127, 2}, {128, 3}, {-32768, 3}, {32768, 5},
                                           {INT32_MIN, 5}};
  for (const auto &[value, bytes] : cases) {
    TDiagramStreamWriter writer;
    writer.WriteInteger(value);
    EXPECT_EQ(writer.Bytes().size(), bytes) << value;
    TDiagramStreamReader reader(writer.Bytes());
    EXPECT_EQ(reader.ReadInteger(), value);
    EXPECT_TRUE(reader.AtEnd());
  }
}

// The last field of each group of the record, and the texts.
TEST(DiagramStreamsTest, DrawnRecordsReadBackWithEveryGroupOfFields) {
  TDrawRecordCollection records;
  auto line = std::make_unique<TDrawElementRec>();
  line->Typecode = tcLine;
  line->SeqNo = 4;
  line->Spare = -7;
  line->PointList.emplace();
  line->PointList->back() = {70000, -3};
  line->GovernorFlag = 1;
  line->TextAttr.FontName = QStringLiteral("Arial");
  line->TextAttr.Rotation = 900;
  line->SymbolY = 40000;
  line->Name = QStringLiteral("L\u00f8kken 4");
  line->WindingOffsetY = -12;
  line->ResY[2] = 33;
  records.Insert(std::move(line));
  auto text = std::make_unique<TDrawElementRec>();
  text->Typecode = tcText;
  text->SeqNo = 1;
  text->Text = QStringLiteral("Feeder\nA");
  records.Insert(std::move(text));

  TDrawRecordCollection read;
  LoadDrawRecords(StoreDrawRecords(records), read);

  ASSERT_EQ(read.Count(), 2);
  const TDrawElementRec &l = *read.FindElement(tcLine, 4);
  EXPECT_EQ(l.Spare, -7);
  ASSERT_TRUE(l.PointList);
  EXPECT_EQ(l.PointList->back(), QPoint(70000, -3));
  EXPECT_EQ(l.GovernorFlag, 1);
  EXPECT_EQ(std::pair(l.TextAttr.FontName, l.TextAttr.Rotation), std::pair(QStringLiteral("Arial"), 900));
  EXPECT_EQ(l.SymbolY, 40000);
  EXPECT_EQ(l.Name, QStringLiteral("L\u00f8kken 4"));
  EXPECT_EQ(l.WindingOffsetY, -12);
  EXPECT_EQ(l.ResY[2], 33);
  EXPECT_FALSE(l.Text);
  const TDrawElementRec &t = *read.FindElement(tcText, 1);
  EXPECT_EQ(t.Text, QStringLiteral("Feeder\nA"));
  EXPECT_FALSE(t.PointList);
  EXPECT_EQ(StoreDrawRecords(read), StoreDrawRecords(records));
}

TEST(DiagramStreamsTest, DamagedStreamIsRefusedAndChangesNothing) {
  THeaderCollection headers;
  headers.Insert(ElementHeader());
  const QByteArray stored = StoreHeaders(headers);
  THeaderCollection kept;
  LoadHeaders(stored, kept);
  // Cut short, and a Boolean where an integer belongs.
  for (const QByteArray &damaged : {stored.left(stored.size() - 1), QByteArray("\x02\x01\x09", 3)}) {
    EXPECT_THROW(LoadHeaders(damaged, kept), EDiagramStream);
    EXPECT_EQ(kept.Count(), 1);
  }
  TProtLinkColl links;
  EXPECT_THROW(LoadProtLinks(QByteArray("\x02\xFF", 2), links), EDiagramStream);
  // A text longer than what is left of the stream.
  TDiagramStreamWriter writer;
  writer.WriteString(QStringLiteral("Busbar"));
  const QByteArray text = writer.Bytes();
  TDiagramStreamReader reader(text.left(text.size() - 1));
  EXPECT_THROW(reader.ReadString(), EDiagramStream);
}

} // namespace
