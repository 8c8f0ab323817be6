#include "blox/model/Diagram.h"

#include "blox/core/RecObj.h"
#include "blox/core/laColls.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/LabelEditor.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SimModelRecords.h"
#include "tests/support/SourcePaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A window that takes models without showing them.
class THeadlessWindow : public TDiagramWindowLink {
public:
  std::unique_ptr<TBlockLabelEditor> CreateLabelEditor() override { return std::make_unique<TLabelTextHolder>(); }
  int PixelsPerInch() const override { return 96; }
  void ModelRead(TDiagram &) override { ++Reads; }
  int Reads = 0;
};

std::vector<TRecObj> Records(const TBloxRecCollection &collection) {
  std::vector<TRecObj> records;
  for (int i = 0; i < collection.Count(); ++i)
    records.push_back(collection.Item(i));
  return records;
}

TBloxRecCollection Collection(const std::vector<TRecObj> &records) {
  TBloxRecCollection collection;
  for (const TRecObj &r : records)
    collection.Add(r);
  return collection;
}

class DiagramTest : public ::testing::Test {
protected:
  void SetUp() override { CreateOrClearBloxRecCollection(); }

  // Input signal, gain and output blocks as the tests' own kinds; other kinds are placeholders.
  static std::unique_ptr<TScopedBlockKinds> LoopKinds() {
    return std::make_unique<TScopedBlockKinds>(
        std::initializer_list<TTestKind>{{bInputSignal, 0}, {bOutput, 1}, {bGain, 1}});
  }
  std::unique_ptr<TDiagram> ReadLoop(TDiagramWindowLink *window = nullptr) {
    auto d = std::make_unique<TDiagram>(window);
    EXPECT_TRUE(d->ReadTextFile(QString(sourcepaths::BloxData()) + "/loop.txt"));
    return d;
  }
  std::unique_ptr<TDiagram> ReadRecords(const std::vector<TRecObj> &records, TDiagramWindowLink *window = nullptr) {
    auto d = std::make_unique<TDiagram>(window);
    TBloxRecCollection collection = Collection(records);
    d->ReadFromCollection(collection);
    return d;
  }

  TBloxOptionsScope FOptions;
  std::unique_ptr<TScopedBlockKinds> FKinds = LoopKinds();
  TRecordedMessageBoxes FBoxes;
};

} // namespace

TEST_F(DiagramTest, TextModelReadsAndWritesBack) {
  auto d = ReadLoop();
  ASSERT_EQ(d->Blocks.Count(), 4);
  ASSERT_EQ(d->Connections.Count(), 3);
  EXPECT_EQ(d->ModelTypeName, "AVR");
  EXPECT_EQ(d->Key, "LOOP1");
  EXPECT_EQ(d->Description, "A small excitation loop");
  EXPECT_EQ(d->DateCreated, "01/02/2020");
  EXPECT_EQ(d->Captions[0], "AVR : LOOP1 : A small excitation loop");
  const TbMain &gain = *d->Blocks.At(1);
  EXPECT_EQ(gain.TypeName, "Gain");
  EXPECT_EQ((TIntPoint{gain.X, gain.Y}), (TIntPoint{150, 90}));
  EXPECT_EQ(gain.Label, "Gain");
  EXPECT_EQ(gain.Inputs[0].Value, 1.5);
  EXPECT_FALSE(d->Blocks.At(3)->ShowLabel);
  const TConnection &child = *d->Connections.At(2);
  EXPECT_TRUE(child.IsChild);
  EXPECT_EQ(child.ParentSeqNo, 2);
  EXPECT_EQ(PointsOf(child), (std::vector<TIntPoint>{{250, 115}, {250, 215}, {300, 215}}));
  EXPECT_TRUE(FBoxes.Requests().empty());

  const QStringList lines = d->TextLines();
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], "AVR,LOOP1,12,1,A small excitation loop,01/02/2020," + BloxDateText());
  EXPECT_EQ(lines[2], "Gain,NewSim,150,90,2,True,Gain,-30,60,1.5");
  EXPECT_EQ(lines[7], "Connection,LOOP1,3,2,4,0,2,0,2,250,115,250,215,300,215");
  TDiagram again;
  for (const QString &line : lines)
    again.ReadTextLine(line);
  EXPECT_EQ(again.TextLines(), lines);
}

