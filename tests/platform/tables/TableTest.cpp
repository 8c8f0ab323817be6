#include "tests/platform/tables/TablesFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/HeldReadLock.h"
#include "platform/tables/ApplyOnce.h"
#include "platform/tables/Query.h"
#include "platform/tables/SqlValue.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <numeric>
#include <optional>
#include <cstring>
#include <random>
#include <thread>
#include <tuple>

class TableTest : public TablesTest {
protected:
  void SetUp() override {
    TablesTest::SetUp();
    Db().CreateTable("ED000001000000.DB", ElementSchema());
  }
  // files element tables named <prefix><files>_<i>, their cached updates applied in one
  // transaction; the first is the one copied into.
  struct TSharedSet {
    std::vector<std::unique_ptr<TTable>> Tables;
    std::vector<TTable *> Shared;
  };
  TSharedSet SharedElementTables(const char *prefix, int files) {
    TSharedSet set;
    for (int i = 0; i < files; ++i) {
      const QString name = QStringLiteral("%1%2_%3.DB").arg(QLatin1String(prefix)).arg(files).arg(i);
      Db().CreateTable(name, ElementSchema());
      set.Tables.push_back(std::make_unique<TTable>(Db(), name));
      set.Tables.back()->SetCachedUpdates(true);
      set.Shared.push_back(set.Tables.back().get());
    }
    ShareCachedUpdatesApplyOnce(set.Shared);
    return set;
  }
  // A folder of its own, kept durably, with an element table holding element 1 named OLD
  // and an empty key table.
  TDatabase DurableElementsAndKeys(const QString &name) {
    TSession::Default().SetPrivateDir(Root() + "/private");
    const QString folder = Root() + "/" + name;
    QDir().mkpath(folder);
    const TDatabase db(folder);
    db.CreateTable("ED000001000000.DB", ElementSchema());
    db.CreateTable("LIB_KT.DB", GraphicsSchema());
    TTable seed(db, "ED000001000000");
    seed.Open();
    seed.Append();
    SetKey(seed, ElementKey, 1);
    seed.FieldByName("ELEMENT_NAME").SetAsString("OLD");
    seed.Post();
    return db;
  }
  template <size_t N> static void SetKey(TTable &t, const char *const (&fields)[N], int value) {
    for (const char *f : fields)
      t.FieldByName(f).SetAsInteger(value);
  }
  template <size_t N> static void AddRow(TTable &t, const char *const (&fields)[N], int value) {
    t.Append();
    SetKey(t, fields, value);
    t.Post();
  }
  static int Rows(const TDatabase &db, const char *table) {
    TTable t(db, table);
    t.Open();
    return t.RecordCount();
  }
  static constexpr const char *ElementKey[] = {"NETID", "STATEID", "TYPECODE", "SEQNO"};
  static constexpr const char *GraphicsKey[] = {"NETID", "TYPECODE", "SEQNO", "PHASE", "RECTYPE"};
};

TEST_F(TableTest, WalksManyRowsInKeyOrderBothWays) {
  // More rows than one read window holds, appended out of order.
  std::vector<int> seqs(3000);
  std::iota(seqs.begin(), seqs.end(), 1);
  std::shuffle(seqs.begin(), seqs.end(), std::mt19937(7));
  std::vector<TElementRow> rows;
  for (int s : seqs)
    rows.push_back({1, 0, s % 3 + 1, s});
  AddElements("ED000001000000", rows);

  TTable t(Db(), "ed000001000000.db"); // names are matched without regard to case
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3000);
  std::vector<std::pair<int, int>> forward;
  for (t.First(); !t.Eof(); t.Next())
    forward.emplace_back(t.FieldByName("typecode").AsInteger(), t.FieldByName("SeqNo").AsInteger());
  ASSERT_EQ(forward.size(), 3000u);
  EXPECT_TRUE(std::is_sorted(forward.begin(), forward.end()));
  EXPECT_EQ(forward.front(), std::make_pair(1, 3));

  std::vector<std::pair<int, int>> backward;
  for (t.Last(); !t.Bof(); t.Prior())
    backward.emplace_back(t.FieldByName("TYPECODE").AsInteger(), t.FieldByName("SEQNO").AsInteger());
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
}

TEST_F(TableTest, EofAndBofFollowTheEngine) {
  TTable t(Db(), "ED000001000000");
  t.Open();
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.FieldByName("SEQNO").IsNull());
  t.Close();
  AddElements("ED000001000000", {{1, 0, 1, 1}, {1, 0, 1, 2}});
  t.Open();
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  t.Next();
  t.Next(); // no further row: stays on the last one
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("SEQNO").AsInteger(), 2);
}

// A step past the only row stays on it, at one end: the table and a query of it are not empty.
TEST_F(TableTest, AStepPastTheOnlyRowLeavesItNotEmpty) {
  AddElements("ED000001000000", {{1, 0, 1, 1}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  TQuery q(Db());
  q.SetSQL(QStringList{"SELECT SEQNO FROM \"ED000001000000.DB\""});
  q.Open();
  for (TDataSet *rows : std::initializer_list<TDataSet *>{&t, &q}) {
    rows->First();
    rows->Next();
    EXPECT_TRUE(rows->Eof()) << rows->DisplayName().toStdString();
    EXPECT_FALSE(rows->Bof()) << rows->DisplayName().toStdString();
    EXPECT_FALSE(rows->IsEmpty()) << rows->DisplayName().toStdString();
    rows->First();
    rows->Prior();
    EXPECT_TRUE(rows->Bof()) << rows->DisplayName().toStdString();
    EXPECT_FALSE(rows->Eof()) << rows->DisplayName().toStdString();
    EXPECT_FALSE(rows->IsEmpty()) << rows->DisplayName().toStdString();
    EXPECT_EQ(rows->FieldByName("SEQNO").AsInteger(), 1);
  }
}

TEST_F(TableTest, KeySearchOnLeadingFieldsOfTheChosenIndex) {
  AddElements("ED000001000000", {{1, 0, 6, 3, 0, "S3"}, {1, 0, 6, 1, 0, "S1"}, {1, 0, 1, 9, 0, "B9"},
                                 {1, 0, 6, 1, -1, "S1DEL"}, {1, 0, 11, 2, 0, "P2"}});
  TTable t(Db(), "ED000001000000");
  t.SetIndexName("tcindex");
  t.Open();
  EXPECT_EQ(t.IndexFields(), QStringList({"TYPECODE", "SEQNO", "PHASE", "RECTYPE"}));
  struct TCase {
    QVariantList Key;
    bool Found;
    QString Name;
  };
  const TCase cases[] = {
      {{6}, true, "S1DEL"},          // partial key: the first row of type 6 (RECTYPE -1 sorts first)
      {{6, 1, 0, 0}, true, "S1"},    // the element's own row
      {{6, 3}, true, "S3"},
      {{11, 2, 0, 0}, true, "P2"},
      {{6, 2}, false, "P2"},         // a miss leaves the cursor where it was
      {{7}, false, "P2"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(t.FindKey(c.Key), c.Found) << c.Key.size();
    EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), c.Name);
  }
  t.FindNearest({6, 2});
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "S3");
  t.Next();
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "P2");
  EXPECT_EQ(KindOf([&] { t.SetIndexName("NoSuchIndex"); }), TDBErrorKind::UnknownName);
}

TEST_F(TableTest, BlankKeysKeepTheirPlaceWhileWalking) {
  TTableSchema s;
  s.Fields = {F("ID", TFieldType::ftInteger), F("GROUPNAME", TFieldType::ftString, 10), F("N", TFieldType::ftInteger)};
  s.KeyFieldCount = 1;
  s.Indexes = {TIndexDef{"ByGroup", {"GROUPNAME", "N"}, false, true, false}};
  Db().CreateTable("G.DB", s);
  TTable t(Db(), "G");
  t.Open();
  std::vector<int> expected;
  for (int i = 0; i < 120; ++i) {
    t.Append();
    t.FieldByName("ID").SetAsInteger(i);
    if (i % 3)
      t.FieldByName("GROUPNAME").SetAsString(i % 3 == 1 ? "b" : "A");
    if (i % 4)
      t.FieldByName("N").SetAsInteger(i % 5);
    t.Post();
  }
  t.SetIndexName("BYGROUP");
  std::vector<std::tuple<int, QString, int, int>> seen;
  for (t.First(); !t.Eof(); t.Next())
    seen.emplace_back(t.FieldByName("GROUPNAME").IsNull() ? 0 : 1, t.FieldByName("GROUPNAME").AsString().toUpper(),
                      t.FieldByName("N").IsNull() ? -1 : t.FieldByName("N").AsInteger(), t.FieldByName("ID").AsInteger());
  ASSERT_EQ(seen.size(), 120u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  std::vector<int> back;
  for (t.Last(); !t.Bof(); t.Prior())
    back.push_back(t.FieldByName("ID").AsInteger());
  std::reverse(back.begin(), back.end());
  std::vector<int> fwd;
  for (const auto &r : seen)
    fwd.push_back(std::get<3>(r));
  EXPECT_EQ(back, fwd);
  EXPECT_TRUE(t.FindKey({"a"})); // case-insensitive index
  EXPECT_EQ(t.FieldByName("GROUPNAME").AsString(), "A");
}

TEST_F(TableTest, RangesLimitTheLeadingKeyFields) {
  AddElements("ED000001000000", {{1, 0, 1, 1}, {1, 0, 1, 2}, {1, 0, 6, 1}, {1, 0, 6, 2}, {1, 0, 6, 3}, {1, 0, 11, 1}});
  TTable t(Db(), "ED000001000000");
  t.SetIndexName("TCIndex");
  t.Open();
  struct TCase {
    QVariantList Start, End;
    std::vector<int> Seqs;
  };
  const TCase cases[] = {
      {{6}, {6}, {1, 2, 3}},
      {{6, 2}, {6, 3}, {2, 3}},
      {{1, 2}, {6, 1}, {2, 1}},
      {{2}, {5}, {}},
      {{6, 1, 0, 0}, {6, 1, 0, 0}, {1}},
  };
  for (const auto &c : cases) {
    t.SetRange(c.Start, c.End);
    EXPECT_EQ(Walk(t, "SEQNO"), c.Seqs);
    EXPECT_EQ(t.RecordCount(), int(c.Seqs.size()));
  }
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 6);
}

