#include "components/Collections.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MarkupWriter.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <QLocale>
#include <QTextStream>
#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace {

// --- The owning list ---

// An item that records its own freeing, so a test sees which items the list disposed.
struct TTrackedItem {
  TTrackedItem(int AId, std::vector<int> &AFreed) : Id(AId), Freed(AFreed) {}
  ~TTrackedItem() { Freed.push_back(Id); }
  int Id;
  std::vector<int> &Freed;
};

class TTestColl : public TqvBaseColl {
public:
  explicit TTestColl(int AMaxItems, const QString &ADescription = "Test") : TqvBaseColl(5, AMaxItems) {
    SetDescription(ADescription);
  }
  TTrackedItem *Item(int AIndex) const { return static_cast<TTrackedItem *>(GetItem(AIndex)); }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (int i = 0; i < Count(); ++i)
      ids.push_back(Item(i)->Id);
    return ids;
  }
};

TEST(BaseCollTest, BoundedCollectionsRefuseTheItemAfterTheLast) {
  const struct {
    int MaxItems;
    int Added;
    const char *Refusal;
  } cases[] = {
      {NoMaximumItems, 1000, nullptr},
      {3, 3,
       "AddItem: Cannot add another item to the Test collection as it already contains the "
       "maximum (3) number of items."},
      {0, 0,
       "AddItem: Cannot add another item to the Test collection as it already contains the "
       "maximum (0) number of items."},
  };
  for (const auto &c : cases) {
    std::vector<int> freed;
    TTestColl coll(c.MaxItems);
    for (int i = 0; i < c.Added; ++i)
      coll.AddItem(std::make_unique<TTrackedItem>(i, freed));
    EXPECT_EQ(coll.Count(), c.Added);
    if (!c.Refusal)
      continue;
    EXPECT_EQ(ThrownMessage<Exception>([&] { coll.AddItem(std::make_unique<TTrackedItem>(99, freed)); }), c.Refusal);
    EXPECT_EQ(ThrownMessage<Exception>([&] { coll.AddItem<TTrackedItem>(nullptr); }), c.Refusal);
    EXPECT_EQ(coll.Count(), c.Added);
    EXPECT_EQ(freed, std::vector<int>{99}); // the refused item is not leaked
  }
}

TEST(BaseCollTest, NilItemsAndBadIndicesAreRefused) {
  std::vector<int> freed;
  TTestColl coll(NoMaximumItems);
  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.AddItem<TTrackedItem>(nullptr); }),
            "AddItem: Attempt to add a Nil pointer to the Test collection.");
  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.GetItem(0); }), "CheckIndex: Invalid index for Test collection (0).");
  coll.AddItem(std::make_unique<TTrackedItem>(1, freed));
  for (int index : {-1, 1}) {
    EXPECT_EQ(ThrownMessage<Exception>([&] { coll.CheckIndex(index); }),
              QString("CheckIndex: Invalid index for Test collection (%1).").arg(index));
    EXPECT_THROW(coll.DeleteItem(index), EqvBaseColl);
  }
  TTestColl unnamed(NoMaximumItems, "");
  EXPECT_EQ(ThrownMessage<Exception>([&] { unnamed.CheckIndex(0); }), "CheckIndex: Invalid index for  collection (0).");
  EXPECT_EQ(coll.Count(), 1);
  EXPECT_TRUE(freed.empty());
}

TEST(BaseCollTest, OwnsItsItems) {
  std::vector<int> freed;
  {
    TTestColl coll(NoMaximumItems);
    for (int i = 0; i < 4; ++i)
      coll.AddItem(std::make_unique<TTrackedItem>(i, freed));
    coll.DeleteItem(1);
    EXPECT_EQ(freed, std::vector<int>({1}));
    coll.Clear();
    EXPECT_EQ(freed, std::vector<int>({1, 0, 2, 3}));
    coll.AddItem(std::make_unique<TTrackedItem>(5, freed));
  }
  EXPECT_EQ(freed.back(), 5);
}