TEST_F(DiagramTest, RecordsWrittenTwiceAreIdenticalAndReadBack) {
  auto d = ReadLoop();
  d->Blocks.At(1)->SetOutput(1.5);
  ASSERT_TRUE(d->WriteDataToBloxCollection(ModelModeEdit));
  const std::vector<TRecObj> first = Records(*BloxRecCollection());
  ASSERT_EQ(first.size(), 1u + 4 * 2 + 3);
  ASSERT_TRUE(d->WriteDataToBloxCollection(ModelModeEdit));
  EXPECT_EQ(Records(*BloxRecCollection()), first);
  EXPECT_EQ(first[0].ReadI4(32), 4);
  EXPECT_EQ(first[0].ReadI4(36), 3) << "the first Output block";
  EXPECT_EQ(first[0].ReadI4(40), 4);
  EXPECT_EQ(first[0].ReadI4(44), -70707);
  EXPECT_EQ(first[0].ReadI4(252), 2);

  auto back = ReadRecords(first);
  ASSERT_EQ(back->Blocks.Count(), 4);
  ASSERT_EQ(back->Connections.Count(), 3);
  EXPECT_EQ(back->Key, "LOOP1");
  EXPECT_EQ(back->Blocks.At(0)->LabelEdit().Text(), "Voltage in");
  EXPECT_EQ(back->Blocks.At(1)->Inputs[0].Value, 1.5);
  EXPECT_FALSE(back->Blocks.At(2)->Inputs[0].Known);
  EXPECT_EQ(back->Connections.At(1)->Points->GetPoint(1)->Children[0], 3) << "children are found from the geometry";
  EXPECT_TRUE(FBoxes.Requests().empty());
  ASSERT_TRUE(back->WriteDataToBloxCollection(ModelModeEdit));
  EXPECT_EQ(Records(*BloxRecCollection()), first);
}

TEST_F(DiagramTest, AModelWrittenForAFileReopensAndOneForTheHostCarriesNoMode) {
  QTemporaryDir dir;
  auto d = ReadLoop();
  const QString file = dir.filePath("loop.dta");
  ASSERT_TRUE(d->WriteToModelFile(file));
  auto reopened = TDiagram::CreateFromFile(nullptr, file);
  EXPECT_EQ(reopened->Blocks.Count(), 4);
  EXPECT_EQ(reopened->Connections.Count(), 3);
  EXPECT_EQ(reopened->Mode, ModelModeEdit);
  EXPECT_TRUE(FBoxes.Requests().empty());

  ASSERT_TRUE(d->WriteDataToBloxCollection());
  EXPECT_EQ(BloxRecCollection()->Item(0).ReadI4(88), 0);
  auto refused = ReadRecords(Records(*BloxRecCollection()));
  EXPECT_EQ(refused->Blocks.Count(), 0);
  const std::vector<QString> expected{"Failed to recognise iMode(0) in first record in ReadFirstBloxRecord ",
                                      "Failed to read first record from BloxCollection: "};
  EXPECT_EQ(FBoxes.Texts(), expected);
}