// The reads that go on from a row of a range compare only the keys the range leaves free;
// searches for keys outside the range must still land where the whole key puts them.
TEST_F(TableTest, ARangeOfManyRowsWalksAndSearchesByTheWholeKey) {
  std::vector<TElementRow> rows;
  for (int type = 1; type <= 3; ++type)
    for (int seq = 1; seq <= 1500; ++seq)
      rows.push_back({1, 0, type, seq});
  AddElements("ED000001000000", rows);
  TTable t(Db(), "ED000001000000");
  t.SetIndexName("TCIndex");
  t.Open();
  t.SetRange({2}, {2});
  std::vector<int> all(1500);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(Walk(t, "SEQNO"), all);
  std::vector<int> back;
  for (t.Last(); !t.Bof(); t.Prior()) {
    ASSERT_EQ(t.FieldByName("TYPECODE").AsInteger(), 2);
    back.push_back(t.FieldByName("SEQNO").AsInteger());
  }
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, all);

  EXPECT_FALSE(t.FindKey({1, 700}));
  EXPECT_FALSE(t.FindKey({3, 700}));
  EXPECT_TRUE(t.FindKey({2, 700}));
  t.Next();
  EXPECT_EQ(t.FieldByName("SEQNO").AsInteger(), 701);
  t.FindNearest({1, 1400}); // before the range: its first row
  EXPECT_EQ(t.FieldByName("TYPECODE").AsInteger(), 2);
  EXPECT_EQ(t.FieldByName("SEQNO").AsInteger(), 1);
  t.FindNearest({2, 1499});
  t.Next();
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("SEQNO").AsInteger(), 1500);

  t.SetRange({2, 1000}, {2, 1200});
  std::vector<int> part(201);
  std::iota(part.begin(), part.end(), 1000);
  EXPECT_EQ(Walk(t, "SEQNO"), part);
  t.SetRange({1, 1499}, {2, 2});
  EXPECT_EQ(Walk(t, "SEQNO"), (std::vector<int>{1499, 1500, 1, 2}));
}

TEST_F(TableTest, FilterTextsSelectRowsByValue) {
  AddElements("ED000001000000", {{7, 0, 1, 1, 0, "ELEMENT_NAME", 0, 1.5},
                                 {7, 0, 6, 2, 0, "Bus 2", 1, 2.5},
                                 {7, 0, 11, 3, -1, "O'Brien", -1, 0},
                                 {8, 0, 5, 4, 0, "X", 1, 0},
                                 {8, 0, 11, 150, 0, "Relay", 0, 0}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  struct TCase {
    const char *Filter;
    std::vector<int> Seqs;
  };
  const TCase cases[] = {
      {"(CONTROL > -1) And (RECTYPE > -1)", {1, 2, 4, 150}},
      {"NetID = 7 and CONTROL <> 0", {2, 3}},
      {"(TYPECODE <> 6) AND (TYPECODE <> 5) AND (TYPECODE <> 11)", {1}},
      {"TYPECODE = 11 AND RECTYPE = -1", {3}},
      {"(TYPECODE=11) OR (TYPECODE=5)", {3, 4, 150}},
      {"ELEMENT_NAME = 'O''Brien'", {3}},
      // A double-quoted text is a value, not the field of that name: it matches one row.
      {"ELEMENT_NAME = \"ELEMENT_NAME\"", {1}},
      {"ELEMENT_NAME = \"Bus 2\"", {2}},
      {"(SEQNO / 100) = 1", {150}},
      {"REALVAL1 * 2 > 4", {2}},
      {"not (NETID = 7)", {4, 150}},
      {"INTVAL1 IS NULL and RECDATE is null", {1, 2, 3, 4, 150}},
  };
  for (const auto &c : cases) {
    t.SetFilter(c.Filter);
    t.SetFiltered(true);
    std::vector<int> seqs = Walk(t, "SEQNO");
    std::sort(seqs.begin(), seqs.end());
    EXPECT_EQ(seqs, c.Seqs) << c.Filter;
  }
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 5);

  QString message;
  t.SetFiltered(true);
  EXPECT_EQ(KindOf([&] { t.SetFilter("NOSUCHFIELD = 1"); }, &message), TDBErrorKind::BadExpression);
  EXPECT_TRUE(message.contains("ED000001000000.DB"));
  EXPECT_EQ(KindOf([&] { t.SetFilter("NETID = 1; DROP TABLE t"); }), TDBErrorKind::BadExpression);
}

TEST_F(TableTest, DetailFollowsMasterFields) {
  AddElements("ED000001000000", {{1, 0, 1, 1}, {1, 0, 1, 2}, {1, 0, 6, 1}});
  Db().CreateTable("GR000001.DB", GraphicsSchema());
  AddGraphics({{1, 1, 1, 0, 0, 110}, {1, 1, 1, 1, 0, 111}, {1, 1, 2, 0, 0, 120}, {1, 6, 1, 0, 0, 610}, {2, 1, 1, 0, 0, 110}});
  TTable ed(Db(), "ED000001000000");
  ed.Open();
  TTable gr(Db(), "GR000001");
  gr.Open();
  gr.SetMasterSource(&ed, "NETID;TYPECODE;SEQNO");
  std::vector<std::vector<int>> seen;
  for (ed.First(); !ed.Eof(); ed.Next())
    seen.push_back(Walk(gr, "XCOORD"));
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{110, 111}, {120}, {610}}));

  // A row appended to the detail takes the master's key.
  ed.First();
  gr.Append();
  gr.FieldByName("PHASE").SetAsInteger(2);
  gr.FieldByName("RECTYPE").SetAsInteger(0);
  gr.Post();
  EXPECT_EQ(Walk(gr, "PHASE"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(gr.FieldByName("TYPECODE").AsInteger(), 1);
}

// A master written in place, or read again after another cursor wrote it, takes its detail
// along though it stands where it stood.
TEST_F(TableTest, DetailFollowsAMasterWrittenInPlace) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "", 1}, {1, 0, 1, 2, 0, "", 2}});
  Db().CreateTable("GR000001.DB", GraphicsSchema());
  AddGraphics({{1, 1, 1, 0, 0, 10}, {2, 1, 1, 0, 0, 20}, {3, 1, 1, 0, 0, 30}});
  TTable ed(Db(), "ED000001000000");
  ed.Open();
  TTable gr(Db(), "GR000001");
  gr.Open();
  gr.SetMasterSource(&ed, "CONTROL");
  EXPECT_EQ(gr.FieldByName("XCOORD").AsInteger(), 10);
  ed.Edit();
  ed.FieldByName("CONTROL").SetAsInteger(3);
  ed.Post();
  EXPECT_EQ(gr.FieldByName("XCOORD").AsInteger(), 30);
  {
    TTable other(Db(), "ED000001000000");
    other.Open();
    other.Edit();
    other.FieldByName("CONTROL").SetAsInteger(2);
    other.Post();
  }
  ed.Refresh();
  EXPECT_EQ(gr.FieldByName("XCOORD").AsInteger(), 20);
}

TEST_F(TableTest, RowLeavingTheRangeLeavesTheCursorOnTheNextRow) {
  std::vector<TElementRow> rows;
  for (int s = 1; s <= 40; ++s)
    rows.push_back({1, 0, 1, s, 0, "", s % 2});
  AddElements("ED000001000000", rows);
  TTable t(Db(), "ED000001000000");
  t.Open();
  // The save loop: rows renumbered to another network leave the range, rows marked
  // deleted are deleted, others move on with Next. Every row is visited once.
  t.SetRange({1}, {1});
  int visits = 0;
  while (!t.Eof()) {
    ++visits;
    if (t.FieldByName("SEQNO").AsInteger() % 5 == 0) {
      t.Delete();
    } else if (t.FieldByName("CONTROL").AsInteger() == 1) {
      t.Edit();
      t.FieldByName("NETID").SetAsInteger(2);
      t.Post();
    } else {
      t.Next();
    }
  }
  EXPECT_EQ(visits, 40);
  EXPECT_EQ(t.RecordCount(), 16); // even, not multiples of 5
  t.SetRange({2}, {2});
  EXPECT_EQ(t.RecordCount(), 16); // odd, not multiples of 5

  // An edit that keeps the row in view follows it to its new key.
  t.CancelRange();
  ASSERT_TRUE(t.FindKey({1, 0, 1, 2}));
  t.Edit();
  t.FieldByName("SEQNO").SetAsInteger(1000);
  t.Post();
  EXPECT_EQ(t.FieldByName("SEQNO").AsInteger(), 1000);
  t.Next();
  EXPECT_EQ(t.FieldByName("NETID").AsInteger(), 2);
}

TEST_F(TableTest, FieldsConvertTruncateAndRequireValues) {
  TTable t(Db(), "ED000001000000");
  t.Open();
  t.Append();
  t.FieldByName("NETID").SetAsString("12");
  t.FieldByName("STATEID").SetAsInteger(0);
  t.FieldByName("ELEMENT_NAME").SetAsString("A name longer than twelve");
  t.FieldByName("REALVAL1").SetAsString("2.5");
  t.FieldByName("PHASE").SetAsFloat(2.5); // halves round to even
  t.FieldByName("RECDATE").SetAsDate(QDate(2024, 2, 29));
  t.Post();
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "A name longe");
  EXPECT_EQ(t.FieldByName("NETID").AsInteger(), 12);
  EXPECT_EQ(t.FieldByName("PHASE").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(t.FieldByName("REALVAL1").AsFloat(), 2.5);
  EXPECT_EQ(t.FieldByName("RECDATE").AsDate(), QDate(2024, 2, 29));
  EXPECT_EQ(t.FieldByName("INTVAL1").AsInteger(), 0);
  EXPECT_TRUE(t.FieldByName("INTVAL1").IsNull());
  EXPECT_FALSE(t.FieldByName("INTVAL1").Value().isValid());

  t.Append();
  t.FieldByName("NETID").SetAsInteger(1);
  QString message;
  EXPECT_EQ(KindOf([&] { t.Post(); }, &message), TDBErrorKind::Required);
  EXPECT_TRUE(message.contains("STATEID"));
  t.Cancel();
  EXPECT_EQ(KindOf([&] { t.FieldByName("PHASE").SetAsInteger(1); }), TDBErrorKind::State);
  t.Edit();
  EXPECT_EQ(KindOf([&] { t.FieldByName("PHASE").SetAsInteger(40000); }), TDBErrorKind::Other);
  EXPECT_EQ(KindOf([&] { t.FieldByName("NOFIELD"); }, &message), TDBErrorKind::UnknownName);
  EXPECT_TRUE(message.contains("ED000001000000.DB"));
}

// A name is found by its text wherever it lies: a buffer that held another name, a spelling
// of another case, a table made where one of another layout was.
TEST_F(TableTest, FieldsNamedFromTheSameAddressAreFoundByTheirText) {
  Db().CreateTable("GR000001.DB", GraphicsSchema());
  std::optional<TTable> t;
  t.emplace(Db(), "ED000001000000");
  t->Open();
  char buffer[16] = {};
  for (const char *name : {"SEQNO", "SEQNO", "TYPECODE", "Element_Name", "element_name", "RECDATE"}) {
    std::strcpy(buffer, name);
    EXPECT_EQ(t->FieldByName(buffer).FieldName().toUpper(), QString(name).toUpper());
  }
  static const char *const RecType = "RECTYPE";
  static const char *const Name = "ELEMENT_NAME";
  const int elementRecType = t->FieldByName(RecType).Index();
  t->FieldByName(Name);
  t.reset();
  t.emplace(Db(), "GR000001");
  t->Open();
  EXPECT_NE(t->FieldByName(RecType).Index(), elementRecType);
  EXPECT_EQ(t->FieldByName(RecType).FieldName(), "RECTYPE");
  EXPECT_EQ(KindOf([&] { t->FieldByName(Name); }), TDBErrorKind::UnknownName);
}

