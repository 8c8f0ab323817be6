#include "protection/studies/coordination/ProtFaultColl.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MessageTable.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "tests/support/ProtectionModuleFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

template <class T> void Put(QByteArray &blob, T value) { blob.append(reinterpret_cast<const char *>(&value), sizeof value); }

// One fault as the list stores it, version 1 (motor contribution an integer, nothing after) or 2.
void PutFault(QByteArray &blob, int version, int32_t tc, int32_t seq, int32_t type, bool motors, bool simple) {
  Put<int32_t>(blob, tc);
  Put<int32_t>(blob, seq);
  Put<int32_t>(blob, type);
  for (float value : {25.0f, 1.0f, 2.0f, 3.0f, 4.0f})
    Put(blob, value);
  Put<int32_t>(blob, 2);
  if (version == 1) {
    Put<int32_t>(blob, motors ? 5 : 0);
  } else {
    Put<uint8_t>(blob, motors);
    Put<uint8_t>(blob, simple);
  }
}

TFaultElementInfo Named(int tc, int seq) { return {true, QStringLiteral("E%1_%2").arg(tc).arg(seq), QStringLiteral("Line")}; }

} // namespace

TEST(ProtFaultListTest, BothVersionsOfTheListAreRead) {
  QByteArray v1;
  Put<int32_t>(v1, 2);
  PutFault(v1, 1, 2, 7, 1, true, true);
  PutFault(v1, 1, 1, 3, 3, false, true);
  QByteArray v2;
  int offset = 0;
  WriteBlobTag(v2, QStringLiteral("ProtFaultParams"), 2, offset);
  Put<int32_t>(v2, 1);
  PutFault(v2, 2, 2, 7, 1, true, true);
  const auto first = ReadProtFaultList(v1);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].SeqNo, 7);
  EXPECT_TRUE(first[0].Params.IncludeMotorContribution);
  EXPECT_FALSE(first[0].Params.ApplyToSimpleModel) << "version 1 has no such setting";
  EXPECT_EQ(first[1].Params.FaultType, 3);
  EXPECT_FLOAT_EQ(first[1].Params.Xgrnd, 4);
  const auto second = ReadProtFaultList(v2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(second[0].Params.ApplyToSimpleModel);
  EXPECT_EQ(second[0].Params.ReactOption, 2);
}

TEST(ProtFaultListTest, ACountTheBlobCannotHoldIsRefused) {
  QByteArray blob;
  Put<int32_t>(blob, 1000000);
  PutFault(blob, 1, 2, 7, 1, true, true);
  EXPECT_THROW(ReadProtFaultList(blob), Exception);
  EXPECT_THROW(ReadProtFaultResults(QByteArray(20, '\0'), 3), Exception);
}

TEST(ProtFaultListTest, ResultsOfBothLayoutsAreReadAndABadEndTagRefused) {
  TProtFaultResults results;
  results.FaultCleared = 1;
  results.NoOfStages = 3;
  results.MaxCableWithstand = 42;
  QByteArray blob;
  Put<int32_t>(blob, 2);
  Put<int32_t>(blob, 7);
  Put<int32_t>(blob, 1);
  int offset = blob.size();
  results.SaveToBlob(blob, offset);
  // The older layout: no tags, version or withstand.
  Put<int32_t>(blob, 1);
  Put<int32_t>(blob, 3);
  Put<int32_t>(blob, 3);
  Put<int32_t>(blob, 0);
  Put<float>(blob, 1.5f);
  Put<float>(blob, 0.2f);
  for (int i = 0; i < 7; ++i)
    Put<int32_t>(blob, i == 0 ? 4 : 0);
  Put<float>(blob, 0.7f);
  const auto read = ReadProtFaultResults(blob, 2);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Results.NoOfStages, 3);
  EXPECT_FLOAT_EQ(read[0].Results.MaxCableWithstand, 42);
  EXPECT_EQ(read[1].SeqNo, 3);
  EXPECT_EQ(read[1].Results.NoOfStages, 4);
  EXPECT_FLOAT_EQ(read[1].Results.MaxStageTime, 0.7f);
  QByteArray damaged = blob.left(12 + 60);
  damaged[damaged.size() - 4] = 7;
  EXPECT_EQ(ThrownMessage<EProtFault>([&] { ReadProtFaultResults(damaged, 1); }),
            QStringLiteral("TProtFaultResults.LoadFromBlob: end tag is invalid"));
}