TEST_F(DiagramTest, KindsNotYetBuiltKeepTheirRecordsByteForByte) {
  FKinds.reset();
  TPlaceholderKinds placeholders{bInputSignal, bOutput, bLag};
  TRecObj lagHead = Head(1);
  lagHead.WriteI4(20, 12345);
  TRecObj body = Body();
  body.WriteI4(100, 77);
  const std::vector<TRecObj> records{BloxFirstRecord(), Head(100, 69),          BloxEnd("In", 20, 30, -40, 40, 1),
                                     lagHead,           body,                   BloxEnd("Lag", 120, 30, -15, 54),
                                     Head(101, 0, 5),   BloxEnd("Out", 260, 30, -40, 40),
                                     BloxConnection(1, 1, 2, {{50, 45}, {120, 52}}),
                                     BloxConnection(2, 2, 3, {{200, 52}, {230, 52}, {230, 45}, {260, 45}})};
  auto d = ReadRecords(records);
  ASSERT_EQ(d->Blocks.Count(), 3);
  EXPECT_NE(dynamic_cast<TbPlaceholder *>(d->Blocks.At(1)), nullptr);
  EXPECT_EQ(d->Blocks.At(1)->noInputs(), 1) << "the entering connection feeds the placeholder";
  EXPECT_EQ(d->Blocks.At(0)->noOutputs(), 1);
  EXPECT_TRUE(FBoxes.Requests().empty());
  ASSERT_TRUE(d->WriteDataToBloxCollection(ModelModeEdit));
  const std::vector<TRecObj> written = Records(*BloxRecCollection());
  ASSERT_EQ(written.size(), records.size());
  for (size_t i = 1; i < records.size(); ++i)
    EXPECT_EQ(written[i], records[i]) << "record " << i;

  try {
    d->TextLines();
    FAIL();
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(e.Message(), "Blocks of the kind InputSignal cannot be read or written as text yet");
  }
  QTemporaryDir dir;
  EXPECT_THROW(d->WriteAsText(dir.filePath("m.txt")), EBloxBlock);
  EXPECT_FALSE(QFile::exists(dir.filePath("m.txt")));
  d->ReadTextLine("Lag,NewSim,40,100,9,True,Lag,-40,40,0");
  EXPECT_EQ(d->Blocks.Count(), 3);
  EXPECT_EQ(FBoxes.Texts().back(), "Error in ubCreate : Blocks of the kind Lag cannot be read or written as text yet");
}

TEST_F(DiagramTest, GapsInSequenceNumbersCloseOnWriting) {
  TDiagram d;
  for (int seqNo : {1, 2, 5}) {
    auto block = std::make_unique<TTestBlock>(bGain, nullptr, 50, 50, 2);
    block->SeqNo = seqNo;
    d.Blocks.Insert(std::move(block));
  }
  d.Blocks.At(0)->Inputs[1].SourceSeqNo = -5;
  d.Blocks.At(2)->Inputs[1].SourceSeqNo = 2;
  auto link = [&](int seqNo, int start, int end) {
    auto c = std::make_unique<TConnection>(TIntPoint{0, 0}, "K", seqNo, start, NoParentConnection, 10 * seqNo, 0, false);
    c->AddPoint(10 * seqNo, 50);
    c->EndBlock = end;
    d.Connections.Insert(std::move(c));
  };
  link(1, 5, 1);
  link(2, 2, 5);
  EXPECT_EQ(d.NextBlockSeqNo(), 3);
  link(4, 1, 2);
  EXPECT_EQ(d.NextConnectionSeqNo(), 3);
  ASSERT_TRUE(d.WriteDataToBloxCollection(ModelModeEdit));
  EXPECT_EQ(d.Blocks.At(2)->SeqNo, 3);
  EXPECT_EQ(d.Blocks.At(0)->Inputs[1].SourceSeqNo, -3);
  EXPECT_EQ(d.NextBlockSeqNo(), 4);
  std::vector<std::pair<int, int>> ends;
  for (const auto &c : d.Connections)
    ends.emplace_back(c->StartBlock, c->EndBlock);
  EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}})) << "kept in order of their new numbers";
  const TRecObj &lastConnection = BloxRecCollection()->Item(BloxRecCollection()->Count() - 1);
  EXPECT_EQ(lastConnection.ReadI4(12), 3);
  EXPECT_EQ(lastConnection.ReadI4(16), 1);
}