// A static list of names gives each table its own fields, in the list's order, the same as
// looked up one by one; a list naming a field the table lacks raises as a lookup by name.
TEST_F(TableTest, FieldsOfAListOfNamesAreEachTablesOwn) {
  Db().CreateTable("GR000001.DB", GraphicsSchema());
  static const char *const Names[] = {"SEQNO", "RecType", "TYPECODE"};
  static const char *const WithMissing[] = {"SEQNO", "ELEMENT_NAME"};
  TTable elements(Db(), "ED000001000000"), graphics(Db(), "GR000001");
  elements.Open();
  graphics.Open();
  for (int pass = 0; pass < 2; ++pass)
    for (TTable *t : {&elements, &graphics}) {
      TField *const *fields = t->FieldsByName(Names);
      for (size_t i = 0; i < std::size(Names); ++i)
        EXPECT_EQ(fields[i], &t->FieldByName(Names[i])) << t->DisplayName().toStdString() << " " << Names[i];
    }
  EXPECT_NE(elements.FieldsByName(Names)[1]->Index(), graphics.FieldsByName(Names)[1]->Index());
  EXPECT_EQ(elements.FieldsByName(WithMissing)[1]->FieldName(), "ELEMENT_NAME");
  QString message;
  EXPECT_EQ(KindOf([&] { graphics.FieldsByName(WithMissing); }, &message), TDBErrorKind::UnknownName);
  EXPECT_TRUE(message.contains("ELEMENT_NAME")) << message;
}

TEST_F(TableTest, KeyViolationNamesTheTableAndKeepsTheRows) {
  AddElements("ED000001000000", {{1, 0, 1, 1}, {1, 1, 1, 2}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  t.Append();
  for (const char *f : {"NETID", "TYPECODE", "SEQNO"})
    t.FieldByName(f).SetAsInteger(1);
  t.FieldByName("STATEID").SetAsInteger(0);
  t.FieldByName("PHASE").SetAsInteger(0);
  t.FieldByName("RECTYPE").SetAsInteger(0);
  QString message;
  EXPECT_EQ(KindOf([&] { t.Post(); }, &message), TDBErrorKind::KeyViolation);
  EXPECT_TRUE(message.contains("ED000001000000.DB")) << message;
  t.Cancel();
  // The unique secondary index refuses a second row with the same element key too.
  t.Last();
  t.Edit();
  t.FieldByName("SEQNO").SetAsInteger(1);
  EXPECT_EQ(KindOf([&] { t.Post(); }), TDBErrorKind::KeyViolation);
  t.Cancel();
  EXPECT_EQ(Walk(t, "SEQNO"), (std::vector<int>{1, 2}));
}

// Each appended row holds its own values: a field one row leaves empty stays empty after a row
// that filled it, and a row's text and blob are stored as they were when it was posted.
TEST_F(TableTest, AppendedRowsHoldTheirOwnValuesAndTheirOwnEmptyFields) {
  TTable t(Db(), "ED000001000000");
  t.Open();
  struct TRow {
    int Seq;
    QVariant Name, Real, Int, Blob;
  };
  const TRow rows[] = {{2, "FULL", 1.5, 7, QByteArray("\x00\x01\x02", 3)},
                       {3, {}, {}, {}, {}},
                       {4, "Z", 0.0, 0, {}},
                       {5, "LAST", -2.25, -1, QByteArray(784, '\x7f')}};
  for (const TRow &r : rows) {
    t.Append();
    SetKey(t, ElementKey, 1);
    t.FieldByName("SEQNO").SetAsInteger(r.Seq);
    t.FieldByName("ELEMENT_NAME").SetValue(r.Name);
    t.FieldByName("REALVAL1").SetValue(r.Real);
    t.FieldByName("INTVAL1").SetValue(r.Int);
    t.FieldByName("EXTRADATA").SetValue(r.Blob);
    t.Post();
  }
  TTable read(Db(), "ED000001000000");
  read.Open();
  for (const TRow &r : rows) {
    ASSERT_TRUE(read.FindKey({1, 1, 1, r.Seq})) << r.Seq;
    EXPECT_EQ(read.FieldByName("ELEMENT_NAME").IsNull(), r.Name.isNull()) << r.Seq;
    EXPECT_EQ(read.FieldByName("ELEMENT_NAME").AsString(), r.Name.toString()) << r.Seq;
    EXPECT_EQ(read.FieldByName("REALVAL1").IsNull(), r.Real.isNull()) << r.Seq;
    EXPECT_EQ(read.FieldByName("REALVAL1").AsFloat(), r.Real.toDouble()) << r.Seq;
    EXPECT_EQ(read.FieldByName("INTVAL1").IsNull(), r.Int.isNull()) << r.Seq;
    EXPECT_EQ(read.FieldByName("INTVAL1").AsInteger(), r.Int.toInt()) << r.Seq;
    EXPECT_EQ(read.FieldByName("EXTRADATA").AsBytes(), r.Blob.toByteArray()) << r.Seq;
  }
}

TEST_F(TableTest, BlobsAreReadAndWrittenAtOffsets) {
  AddElements("ED000001000000", {{1, 0, 1, 1}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  TField &blob = t.FieldByName("EXTRADATA");
  EXPECT_EQ(blob.BlobSize(), 0);
  t.Edit();
  blob.WriteBlob(0, QByteArray("\x01\x02\x03\x04", 4));
  blob.WriteBlob(6, QByteArray("\xff", 1)); // past the end: the gap is filled with zero bytes
  blob.WriteBlob(1, QByteArray("\x09", 1));
  t.Post();
  t.Close();
  t.Open();
  TField &reopened = t.FieldByName("EXTRADATA");
  EXPECT_EQ(&reopened, &blob); // a reopened table keeps its field objects
  EXPECT_EQ(reopened.AsBytes(), QByteArray("\x01\x09\x03\x04\x00\x00\xff", 7));
  EXPECT_EQ(reopened.ReadBlob(2, 3), QByteArray("\x03\x04\x00", 3));
  EXPECT_EQ(reopened.ReadBlob(5, 10), QByteArray("\x00\xff", 2));
  EXPECT_TRUE(reopened.ReadBlob(20, 4).isEmpty());
  t.Edit();
  reopened.TruncateBlob(2);
  t.Post();
  EXPECT_EQ(reopened.AsBytes(), QByteArray("\x01\x09", 2));
}

TEST_F(TableTest, ErrorsNameTheTable) {
  struct TCase {
    const char *Name;
    std::function<void(const QString &)> Prepare;
    TDBErrorKind Kind;
  };
  const TCase cases[] = {
      {"MISSING.DB", [](const QString &) {}, TDBErrorKind::Missing},
      {"GARBAGE.DB",
       [](const QString &folder) {
         QFile f(folder + "/GARBAGE.DB");
         f.open(QIODevice::WriteOnly);
         f.write(QByteArray(5000, 'x'));
       },
       TDBErrorKind::Damaged},
      {"EMPTYFILE.DB",
       [](const QString &folder) {
         QFile f(folder + "/EMPTYFILE.DB");
         f.open(QIODevice::WriteOnly);
       },
       TDBErrorKind::Damaged},
  };
  for (const auto &c : cases) {
    c.Prepare(Folder());
    TTable t(Db(), c.Name);
    QString message;
    EXPECT_EQ(KindOf([&] { t.Open(); }, &message), c.Kind) << c.Name;
    EXPECT_TRUE(message.contains(c.Name)) << message;
    EXPECT_FALSE(t.Active());
  }
}

TEST_F(TableTest, ExclusiveOpenLocksOthersOut) {
  TTable owner(Db(), "ED000001000000");
  owner.SetExclusive(true);
  owner.Open();
  TTable other(Db(), "ED000001000000");
  QString message;
  EXPECT_EQ(KindOf([&] { other.Open(); }, &message), TDBErrorKind::Locked);
  EXPECT_TRUE(message.contains("ED000001000000.DB"));
  // The owner itself reads and writes as usual.
  owner.Append();
  owner.FieldByName("NETID").SetAsInteger(1);
  owner.FieldByName("STATEID").SetAsInteger(0);
  owner.Post();
  EXPECT_EQ(owner.RecordCount(), 1);
  owner.Close();
  other.Open();
  EXPECT_EQ(other.RecordCount(), 1);
  // An open table keeps an exclusive opener out as well.
  TTable third(Db(), "ED000001000000");
  third.SetExclusive(true);
  EXPECT_EQ(KindOf([&] { third.Open(); }), TDBErrorKind::Locked);
}

TEST_F(TableTest, AddedIndexOrdersTheRowsAndRefusesDuplicates) {
  AddElements("ED000001000000", {{1, 0, 1, 2, 0, "b"}, {1, 0, 1, 1, 0, "C"}, {1, 0, 1, 3, 0, "a"}});
  TTable t(Db(), "ED000001000000");
  t.SetExclusive(true);
  t.Open();
  t.AddIndex(TIndexDef{"ByName", {"ELEMENT_NAME"}, false, true, false});
  t.SetIndexName("byname");
  EXPECT_EQ(Walk(t, "SEQNO"), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(KindOf([&] { t.AddIndex(TIndexDef{"ByNet", {"NETID"}, true, false, false}); }),
            TDBErrorKind::KeyViolation);
  t.Close();
  EXPECT_EQ(Db().TableSchema("ED000001000000").Indexes.size(), 2u);
}

// A scan sees what the cursor sees (its range, in its order), leaves the cursor where it
// was, and reads a missing field as 0.
TEST_F(TableTest, AScanOfIntegersVisitsTheRowsInViewWithTheirBookmarks) {
  AddElements("ED000001000000",
              {{1, 0, 1, 3, 0, "C", 1}, {2, 0, 1, 1, 0, "X", 1}, {1, 0, 1, 1, 5, "A", -1}, {1, 0, 1, 2, 0, "B"}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  t.SetRange({1}, {1});
  t.Next();
  std::vector<std::vector<int>> seen;
  std::vector<qint64> bookmarks;
  t.ScanIntegers({"SEQNO", "CONTROL", "NOSUCHFIELD", "RECTYPE"}, [&](qint64 bookmark, const std::vector<int> &v) {
    bookmarks.push_back(bookmark);
    seen.push_back(v);
  });
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, -1, 0, 5}, {2, 0, 0, 0}, {3, 1, 0, 0}}));
  EXPECT_EQ(t.FieldByName("SEQNO").AsInteger(), 2);
  ASSERT_EQ(bookmarks.size(), 3u);
  t.GotoBookmark(bookmarks[2]);
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "C");
}

// Rows deleted by bookmark go in one transaction; a bookmark of a row already gone is passed
// over, and a cursor with cached updates refuses, keeping every row.
TEST_F(TableTest, RowsAreDeletedByTheirBookmarks) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}, {1, 0, 1, 3, 0, "C"}, {1, 0, 1, 4, 0, "D"}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  std::vector<qint64> bookmarks;
  t.ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { bookmarks.push_back(bookmark); });
  ASSERT_EQ(bookmarks.size(), 4u);
  t.DeleteBookmarks({bookmarks[0], bookmarks[2]});
  EXPECT_EQ(Walk(t, "SEQNO"), (std::vector<int>{2, 4}));
  t.DeleteBookmarks({bookmarks[2], bookmarks[3]});
  t.First();
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "B");
  EXPECT_EQ(t.RecordCount(), 1);
  t.SetCachedUpdates(true);
  EXPECT_EQ(KindOf([&] { t.DeleteBookmarks({bookmarks[1]}); }), TDBErrorKind::State);
  t.SetCachedUpdates(false);
  EXPECT_EQ(t.RecordCount(), 1);
}

