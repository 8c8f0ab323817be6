#include "blox/BlockRes.h"

#include "blox/model/Diagram.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

struct TRecord {
  int32_t SeqNo;
  int32_t Code;
  float Output;
};

// Block results as the simulation writes them: 256 bytes a record, the output a
// little-endian single at byte 12.
QByteArray Records(std::initializer_list<TRecord> ARecords) {
  QByteArray bytes;
  for (const TRecord &r : ARecords) {
    QByteArray record(BlockResRecordSize, '\0');
    qToLittleEndian<int32_t>(r.SeqNo, record.data());
    qToLittleEndian<int32_t>(r.Code, record.data() + 4);
    qToLittleEndian<int32_t>(77, record.data() + 8);
    qToLittleEndian<float>(r.Output, record.data() + 12);
    bytes += record;
  }
  return bytes;
}

// The loop of tests/data/blox (input signal 1, gain 2, outputs 3 and 4) read headless.
class BlockResTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    ASSERT_TRUE(Loop.ReadTextFile(QString(sourcepaths::BloxData()) + "/loop.txt"));
    ASSERT_EQ(Loop.Blocks.Count(), 4);
    for (const auto &b : Loop.Blocks)
      b->SetOutput(9);
  }
  QString File(const QByteArray &ABytes) {
    const QString name = Root() + QStringLiteral("/LOOP1_%1.UFL").arg(++FFiles);
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ABytes);
    return name;
  }
  std::vector<double> Outputs() const {
    std::vector<double> outputs;
    for (const auto &b : Loop.Blocks)
      outputs.push_back(b->Inputs[0].Known ? b->Inputs[0].Value : UndefinedValue);
    return outputs;
  }

  TBloxOptionsScope Options;
  TScopedBlockKinds Kinds{{bInputSignal, 0}, {bOutput, 1}, {bGain, 1}};
  TRecordedMessageBoxes Boxes;
  TDiagram Loop;

private:
  int FFiles = 0;
};

const std::vector<double> Untouched{9, 9, 9, 9};

} // namespace

TEST_F(BlockResTest, TheHandWrittenRunLoadsInReverseOrderAndKeepsAnUndefinedOutputWithoutValue) {
  ASSERT_TRUE(ReadResultsFile(QString(sourcepaths::BloxData()) + "/LOOP1_run.UFL", Loop.Blocks));
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_EQ(Outputs(), (std::vector<double>{1.02, 1.53, 1.53, UndefinedValue}));
  EXPECT_FALSE(Loop.Blocks.At(3)->Inputs[0].Known);
}

TEST_F(BlockResTest, OutputsAreSetOnlyWhenEveryRecordMatchesItsBlock) {
  const struct {
    const char *Case;
    QByteArray Bytes;
    const char *Box;
  } cases[] = {
      {"no records for four blocks", QByteArray(), "Count mismatch in ReadResultsFile. Cannot display results "},
      {"257 bytes", Records({{1, 10, 1}}) + QByteArray(1, '\0'), "File length error in LoadFromFile - "},
      {"a SeqNo twice", Records({{1, 10, 1}, {1, 10, 2}, {3, 11, 3}, {4, 11, 4}}),
       "Exception raised in ReadResultsFile : "},
      {"a SeqNo the diagram lacks", Records({{1, 10, 1}, {2, 36, 2}, {3, 11, 3}, {5, 11, 4}}),
       "SeqNo mismatch in TBlockRes.CheckIntegrity. Cannot display results "},
      {"the second's code wrong", Records({{1, 10, 1}, {2, 11, 2}, {3, 11, 3}, {4, 11, 4}}),
       "TypeCode mismatch in TBlockRes.CheckIntegrity. Cannot display results "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Case);
    Boxes.Clear();
    EXPECT_FALSE(ReadResultsFile(File(c.Bytes), Loop.Blocks));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith(QLatin1String(c.Box))) << Boxes.Texts()[0].toStdString();
    EXPECT_EQ(Outputs(), Untouched);
  }
}

TEST_F(BlockResTest, OnlyTheCodesLowByteCountsAndZeroIsAKnownOutput) {
  ASSERT_TRUE(ReadResultsFile(File(Records({{4, 11, 0.1234567f}, {3, 256 + 11, 0}, {2, 512 + 36, -3}, {1, 10, 1e6f}})),
                              Loop.Blocks));
  EXPECT_EQ(Outputs(), (std::vector<double>{1e6, -3, 0, 0.123457})) << "six significant digits";
  EXPECT_TRUE(Loop.Blocks.At(2)->Inputs[0].Known);
}

TEST_F(BlockResTest, AnEmptyFileSuitsAnEmptyDiagramAndAMissingFileIsNamed) {
  TDiagram empty;
  EXPECT_TRUE(ReadResultsFile(File(QByteArray()), empty.Blocks));
  EXPECT_TRUE(Boxes.Texts().empty());
  const QString missing = Root() + "/LOOP1_none.UFL";
  EXPECT_FALSE(ReadResultsFile(missing, Loop.Blocks));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"File selected \"" + missing + "\" does not exist"});
}