TEST(BaseCollTest, MovesToTheFrontAndBack) {
  const struct {
    const char *Operation;
    int Index;
    std::vector<int> Order;
  } cases[] = {
      {"front", 1, {0, 2, 3, 4, 1}}, {"front", 4, {0, 1, 2, 3, 4}}, {"front", -1, {0, 1, 2, 3, 4}},
      {"front", 5, {0, 1, 2, 3, 4}}, {"back", 3, {3, 0, 1, 2, 4}},  {"back", 0, {0, 1, 2, 3, 4}},
      {"back", -1, {0, 1, 2, 3, 4}}, {"back", 5, {0, 1, 2, 3, 4}},
  };
  for (const auto &c : cases) {
    std::vector<int> freed;
    TTestColl coll(NoMaximumItems);
    for (int i = 0; i < 5; ++i)
      coll.AddItem(std::make_unique<TTrackedItem>(i, freed));
    if (std::string(c.Operation) == "front")
      coll.BringToFront(c.Index);
    else
      coll.SendToBack(c.Index);
    EXPECT_EQ(coll.Ids(), c.Order) << c.Operation << " " << c.Index;
    EXPECT_TRUE(freed.empty());
  }
}

TEST(BaseCollTest, MoveItemChecksBothIndicesFirst) {
  std::vector<int> freed;
  TTestColl coll(NoMaximumItems);
  for (int i = 0; i < 4; ++i)
    coll.AddItem(std::make_unique<TTrackedItem>(i, freed));
  coll.MoveItem(0, 3);
  EXPECT_EQ(coll.Ids(), std::vector<int>({1, 2, 3, 0}));
  coll.MoveItem(3, 1);
  EXPECT_EQ(coll.Ids(), std::vector<int>({1, 0, 2, 3}));
  EXPECT_THROW(coll.MoveItem(0, 4), EqvBaseColl);
  EXPECT_THROW(coll.MoveItem(-1, 0), EqvBaseColl);
  EXPECT_EQ(coll.Ids(), std::vector<int>({1, 0, 2, 3}));
  coll.DeleteItem(0);
  EXPECT_EQ(freed, std::vector<int>({1}));
}

TEST(BaseCollTest, IterateStopsAtTheFirstItemThatSaysSo) {
  std::vector<int> freed;
  TTestColl coll(NoMaximumItems);
  for (int i = 0; i < 5; ++i)
    coll.AddItem(std::make_unique<TTrackedItem>(i, freed));
  int calls = 0;
  EXPECT_EQ(coll.Iterate([&](const TqvBaseColl &, void *, void *) { return ++calls > 0; }, nullptr), nullptr);
  EXPECT_EQ(calls, 5);

  calls = 0;
  int stopAt = 2;
  void *found = coll.Iterate(
      [&](const TqvBaseColl &AContainer, void *AItem, void *AOther) {
        EXPECT_EQ(&AContainer, &coll);
        ++calls;
        return static_cast<TTrackedItem *>(AItem)->Id != *static_cast<int *>(AOther);
      },
      &stopAt);
  EXPECT_EQ(found, coll.GetItem(2));
  EXPECT_EQ(calls, 3);

  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.Iterate(nullptr, nullptr); }),
            "Iterate: The iteration function for the Test collection is not defined.");
}

// --- The sorted collection ---

// Breaker current ratings: three reals per item, kept in order of voltage.
struct TRating {
  double U;
  double Icu;
  double Ics;
};

void WriteDouble(QByteArray &ABlob, double AValue, int APosition) {
  const auto bits = std::bit_cast<quint64>(AValue);
  for (int i = 0; i < 8; ++i) {
    const char byte = static_cast<char>(bits >> (8 * i));
    WriteBlobBytes(ABlob, &byte, 1, APosition + i);
  }
}