// Rows written by bookmark take the same values, key fields too; a bookmark of a row gone is
// passed over. With cached updates nobody else sees them before the apply, and the apply
// together with another file, which writes each change again and finds each row by the key it
// had, writes them all.
TEST_F(TableTest, RowsAreWrittenByTheirBookmarks) {
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached);
    const QString name = cached ? "ED000001000006" : "ED000001000005";
    Db().CreateTable(name + ".DB", ElementSchema());
    const QString graphics = cached ? "GR000006" : "GR000005";
    Db().CreateTable(graphics + ".DB", GraphicsSchema());
    AddElements(name, {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}, {1, 0, 1, 3, 0, "C"}, {1, 0, 1, 4, 0, "D"}});
    TTable t(Db(), name), other(Db(), graphics);
    for (TTable *table : {&t, &other}) {
      table->SetCachedUpdates(cached);
      table->Open();
    }
    std::vector<qint64> bookmarks;
    t.ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { bookmarks.push_back(bookmark); });
    ASSERT_EQ(bookmarks.size(), 4u);
    t.FindKey({1, 0, 1, 2});
    t.WriteBookmarks({bookmarks[0], bookmarks[2], bookmarks[3] + 100},
                     {{t.FieldByName("RECTYPE").Index(), -1}, {t.FieldByName("CONTROL").Index(), -1}});
    EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "B") << "the cursor stays";
    EXPECT_EQ(Walk(t, "RECTYPE"), (std::vector<int>{-1, 0, -1, 0}));
    TTable reader(Db(), name);
    reader.Open();
    EXPECT_EQ(Walk(reader, "CONTROL"), (cached ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{-1, 0, -1, 0}));
    if (cached) {
      other.Append();
      for (const char *f : {"NETID", "TYPECODE", "SEQNO"})
        other.FieldByName(f).SetAsInteger(1);
      other.Post();
      ApplyUpdates({&t, &other});
    }
    EXPECT_EQ(Walk(reader, "CONTROL"), (std::vector<int>{-1, 0, -1, 0}));
    EXPECT_EQ(Walk(reader, "RECTYPE"), (std::vector<int>{-1, 0, -1, 0}));
  }
}

// Rows written by key take each its own values, a blob among them, and only the row of the
// whole key (not the row of another phase or record type); a key the table lacks writes
// nothing and says so. A row that cannot be written leaves every row of the call as it was.
TEST_F(TableTest, RowsAreWrittenByTheirKeysEachWithItsOwnValues) {
  Db().CreateTable("GR000001.DB", GraphicsSchema());
  AddGraphics({{1, 1, 1, 0, 0, 10}, {1, 1, 1, 0, -1, 11}, {1, 1, 2, 0, 0, 20}, {1, 6, 1, 0, 0, 30}});
  TTable gr(Db(), "GR000001");
  gr.Open();
  gr.FindKey({1, 1, 2});
  // Each row: XCOORD and LINEARRAY, then the key.
  struct TRow {
    int Type, Seq, X;
    const char *Line;
  };
  const auto write = [&](const std::vector<TRow> &rows) {
    return gr.WriteKeyedRows({"XCOORD", "LINEARRAY"}, rows.size(), [&](size_t i, std::vector<TSqlValue> &row) {
      const TRow &r = rows[i];
      if (r.Line)
        row = {TSqlValue::FromInt(r.X), TSqlValue::FromBlob(QByteArray(r.Line))};
      for (int k : {1, r.Type, r.Seq, 0, 0})
        row.push_back(TSqlValue::FromInt(k));
    });
  };
  const std::vector<char> written = write({{1, 1, 100, "a"}, {6, 1, 300, "c"}, {1, 3, 900, "z"}});
  EXPECT_EQ(written, (std::vector<char>{1, 1, 0}));
  EXPECT_EQ(gr.FieldByName("SEQNO").AsInteger(), 2) << "the cursor stays";
  EXPECT_EQ(Walk(gr, "XCOORD"), (std::vector<int>{11, 100, 20, 300}));
  ASSERT_TRUE(gr.FindKey({1, 1, 1, 0, 0}));
  EXPECT_EQ(gr.FieldByName("LINEARRAY").AsBytes(), QByteArray("a"));

  EXPECT_EQ(KindOf([&] { write({{1, 1, 500, "b"}, {1, 2, 600, nullptr}}); }), TDBErrorKind::State);
  EXPECT_EQ(Walk(gr, "XCOORD"), (std::vector<int>{11, 100, 20, 300}));
  gr.SetCachedUpdates(true);
  EXPECT_EQ(KindOf([&] { write({{1, 1, 500, "b"}}); }), TDBErrorKind::State);
}

// Many rows written by key give the same as a few: a block of most of the table is written in
// one pass over it, one of a small part row by row. Either way the rows may come in any order,
// a key given twice takes its last values, a key the table lacks writes nothing, and a failure
// of the values part way leaves every row as it was.
TEST_F(TableTest, ABlockOfRowsWrittenByKeyGivesTheSameInOnePassAsRowByRow) {
  struct TCase {
    int TableRows;    // rows of record type 0, beside one deleted row
    size_t FailingCall; // the call of fill that raises, in the second write
  };
  // 120 rows: the block is most of the table; 1,000: a tenth of it. In one pass every row is
  // asked for its key before any is written, so the failure comes after the first 102 calls.
  for (const TCase c : {TCase{120, 102 + 40}, TCase{1000, 40}}) {
    SCOPED_TRACE(c.TableRows);
    Db().CreateTable("GR000001.DB", GraphicsSchema(), true);
    std::vector<std::array<int, 6>> stored{{1, 1, 1, 0, -1, -1}};
    for (int seq = 1; seq <= c.TableRows; ++seq)
      stored.push_back({1, 1, seq, 0, 0, seq});
    AddGraphics(stored);
    TTable gr(Db(), "GR000001");
    gr.Open();
    // Rows 100 down to 1, an absent key and row 7 again.
    struct TRow {
      int Seq, X;
    };
    std::vector<TRow> rows;
    for (int seq = 100; seq >= 1; --seq)
      rows.push_back({seq, 1000 + seq});
    rows.push_back({5000, 1});
    rows.push_back({7, 7777});
    size_t calls = 0, failAt = 0;
    const auto write = [&] {
      calls = 0;
      return gr.WriteKeyedRows({"XCOORD", "LINEARRAY"}, rows.size(), [&](size_t i, std::vector<TSqlValue> &row) {
        if (++calls == failAt)
          throw std::runtime_error("no values");
        const TRow &r = rows[i];
        row = {TSqlValue::FromInt(r.X), TSqlValue::FromBlob(QByteArray::number(r.X)), TSqlValue::FromInt(1),
               TSqlValue::FromInt(1), TSqlValue::FromInt(r.Seq),
               TSqlValue::FromInt(0), TSqlValue::FromInt(0)};
      });
    };
    std::vector<char> expectWritten(rows.size(), 1);
    expectWritten[100] = 0;
    EXPECT_EQ(write(), expectWritten);
    std::vector<int> expectX{-1};
    for (int seq = 1; seq <= c.TableRows; ++seq)
      expectX.push_back(seq == 7 ? 7777 : seq <= 100 ? 1000 + seq : seq);
    EXPECT_EQ(Walk(gr, "XCOORD"), expectX);
    ASSERT_TRUE(gr.FindKey({1, 1, 7, 0, 0}));
    EXPECT_EQ(gr.FieldByName("LINEARRAY").AsBytes(), QByteArray("7777"));
    ASSERT_TRUE(gr.FindKey({1, 1, 1, 0, -1}));
    EXPECT_EQ(gr.FieldByName("XCOORD").AsInteger(), -1) << "the deleted row is another key";

    for (TRow &r : rows)
      r.X += 100000;
    failAt = c.FailingCall;
    try {
      write();
      ADD_FAILURE() << "the failing values were written";
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "no values");
    }
    EXPECT_EQ(Walk(gr, "XCOORD"), expectX);
  }
}

// Values come as stored: texts, reals and NULLs keep their kind, and a missing field is NULL.
TEST_F(TableTest, AScanOfValuesGivesThemAsStoredInTheCursorsOrder) {
  AddElements("ED000001000000", {{1, 0, 1, 2, 0, "B", 0, 2.5}, {1, 0, 1, 1, 0, "", 0, 1.5}, {2, 0, 1, 3, 0, "X"}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  t.SetRange({1}, {1});
  std::vector<std::tuple<int, QByteArray, double, bool>> seen;
  t.ScanValues({"SEQNO", "ELEMENT_NAME", "REALVAL1", "NOSUCHFIELD", "INTVAL1"},
               [&](qint64, const std::vector<TSqlValue> &v) {
                 EXPECT_EQ(v[1].Kind, TSqlValue::vkText);
                 EXPECT_EQ(v[2].Kind, TSqlValue::vkReal);
                 seen.emplace_back(int(v[0].Int), v[1].Bytes, v[2].Real, v[3].IsNull() && v[4].IsNull());
               });
  EXPECT_EQ(seen, (std::vector<std::tuple<int, QByteArray, double, bool>>{{1, "", 1.5, true}, {2, "B", 2.5, true}}));
}

// Fields first asked for part way through a walk, in either direction and across the
// windows the cursor reads, give the stored values; an edit keeps what it does not change.
TEST_F(TableTest, ACursorReadingFieldsOnDemandGivesEveryFieldAsStored) {
  std::vector<TElementRow> rows;
  for (int s = 1; s <= 60; ++s)
    rows.push_back({1, 0, 1, s, 0, QStringLiteral("N%1").arg(s), s % 3, s * 0.5});
  AddElements("ED000001000000", rows);
  TTable t(Db(), "ED000001000000");
  t.SetIndexName("TCIndex");
  t.SetReadFieldsOnDemand(true);
  t.Open();
  int seq = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ++seq;
    ASSERT_EQ(t.FieldByName("CONTROL").AsInteger(), seq % 3);
    if (seq >= 20)
      ASSERT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), QStringLiteral("N%1").arg(seq));
    if (seq >= 45)
      ASSERT_EQ(t.FieldByName("REALVAL1").AsFloat(), seq * 0.5);
  }
  EXPECT_EQ(seq, 60);
  for (t.Last(), seq = 60; !t.Bof(); t.Prior(), --seq)
    ASSERT_EQ(t.FieldByName("REALVAL1").AsFloat(), seq * 0.5);
  EXPECT_EQ(seq, 0);

  ASSERT_TRUE(t.FindKey({1, 30}));
  t.Edit();
  t.FieldByName("CONTROL").SetAsInteger(7);
  EXPECT_EQ(t.FieldByName("RECDATE").AsString(), QString());
  t.Post();
  ASSERT_TRUE(t.FindKey({1, 31}));
  t.Edit();
  t.FieldByName("REALVAL1").SetAsFloat(15.5);
  t.FieldByName("ELEMENT_NAME").SetAsString("N31");
  t.Post();
  // A field never read that an edit clears is written.
  TTable fresh(Db(), "ED000001000000");
  fresh.SetIndexName("TCIndex");
  fresh.SetReadFieldsOnDemand(true);
  fresh.Open();
  ASSERT_TRUE(fresh.FindKey({1, 32}));
  fresh.Edit();
  fresh.FieldByName("ELEMENT_NAME").Clear();
  fresh.Post();
  t.SetReadFieldsOnDemand(false);
  TTable check(Db(), "ED000001000000");
  check.SetIndexName("TCIndex");
  check.Open();
  for (auto [s, control, name, real] : {std::tuple{30, 7, "N30", 15.0}, {31, 1, "N31", 15.5}, {32, 2, "", 16.0}}) {
    ASSERT_TRUE(check.FindKey({1, s}));
    EXPECT_EQ(check.FieldByName("CONTROL").AsInteger(), control) << s;
    EXPECT_EQ(check.FieldByName("ELEMENT_NAME").AsString(), name) << s;
    EXPECT_EQ(check.FieldByName("REALVAL1").AsFloat(), real) << s;
    ASSERT_TRUE(t.FindKey({1, s}));
    EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), name) << s;
  }
}

