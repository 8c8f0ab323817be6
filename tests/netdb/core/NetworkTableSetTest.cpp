/*
 * Checks the table layouts returned by NetworkTableSchema and WorkingTableSchema: key columns,
 * column types and widths, column order, indexes and starting rows. Key and column checks run once
 * per listed case, while the other tests compare whole name lists or loop over the table kinds.
 * The helpers ignore letter case, so a column counts by its spelling and position alone. The tests
 * only read the schemas and depend on no order among themselves.
 */
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/TableSchema.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using K = TNetworkTableKind;

// Keeps the order of the schema, which the key and column order tests rely on.
QStringList FieldNames(const TTableSchema &schema) {
  QStringList names;
  for (const TFieldDef &f : schema.Fields)
    names << f.Name.toUpper();
  return names;
}

// The result points into the schema's own field list, so the schema must outlive it. Null means
// that no column has the name in any letter case.
const TFieldDef *FindField(const TTableSchema &schema, const QString &name) {
  for (const TFieldDef &f : schema.Fields)
    if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &f;
  return nullptr;
}

// Works on its own copy of the list, so the list held by a test case stays as written.
QStringList Upper(QStringList names) {
  for (QString &n : names)
    n = n.toUpper();
  return names;
}

// Both ends are included: EXVAL from 1 to 5 gives EXVAL1 through EXVAL5.
QStringList Numbered(const QString &name, int first, int last) {
  QStringList names;
  for (int n = first; n <= last; ++n)
    names << name + QString::number(n);
  return names;
}

} // namespace

struct TKeyCase {
  K Kind;
  QStringList Key;
};

class NetworkTableKeyTest : public ::testing::TestWithParam<TKeyCase> {};

// The primary key is the first columns of the table, in the order the save and the loaders
// search them with.
TEST_P(NetworkTableKeyTest, KeyIsTheLeadingColumnsInOrder) {
  const TKeyCase &c = GetParam();
  // Network and working tables must share one key. Pointers let the loop visit both schemas
  // without copying them.
  for (const TTableSchema *schema : {&NetworkTableSchema(c.Kind), &WorkingTableSchema(c.Kind)}) {
    // Has to stop the test on a mismatch, because the loop below indexes the expected key by the
    // schema's key count and would run past its end if that count were larger.
    ASSERT_EQ(schema->KeyFieldCount, c.Key.size());
    EXPECT_EQ(FieldNames(*schema).mid(0, schema->KeyFieldCount), Upper(c.Key));
    for (int i = 0; i < schema->KeyFieldCount; ++i)
      EXPECT_TRUE(schema->Fields[size_t(i)].Required) << c.Key[i];
  }
}

// Key order differs between kinds: GR has no StateID at all, and TX puts Seqno ahead of it, so key
// values laid out for one kind do not fit another.
INSTANTIATE_TEST_SUITE_P(
    EightKinds, NetworkTableKeyTest,
    ::testing::Values(
        TKeyCase{K::NT, {"NetID", "StateID", "RecType"}},
        TKeyCase{K::GR, {"NetID", "Typecode", "Seqno", "Phase", "RecType"}},
        TKeyCase{K::TX, {"NetID", "Seqno", "StateID", "RecType", "StudyType", "StudySeq", "StudyStage"}},
        TKeyCase{K::ED, {"NetID", "StateID", "Typecode", "Seqno", "Phase", "RecType"}},
        TKeyCase{K::SS, {"NetID", "StateID", "StudyType", "StudySeq", "RecType"}},
        TKeyCase{K::SR, {"NetID", "StateID", "StudyType", "StudySeq", "StudyStage", "RecType"}},
        TKeyCase{K::ER, {"NetID", "StateID", "StudyType", "StudySeq", "StudyStage", "TypeCode",
                         "Seqno", "Phase", "RecType"}},
        TKeyCase{K::VO, {"NetID", "RecType"}}),
    [](const auto &info) { return NetworkTableKindCode(info.param.Kind).toStdString(); });

// Width is 0 for every type but ftString.
struct TColumnCase {
  K Kind;
  const char *Name;
  TFieldType Type;
  int Width;
};

class NetworkTableColumnTest : public ::testing::TestWithParam<TColumnCase> {};