double ReadDouble(const QByteArray &ABlob, int APosition) {
  quint64 bits = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned char byte = 0;
    ReadBlobBytes(ABlob, &byte, 1, APosition + i);
    bits |= quint64(byte) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

class TRatingColl : public TqvSortedColl {
public:
  TRatingColl() : TqvSortedColl(3) {
    SetDescription("Current Rating");
    SetItemSize(24);
    SetFieldsPerItem(3);
    SetXmlElementName("current_ratings");
  }
  void Add(double AU, double AIcu, double AIcs) { Insert(std::make_unique<TRating>(TRating{AU, AIcu, AIcs})); }
  const TRating &Rating(int AIndex) const { return *static_cast<const TRating *>(ItemAt(AIndex)); }
  std::vector<double> Voltages() const {
    std::vector<double> values;
    for (int i = 0; i < Count(); ++i)
      values.push_back(Rating(i).U);
    return values;
  }
  using TqvSortedColl::SetCountFieldIndex;
  using TqvSortedColl::SetDelimitedName;
  using TqvSortedColl::SetFieldsPerItem;
  using TqvSortedColl::SetItemSize;
  bool WithHeader = false;

protected:
  int CompareItems(const void *ALeft, const void *ARight) const override {
    const double left = static_cast<const TRating *>(ALeft)->U;
    const double right = static_cast<const TRating *>(ARight)->U;
    return left < right ? -1 : left > right ? 1 : 0;
  }
  void CompareItem(int AIndex, const void *AOtherItem, QStringList &ALines) const override {
    const auto *other = static_cast<const TRating *>(AOtherItem);
    if (Rating(AIndex).Icu != other->Icu)
      ALines.append(QString("Icu for current rating no.%1").arg(AIndex + 1));
  }
  void LoadItem(const QByteArray &ABlob, int APosition) override {
    Add(ReadDouble(ABlob, APosition), ReadDouble(ABlob, APosition + 8), ReadDouble(ABlob, APosition + 16));
  }
  void SaveItem(int AIndex, QByteArray &ABlob, int APosition) const override {
    WriteDouble(ABlob, Rating(AIndex).U, APosition);
    WriteDouble(ABlob, Rating(AIndex).Icu, APosition + 8);
    WriteDouble(ABlob, Rating(AIndex).Ics, APosition + 16);
  }
  void AddItemFromText(int AFirstFieldIndex, const TDelimitedString &ALine) override {
    Add(ALine.GetFloatField(AFirstFieldIndex), ALine.GetFloatField(AFirstFieldIndex + 1),
        ALine.GetFloatField(AFirstFieldIndex + 2));
  }
  QString ItemToText(int AIndex) const override {
    const TRating &rating = Rating(AIndex);
    return QStringList({QString::number(rating.U), QString::number(rating.Icu), QString::number(rating.Ics)})
        .join(ListSeparator());
  }
  void WriteItemXml(QTextStream &AFile, int AIndex, int ALevel) const override {
    AFile << XmlRealElement(ALevel, "u", "", Rating(AIndex).U) << '\n';
  }
  void WriteXmlHeader(QTextStream &AFile, int ALevel) const override {
    AFile << XmlTextElement(ALevel, "unit", "kA") << '\n';
  }
  bool HasXmlHeader() const override { return WithHeader; }
};

void Filled(TRatingColl &AColl) {
  AColl.Add(11, 25, 20);
  AColl.Add(0.4, 50, 40);
  AColl.Add(3.3, 31.5, 31.5);
}

// Texts, one per item, taking FieldsPerItem fields each in the delimited form.
class TTextColl : public TqvSortedColl {
public:
  explicit TTextColl(int AFieldsPerItem) : TqvSortedColl(2) {
    SetDescription("Text");
    SetFieldsPerItem(AFieldsPerItem);
  }

protected:
  int CompareItems(const void *ALeft, const void *ARight) const override {
    return static_cast<const QString *>(ALeft)->compare(*static_cast<const QString *>(ARight));
  }
  void CompareItem(int, const void *, QStringList &) const override {}
  void LoadItem(const QByteArray &, int) override {}
  void SaveItem(int, QByteArray &, int) const override {}
  void AddItemFromText(int AFirstFieldIndex, const TDelimitedString &ALine) override {
    Insert(std::make_unique<QString>(ALine.GetStrField(AFirstFieldIndex)));
  }
  QString ItemToText(int AIndex) const override { return *static_cast<const QString *>(ItemAt(AIndex)); }
};

// The delimited form reads reals in the locale, so these tests pin it.
class SortedCollTest : public ::testing::Test {
protected:
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
  void TearDown() override { QLocale::setDefault(FSavedLocale); }

private:
  QLocale FSavedLocale;
};

TEST_F(SortedCollTest, KeepsItsOrderAndRefusesEqualItems) {
  TRatingColl coll;
  Filled(coll);
  EXPECT_EQ(coll.Voltages(), std::vector<double>({0.4, 3.3, 11}));
  // The refused duplicate is freed, not leaked.
  EXPECT_THROW(coll.Insert(std::make_unique<TRating>(TRating{3.3, 1, 1})), EqvBaseColl);
  EXPECT_EQ(coll.Voltages(), std::vector<double>({0.4, 3.3, 11}));
  EXPECT_EQ(coll.Rating(1).Icu, 31.5);
  int index = -1;
  const TRating key{5, 0, 0};
  EXPECT_FALSE(coll.Search(&key, index));
  EXPECT_EQ(index, 2);
  coll.DeleteItem(0);
  EXPECT_EQ(coll.Voltages(), std::vector<double>({3.3, 11}));
  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.CheckIndex(2); }),
            "TqvSortedColl.CheckIndex: Invalid index for Current Rating collection (2).");
  EXPECT_THROW(coll.Rating(-1), EqvBaseColl);
}