TEST_F(DiagramTest, ConnectionNumbersAreCheckedAsTheyAreRead) {
  const std::vector<TRecObj> records{BloxFirstRecord(), Head(100), BloxEnd("a", 0, 0, 5, 40), Head(101),
                                     BloxEnd("b", 0, 0, 5, 40), BloxConnection(7, 1, 2, {{0, 0}, {9, 9}}),
                                     BloxConnection(7, 2, 1, {{9, 9}, {0, 0}})};
  auto d = ReadRecords(records);
  EXPECT_EQ(d->Connections.Count(), 2);
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Duplicate connection SeqNo found. SeqNo 7 at position 1 equals that at position 0"});

  FBoxes.Clear();
  TConnectionColl list;
  int start = 1;
  for (int seqNo : {7, 7, -2, 7}) {
    auto c = std::make_unique<TConnection>();
    c->SeqNo = seqNo;
    c->StartBlock = start++;
    list.Insert(std::move(c));
  }
  EXPECT_FALSE(TDiagram::CheckConnectionSeqNos(list));
  const std::vector<QString> expected{"Duplicate connection SeqNo found. SeqNo 7 at position 1 equals that at position 0",
                                      "Negative connection SeqNo found. SeqNo -2 at position 2",
                                      "Duplicate connection SeqNo found. SeqNo 7 at position 3 equals that at position 1",
                                      "3  Connection SeqNos problems found. "};
  EXPECT_EQ(FBoxes.Texts(), expected);
}

TEST_F(DiagramTest, DamagedRecordsAreRefusedAndTheRestIsRead) {
  const struct {
    const char *Name;
    std::vector<TRecObj> Records;
    int Blocks, Connections;
    std::vector<QString> Boxes;
  } cases[] = {
      {"a head followed by a connection",
       {BloxFirstRecord(), Head(23), BloxConnection(1, 1, 2, {{0, 0}}), Head(100), BloxEnd("a", 0, 0, 5, 40)},
       1,
       0,
       {"Failed to find end record for block in BloxCollection: "}},
      {"a wrong signature",
       {BloxFirstRecord(1, 4, "K", "d", 0, 2, "This is a simulation---!"), Head(100), BloxEnd("a", 0, 0, 5, 40)},
       0,
       0,
       {"Failed to recognise first record in ReadFirstBloxRecord : ", "Failed to read first record from BloxCollection: "}},
      {"no records", {}, 0, 0, {"Cannot read diagram from empty BloxCollection: "}},
      {"a head of no kind",
       {BloxFirstRecord(), Head(45), BloxEnd("x", 0, 0, 5, 40), Head(100), BloxEnd("a", 0, 0, 5, 40)},
       1,
       0,
       {"Block code not found in IndexFromTSCode : 45"}},
      {"a connection too long for its record",
       {BloxFirstRecord(), Head(100), BloxEnd("a", 0, 0, 5, 40), BloxConnection(1, 1, 1, {{0, 0}}, NoParentConnection, 99)},
       1,
       0,
       {"Connection record of connection 1 holds 99 sections; a record holds 0 to 26"}},
  };
  for (const auto &c : cases) {
    FBoxes.Clear();
    auto d = ReadRecords(c.Records);
    EXPECT_EQ(d->Blocks.Count(), c.Blocks) << c.Name;
    EXPECT_EQ(d->Connections.Count(), c.Connections) << c.Name;
    EXPECT_EQ(FBoxes.Texts(), c.Boxes) << c.Name;
  }
}

TEST_F(DiagramTest, ModeTwoShowsTheOutputs) {
  ASSERT_FALSE(BloxOptions().ShowOutputs);
  THeadlessWindow window;
  auto d = ReadRecords({BloxFirstRecord(ModelModeShowOutputs), Head(100), BloxEnd("a", 0, 0, 5, 40, 2.5)}, &window);
  EXPECT_TRUE(BloxOptions().ShowOutputs);
  EXPECT_EQ(window.Reads, 1);
  EXPECT_TRUE(d->Blocks.At(0)->Inputs[0].Known);
}

