#include "companions/tabulon/KavroResult.h"

#include "tests/support/TabulonResults.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

TEST(KavroResult, KeysReachFieldsByNameAndThroughOwnedObjects) {
  TBranchTestResult branch(QStringLiteral("L1"), 2, 7, QStringLiteral("Bus1"), QStringLiteral("Bus2"));
  branch.End2->P = -4.5;
  branch.Loading = 81.25;

  const TResultFieldValue id = ResultKeyValue(branch, QStringLiteral("id"));
  EXPECT_EQ(id.Kind, TResultFieldKind::Text);
  EXPECT_EQ(id.Text, "L1");
  const TResultFieldValue seq = ResultKeyValue(branch, QStringLiteral("SEQNUM"));
  EXPECT_EQ(seq.Kind, TResultFieldKind::Integer);
  EXPECT_EQ(seq.Integer, 7);
  EXPECT_EQ(ResultKeyValue(branch, QStringLiteral("Loading")).Real, 81.25);
  const TResultFieldValue p = ResultKeyValue(branch, QStringLiteral("end2.p"));
  EXPECT_EQ(p.Kind, TResultFieldKind::Real);
  EXPECT_EQ(p.Real, -4.5);
  EXPECT_EQ(ResultKeyValue(branch, QStringLiteral("End1.Typecode")).Integer, 201);
  EXPECT_EQ(ResultKeyValue(branch, QStringLiteral("End2.BusID")).Text, "Bus2");
}

TEST(KavroResult, AFieldNoConstructorFillsReadsZero) {
  TKavroResult1Port infeed(QStringLiteral("G1"), QStringLiteral("Bus1"), 8, 3);
  const TResultFieldValue v = ResultKeyValue(infeed, QStringLiteral("V"));
  EXPECT_EQ(v.Kind, TResultFieldKind::Real);
  EXPECT_EQ(v.Real, 0.0);
  EXPECT_EQ(ResultKeyValue(infeed, QStringLiteral("BusID")).Text, "Bus1");
}

TEST(KavroResult, KeysThatNameNoFieldSayWhichPart) {
  TBranchTestResult branch(QStringLiteral("L1"), 2, 7, QStringLiteral("Bus1"), QStringLiteral("Bus2"));
  TTransformerTestResult twoWinding(QStringLiteral("T1"), 4, 2);
  struct {
    const TResultObject *Object;
    const char *Key;
    const char *Message;
  } const cases[] = {
      {&branch, "End3.P", "Subrecord not found: End3"},
      {&branch, "Loading.P", "Subrecord not found: Loading"},
      {&branch, "End1.Vpu", "Record key from list doesnt exist in record provided: Vpu"},
      {&branch, "Vpu", "Record key from list doesnt exist in record provided: Vpu"},
      {&branch, "End1.", "Record key from list doesnt exist in record provided: "},
      // A winding the transformer does not have holds no object to go on with.
      {&twoWinding, "Winding3.P", "Subrecord not found: Winding3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ThrownMessage<ETabulon>([&] { ResultKeyValue(*c.Object, QString::fromLatin1(c.Key)); }),
              QString::fromLatin1(c.Message))
        << c.Key;
}

TEST(KavroResult, FieldsThatAreNotValuesNameTheirType) {
  TBranchTestResult branch(QStringLiteral("L1"), 2, 7, QStringLiteral("Bus1"), QStringLiteral("Bus2"));
  const TResultFieldValue end = ResultKeyValue(branch, QStringLiteral("End1"));
  EXPECT_EQ(end.Kind, TResultFieldKind::Object);
  EXPECT_EQ(end.TypeName, "TKavroEndResult");
  const TResultFieldValue live = ResultKeyValue(branch, QStringLiteral("Live"));
  EXPECT_EQ(live.Kind, TResultFieldKind::Other);
  EXPECT_EQ(live.TypeName, "Boolean");
}

TEST(KavroResult, ATransformerKeepsItsWindingsFields) {
  TTransformerTestResult tx(QStringLiteral("T1"), 12, 3);
  EXPECT_EQ(ResultKeyValue(tx, QStringLiteral("NumWindings")).Integer, 3);
  EXPECT_EQ(ResultKeyValue(tx, QStringLiteral("WindingSeq")).Integer, 12);
  EXPECT_EQ(ResultKeyValue(tx, QStringLiteral("TypeCode")).Integer, 41);
  EXPECT_EQ(ResultKeyValue(tx, QStringLiteral("Winding3.Typecode")).Integer, 43);
  EXPECT_EQ(ResultKeyValue(tx, QStringLiteral("Winding2.AdjBus")).Text, "T1-W2");
}

} // namespace
