#include "platform/tables/Query.h"
#include "platform/tables/RowBuffer.h"
#include "tests/platform/tables/TablesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

namespace {

class RowBufferTest : public TablesTest {
protected:
  // A forward-only query of the values, numbered in the order given.
  std::unique_ptr<TRowCopyingQuery> Values(std::vector<QVariant> values, const QString &order = "rowid") {
    std::vector<std::vector<QVariant>> rows;
    for (size_t i = 0; i < values.size(); ++i)
      rows.push_back({int(i), values[i]});
    auto query = std::make_unique<TRowCopyingQuery>(Db());
    query->AddTempTable("Vals", {"N", "V"}, std::move(rows));
    query->SetSQL("SELECT N, V FROM Vals ORDER BY " + order);
    query->SetUnidirectional(true);
    query->Open();
    return query;
  }
  static std::vector<int> Numbers(TDataSet &rows) {
    std::vector<int> numbers;
    for (rows.First(); !rows.Eof(); rows.Next())
      numbers.push_back(rows.FieldByName("N").AsInteger());
    return numbers;
  }
};

// Sorted by a field, the rows come in the order SQL's ORDER BY gives them: nulls, numbers by
// value whether whole or not, texts, blobs; equal values keep the order they had.
TEST_F(RowBufferTest, SortsAsSqlOrdersAndKeepsEqualValuesInTheirOrder) {
  const std::vector<QVariant> values{2.5, QVariant(), 3, QString("b"), QByteArray("\x01", 1), -1.0, QString("a"), 2.5,
                                     QVariant(), 3.0, QString("ab"), QByteArray("\x00\x02", 2)};
  auto query = Values(values);
  TRowBuffer rows;
  rows.Reset(query->FieldDefs());
  for (; !query->Eof(); query->Next())
    query->AppendCurrentTo(rows);
  ASSERT_EQ(rows.RecordCount(), int(values.size()));
  rows.SortBy("V");
  auto reference = Values(values, "V, rowid");
  std::vector<int> expected;
  for (; !reference->Eof(); reference->Next())
    expected.push_back(reference->FieldByName("N").AsInteger());
  EXPECT_EQ(Numbers(rows), expected);
  // Values as the query read them, kind for kind.
  rows.First();
  EXPECT_TRUE(rows.FieldByName("V").IsNull());
  rows.Last();
  EXPECT_EQ(rows.FieldByName("V").AsBytes(), QByteArray("\x01", 1));
}

// An empty buffer is at both ends; a step past an end stays on the row; a row of the wrong
// width and edits are refused; another buffer's current row is copied as it is.
TEST_F(RowBufferTest, MovesAsAQueryAndRefusesWhatItCannotHold) {
  auto query = Values({10, 20});
  TRowBuffer rows;
  rows.Reset(query->FieldDefs());
  EXPECT_TRUE(rows.Eof() && rows.Bof());
  EXPECT_TRUE(rows.FieldByName("V").IsNull());
  EXPECT_THROW(rows.Append({TSqlValue::FromInt(1)}), EDBEngineError);
  for (; !query->Eof(); query->Next())
    query->AppendCurrentTo(rows);
  rows.First();
  rows.Next();
  rows.Next();
  EXPECT_TRUE(rows.Eof());
  EXPECT_EQ(rows.FieldByName("V").AsInteger(), 20);
  EXPECT_THROW(rows.FieldByName("V").SetAsInteger(5), EDBEngineError);

  TRowBuffer copy;
  copy.Reset(rows.FieldDefs());
  copy.AppendCurrentOf(rows);
  EXPECT_EQ(Numbers(copy), std::vector<int>{1});
  copy.Clear();
  EXPECT_EQ(copy.RecordCount(), 0);
  EXPECT_EQ(copy.FieldCount(), 2);
}

// A row's columns go to buffers of their own layouts; a range outside the row is refused.
TEST_F(RowBufferTest, ColumnsOfARowGoToBuffersOfTheirOwn) {
  auto query = Values({10, 20});
  TRowBuffer numbers, values;
  numbers.Reset(query->FieldDefsOf(0, 1));
  values.Reset(query->FieldDefsOf(1, 1));
  ASSERT_EQ(values.FieldDefs().front().Name, "V");
  for (; !query->Eof(); query->Next()) {
    query->AppendCurrentTo(numbers, 0, 1);
    query->AppendCurrentTo(values, 1, 1);
  }
  EXPECT_EQ(Numbers(numbers), (std::vector<int>{0, 1}));
  values.Last();
  EXPECT_EQ(values.FieldByName("V").AsInteger(), 20);
  EXPECT_THROW(query->AppendCurrentTo(values, 1, 2), EDBEngineError);
  EXPECT_THROW(query->AppendCurrentTo(values, -1, 1), EDBEngineError);
  EXPECT_THROW(query->FieldDefsOf(2, 1), EDBEngineError);
  // Handed on at each row and never read through a field, a column is gone past the end.
  EXPECT_THROW(query->AppendCurrentTo(values, 1, 1), EDBEngineError);
}

// A name asked for by its address is found as FindField finds its text, whatever the address
// held before: the spelling of the table or another case, letters outside ASCII whose upper
// case is another letter or two ("ı" is "I", "ß" is "SS"), no such field; and so for names in
// more buffers than the dataset remembers.
TEST_F(RowBufferTest, NamesByAddressFollowTheRuleOfNamesAsText) {
  TRowBuffer rows;
  rows.Reset({{"KeyName"}, {"Id"}, {QString::fromUtf8("Größe")}, {"RECNUMBER"}});
  const char *const names[] = {"KeyName", "KEYNAME", "keyname", "kEYnAME", "KeyNam", "KeyNameX", "Id",
                               "ıd",      "ID",      "Größe",   "GRÖSSE",  "grösse", "GROSSE",   "RECNUMBER",
                               "recnumber", "RECNUMBER ", ""};
  const auto expected = [&](const char *name) {
    const TField *field = rows.FindField(QString::fromUtf8(name));
    return field ? field->Index() : -1;
  };
  const auto found = [&](const char *name) {
    try {
      return rows.FieldByName(name).Index();
    } catch (const EDBEngineError &e) {
      EXPECT_EQ(e.Kind(), TDBErrorKind::UnknownName) << name;
      return -1;
    }
  };
  char buffer[32] = {};
  int known = 0;
  for (int round = 0; round < 2; ++round)
    for (const char *name : names) {
      std::strcpy(buffer, name);
      EXPECT_EQ(found(buffer), expected(name)) << name;
      EXPECT_EQ(found(name), expected(name)) << name;
      known += expected(name) >= 0;
    }
  EXPECT_EQ(known, 2 * 12);
  std::deque<std::string> made;
  for (int n = 0; n < 3000; ++n)
    made.push_back(names[size_t(n) % std::size(names)]);
  for (int round = 0; round < 2; ++round)
    for (const std::string &name : made)
      ASSERT_EQ(found(name.c_str()), expected(name.c_str())) << name;
}

} // namespace