TEST_F(SortedCollTest, BlobFormRoundTripsFromAnyPosition) {
  TRatingColl saved;
  Filled(saved);
  QByteArray blob("prefix!");
  int savePosition = 7;
  saved.Save(blob, savePosition);
  EXPECT_EQ(savePosition, 7 + 4 + 3 * 24);
  EXPECT_EQ(blob.size(), savePosition);
  int32_t count = 0;
  ReadIntegerFromBlob(blob, count, 7);
  EXPECT_EQ(count, 3);

  TRatingColl loaded;
  loaded.Add(99, 1, 1);
  int loadPosition = 7;
  loaded.LoadFromBlob(blob, loadPosition);
  EXPECT_EQ(loadPosition, savePosition);
  EXPECT_EQ(loaded.Voltages(), saved.Voltages());
  EXPECT_FALSE(loaded.Differs(saved));
  EXPECT_EQ(loaded.Rating(1).Ics, 31.5);

  loaded.SetClearBeforeLoad(false);
  QByteArray other;
  int otherPosition = 0;
  TRatingColl extra;
  extra.Add(33, 1, 1);
  extra.Save(other, otherPosition);
  otherPosition = 0;
  loaded.LoadFromBlob(other, otherPosition);
  EXPECT_EQ(loaded.Voltages(), std::vector<double>({0.4, 3.3, 11, 33}));
}

TEST_F(SortedCollTest, BlobEndingAtThePositionLoadsNothing) {
  TRatingColl coll;
  Filled(coll);
  const QByteArray blob("1234");
  int position = 4;
  coll.LoadFromBlob(blob, position);
  EXPECT_EQ(coll.Count(), 0);
  EXPECT_EQ(position, 4);
}

TEST_F(SortedCollTest, DamagedBlobRaisesAndChangesNothing) {
  TRatingColl source;
  Filled(source);
  QByteArray whole;
  int end = 0;
  source.Save(whole, end);
  QByteArray huge;
  WriteIntegerToBlob(huge, 0x7FFFFFFF, 0);
  huge.append(48, '\0');
  const struct {
    const char *Name;
    QByteArray Blob;
  } cases[] = {
      {"last item cut short", whole.left(whole.size() - 1)},
      {"only the count", whole.left(4)},
      {"count beyond any size", huge},
  };
  for (const auto &c : cases) {
    TRatingColl coll;
    coll.Add(1, 2, 3);
    int position = 0;
    EXPECT_THROW(coll.LoadFromBlob(c.Blob, position), EqvBaseColl) << c.Name;
    EXPECT_EQ(position, 0) << c.Name;
    EXPECT_EQ(coll.Voltages(), std::vector<double>({1})) << c.Name;
  }
}

TEST_F(SortedCollTest, ZeroOrNegativeStoredCountReadsNoItems) {
  for (int32_t count : {0, -5}) {
    QByteArray blob;
    WriteIntegerToBlob(blob, count, 0);
    TRatingColl coll;
    Filled(coll);
    int position = 0;
    coll.LoadFromBlob(blob, position);
    EXPECT_EQ(coll.Count(), 0);
    EXPECT_EQ(position, 4);
  }
}

TEST_F(SortedCollTest, BlobFormNeedsItsItemSize) {
  TRatingColl coll;
  coll.SetItemSize(0);
  QByteArray blob;
  int position = 0;
  const QString message = "TqvSortedColl.CheckItemSizeIsSet (Current Rating): ItemSize is not set";
  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.Save(blob, position); }), message);
  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.LoadFromBlob(blob, position); }), message);
  EXPECT_TRUE(blob.isEmpty());
}