TEST_P(NetworkTableColumnTest, ColumnHasItsTypeAndWidth) {
  const TColumnCase &c = GetParam();
  const TFieldDef *f = FindField(NetworkTableSchema(c.Kind), QString::fromLatin1(c.Name));
  // The next checks dereference the pointer, so a missing column must end the test here.
  ASSERT_NE(f, nullptr) << c.Name;
  EXPECT_EQ(f->Type, c.Type) << c.Name;
  EXPECT_EQ(f->Width, c.Width) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    FixedColumns, NetworkTableColumnTest,
    ::testing::Values(
        TColumnCase{K::NT, "START_ID", TFieldType::ftString, 12},
        TColumnCase{K::NT, "NAME", TFieldType::ftString, 40},
        TColumnCase{K::NT, "DESCRIPTION", TFieldType::ftMemo, 0},
        TColumnCase{K::NT, "LIBRARY_2", TFieldType::ftString, 255},
        TColumnCase{K::NT, "PRINT_TEXT_3", TFieldType::ftString, 30},
        TColumnCase{K::NT, "PRINT_TITLE", TFieldType::ftString, 80},
        TColumnCase{K::NT, "EXVAL5", TFieldType::ftFloat, 0},
        TColumnCase{K::NT, "UserDefinedFields", TFieldType::ftBlob, 0},
        TColumnCase{K::GR, "LINEARRAY", TFieldType::ftBlob, 0},
        TColumnCase{K::GR, "ShowWithstandSymbol", TFieldType::ftBoolean, 0},
        TColumnCase{K::GR, "CHANGE_ID", TFieldType::ftString, 12},
        TColumnCase{K::TX, "INTVAL8", TFieldType::ftInteger, 0},
        TColumnCase{K::ED, "CHANGE_ID", TFieldType::ftString, 12},
        TColumnCase{K::ED, "ELEMENT_NAME", TFieldType::ftString, 12},
        TColumnCase{K::ED, "DESCRIPTION", TFieldType::ftString, 40},
        TColumnCase{K::ED, "MEMO", TFieldType::ftMemo, 0},
        TColumnCase{K::ED, "LIBKEY4", TFieldType::ftString, 12},
        TColumnCase{K::ED, "KEY4CODE", TFieldType::ftInteger, 0},
        TColumnCase{K::ED, "INTVAL20", TFieldType::ftInteger, 0},
        TColumnCase{K::ED, "TEXTVAL2", TFieldType::ftString, 12},
        TColumnCase{K::ED, "UDFVALUES", TFieldType::ftBlob, 0},
        TColumnCase{K::ED, "CONTROL", TFieldType::ftSmallint, 0},
        TColumnCase{K::SS, "SAVERESULTS", TFieldType::ftBoolean, 0},
        TColumnCase{K::SS, "EXTRADATA2", TFieldType::ftBlob, 0},
        TColumnCase{K::SR, "STATUSCODE", TFieldType::ftInteger, 0},
        TColumnCase{K::SR, "TDFDATA", TFieldType::ftBlob, 0},
        TColumnCase{K::SR, "CSVLIST_3", TFieldType::ftBlob, 0},
        TColumnCase{K::SR, "SUMMARYBOX_HIDE", TFieldType::ftBoolean, 0},
        TColumnCase{K::ER, "CONNECTION", TFieldType::ftInteger, 0},
        TColumnCase{K::VO, "ResultFontName", TFieldType::ftString, 80},
        TColumnCase{K::VO, "RES_SELECTION", TFieldType::ftBlob, 0}),
    [](const auto &info) {
      // The kind has to be part of the name: CHANGE_ID is listed for both GR and ED, and
      // GoogleTest requires unique names within a suite.
      return NetworkTableKindCode(info.param.Kind).toStdString() + "_" + info.param.Name;
    });

// Copies between tables go column by column by position, so the order of these three is
// part of their definition.
TEST(NetworkTableSetTest, NetworkAndResultTablesKeepTheirColumnOrder) {
  // The whole list is compared, so a column that is added, dropped or moved fails the test, not
  // just a renamed one.
  const QStringList nt =
      QStringList{"NETID", "STATEID", "RECTYPE", "STARTDATE", "START_ID", "RECDATE", "VERSION",
                  "CHANGE_ID", "NAME", "DESCRIPTION", "PSTATE", "LIBRARY_1", "LIBRARY_2", "BASE",
                  "FREQ", "PMULT", "QMULT", "CONVTOL", "OLFLAG", "ITERCOUNT", "BUSLV", "BUSHV",
                  "AUTOTAP", "PRINT_TEXT_1", "PRINT_TEXT_2", "PRINT_TEXT_3", "PRINT_TITLE"} +
      Numbered("EXVAL", 1, 5) +
      QStringList{"NET_IMAGE", "EXTRADATA", "RATINGSEL", "DOCLIST", "USERDEFINEDFIELDS"};
  EXPECT_EQ(FieldNames(NetworkTableSchema(K::NT)), nt);

  // The first nine names are also the key of ER, in the same order.
  const QStringList er = QStringList{"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE",
                                     "TYPECODE", "SEQNO", "PHASE", "RECTYPE", "CONNECTION",
                                     "RECDATE", "VERSION"} +
                         Numbered("REALVAL", 1, 36) + Numbered("INTVAL", 1, 10) +
                         QStringList{"EXTRADATA", "CONTROL"};
  EXPECT_EQ(FieldNames(NetworkTableSchema(K::ER)), er);
}