TEST_F(TableTest, ACursorReadingSomeFieldsRefusesTheOthersAndWritesOnlyWhatItChanges) {
  AddElements("ED000001000000", {{1, 0, 2, 1, 0, "B", 1, 2.5}, {1, 0, 1, 1, 0, "A", 1, 1.5}});
  TTable t(Db(), "ED000001000000");
  t.SetIndexName("TCIndex");
  t.SetReadFields({"CONTROL"});
  t.Open();
  // The keys and the order's fields are read with the named ones.
  EXPECT_EQ(Walk(t, "TYPECODE"), (std::vector<int>{1, 2}));
  t.First();
  EXPECT_EQ(t.FieldByName("NETID").AsInteger(), 1);
  EXPECT_EQ(t.FieldByName("CONTROL").AsInteger(), 1);
  QString message;
  EXPECT_EQ(KindOf([&] { t.FieldByName("ELEMENT_NAME").AsString(); }, &message), TDBErrorKind::State);
  EXPECT_TRUE(message.contains("ELEMENT_NAME")) << message;
  // Cleared, a field never read is written: its stored value is not taken for NULL.
  t.Edit();
  t.FieldByName("CONTROL").SetAsInteger(0);
  t.FieldByName("REALVAL1").Clear();
  EXPECT_TRUE(t.FieldByName("REALVAL1").IsNull());
  t.Post();
  EXPECT_EQ(KindOf([&] { t.SetReadFields({"NOSUCHFIELD"}); }), TDBErrorKind::UnknownName);
  EXPECT_EQ(KindOf([&] { t.FieldByName("REALVAL1").AsFloat(); }), TDBErrorKind::State);
  // Every field again, on the row the cursor stood on.
  t.SetReadFields({});
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "A");
  EXPECT_TRUE(t.FieldByName("REALVAL1").IsNull());
  EXPECT_EQ(t.FieldByName("CONTROL").AsInteger(), 0);
  t.Next();
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "B");
  EXPECT_EQ(t.FieldByName("REALVAL1").AsFloat(), 2.5);
}

namespace {

// An element table and a key table with cached updates, shared or each in its own
// transaction, the element's name already changed.
struct TCachedElementAndKeys {
  explicit TCachedElementAndKeys(const TDatabase &db, bool shared = false)
      : Data(db, "ED000001000000"), Keys(db, "LIB_KT") {
    for (TTable *t : {&Data, &Keys}) {
      t->SetCachedUpdates(true);
      t->Open();
    }
    if (shared)
      ShareCachedUpdates({&Data, &Keys});
    Data.Edit();
    Data.FieldByName("ELEMENT_NAME").SetAsString("NEW");
    Data.Post();
  }
  TTable Data;
  TTable Keys;
};

} // namespace

// Tables that share their updates again over the same files (a network saved again) read and
// write each file as it is at its path then: written over in place meanwhile, replaced by
// another file, or served by another disk layer, as after the first share.
TEST_F(TableTest, TablesSharingTheirUpdatesAgainUseTheirFilesAsTheyAreNow) {
  for (const char *name : {"ED000002000000", "ED000003000000", "ED000004000000"}) {
    Db().CreateTable(QString::fromLatin1(name) + ".DB", ElementSchema());
    AddElements(name, {{1, 0, 1, 1, 0, "OLD"}});
  }
  const auto nameIn = [&](const char *table) {
    TTable t(Db(), table);
    t.Open();
    return t.FieldByName("ELEMENT_NAME").AsString();
  };
  // Names element 1 in both tables through a share of them; the names read before.
  const auto renameShared = [&](const QString &newName) {
    TTable a(Db(), "ED000002000000"), b(Db(), "ED000003000000");
    for (TTable *t : {&a, &b})
      t->SetCachedUpdates(true);
    ShareCachedUpdates({&a, &b});
    const QStringList before{a.FieldByName("ELEMENT_NAME").AsString(), b.FieldByName("ELEMENT_NAME").AsString()};
    for (TTable *t : {&a, &b}) {
      t->Edit();
      t->FieldByName("ELEMENT_NAME").SetAsString(newName);
      t->Post();
    }
    ApplyUpdates({&a, &b});
    return before;
  };
  const QString pathA = Db().TablePath("ED000002000000");
  const QString pathB = Db().TablePath("ED000003000000");
  QFile original(pathA);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray oldBytes = original.readAll();
  original.close();
  EXPECT_EQ(renameShared("FIRST"), QStringList({"OLD", "OLD"}));

  // Written over in place with its bytes of before, then changed once by another writer: the
  // file counts as many commits as when the share last read it, with other rows.
  {
    QFile file(pathA);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(oldBytes), oldBytes.size());
  }
  {
    TTable other(Db(), "ED000002000000");
    other.Open();
    other.Edit();
    other.FieldByName("ELEMENT_NAME").SetAsString("ELSEWHERE");
    other.Post();
  }
  // Replaced by another file.
  ASSERT_TRUE(QFile::remove(pathB));
  ASSERT_TRUE(QFile::rename(Db().TablePath("ED000004000000"), pathB));
  {
    TTable renamed(Db(), "ED000003000000");
    renamed.Open();
    renamed.Edit();
    renamed.FieldByName("ELEMENT_NAME").SetAsString("REPLACED");
    renamed.Post();
  }
  EXPECT_EQ(renameShared("SECOND"), QStringList({"ELSEWHERE", "REPLACED"}));
  EXPECT_EQ(nameIn("ED000002000000"), "SECOND");
  EXPECT_EQ(nameIn("ED000003000000"), "SECOND");

  // Another disk layer: the share's commit goes through it.
  TFailingTableWrites disk;
  disk.WithoutFlushing();
  disk.FailAt(0);
  EXPECT_EQ(renameShared("THIRD"), QStringList({"SECOND", "SECOND"}));
  EXPECT_GT(disk.StepsTaken(), 0);
  EXPECT_EQ(nameIn("ED000002000000"), "THIRD");
}

// A table opened again after a cursor of its file closed reads and writes the file as it is
// at its path then: written over in place meanwhile, replaced by another file, or served by
// another disk layer.
TEST_F(TableTest, ATableOpenedAgainUsesItsFileAsItIsNow) {
  for (const auto &[table, name] : {std::pair{"ED000002000000", "TWO"}, {"ED000003000000", "THREE"}}) {
    Db().CreateTable(QString::fromLatin1(table) + ".DB", ElementSchema());
    AddElements(table, {{1, 0, 1, 1, 0, name}});
  }
  const QString path = Db().TablePath("ED000002000000");
  // The name of element 1, renamed to newName when one is given.
  const auto nameIn = [&](const QString &newName = {}) {
    TTable t(Db(), "ED000002000000");
    t.Open();
    const QString name = t.FieldByName("ELEMENT_NAME").AsString();
    if (!newName.isEmpty()) {
      t.Edit();
      t.FieldByName("ELEMENT_NAME").SetAsString(newName);
      t.Post();
    }
    return name;
  };
  QFile original(path);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray oldBytes = original.readAll();
  original.close();
  EXPECT_EQ(nameIn("FIRST"), "TWO");
  EXPECT_EQ(nameIn(), "FIRST");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(oldBytes), oldBytes.size());
  }
  EXPECT_EQ(nameIn("SECOND"), "TWO");
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(Db().TablePath("ED000003000000"), path));
  EXPECT_EQ(nameIn("THIRD"), "THREE");
  TFailingTableWrites disk;
  disk.WithoutFlushing();
  disk.FailAt(0);
  EXPECT_EQ(nameIn("FOURTH"), "THIRD");
  EXPECT_GT(disk.StepsTaken(), 0);
  EXPECT_EQ(nameIn(), "FOURTH");
}

TEST_F(TableTest, CachedUpdatesOfSeveralTablesApplyTogetherOrNotAtAll) {
  Db().CreateTable("LIB_KT.DB", GraphicsSchema());
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "OLD"}});
  TCachedElementAndKeys cached(Db());
  TTable &data = cached.Data;
  TTable &keys = cached.Keys;
  data.Append();
  for (const char *f : {"NETID", "STATEID", "TYPECODE", "SEQNO"})
    data.FieldByName(f).SetAsInteger(2);
  data.Post();
  keys.Append();
  for (const char *f : {"NETID", "TYPECODE", "SEQNO", "PHASE", "RECTYPE"})
    keys.FieldByName(f).SetAsInteger(1);
  keys.Post();
  EXPECT_TRUE(data.UpdatesPending());
  EXPECT_EQ(data.RecordCount(), 2); // the cursor sees its own changes

  // Nobody else sees them yet, and another writer is kept out until they are applied.
  TTable other(Db(), "LIB_KT");
  other.Open();
  EXPECT_EQ(other.RecordCount(), 0);
  other.Append();
  for (const char *f : {"NETID", "TYPECODE", "SEQNO", "PHASE", "RECTYPE"})
    other.FieldByName(f).SetAsInteger(3);
  EXPECT_EQ(KindOf([&] { other.Post(); }), TDBErrorKind::Locked);
  other.Cancel();
  TTable reader(Db(), "ED000001000000");
  reader.Open();
  EXPECT_EQ(reader.FieldByName("ELEMENT_NAME").AsString(), "OLD");

  // Another program reading the key table keeps both from being written; the changes stay,
  // to be applied once it is done.
  {
    const THeldReadLock program(Db().TablePath("LIB_KT.DB"));
    QString message;
    EXPECT_EQ(KindOf([&] { ApplyUpdates({&data, &keys}); }, &message), TDBErrorKind::Locked);
    EXPECT_TRUE(message.contains("LIB_KT.DB")) << message;
    EXPECT_TRUE(data.UpdatesPending());
    EXPECT_TRUE(keys.UpdatesPending());
  }
  ApplyUpdates({&data, &keys});
  EXPECT_FALSE(data.UpdatesPending());
  reader.Refresh();
  EXPECT_EQ(reader.RecordCount(), 2);
  EXPECT_EQ(reader.FieldByName("ELEMENT_NAME").AsString(), "NEW");
  other.Refresh();
  EXPECT_EQ(other.RecordCount(), 1);
}