namespace {

// An old model: a gain (record 2), a saturation (record 3) and an output (record 4) chained
// from the first record, then the graphics: the header, the three blocks' places and the
// connections from the gain and from the saturation into the output.
std::vector<TRecObj> LegacyModel(int firstDigit = 96) {
  std::vector<TRecObj> records{BloxFirstRecord(1, 3, "OLD", "Old model", 0, 2), LegacyBlock(23, 56, 3),
                               LegacyBlock(24, 17, 4), LegacyBlock(101, 63, 5)};
  const std::vector<TRecObj> graphics{
      LegacyBlockGraphics(1, 23, 100, 50), LegacyBlockGraphics(2, 24, 100, 150), LegacyBlockGraphics(3, 101, 300, 50),
      LegacyConnectionGraphics(1, 3, {{150, 75}, {250, 75}, {250, 60}, {300, 65}}),
      LegacyConnectionGraphics(2, 3, {{180, 180}, {310, 80}}),
      LegacyConnectionGraphics(1, 2, {{1, 1}, {2, 2}}, 8)};
  records.push_back(LegacyGraphicsHeader(int(graphics.size()), firstDigit));
  records.insert(records.end(), graphics.begin(), graphics.end());
  return records;
}

} // namespace

TEST_F(DiagramTest, OldModelsTakeTheirPlacesAndConnectionsFromTheGraphics) {
  auto d = ReadRecords(LegacyModel());
  EXPECT_FALSE(LegacyReadInProgress);
  ASSERT_EQ(d->Blocks.Count(), 3);
  const TbMain &gain = *d->Blocks.At(0), &saturation = *d->Blocks.At(1), &output = *d->Blocks.At(2);
  EXPECT_EQ(gain.Label, "GAIN BLOCK");
  EXPECT_EQ((TIntPoint{gain.X, gain.Y}), (TIntPoint{100, 50}));
  EXPECT_EQ(saturation.bCode, bSaturation);
  EXPECT_EQ((TIntPoint{saturation.X, saturation.Y}), (TIntPoint{100, 150})) << "its graphics name the curve kind";
  EXPECT_EQ((TIntPoint{output.X, output.Y}), (TIntPoint{300, 50}));
  ASSERT_EQ(d->Connections.Count(), 2);
  const TConnection &first = *d->Connections.At(0);
  EXPECT_EQ(first.StartBlock, 1);
  EXPECT_EQ(first.EndBlock, 3);
  EXPECT_EQ(first.Name, "OLD");
  EXPECT_EQ(PointsOf(first), (std::vector<TIntPoint>{{150, 75}, {250, 75}, {250, 60}, {300, 65}}));
  EXPECT_EQ(output.Inputs[1].SourceSeqNo, 2) << "old models overwrite input 1";
  EXPECT_EQ(output.noInputs(), 2);
  EXPECT_EQ(gain.noOutputs(), 1);
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Connection graphics record 11 holds more sections than the 7 it has room for"});
}

TEST_F(DiagramTest, OldModelsWithDamagedGraphicsOrChainsStop) {
  {
    auto d = ReadRecords(LegacyModel(95));
    EXPECT_EQ(d->Blocks.Count(), 3);
    EXPECT_EQ(d->Connections.Count(), 0);
    EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"First graphics record failed test : First version digit(95) <> 6"});
  }
  FBoxes.Clear();
  std::vector<TRecObj> cyclic = LegacyModel();
  cyclic[2].WriteI4(252, 2); // the saturation leads back to the gain
  auto d = ReadRecords(cyclic);
  EXPECT_EQ(d->Blocks.Count(), 2);
  EXPECT_EQ(d->Connections.Count(), 0);
  EXPECT_FALSE(LegacyReadInProgress);
  const std::vector<QString> expected{
      "The block records of this model are not chained properly: record 2",
      "Exception raised in ReadLegacyDataFromBloxCollection : The block records of this model are not followed by its "
      "graphics records"};
  EXPECT_EQ(FBoxes.Texts(), expected);
}

