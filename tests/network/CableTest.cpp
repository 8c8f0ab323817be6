#include "network/Cable.h"

#include "tests/support/ElementHandlerFixture.h"

#include "foundation/MessageTable.h"
#include "foundation/MessagesLookupList.h"
#include "network/Element_2_1.h"
#include "network/Line.h"

#include <QFile>

namespace {

TEST(CableCaptions, ParallelCountCaptionByMode) {
  EXPECT_EQ(GetParallelCountCaption(1), "Number per Phase:");
  EXPECT_EQ(GetParallelCountCaption(2), "Number in Parallel:");
  EXPECT_EQ(GetParallelCountCaption(0), "Number in Parallel:");
}

class CableTest : public ElementHandlerTest {};

TEST_F(CableTest, LengthCaptionNamesTheUnitWhenItHasAName) {
  const QString folder = Root() + "/catalogue";
  QDir().mkpath(folder);
  QFile source(folder + "/messages.txt");
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("12\t5\t1\tkm\n12\t5\t2\tmiles\n12\t6\t3\tfeet\n");
  source.close();
  WriteMessageCatalogue(folder + "/messages.txt", folder + "/" + MessagesTableName);
  const TqvMessagesLookupList units = TqvMessagesLookupList::FromFolder(5, folder);
  EXPECT_EQ(GetLengthCaption(1, units), "Length (km):");
  EXPECT_EQ(GetLengthCaption(2, units), "Length (miles):");
  EXPECT_EQ(GetLengthCaption(3, units), "Length:"); // another context's text
  EXPECT_EQ(GetLengthCaption(9, units), "Length:");
}

TEST_F(CableTest, LinesAndCablesHaveOneLibraryKeyAndNoSymbol) {
  UseStandardHandlers();
  for (int32_t tc : {tcLine, tcCable}) {
    EXPECT_EQ(GetLibraryKeyCount(tc), 1);
    AddBranch(tc, 1, 1, 2, {{100, 100}, {100, 200}, {300, 200}});
    Load(tc, 1);
    EXPECT_EQ(hotspots.IndexOf(tc, 1, hkSymbol), -1);
    EXPECT_NE(hotspots.IndexOf(tc, 1, 3), -1);
  }
  EXPECT_NE(dynamic_cast<TLine *>(ElementHandler(tcLine)), nullptr);
  EXPECT_NE(dynamic_cast<TCable *>(ElementHandler(tcCable)), nullptr);
}

TEST_F(CableTest, BoundingBoxLeavesOutTheFirstPoint) {
  UseStandardHandlers();
  TDrawElementRec rec;
  rec.PointList.emplace();
  rec.LineSections = 2;
  (*rec.PointList)[0] = {10, 10};
  (*rec.PointList)[1] = {100, 50};
  (*rec.PointList)[2] = {40, 300};
  EXPECT_EQ(ElementHandler(tcCable)->GetBoundingRect(rec), QRect(QPoint(40, 50), QSize(60, 250)));
}

TEST_F(CableTest, LineEndsMoveAndTheirNeighboursOnlyWithoutAFittedDevice) {
  UseStandardHandlers();
  AddBranch(tcLine, 1, 1, 2, {{100, 100}, {100, 200}, {300, 200}, {300, 300}});
  const TDrawElementRec &rec = Load(tcLine, 1);
  auto device = std::make_unique<TDrawElementRec>();
  device->Typecode = tcSwitch;
  device->SeqNo = 1;
  device->ParentTypecode = tcLine;
  device->ParentSeqNo = 1;
  device->Busbar1 = 1;
  drawn.Insert(std::move(device));
  auto &line = *dynamic_cast<TElement_2_1 *>(ElementHandler(tcLine));
  struct Case {
    int32_t kind;
    bool allowed;
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {401, true}, {402, false}, {403, false}};
  for (const Case &c : cases)
    EXPECT_EQ(line.MoveAllowed(rec, c.kind, drawn), c.allowed) << c.kind;
  AddBranch(tcCable, 2, 1, 2, {{100, 100}, {100, 200}});
  EXPECT_FALSE(line.MoveAllowed(Load(tcCable, 2), 401, drawn)); // one segment
}

} // namespace