// The disk fails while the updates of an element table and a key table are committed, on the
// one file or the other, whether the two share their updates or not: neither file takes any of
// them, both are free for other users at once, and the updates wait, refusing further
// changes, to be applied again or cancelled.
TEST_F(TableTest, ADiskFailingOnEitherFileOfAnApplyWritesNeither) {
  struct TCase {
    const char *FailingFile;
    bool ApplyAgain;
    bool Shared;
  };
  for (const TCase &c : {TCase{"LIB_KT.DB", true, false}, TCase{"ED000001000000.DB", false, false},
                         TCase{"LIB_KT.DB", false, true}, TCase{"ED000001000000.DB", true, true}}) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.FailingFile).arg(c.Shared).toStdString());
    const TDatabase db = DurableElementsAndKeys(c.FailingFile + QString(c.ApplyAgain ? "-again" : "-cancel") +
                                                (c.Shared ? "-shared" : ""));
    const auto names = [&] {
      TTable t(db, "ED000001000000");
      t.Open();
      QStringList seen;
      for (t.First(); !t.Eof(); t.Next())
        seen << t.FieldByName("SEQNO").AsString() + t.FieldByName("ELEMENT_NAME").AsString();
      return seen.join(' ');
    };
    const auto keyRows = [&] { return Rows(db, "LIB_KT"); };

    TFailingTableWrites disk;
    TCachedElementAndKeys cached(db, c.Shared);
    TTable &data = cached.Data;
    TTable &keys = cached.Keys;
    AddRow(data, ElementKey, 2);
    AddRow(keys, GraphicsKey, 1);
    disk.Fail(c.FailingFile);
    EXPECT_THROW(ApplyUpdates({&data, &keys}), EDBEngineError);
    disk.Fail({});
    EXPECT_EQ(names(), "1OLD");
    EXPECT_EQ(keyRows(), 0);
    EXPECT_TRUE(data.UpdatesPending());
    EXPECT_TRUE(keys.UpdatesPending());

    TTable otherData(db, "ED000001000000");
    TTable otherKeys(db, "LIB_KT");
    otherData.Open();
    otherKeys.Open();
    AddRow(otherData, ElementKey, 9);
    AddRow(otherKeys, GraphicsKey, 3);
    data.Edit();
    data.FieldByName("ELEMENT_NAME").SetAsString("LATER");
    EXPECT_EQ(KindOf([&] { data.Post(); }), TDBErrorKind::State);
    data.Cancel();

    if (c.ApplyAgain) {
      ApplyUpdates({&data, &keys});
      EXPECT_FALSE(data.UpdatesPending());
      EXPECT_EQ(names(), "1NEW 2 9");
      EXPECT_EQ(keyRows(), 2);
      EXPECT_EQ(data.RecordCount(), 3);
    } else {
      data.CancelUpdates();
      keys.CancelUpdates();
      EXPECT_EQ(names(), "1OLD 9");
      EXPECT_EQ(keyRows(), 1);
      AddRow(keys, GraphicsKey, 4); // the cursor takes changes again
      keys.ApplyUpdates();
      EXPECT_EQ(keyRows(), 2);
    }
  }
}

// Updates applied once, shared by an element table and a key table, each with a new row: an
// apply of both commits them as written; every other end leaves both files as they were and
// both cursors with nothing pending, free to take changes again.
TEST_F(TableTest, UpdatesAppliedOnceAreCommittedAsWrittenOrDiscarded) {
  enum TEnd { ApplyBoth, FileHeld, DiskFails, ApplyOneOfTheSet, CancelOne };
  for (const TEnd end : {ApplyBoth, FileHeld, DiskFails, ApplyOneOfTheSet, CancelOne}) {
    SCOPED_TRACE(int(end));
    const TDatabase db = DurableElementsAndKeys(QStringLiteral("once-%1").arg(int(end)));
    TFailingTableWrites disk;
    TTable data(db, "ED000001000000"), keys(db, "LIB_KT");
    for (TTable *t : {&data, &keys}) {
      t->SetCachedUpdates(true);
      t->Open();
    }
    ShareCachedUpdatesApplyOnce({&data, &keys});
    AddRow(data, ElementKey, 2);
    AddRow(keys, GraphicsKey, 1);
    switch (end) {
    case ApplyBoth:
      ApplyUpdates({&data, &keys});
      break;
    case FileHeld: {
      const THeldReadLock program(db.TablePath("LIB_KT.DB"));
      EXPECT_EQ(KindOf([&] { ApplyUpdates({&data, &keys}); }), TDBErrorKind::Locked);
      break;
    }
    case DiskFails:
      disk.Fail("LIB_KT.DB");
      EXPECT_THROW(ApplyUpdates({&data, &keys}), EDBEngineError);
      disk.Fail({});
      break;
    case ApplyOneOfTheSet:
      EXPECT_EQ(KindOf([&] { data.ApplyUpdates(); }), TDBErrorKind::State);
      break;
    case CancelOne:
      data.CancelUpdates();
      break;
    }
    const bool applied = end == ApplyBoth;
    EXPECT_FALSE(data.UpdatesPending());
    EXPECT_FALSE(keys.UpdatesPending());
    EXPECT_EQ(Rows(db, "ED000001000000"), applied ? 2 : 1);
    EXPECT_EQ(Rows(db, "LIB_KT"), applied ? 1 : 0);
    EXPECT_EQ(data.RecordCount(), applied ? 2 : 1);
    AddRow(keys, GraphicsKey, 3);
    keys.ApplyUpdates();
    EXPECT_EQ(Rows(db, "LIB_KT"), applied ? 2 : 1);
  }
}

// After an apply the disk failed, the changes are cancelled (while the disk still fails, as a
// form that shows its entries again does, or once it has recovered) and entered again: the
// failed apply leaves nothing behind in the cursors or their connections, so the next apply
// writes every row, as the files read after the cursors are closed show.
TEST_F(TableTest, AnApplyAfterAFailedDiskAndACancelWritesEveryRow) {
  struct TCase {
    const char *FailingFile;
    bool CancelledWhileFailing;
    bool Shared;
  };
  for (const TCase &c : {TCase{"LIB_KT.DB", true, false}, TCase{"ED000001000000.DB", true, false},
                         TCase{"LIB_KT.DB", false, false}, TCase{"ED000001000000.DB", false, false},
                         TCase{"ED000001000000.DB", true, true}, TCase{"LIB_KT.DB", false, true}}) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.FailingFile).arg(c.CancelledWhileFailing).arg(c.Shared).toStdString());
    const TDatabase db = DurableElementsAndKeys(c.FailingFile + QString(c.CancelledWhileFailing ? "-failing" : "-recovered") +
                                                (c.Shared ? "-shared" : ""));
    TFailingTableWrites disk;
    {
      TCachedElementAndKeys cached(db, c.Shared);
      TTable &data = cached.Data;
      TTable &keys = cached.Keys;
      const auto enter = [&] {
        AddRow(data, ElementKey, 2);
        AddRow(keys, GraphicsKey, 1);
      };
      enter();
      disk.Fail(c.FailingFile);
      EXPECT_THROW(ApplyUpdates({&data, &keys}), EDBEngineError);
      if (!c.CancelledWhileFailing)
        disk.Fail({});
      for (TTable *t : {&data, &keys}) {
        try {
          t->CancelUpdates();
        } catch (const EDBEngineError &) {
          EXPECT_TRUE(c.CancelledWhileFailing); // the cursor could not read the file again
        }
      }
      disk.Fail({});
      // Others read the files as they were.
      EXPECT_EQ(Rows(db, "ED000001000000"), 1);
      EXPECT_EQ(Rows(db, "LIB_KT"), 0);
      enter();
      ApplyUpdates({&data, &keys});
      EXPECT_FALSE(data.UpdatesPending() || keys.UpdatesPending());
      EXPECT_EQ(data.RecordCount(), 2);
    }
    // The files, read by cursors of their own once every cursor of the apply is closed.
    EXPECT_EQ(Rows(db, "ED000001000000"), 2);
    EXPECT_EQ(Rows(db, "LIB_KT"), 1);
  }
}

// Tables sharing their updates: the first change keeps other writers out of every file of the
// set; cancelling one table's updates, or applying another's alone, leaves the rest of the
// changes to a later apply, which writes them.
TEST_F(TableTest, TablesSharingTheirUpdatesKeepEachOthersChanges) {
  Db().CreateTable("LIB_KT.DB", GraphicsSchema());
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "OLD"}});
  const auto addKey = [](TTable &t, int seqNo) {
    t.Append();
    for (const char *f : {"NETID", "TYPECODE", "PHASE", "RECTYPE"})
      t.FieldByName(f).SetAsInteger(1);
    t.FieldByName("SEQNO").SetAsInteger(seqNo);
    t.Post();
  };
  const auto keyRows = [&] {
    TTable t(Db(), "LIB_KT");
    t.Open();
    return t.RecordCount();
  };
  const auto savedName = [&] {
    TTable t(Db(), "ED000001000000");
    t.Open();
    return t.FieldByName("ELEMENT_NAME").AsString();
  };
  const auto rename = [](TTable &t, const char *name) {
    t.Edit();
    t.FieldByName("ELEMENT_NAME").SetAsString(name);
    t.Post();
  };
  TCachedElementAndKeys cached(Db(), true);
  TTable &data = cached.Data;
  TTable &keys = cached.Keys;
  TTable other(Db(), "LIB_KT");
  other.Open();
  const auto otherAdds = [&] {
    other.Append();
    for (const char *f : {"NETID", "TYPECODE", "SEQNO", "PHASE", "RECTYPE"})
      other.FieldByName(f).SetAsInteger(9);
    other.Post();
  };
  EXPECT_EQ(KindOf(otherAdds), TDBErrorKind::Locked); // the element's change holds the key table
  other.Cancel();
  addKey(keys, 1);
  EXPECT_EQ(keys.RecordCount(), 1);
  EXPECT_EQ(keyRows(), 0);

  data.CancelUpdates();
  EXPECT_EQ(data.FieldByName("ELEMENT_NAME").AsString(), "OLD");
  EXPECT_TRUE(keys.UpdatesPending());
  keys.ApplyUpdates();
  EXPECT_EQ(keyRows(), 1);
  EXPECT_EQ(savedName(), "OLD");

  rename(data, "NEW");
  addKey(keys, 2);
  data.ApplyUpdates();
  EXPECT_EQ(savedName(), "NEW");
  EXPECT_EQ(keyRows(), 1);
  EXPECT_TRUE(keys.UpdatesPending());
  keys.ApplyUpdates();
  EXPECT_EQ(keyRows(), 2);

  rename(data, "LAST");
  addKey(keys, 3);
  ApplyUpdates({&data, &keys});
  EXPECT_EQ(savedName(), "LAST");
  EXPECT_EQ(keyRows(), 3);
  EXPECT_EQ(keys.RecordCount(), 3);
  otherAdds();
  EXPECT_EQ(keyRows(), 4);
}