// The element data's own order; how many REALVAL columns follow the key groups is ours, but
// they must run from REALVAL1 without a gap and cover the eight every kind shares.
TEST(NetworkTableSetTest, ElementDataKeepsItsColumnOrder) {
  QStringList expected{"NETID", "STATEID", "TYPECODE", "SEQNO", "PHASE", "RECTYPE", "STARTDATE",
                       "RECDATE", "VERSION", "CHANGE_ID", "ELEMENT_NAME", "DESCRIPTION", "MEMO",
                       "PARENTTC", "PARENTSEQ", "CHILDTC", "CHILDSEQ", "BUSBAR1", "BUSBAR2"};
  // Library columns are grouped by number, not by name: LIBKEY1, KEY1LIB, KEY1CODE, then LIBKEY2
  // and so on.
  for (int n = 1; n <= 4; ++n)
    expected << QStringLiteral("LIBKEY%1").arg(n) << QStringLiteral("KEY%1LIB").arg(n)
             << QStringLiteral("KEY%1CODE").arg(n);
  // Must be taken before the INTVAL names are appended: 19 leading columns and 4 groups of 3 put
  // REALVAL1 at position 31.
  const int realStart = int(expected.size());
  expected += Numbered("INTVAL", 1, 20) +
              QStringList{"TEXTVAL1", "TEXTVAL2", "EXTRADATA", "UDFVALUES", "CONTROL"};

  QStringList actual = FieldNames(NetworkTableSchema(K::ED));
  int reals = 0;
  // Counts the unbroken run from REALVAL1 and stops at the first other name. The bounds test comes
  // first so that a run reaching the end of the list does not read past it.
  while (realStart + reals < actual.size() &&
         actual[realStart + reals] == QStringLiteral("REALVAL%1").arg(reals + 1))
    ++reals;
  EXPECT_GE(reals, 8);
  // With the run cut out, the remaining columns can be compared with a list that names no REALVAL
  // at all.
  actual.remove(realStart, reals);
  EXPECT_EQ(actual, expected);
  // If the run ends at REALVAL36, for example, REALVAL37 must not turn up anywhere else in the
  // table.
  EXPECT_EQ(FindField(NetworkTableSchema(K::ED), QStringLiteral("REALVAL%1").arg(reals + 1)),
            nullptr);
}

// "TCIndex" is the element row's identity within one state: unique in a working table so
// that a later state's row replaces an earlier one; not unique in the templates and the
// network database, whose one ED table holds every network and state.
TEST(NetworkTableSetTest, ElementDataCarriesTheElementIndex) {
  for (bool working : {false, true}) {
    const TTableSchema &ed = working ? WorkingTableSchema(K::ED) : NetworkTableSchema(K::ED);
    // Guards the call to front() below, which is undefined on an empty list.
    ASSERT_EQ(ed.Indexes.size(), 1u);
    const TIndexDef &index = ed.Indexes.front();
    EXPECT_EQ(index.Name, QStringLiteral("TCIndex"));
    // NETID and STATEID are not in the index, so rows of states 0 and 5 for one element, equal in
    // phase and record type, collide in a working table. That collision is what lets the later row
    // take the earlier one's place.
    EXPECT_EQ(Upper(index.Fields), (QStringList{"TYPECODE", "SEQNO", "PHASE", "RECTYPE"}));
    EXPECT_EQ(index.Unique, working);
    for (const QString &field : index.Fields)
      EXPECT_NE(FindField(ed, field), nullptr) << field;
  }
  // The remaining kinds have no index besides their key; only the network layout is checked for
  // this.
  for (K kind : NetworkTableKinds)
    if (kind != K::ED)
      EXPECT_TRUE(NetworkTableSchema(kind).Indexes.empty());
}

// Rules every table of the set keeps, whatever the kind: each column once (names are
// compared without regard to case), a width for strings only, and a RECTYPE.
TEST(NetworkTableSetTest, EveryTableIsWellFormed) {
  for (K kind : NetworkTableKinds) {
    const TTableSchema &schema = NetworkTableSchema(kind);
    const QStringList names = FieldNames(schema);
    // A set drops repeats, so a smaller size reveals a duplicate. Names are already in upper case
    // here, which makes Memo and MEMO count as the same column.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    EXPECT_TRUE(names.contains("RECTYPE"));
    // Comparing the two conditions checks both directions: a string without a width fails, and so
    // does an integer with one.
    for (const TFieldDef &f : schema.Fields)
      EXPECT_EQ(f.Width > 0, f.Type == TFieldType::ftString) << f.Name;
  }
}

// Only the viewing options start with a row, and it names columns of the table.
TEST(NetworkTableSetTest, OnlyViewingOptionsStartWithADefaultRow) {
  for (K kind : NetworkTableKinds) {
    const auto rows = NetworkTableTemplateRows(kind);
    // For kinds without a starting row the loop below has nothing to visit, so this count is their
    // whole check.
    EXPECT_EQ(rows.size(), kind == K::VO ? 1u : 0u);
    for (const TTemplateRow &row : rows)
      for (const TTemplateValue &v : row)
        EXPECT_NE(FindField(NetworkTableSchema(kind), v.Field), nullptr) << v.Field;
  }
}