TEST_F(DiagramTest, OutputBlocksAreCountedInOrder) {
  auto d = ReadLoop();
  EXPECT_EQ(d->OutputBlockSeqNo(1), 3);
  EXPECT_EQ(d->OutputBlockSeqNo(2), 4);
  EXPECT_EQ(d->OutputBlockSeqNo(3), -70707);
  EXPECT_EQ(d->OutputBlockSeqNo(0), -70707);
  EXPECT_TRUE(FBoxes.Requests().empty());
  EXPECT_EQ(d->OutputBlockSeqNo(6), -70707);
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Output number out of range in OutputBlockSeqNo "});
  EXPECT_TRUE(d->LabelInUse(1, "FIELD OUT"));
  EXPECT_FALSE(d->LabelInUse(3, "FIELD OUT"));
}

TEST_F(DiagramTest, MovingABlockDragsItsConnectionEndsButNotItsChildren) {
  auto d = ReadLoop();
  d->MoveBlockAndConnection(*d->Blocks.At(1), {10, 0}, 1);
  EXPECT_EQ(d->Blocks.At(1)->X, 160);
  EXPECT_EQ(d->Connections.At(0)->LastPoint()->X, 160);
  EXPECT_EQ(d->Connections.At(1)->FirstPoint()->X, 210);
  EXPECT_EQ(d->Connections.At(2)->FirstPoint()->X, 250);
  d->MoveBlockAndConnection(*d->Blocks.At(0), {-100, 0}, 1);
  EXPECT_EQ(d->Blocks.At(0)->X, 0);
  EXPECT_EQ(d->Connections.At(0)->FirstPoint()->X, 30) << "the connection follows the block as far as it went";
}

TEST_F(DiagramTest, DeletingABlockDeletesItsConnections) {
  auto d = ReadLoop();
  TbMain &input = *d->Blocks.At(0), &gain = *d->Blocks.At(1);
  input.SetNoOutputs(1);
  gain.AssignConnection(1);
  gain.SetNoOutputs(2);
  for (int i : {2, 3}) {
    d->Blocks.At(i)->AssignConnection(2);
  }
  d->DeleteBlock(&gain);
  EXPECT_EQ(d->Blocks.Count(), 3);
  EXPECT_EQ(d->Connections.Count(), 0);
  EXPECT_EQ(input.noOutputs(), 0);
  EXPECT_EQ(d->Blocks.At(1)->noInputs(), 0);
  EXPECT_EQ(d->Blocks.At(2)->noInputs(), 0);
  EXPECT_TRUE(FBoxes.Requests().empty());
}

TEST_F(DiagramTest, ExtentReachesPastBlocksLabelsAndPoints) {
  TDiagram d;
  auto block = std::make_unique<TTestBlock>(bGain, nullptr, 50, 50, 1);
  block->X = block->Y = 100;
  block->LabelY = 60;
  d.Blocks.Insert(std::move(block));
  d.ComputeExtent();
  EXPECT_EQ(d.ExtentX, 185);
  EXPECT_EQ(d.ExtentY, 181);
  auto c = std::make_unique<TConnection>(TIntPoint{0, 0}, "K", 1, 1, NoParentConnection, 400, 20, false);
  d.Connections.Insert(std::move(c));
  d.ComputeExtent();
  EXPECT_EQ(d.ExtentX, 405);
}

TEST_F(DiagramTest, NewDiagramHeaderAndModelTypesReadBack) {
  TDiagram d;
  const QString today = BloxDateText();
  EXPECT_EQ(d.TextLines().value(0), "Not defined,NewSim,12,1,New Diagram," + today + "," + today);
  EXPECT_EQ(d.Captions[0], "AVR : NewSim : New Diagram");
  EXPECT_EQ(d.Blocks.Count(), 0);
  EXPECT_FALSE(d.WriteDataToBloxCollection());
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Cannot write an empty diagram to BloxCollection: "});

  for (const QString &type : {"Not defined", "Wind Turbine + DFIG", "Mechanical Load"}) {
    TDiagram read;
    read.ReadTextLine(type + ",K2,12,1,Desc,01/01/2001,02/02/2002");
    EXPECT_EQ(read.ModelTypeName, type);
    EXPECT_EQ(read.Key, "K2");
    EXPECT_EQ(read.DateModified, "02/02/2002");
  }
  TDiagram wind;
  wind.ReadTextLine("Wind Turbine + DFIG,K2,12,1,Desc,01/01/2001,02/02/2002");
  EXPECT_EQ(wind.SimType, 2);
}