TEST_F(SortedCollTest, DelimitedFormRoundTrips) {
  TRatingColl saved;
  Filled(saved);
  EXPECT_EQ(saved.SaveToDelimitedString(), "3,0.4,50,40,3.3,31.5,31.5,11,25,20");
  saved.SetDelimitedName("Ratings");
  saved.SetCountFieldIndex(1);
  const QString text = saved.SaveToDelimitedString();
  EXPECT_EQ(text, "Ratings,3,0.4,50,40,3.3,31.5,31.5,11,25,20");
  TRatingColl loaded;
  loaded.SetCountFieldIndex(1);
  loaded.LoadFromDelimitedString(text);
  EXPECT_FALSE(loaded.Differs(saved));
  EXPECT_EQ(loaded.Voltages(), saved.Voltages());
  loaded.LoadFromDelimitedString("   ");
  EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(SortedCollTest, DelimitedFormChecksItsFieldCount) {
  const QString tooFew = "Delimited string for Text collection does not contain enough fields.";
  const struct {
    int FieldsPerItem;
    const char *Line;
    QStringList Loaded;
    QString Error;
  } cases[] = {
      {1, "2,a,b", {"a", "b"}, {}},
      {1, "3,a,b", {}, tooFew},
      {2, "1,a,b,c", {"a"}, {}},
      {2, "1,a", {}, tooFew},
      {1, "0", {}, {}},
      {2, ",", {}, {}},
      {1, "-1", {}, tooFew},
      {1, "x,a", {}, "Error converting field number 0: 'x' is not a valid integer value"},
      {0, "1,a", {}, "TqvSortedColl.LoadFromDelimitedString (Text): FieldsPerItem is not set"},
  };
  for (const auto &c : cases) {
    TTextColl coll(c.FieldsPerItem);
    if (c.Error.isEmpty())
      EXPECT_NO_THROW(coll.LoadFromDelimitedString(c.Line)) << c.Line;
    else
      EXPECT_EQ(ThrownMessage<Exception>([&] { coll.LoadFromDelimitedString(c.Line); }), c.Error) << c.Line;
    EXPECT_EQ(coll.Count(), c.Loaded.size()) << c.Line;
    if (c.Error.isEmpty())
      EXPECT_EQ(coll.SaveToDelimitedString(),
                (QStringList{QString::number(c.Loaded.size())} + c.Loaded).join(','));
  }
}

TEST_F(SortedCollTest, BadItemInADelimitedLineNamesItsNumber) {
  TRatingColl coll;
  EXPECT_EQ(ThrownMessage<Exception>([&] { coll.LoadFromDelimitedString("2,1,2,3,x,5,6"); }),
            "Current Rating no.2: Error converting field number 4: 'x' is not a valid floating point value");
  EXPECT_EQ(coll.Voltages(), std::vector<double>({1}));
}

TEST_F(SortedCollTest, XmlForm) {
  const struct {
    bool Header;
    QStringList Lines;
  } cases[] = {
      {false,
       {"  <current_ratings>", "    <count>2</count>", "    <item>", "      <u>0.4</u>", "    </item>",
        "    <item>", "      <u>11</u>", "    </item>", "  </current_ratings>"}},
      {true,
       {"  <current_ratings>", "    <unit>kA</unit>", "    <items>", "      <count>2</count>", "      <item>",
        "        <u>0.4</u>", "      </item>", "      <item>", "        <u>11</u>", "      </item>",
        "    </items>", "  </current_ratings>"}},
  };
  for (const auto &c : cases) {
    TRatingColl coll;
    coll.Add(11, 1, 1);
    coll.Add(0.4, 1, 1);
    coll.WithHeader = c.Header;
    QString text;
    QTextStream out(&text);
    coll.WriteXml(out, 1);
    EXPECT_EQ(text, c.Lines.join('\n') + '\n');
  }
}

TEST_F(SortedCollTest, ListsItsDifferences) {
  TRatingColl newer;
  TRatingColl older;
  Filled(newer);
  older.Add(0.4, 50, 40);
  EXPECT_TRUE(newer.Differs(older));
  EXPECT_EQ(newer.Differences(), QStringList({"Number of Current Rating: New value <3>: Old value <1>"}));
  older.Add(3.3, 30, 31.5);
  older.Add(11, 25, 20);
  EXPECT_TRUE(newer.Differs(older));
  EXPECT_EQ(newer.Differences(), QStringList({"Icu for current rating no.2"}));
  older.DeleteItem(1);
  older.Add(3.3, 31.5, 31.5);
  EXPECT_FALSE(newer.Differs(older));
  EXPECT_TRUE(newer.Differences().isEmpty());
}

} // namespace