TEST(ProtFaultListTest, AFaultEqualInElementAndTypeIsDroppedAndTheListKeepsItsOrder) {
  TProtFaultColl faults(Named, {});
  faults.AddFault(2, 7, 1, 1, 0, 0, 0, 1, 1, false, false);
  faults.AddFault(1, 3, 2, 1, 0, 0, 0, 1, 1, false, false);
  faults.AddFault(2, 7, 1, 3, 50, 0, 0, 0, 0, true, true);
  faults.AddFault(2, 7, 4, 1, 0, 0, 0, 1, 1, false, false);
  ASSERT_EQ(faults.Count(), 3);
  EXPECT_EQ(faults.GetItem(0).TypeCode, 1);
  EXPECT_FLOAT_EQ(faults.GetItem(0).Params.Rgrnd, 0) << "a fault without earth has no earth impedance";
  EXPECT_EQ(faults.GetItem(1).Params.ReactOption, 1) << "the first of two equal faults stays";
  EXPECT_EQ(faults.GetItem(2).Params.FaultType, 4);
  EXPECT_EQ(ThrownMessage<EProtFault>([&] { faults.GetItem(3); }),
            QStringLiteral("TProtFaultColl.CheckItemIndex: invalid item index [3]."));
  EXPECT_EQ(ThrownMessage<EProtFault>([&] { faults.AddFault(2, 8, 5, 1, 0, 0, 0, 0, 0, false, false); }),
            QStringLiteral("TProtFaultSetup.SetFaultType: Invalid fault type [5]."));
}

// The stored studies a fault of the survey finds, in the set-up table of the data state.
class FindMatchingStudyTest : public ProtectionModuleTest {
protected:
  void SetUp() override {
    ProtectionModuleTest::SetUp();
    Working().CreateTable(WorkingTableName(TNetworkTableKind::SS, Net, 0), WorkingTableSchema(TNetworkTableKind::SS), true);
    InstallMessageCatalogue();
  }
  void TearDown() override {
    FreeMessageTable();
    ProtectionModuleTest::TearDown();
  }
  // A stored protection study of the fault's parameters (position changed when asked).
  void Study(int seq, const QString &title, const TProtFault &fault, float position) {
    TTable ss(Working(), WorkingTableName(TNetworkTableKind::SS, Net, 0));
    ss.Open();
    ss.Append();
    const TProtFaultParams &p = fault.Params;
    const TValues values = {{"NETID", Net},          {"STATEID", 0},
                            {"STUDYTYPE", 5},        {"STUDYSEQ", seq},
                            {"RECTYPE", 0},          {"STUDY_TITLE", title},
                            {"INTVAL1", p.FaultType}, {"INTVAL2", fault.TypeCode},
                            {"INTVAL3", fault.SeqNo}, {"INTVAL5", p.ReactOption},
                            {"INTVAL7", 0},          {"INTVAL10", 0},
                            {"REALVAL1", position},  {"REALVAL2", p.Rph},
                            {"REALVAL3", p.Xph},     {"REALVAL4", p.Rgrnd},
                            {"REALVAL5", p.Xgrnd}};
    for (const auto &[name, value] : values)
      ss.FieldByName(name).SetValue(value);
    ss.Post();
  }
  TProtFault Fault(const QString &name) {
    TProtFault fault(2, 7, [&](int, int) { return TFaultElementInfo{true, name, QStringLiteral("Line")}; });
    fault.Params.SetFaultType(1);
    fault.Params.Position = 25;
    fault.Params.Rph = 0.5f;
    return fault;
  }
};

TEST_F(FindMatchingStudyTest, TheTitleMatchesLiterallyAndTheParametersMustAgree) {
  // An element name holding the pattern's own characters.
  const TProtFault fault = Fault(QStringLiteral("L\"%_"));
  const QString title = FaultStudyTitle(fault, 0);
  // What the name's characters would match as a pattern, and the same study at another position.
  Study(1, QString(title).replace(QStringLiteral("L\"%_"), QStringLiteral("L\"xyz")), fault, 25);
  Study(2, title, fault, 30);
  int suffix = 0;
  EXPECT_EQ(FindMatchingStudy(Net, 0, fault, suffix), -1);
  EXPECT_EQ(suffix, 1) << "the plain title is taken by study 2";
  Study(3, title + QStringLiteral("_4"), fault, 25);
  suffix = 0;
  EXPECT_EQ(FindMatchingStudy(Net, 0, fault, suffix), 3);
}

TEST_F(FindMatchingStudyTest, PastTwentyTakenTitlesTheNextFreeSuffixIsTaken) {
  const TProtFault fault = Fault(QStringLiteral("OHL"));
  for (int suffix = 0; suffix <= 20; ++suffix)
    Study(suffix + 1, FaultStudyTitle(fault, suffix), fault, 99);
  int suffix = 0;
  EXPECT_EQ(FindMatchingStudy(Net, 0, fault, suffix), -1);
  EXPECT_EQ(suffix, 21) << FaultStudyTitle(fault, 0).toStdString();
  EXPECT_TRUE(FaultStudyTitle(fault, suffix).endsWith(QStringLiteral("_21")));
}

TEST_F(FindMatchingStudyTest, ALongTitleKeepsItsSuffixWithinTheTitlesWidth) {
  const TProtFault fault = Fault(QString(12, QLatin1Char('N')));
  TProtFault longer = fault;
  longer.KindText = QString(70, QLatin1Char('K'));
  for (int suffix : {0, 7, 21}) {
    const QString title = FaultStudyTitle(longer, suffix);
    EXPECT_LE(title.size(), 80);
    if (suffix > 0)
      EXPECT_TRUE(title.endsWith(QStringLiteral("_%1").arg(suffix)));
  }
}