// A record of six tables and a copy of six that follows it. A copy file that cannot be
// committed (another program reads it) keeps the record from being written too: once it
// can, both are written; cancelled instead, both are left as they were. So it is when each
// side shares its updates in a transaction of its own.
TEST_F(TableTest, ARecordAndItsCopyApplyTogether) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    QDir().mkpath(Root() + "/copy" + (shared ? "-shared" : ""));
    const TDatabase copyDb(Root() + "/copy" + (shared ? "-shared" : ""));
    std::vector<std::unique_ptr<TTable>> record, copy;
    const auto add = [](TTable &t, int seqNo) {
      t.Append();
      for (const char *f : {"NETID", "TYPECODE", "PHASE", "RECTYPE"})
        t.FieldByName(f).SetAsInteger(1);
      t.FieldByName("SEQNO").SetAsInteger(seqNo);
      t.Post();
    };
    const auto open = [](const TDatabase &db, const QString &name) {
      db.CreateTable(name, GraphicsSchema());
      auto t = std::make_unique<TTable>(db, name);
      t->SetCachedUpdates(true);
      t->Open();
      return t;
    };
    for (int i = 0; i < 6; ++i) {
      record.push_back(open(Db(), QStringLiteral("R%1%2.DB").arg(i).arg(int(shared))));
      copy.push_back(open(copyDb, QStringLiteral("C%1.DB").arg(i)));
    }
    const auto raw = [](const std::vector<std::unique_ptr<TTable>> &tables) {
      std::vector<TTable *> r;
      for (const auto &t : tables)
        r.push_back(t.get());
      return r;
    };
    if (shared) {
      ShareCachedUpdates(raw(record));
      ShareCachedUpdates(raw(copy));
    }
    const auto rowsIn = [](const TDatabase &db, const QString &name) {
      TTable t(db, name);
      t.Open();
      return t.RecordCount();
    };
    const auto expectRows = [&](int rows) {
      for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rowsIn(Db(), QStringLiteral("R%1%2.DB").arg(i).arg(int(shared))), rows) << i;
        EXPECT_EQ(rowsIn(copyDb, QStringLiteral("C%1.DB").arg(i)), rows) << i;
      }
    };
    const auto failWhileC5IsRead = [&] {
      const THeldReadLock program(copyDb.TablePath("C5.DB"));
      EXPECT_THROW(ApplyUpdates(raw(record), raw(copy)), EDBEngineError);
    };
    for (int i = 0; i < 6; ++i) {
      add(*record[size_t(i)], 1);
      add(*copy[size_t(i)], 1);
    }
    failWhileC5IsRead();
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(record[size_t(i)]->UpdatesPending()) << i;
    ApplyUpdates(raw(record), raw(copy));
    expectRows(1);
    for (int i = 0; i < 6; ++i) {
      EXPECT_FALSE(copy[size_t(i)]->UpdatesPending()) << i;
      add(*record[size_t(i)], 2);
      add(*copy[size_t(i)], 2);
    }
    failWhileC5IsRead();
    for (const auto &t : record)
      t->CancelUpdates();
    for (const auto &t : copy)
      t->CancelUpdates();
    expectRows(1);
  }
}

TEST_F(TableTest, ACachedTableKeepsOtherWritersOutUntilItsUpdatesEnd) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}});
  TTable cached(Db(), "ED000001000000");
  cached.SetCachedUpdates(true);
  cached.Open();
  cached.Delete(); // row 1
  EXPECT_FALSE(cached.InTransaction()); // the transaction is the apply's, not the caller's
  TTable other(Db(), "ED000001000000");
  other.Open();
  EXPECT_EQ(other.RecordCount(), 2);
  EXPECT_EQ(KindOf([&] { other.Delete(); }), TDBErrorKind::Locked);
  cached.CancelUpdates();
  EXPECT_EQ(cached.RecordCount(), 2);
  other.First();
  other.Delete();
  EXPECT_EQ(other.RecordCount(), 1);
}

// Fields given the values they hold change nothing: a cached edit of them leaves nothing to
// apply and keeps no other writer out, and a key given its own value leaves the row in place.
TEST_F(TableTest, AnEditGivingFieldsTheirOwnValuesWritesNothing) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}});
  TTable cached(Db(), "ED000001000000");
  cached.SetCachedUpdates(true);
  cached.Open();
  cached.Edit();
  cached.FieldByName("SEQNO").SetAsInteger(1);
  cached.FieldByName("ELEMENT_NAME").SetAsString("A");
  cached.Post();
  EXPECT_FALSE(cached.UpdatesPending());
  TTable other(Db(), "ED000001000000");
  other.Open();
  other.Edit();
  other.FieldByName("ELEMENT_NAME").SetAsString("C");
  other.Post();
  cached.Next();
  EXPECT_EQ(cached.FieldByName("ELEMENT_NAME").AsString(), "B");
  // A field changed and then given its old value again is written.
  cached.Edit();
  cached.FieldByName("ELEMENT_NAME").SetAsString("D");
  cached.FieldByName("ELEMENT_NAME").SetAsString("B");
  cached.Post();
  EXPECT_TRUE(cached.UpdatesPending());
}

TEST_F(TableTest, TransactionOfOneTableCommitsOrRollsBackItsPosts) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "KEEP"}});
  TTable t(Db(), "ED000001000000");
  t.Open();
  t.StartTransaction();
  EXPECT_TRUE(t.InTransaction());
  t.Edit();
  t.FieldByName("ELEMENT_NAME").SetAsString("CHANGED");
  t.Post();
  AddElements("ED000001000000", {}); // another cursor may open and read meanwhile
  t.Append();
  for (const char *f : {"NETID", "STATEID", "TYPECODE", "SEQNO"})
    t.FieldByName(f).SetAsInteger(2);
  t.Post();
  EXPECT_EQ(t.RecordCount(), 2);
  t.Rollback();
  EXPECT_FALSE(t.InTransaction());
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldByName("ELEMENT_NAME").AsString(), "KEEP");
  t.StartTransaction();
  t.Edit();
  t.FieldByName("ELEMENT_NAME").SetAsString("SAVED");
  t.Commit();
  TTable reader(Db(), "ED000001000000");
  reader.Open();
  EXPECT_EQ(reader.FieldByName("ELEMENT_NAME").AsString(), "SAVED");
}

// A table held by an object that outlives its thread's own objects (a program-wide one
// destroyed at exit) is closed after the thread's store of spare row cells has gone.
TEST_F(TableTest, TableClosedAfterItsThreadEndedLetsItsCellsGo) {
  std::vector<TElementRow> rows;
  for (int s = 1; s <= 50; ++s)
    rows.push_back({1, 0, 1, s});
  AddElements("ED000001000000", rows);
  int walked = 0;
  bool closed = false;
  std::thread([this, &walked, &closed] {
    // Made before the thread's first read, so destroyed after the thread's store of cells.
    struct TOutliving {
      std::unique_ptr<TTable> Table;
      bool *Closed = nullptr;
      ~TOutliving() {
        if (Table) {
          Table->Close();
          Table.reset();
          *Closed = true;
        }
      }
    };
    thread_local TOutliving outliving;
    auto t = std::make_unique<TTable>(Db(), "ED000001000000");
    t->Open();
    for (t->First(); !t->Eof(); t->Next())
      ++walked;
    outliving.Table = std::move(t);
    outliving.Closed = &closed;
  }).join();
  EXPECT_EQ(walked, 50);
  EXPECT_TRUE(closed) << "the table was closed when its thread ended";
  TTable reader(Db(), "ED000001000000");
  reader.Open();
  EXPECT_EQ(reader.RecordCount(), 50);
}

namespace {

// A row as "NETID,STATEID,TYPECODE,SEQNO,ELEMENT_NAME,EXTRADATA" with the blob's state.
QStringList ElementRows(const TDatabase &db, const QString &table) {
  TTable t(db, table);
  t.Open();
  QStringList rows;
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList cells;
    for (const char *f : {"NETID", "STATEID", "TYPECODE", "SEQNO"})
      cells << t.FieldByName(f).AsString();
    cells << t.FieldByName("ELEMENT_NAME").AsString();
    const TField &blob = t.FieldByName("EXTRADATA");
    cells << (blob.IsNull() ? QStringLiteral("null") : blob.AsBytes().isEmpty() ? QStringLiteral("empty") : QString::fromLatin1(blob.AsBytes()));
    rows << cells.join(',');
  }
  return rows;
}

} // namespace

// Rows copied by bookmark land as the cursor sequence (source edited and posted, copy appended
// and posted) would leave them, on tables stored alike or not, written at once or cached and
// applied later from what was logged: an empty blob stays empty, a row without an assignment
// goes as it is, and the source's rows move to their new keys.
// Read alongside, rows pass by one statement: where the copy's cached updates are applied once
// (counted, not kept), without cached updates, and through the rows where they keep each row.
// Not read alongside, the source's own connection reads each row for that statement.
TEST_F(TableTest, CopiedRowsLandAsEditedAndPostedRowsWould) {
  struct TCase {
    bool Alike;
    bool Cached;
    bool WriteSource;
    bool Alongside = false;
    bool ApplyOnce = false;
  };
  for (const TCase c : {TCase{true, false, true}, TCase{true, true, true}, TCase{false, true, true},
                        TCase{true, true, false}, TCase{false, false, false}, TCase{true, false, false, true},
                        TCase{true, true, false, true}, TCase{true, true, false, true, true}, TCase{true, false, false}}) {
    SCOPED_TRACE(QStringLiteral("alike %1 cached %2 write source %3 alongside %4 apply once %5")
                     .arg(c.Alike).arg(c.Cached).arg(c.WriteSource).arg(c.Alongside).arg(c.ApplyOnce).toStdString());
    const QString folder = Root() + QStringLiteral("/copy%1%2%3%4%5").arg(c.Alike).arg(c.Cached).arg(c.WriteSource)
                                        .arg(c.Alongside).arg(c.ApplyOnce);
    QDir().mkpath(folder);
    const TDatabase copyDb(folder);
    TTableSchema copySchema = ElementSchema();
    if (!c.Alike)
      copySchema.Fields[6].Width = 20;
    copyDb.CreateTable("ED.DB", copySchema);
    Db().DeleteTable("ED000001000000.DB");
    Db().CreateTable("ED000001000000.DB", ElementSchema());
    AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}, {1, 0, 1, 3, 0, "C"}});
    {
      TTable blobs(Db(), "ED000001000000");
      blobs.Open();
      blobs.Edit();
      blobs.FieldByName("EXTRADATA").SetAsBytes("xyz");
      blobs.Post();
      blobs.Last();
      blobs.Edit();
      blobs.FieldByName("EXTRADATA").SetAsBytes(QByteArray());
      blobs.Post();
    }
    TTable source(Db(), "ED000001000000");
    TTable copy(copyDb, "ED");
    for (TTable *t : {&source, &copy}) {
      t->SetCachedUpdates(c.Cached);
      t->Open();
    }
    if (c.ApplyOnce)
      ShareCachedUpdatesApplyOnce({&copy});
    EXPECT_EQ(c.Alongside && ReadAlongside(copy, source), c.Alongside);
    std::vector<qint64> bookmarks;
    source.ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { bookmarks.push_back(bookmark); });
    ASSERT_EQ(bookmarks.size(), 3u);
    const TFieldAssignment renamed{{0, 2}, {6, QStringLiteral("X")}};
    CopyRows(source, copy, {{bookmarks[2], 0}, {bookmarks[0], -1}}, {renamed}, c.WriteSource);
    EXPECT_EQ(source.RecordCount(), 3);
    EXPECT_EQ(copy.RecordCount(), 2);
    if (c.Cached) {
      EXPECT_EQ(ElementRows(copyDb, "ED"), QStringList());
      ApplyUpdates({&source, &copy});
    }
    EXPECT_EQ(ElementRows(copyDb, "ED"), (QStringList{"1,0,1,1,A,xyz", "2,0,1,3,X,empty"}));
    EXPECT_EQ(ElementRows(Db(), "ED000001000000"),
              c.WriteSource ? (QStringList{"1,0,1,1,A,xyz", "1,0,1,2,B,null", "2,0,1,3,X,empty"})
                            : (QStringList{"1,0,1,1,A,xyz", "1,0,1,2,B,null", "1,0,1,3,C,empty"}));
  }
}

