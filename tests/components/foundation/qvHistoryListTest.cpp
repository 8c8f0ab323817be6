#include "components/foundation/qvHistoryList.h"

#include "foundation/QelAppRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QMenu>

namespace {

const QString HistoryKey = "SOFTWARE\\Qel Technology Ltd\\KAVRO\\DbList";

QStringList Entries(const TqvHistoryList &list) {
  QStringList entries;
  for (int i = 1; i <= list.EntryCount(); ++i)
    entries.append(list.GetEntry(i));
  return entries;
}

QStringList VisibleCaptions(const TqvHistoryList &list) {
  QStringList captions;
  for (QAction *item : list.MenuItems())
    if (item->isVisible())
      captions.append(item->isSeparator() ? QStringLiteral("-") : item->text());
  return captions;
}

void StoreHistory(const QVariant &maxEntries, const QString &history) {
  TUserRegistry reg(HistoryKey);
  if (maxEntries.isValid())
    reg.WriteInteger(TqvHistoryList::MaxEntriesValue, maxEntries.toInt());
  reg.WriteString(TqvHistoryList::HistoryValue, history);
}

} // namespace

class qvHistoryListTest : public TempEnvTest {};

TEST_F(qvHistoryListTest, AddEntryMovesAnExactCopyToTheFront) {
  const struct {
    const char *Name;
    int Max;
    QString Start;
    QString Added;
    QStringList Expected;
  } cases[] = {
      {"equal to the first", 4, "/n/a;/n/b;/n/c", "/n/a", {"/n/a", "/n/b", "/n/c"}},
      {"equal to the third", 4, "/n/a;/n/b;/n/c", "/n/c", {"/n/c", "/n/a", "/n/b"}},
      {"fifth distinct drops the oldest", 4, "/n/a;/n/b;/n/c;/n/d", "/n/e", {"/n/e", "/n/a", "/n/b", "/n/c"}},
      {"letter case differs", 4, "/n/a", "/n/A", {"/n/A", "/n/a"}},
      {"no room at all", 0, "", "/n/a", {"/n/a"}},
      {"room for one", 1, "/n/a", "/n/b", {"/n/b"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TqvHistoryList list;
    list.SetMaxEntries(4);
    list.SetText(c.Start);
    list.SetMaxEntries(c.Max);
    list.AddEntry(c.Added);
    EXPECT_EQ(Entries(list), c.Expected);
  }
}

TEST_F(qvHistoryListTest, GetEntryOutsideTheListIsEmpty) {
  TqvHistoryList list;
  list.SetText("/n/a;/n/b;");
  EXPECT_EQ(list.EntryCount(), 2);
  for (int index : {-1, 0, 3})
    EXPECT_EQ(list.GetEntry(index), "") << index;
}

TEST_F(qvHistoryListTest, EntryHoldingTheDelimiterSurvivesTheRegistry) {
  QMenu menu;
  {
    TqvHistoryList list;
    list.SetParentMenuItem(&menu);
    list.SetRegKeyName(HistoryKey);
    list.Loaded();
    list.AddEntry("/n/plain");
    list.AddEntry("/n/semi;colon");
  }
  TqvHistoryList reloaded;
  QMenu menu2;
  reloaded.SetParentMenuItem(&menu2);
  reloaded.SetRegKeyName(HistoryKey);
  reloaded.Loaded();
  EXPECT_EQ(Entries(reloaded), QStringList({"/n/semi;colon", "/n/plain"}));
}

TEST_F(qvHistoryListTest, StoredMaxEntriesIsClampedOnLoad) {
  const struct {
    int Stored;
    int Loaded;
  } cases[] = {{40, 25}, {-3, 0}, {7, 7}};
  for (const auto &c : cases) {
    StoreHistory(c.Stored, "");
    QMenu menu;
    TqvHistoryList list;
    list.SetParentMenuItem(&menu);
    list.SetRegKeyName(HistoryKey);
    list.Loaded();
    EXPECT_EQ(list.MaxEntries(), c.Loaded) << c.Stored;
  }
}

TEST_F(qvHistoryListTest, MenuShowsNumberedEntriesAfterASeparator) {
  StoreHistory(4, "C:\\Networks\\Plant;/home/ann/nets/Mine;");
  QMenu menu;
  menu.addAction("Open");
  TqvHistoryList list;
  QAction *clicked = nullptr;
  list.SetOnClick([&clicked](QAction *sender) { clicked = sender; });
  list.SetParentMenuItem(&menu);
  list.SetRegKeyName(HistoryKey);
  list.Loaded();

  ASSERT_EQ(menu.actions().size(), 27);
  EXPECT_EQ(VisibleCaptions(list), QStringList({"-", "&1 C:\\...\\Plant", "&2 /.../Mine"}));
  QAction *second = list.MenuItems()[2];
  EXPECT_EQ(second->statusTip(), "/home/ann/nets/Mine");
  second->trigger();
  ASSERT_EQ(clicked, second);
  EXPECT_EQ(list.GetEntry(clicked->data().toInt()), "/home/ann/nets/Mine");
}

TEST_F(qvHistoryListTest, NoEntriesShownWhenMaxEntriesIsZero) {
  QMenu menu;
  TqvHistoryList list;
  list.SetParentMenuItem(&menu);
  list.SetRegKeyName(HistoryKey);
  list.Loaded();
  list.SetMaxEntries(0);
  list.AddEntry("/n/a");
  EXPECT_EQ(list.EntryCount(), 1);
  EXPECT_TRUE(VisibleCaptions(list).isEmpty());
}

TEST_F(qvHistoryListTest, MoreStoredEntriesThanItemsShowOnlyTheItems) {
  QStringList many;
  for (int i = 1; i <= 30; ++i)
    many.append(QStringLiteral("/n/net%1").arg(i));
  StoreHistory(25, many.join(';'));
  QMenu menu;
  TqvHistoryList list;
  list.SetParentMenuItem(&menu);
  list.SetRegKeyName(HistoryKey);
  list.Loaded();
  EXPECT_EQ(VisibleCaptions(list).size(), 26);
}

TEST_F(qvHistoryListTest, RestoreSnapshotUndoesClearAndNewNumber) {
  TqvHistoryList list;
  list.SetText("/n/a;/n/b;/n/c");
  list.SetMaxEntries(3);
  list.TakeSnapshot();
  list.ClearEntries();
  list.SetMaxEntries(1);
  list.RestoreSnapshot();
  EXPECT_EQ(list.MaxEntries(), 3);
  EXPECT_EQ(Entries(list), QStringList({"/n/a", "/n/b", "/n/c"}));
}

TEST_F(qvHistoryListTest, WithoutKeyOrMenuNothingIsShownOrKept) {
  QMenu menu;
  {
    TqvHistoryList list;
    list.SetParentMenuItem(&menu);
    list.Loaded();
    list.AddEntry("/n/a");
    EXPECT_TRUE(list.MenuItems().empty());
    list.SaveToRegistry();
  }
  TUserRegistry reg(HistoryKey);
  EXPECT_FALSE(reg.ValueExists(TqvHistoryList::HistoryValue));
}

TEST_F(qvHistoryListTest, FreedMenuIsForgotten) {
  auto menu = std::make_unique<QMenu>();
  TqvHistoryList list;
  list.SetParentMenuItem(menu.get());
  list.SetRegKeyName(HistoryKey);
  list.Loaded();
  menu.reset();
  EXPECT_EQ(list.ParentMenuItem(), nullptr);
  list.AddEntry("/n/a");
  EXPECT_EQ(list.EntryCount(), 1);
}