TEST_F(DiagramTest, DamagedTextLinesAreRefusedWhole) {
  TDiagram d;
  d.ReadTextLine("AVR,KEY,12,1,Kept,01/01/2001,01/01/2001");
  const QString lines[] = {"Gain,NewSim,abc,90,2,True,Gain,-30,60,1.5", "Gain,NewSim,150",
                           "Connection,K,1,1,2,0,11,0,-80808", "Connection,K,1,1,2,0,1,0,-80808,1,2",
                           "AVR,KEY2,twelve,1,Lost,01/01/2001,01/01/2001"};
  for (const QString &line : lines)
    d.ReadTextLine(line);
  EXPECT_EQ(d.Blocks.Count(), 0);
  EXPECT_EQ(d.Connections.Count(), 0);
  EXPECT_EQ(d.Key, "KEY");
  EXPECT_EQ(d.Description, "Kept");
  ASSERT_EQ(FBoxes.Texts().size(), std::size(lines));
  EXPECT_TRUE(FBoxes.Texts()[2].startsWith("Exception raised in ReadTextLine : Connection 1 has 11 sections"));
}

TEST_F(DiagramTest, ConnectionsChangedAgainstTheSnapshot) {
  auto headless = ReadLoop();
  EXPECT_TRUE(headless->ConnectionsChanged()) << "without a snapshot, a diagram with connections has changed";
  EXPECT_FALSE(TDiagram().ConnectionsChanged());

  ASSERT_TRUE(headless->WriteDataToBloxCollection(ModelModeEdit));
  THeadlessWindow window;
  auto shown = ReadRecords(Records(*BloxRecCollection()), &window);
  EXPECT_FALSE(shown->ConnectionsChanged());
  shown->MoveBlockAndConnection(*shown->Blocks.At(1), {0, 10}, 1);
  EXPECT_TRUE(shown->ConnectionsChanged());
  ASSERT_TRUE(shown->WriteDataToBloxCollection(ModelModeEdit));
  EXPECT_FALSE(shown->ConnectionsChanged()) << "writing refreshes the snapshot";
}

TEST_F(DiagramTest, AnOldModelIsWrittenInTheCurrentLayoutAndAsText) {
  TScopedBlockKinds saturation{{bSaturation, 1}};
  auto old = ReadRecords(LegacyModel());
  ASSERT_EQ(old->Connections.Count(), 2);
  ASSERT_TRUE(old->WriteDataToBloxCollection(ModelModeEdit));
  const std::vector<TRecObj> records = Records(*BloxRecCollection());
  EXPECT_EQ(records[0].ReadI4(48), 4) << "written in the current layout";
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(records[1].Data()), 4), "B056") << "the gain's old title";
  auto current = ReadRecords(records);
  EXPECT_EQ(current->Blocks.Count(), 3);
  ASSERT_EQ(current->Connections.Count(), 2);
  EXPECT_EQ(PointsOf(*current->Connections.At(0)), PointsOf(*old->Connections.At(0)));
  ASSERT_TRUE(current->WriteDataToBloxCollection(ModelModeEdit));
  EXPECT_EQ(Records(*BloxRecCollection()), records);

  const QStringList lines = old->TextLines();
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[2], "Saturation,NewSim,100,150,2,True,EXC. SATN.,-15,70,0");
  TDiagram text;
  for (const QString &line : lines)
    text.ReadTextLine(line);
  EXPECT_EQ(text.TextLines(), lines);
}