// A row that is not there, or a copy without a required key, stops the copy with the table's
// error before the rows read with it are written.
// So does a copy by one statement, the source read alongside or by its own connection.
TEST_F(TableTest, ACopyOfAMissingRowOrWithoutARequiredKeyWritesNothing) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}});
  Db().CreateTable("ED000002000000.DB", ElementSchema());
  enum TWay { RowByRow, OwnConnection, Alongside };
  for (const TWay way : {RowByRow, OwnConnection, Alongside}) {
    SCOPED_TRACE(way == Alongside ? "alongside" : way == OwnConnection ? "its own connection" : "row by row");
    TTable source(Db(), "ED000001000000");
    TTable copy(Db(), "ED000002000000");
    source.Open();
    copy.Open();
    const bool alongside = way == Alongside;
    EXPECT_EQ(alongside && ReadAlongside(copy, source), alongside);
    const bool writeSource = way == RowByRow;
    std::vector<qint64> bookmarks;
    source.ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { bookmarks.push_back(bookmark); });
    const qint64 missing = *std::max_element(bookmarks.begin(), bookmarks.end()) + 1;
    EXPECT_EQ(KindOf([&] { CopyRows(source, copy, {{bookmarks[0], -1}, {missing, -1}}, {}, writeSource); }),
              TDBErrorKind::Missing);
    EXPECT_EQ(copy.RecordCount(), 0);
    const TFieldAssignment noNetwork{{0, QVariant()}, {6, QStringLiteral("X")}};
    QString message;
    EXPECT_EQ(KindOf([&] { CopyRows(source, copy, {{bookmarks[0], -1}, {bookmarks[1], 0}}, {noNetwork}, writeSource); },
                     &message),
              TDBErrorKind::Required);
    EXPECT_TRUE(message.contains("NETID")) << message;
    EXPECT_EQ(copy.RecordCount(), 0);
    EXPECT_EQ(ElementRows(Db(), "ED000001000000"), (QStringList{"1,0,1,1,A,null", "1,0,1,2,B,null"}));
  }
}

// A connection reads at most eleven files in one transaction, and a file read in it stays to
// its end: a copy into a set of eleven shared tables reads its source row by row; into a set of
// ten, one source is read alongside, and another only once the transaction has ended. Either
// way the rows are copied.
TEST_F(TableTest, ASourceIsReadAlongsideWhileTheTransactionHasRoomForItsFile) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}, {1, 0, 1, 2, 0, "B"}});
  Db().CreateTable("ED000009000000.DB", ElementSchema());
  AddElements("ED000009000000", {{1, 0, 1, 7, 0, "G"}});
  for (const int files : {11, 10}) {
    SCOPED_TRACE(files);
    TSharedSet set = SharedElementTables("CP", files);
    const std::vector<TTable *> &shared = set.Shared;
    TTable &copy = *set.Tables.front();
    TTable first(Db(), "ED000001000000"), second(Db(), "ED000009000000");
    first.Open();
    second.Open();
    EXPECT_EQ(ReadAlongside(copy, first), files == 10);
    EXPECT_FALSE(ReadAlongside(copy, second));
    const auto copyAll = [&copy](TTable &source) {
      std::vector<TRowCopy> rows;
      source.ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { rows.push_back({bookmark, 0}); });
      CopyRows(source, copy, rows, {{{0, 5}}}, false);
    };
    copyAll(first);
    copyAll(second);
    ApplyUpdates(shared);
    EXPECT_EQ(ReadAlongside(copy, second), files == 10);
    EXPECT_EQ(ElementRows(Db(), QStringLiteral("CP%1_0").arg(files)),
              (QStringList{"5,0,1,1,A,null", "5,0,1,2,B,null", "5,0,1,7,G,null"}));
  }
}

// Past the files a transaction attaches, one source more that its own connection reads in a
// transaction is read from a copy of its file taken before the transaction begins, which its
// end lets go; not a source read outside a transaction, nor one whose file has more pages
// than the rows it shows. Programs in the middle of reading the sources keep no commit waiting.
TEST_F(TableTest, PastTheFilesItAttachesATransactionReadsOneSourceFromACopy) {
  std::vector<TElementRow> many;
  QStringList expected;
  for (int seq = 1; seq <= 20; ++seq) {
    many.push_back({1, 0, 1, seq, 0, QStringLiteral("A%1").arg(seq)});
    expected << QStringLiteral("5,0,1,%1,A%1,null").arg(seq);
  }
  AddElements("ED000001000000", many);
  for (const auto &[table, seq, name] : {std::tuple{"ED000008000000", 38, "H"}, {"ED000009000000", 37, "G"}}) {
    Db().CreateTable(QStringLiteral("%1.DB").arg(table), ElementSchema());
    AddElements(table, {{1, 0, 1, seq, 0, name}});
  }
  expected << "5,0,1,37,G,null" << "5,0,1,38,H,null";
  for (const int files : {11, 10}) {
    SCOPED_TRACE(files);
    TSharedSet set = SharedElementTables("RO", files);
    const std::vector<TTable *> &shared = set.Shared;
    TTable &copy = *set.Tables.front();
    TTable many(Db(), "ED000001000000"), few(Db(), "ED000009000000"), outside(Db(), "ED000008000000");
    for (TTable *source : {&many, &few, &outside})
      source->Open();
    many.StartTransaction(true);
    few.StartTransaction(true);
    EXPECT_EQ(ReadAlongside(copy, outside), files == 10);
    EXPECT_FALSE(ReadAlongside(copy, few));
    EXPECT_TRUE(ReadAlongside(copy, many));
    const TLockTimeout wait(200);
    std::vector<std::unique_ptr<THeldReadLock>> readers;
    for (const char *table : {"ED000001000000.DB", "ED000008000000.DB", "ED000009000000.DB"})
      readers.push_back(std::make_unique<THeldReadLock>(Db().TablePath(table)));
    for (TTable *source : {&many, &few, &outside}) {
      std::vector<TRowCopy> rows;
      source->ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { rows.push_back({bookmark, 0}); });
      CopyRows(*source, copy, rows, {{{0, 5}}}, false);
    }
    ApplyUpdates(shared);
    EXPECT_EQ(ElementRows(Db(), QStringLiteral("RO%1_0").arg(files)), expected);
    // The transaction's end let the copy go: the next transaction takes one again.
    EXPECT_TRUE(ReadAlongside(copy, many));
    CopyRows(many, copy, {{many.Bookmark(), 0}}, {{{0, 6}, {3, 117}}}, false);
    ApplyUpdates(shared);
    EXPECT_EQ(ElementRows(Db(), QStringLiteral("RO%1_0").arg(files)).mid(expected.size()), QStringList{"6,0,1,117,A1,null"});
  }
}

// The changes a source holds in its own transaction are seen by its connection alone: such a
// source is not read alongside, and one that begins to change after it was is copied through
// its own connection, changes and all.
TEST_F(TableTest, ASourceWithChangesOfItsOwnIsCopiedAsItsConnectionSeesIt) {
  AddElements("ED000001000000", {{1, 0, 1, 1, 0, "A"}});
  Db().CreateTable("ED000002000000.DB", ElementSchema());
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "read alongside before the change" : "changed first");
    TTable source(Db(), "ED000001000000");
    TTable copy(Db(), "ED000002000000");
    source.Open();
    copy.Open();
    copy.EmptyTable();
    if (readFirst)
      EXPECT_TRUE(ReadAlongside(copy, source));
    source.StartTransaction();
    source.Edit();
    source.FieldByName("ELEMENT_NAME").SetAsString("Changed");
    source.Post();
    if (!readFirst)
      EXPECT_FALSE(ReadAlongside(copy, source));
    CopyRows(source, copy, {{source.Bookmark(), -1}}, {}, false);
    EXPECT_EQ(ElementRows(Db(), "ED000002000000"), QStringList{"1,0,1,1,Changed,null"});
    source.Rollback();
  }
}

// A copy of more rows than go in one chunk writes every row once, on both sides, and logs
// each for the apply.
TEST_F(TableTest, ACopyOfManyRowsWritesEachRowOnce) {
  constexpr int Rows = 5000;
  std::vector<TElementRow> elements;
  for (int seq = 1; seq <= Rows; ++seq)
    elements.push_back({1, 0, 1, seq, 0, QStringLiteral("E%1").arg(seq)});
  AddElements("ED000001000000", elements);
  Db().CreateTable("ED000002000000.DB", ElementSchema());
  TTable source(Db(), "ED000001000000");
  TTable copy(Db(), "ED000002000000");
  for (TTable *t : {&source, &copy}) {
    t->SetCachedUpdates(true);
    t->Open();
  }
  std::vector<TRowCopy> rows;
  source.ScanIntegers({}, [&](qint64 bookmark, const std::vector<int> &) { rows.push_back({bookmark, 0}); });
  CopyRows(source, copy, rows, {{{0, 2}}}, true);
  ApplyUpdates({&source, &copy});
  std::vector<int> expected(Rows);
  std::iota(expected.begin(), expected.end(), 1);
  for (const QString &name : {QStringLiteral("ED000001000000"), QStringLiteral("ED000002000000")}) {
    SCOPED_TRACE(name.toStdString());
    TTable t(Db(), name);
    t.Open();
    EXPECT_EQ(Walk(t, "SEQNO"), expected);
    EXPECT_EQ(Walk(t, "NETID"), std::vector<int>(Rows, 2));
  }
}
