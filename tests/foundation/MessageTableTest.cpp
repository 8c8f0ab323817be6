/*
 * Checks the message catalogue from its tab-separated source text, through the table built from
 * it, to the texts, menu items, hints, memos and boxes that callers get. Messages are found by
 * type, context and number, and contexts that were read stay in a limited cache, which later
 * changes to the table do not reach. The catalogue object and the fatal error flag are shared by
 * the whole process, so the fixture resets both around each test. Tests that replace or remove the
 * table file free the catalogue first, so that the next lookup opens the new one.
 */
#include "foundation/MessageTable.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "foundation/KavroFolders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void WriteCatalogueText(const QString &path, const QString &text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toUtf8());
}

// Contexts 1 to 25 of type 3 each hold message 1, "old <context>".
QString Source() {
  // The fields are type, context, number and text, with an optional fifth for the help number,
  // such as 120 for "Zoom in". Lines starting with # are skipped. The backslash and n written in
  // the 9/1/2 text come out as a line break in the memo.
  QString text = "# test catalogue\n"
                 "1\t0\t7\tDisk full\n"
                 "2\t5\t1\tNetwork * has * busbars\n"
                 "2\t5\t2\tNo placeholders\n"
                 "2\t5\t3\t\n"
                 "4\t1\t3\tZoom in\t120\n"
                 "7\t7\t120\t&Open\n"
                 "7\t7\t122\t\n"
                 "9\t1\t2\tFirst line\\nSecond line\n"
                 "12\t4\t1\tsteel\n"
                 "12\t4\t2\tAluminium\n"
                 "12\t4\t3\tCopper\n"
                 "12\t4\t4\tcopper\n";
  for (int c = 1; c <= 25; ++c)
    text += QStringLiteral("3\t%1\t1\told %1\n").arg(c);
  return text;
}

} // namespace

class MessageTableTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    // A catalogue left open by an earlier test would go on answering from its own cache and table.
    FreeMessageTable();
    SetFatalErrorFlag(false);
    WriteCatalogueText(Root() + "/messages.txt", Source());
    WriteMessageCatalogue(Root() + "/messages.txt", GetConfigurationFolder() + "messages.db");
  }
  void TearDown() override {
    // Freed before the base class takes the environment down, in the reverse order of SetUp.
    FreeMessageTable();
    SetFatalErrorFlag(false);
    TempEnvTest::TearDown();
  }
  // Changes a message in the table file behind the catalogue's back.
  void ChangeText(int type, int context, int number, const QString &text) {
    TTable table(TDatabase{GetConfigurationFolder()}, "messages.db");
    table.Open();
    // The three numbers together are the key. A message that exists has only its text changed; a
    // new one needs its key fields filled before the post.
    if (table.FindKey({type, context, number})) {
      table.Edit();
    } else {
      table.Append();
      table.FieldByName("MESSAGE_TYPE").SetAsInteger(type);
      table.FieldByName("MESSAGE_CONTEXT").SetAsInteger(context);
      table.FieldByName("MESSAGE_ID").SetAsInteger(number);
    }
    table.FieldByName("MESSAGE").SetAsString(text);
    table.Post();
  }
  // As a member the recorder exists before SetUp and outlives TearDown, so a box raised by either
  // is recorded too.
  TRecordedMessageBoxes FBoxes;
};

TEST_F(MessageTableTest, MissingMessagesGiveTheUndefinedText) {
  // The two spaces after each comma belong to the text.
  const QString undefined = "Undefined message. Type: 2,  Context: 99,  Number: 1";
  EXPECT_EQ(GetMessageText(2, 99, 1), undefined);
  ChangeText(2, 99, 1, "added later");
  EXPECT_EQ(GetMessageText(2, 99, 1), undefined); // the empty context is cached
  EXPECT_EQ(GetMessageText(2, 5, 3), "Undefined message. Type: 2,  Context: 5,  Number: 3"); // empty text
  EXPECT_EQ(GetMessageText(2, 5, 4), "Undefined message. Type: 2,  Context: 5,  Number: 4");
  // Starting at -1 shows that help is really written, both with the 120 found and with the 0 for a
  // missing message.
  int help = -1;
  EXPECT_EQ(GetMessageTextAndHelp(4, 1, 3, help), "Zoom in");
  EXPECT_EQ(help, 120);
  GetMessageTextAndHelp(4, 1, 99, help);
  EXPECT_EQ(help, 0);
  // A missing message is an ordinary result here, unlike the missing menu items and hints further
  // down.
  EXPECT_FALSE(FatalErrorOccurred());
}

TEST_F(MessageTableTest, LeastRecentlyUsedContextIsDroppedAtTheTwentyFirst) {
  TMessageTable &catalogue = EnsureMessageTable();
  // Fills the cache exactly to its limit of 20, with context 20 used last and context 1 longest
  // ago.
  for (int c = 1; c <= 20; ++c)
    EXPECT_EQ(catalogue.Message(3, c, 1), QStringLiteral("old %1").arg(c));
  // From here "old" proves an answer from the cache and "new" one read from the table.
  for (int c = 1; c <= 25; ++c)
    ChangeText(3, c, 1, QStringLiteral("new %1").arg(c));
  EXPECT_EQ(catalogue.Message(3, 2, 1), "old 2"); // used again: stays cached
  EXPECT_EQ(catalogue.Message(3, 21, 1), "new 21"); // the 21st context drops context 1
  EXPECT_EQ(catalogue.CachedContexts().size(), 20u);
  EXPECT_EQ(catalogue.CachedContexts().front(), std::make_pair(3, 21));
  // The order of use is now 2, 21, then 20 down to 3, which makes context 3 the next to go.
  EXPECT_EQ(catalogue.Message(3, 2, 1), "old 2");
  EXPECT_EQ(catalogue.Message(3, 1, 1), "new 1"); // read again, dropping context 3
  EXPECT_EQ(catalogue.Message(3, 3, 1), "new 3");
}

TEST_F(MessageTableTest, PlaceholdersAreFilledInOrder) {
  const struct {
    int Number;
    QStringList Values;
    QString Text;
    // Counts the values put in, not those given: a surplus value is ignored, and a missing one
    // leaves its star standing.
    int Count;
  } cases[] = {
      {1, {"A", "12"}, "Network A has 12 busbars", 2},
      {1, {"A"}, "Network A has * busbars", 1},
      {1, {"A", "12", "extra"}, "Network A has 12 busbars", 2},
      {1, {"*x", "B"}, "Network Bx has * busbars", 2}, // a value's own placeholder takes the next
      {2, {"A"}, "No placeholders", 0},
  };
  // In the row with "*x", the first step gives "Network *x has * busbars". The search for the next
  // star starts at the front again, so B replaces the star that came with the value.
  for (const auto &c : cases) {
    int count = -1;
    EXPECT_EQ(FormatMessageText(2, 5, c.Number, c.Values, count), c.Text);
    EXPECT_EQ(count, c.Count);
  }
  // The third text finds no placeholder and is added after the message with a space, where
  // FormatMessageText drops a surplus value.
  ShowMessageTextArgs(2, 5, 1, "A", "12", "(detail)");
  BeepAndShowMessage(2, 5, 2);
  // Error numbers are looked up under type 1, context 0.
  ShowErrorNumber(7);
  EXPECT_EQ(FBoxes.Texts(), (std::vector<QString>{"Network A has 12 busbars (detail)", "No placeholders",
                                                  "Error: Disk full"}));
}

TEST_F(MessageTableTest, MenuItemsHintsAndMemos) {
  TMessageTable &catalogue = EnsureMessageTable();
  // The last two parts of the name, 7 and 120, select the message; anything before them is
  // ignored.
  EXPECT_EQ(catalogue.GetMenuItem("m_7_120"), "&Open");
  EXPECT_EQ(catalogue.GetMenuItem("mFile_Open_7_120"), "&Open");
  // An empty caption is there, beside a missing one in the same menu (below).
  EXPECT_EQ(catalogue.GetMenuItem("m_7_122"), "");
  // A name that does not end in two numbers raises an exception instead of setting the fatal error
  // flag, which is still clear at the end of this block.
  EXPECT_THROW(catalogue.GetMenuItem("mFile_x_120"), EConvertError);
  EXPECT_THROW(catalogue.GetMenuItem("mFile"), EConvertError);
  EXPECT_EQ(catalogue.GetSpeedButtonHint(3), "Zoom in");
  QStringList memo;
  EXPECT_TRUE(catalogue.GetMemoText(2, memo));
  EXPECT_EQ(memo, (QStringList{"First line", "Second line"}));
  // A memo that is not there is reported by the return value alone.
  EXPECT_FALSE(catalogue.GetMemoText(3, memo));
  EXPECT_FALSE(FatalErrorOccurred());

  const struct {
    std::function<void()> Ask;
    QString Box;
  } fatal[] = {
      {[&] { catalogue.GetMenuItem("m_7_121"); }, "Fatal Error: menu item not found: m_7_121"},
      {[&] { catalogue.GetZoomButtonHint(3); }, "Fatal Error: hint not found: 3"},
      {[&] { catalogue.GetErrorMessage(8); }, "Fatal Error: error message not found"},
  };
  for (const auto &f : fatal) {
    // Without this reset the flag from the first row would satisfy the check in the rows after it.
    SetFatalErrorFlag(false);
    FBoxes.Clear();
    f.Ask();
    EXPECT_TRUE(FatalErrorOccurred());
    EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{f.Box});
  }
}

TEST_F(MessageTableTest, MissingOrDamagedTableIsFatalAndStopsThere) {
  const struct {
    QByteArray Content; // empty: no file
    QString Box;
  } cases[] = {
      {{}, "Fatal Error: messages table is missing"},
      {"not a table", "Fatal Error: messages table is corrupted, error: "},
  };
  for (const auto &c : cases) {
    // Must come before the file is removed or replaced: EnsureMessageTable() would otherwise
    // return the catalogue that is already open and never try the damaged file.
    FreeMessageTable();
    SetFatalErrorFlag(false);
    FBoxes.Clear();
    QFile::remove(GetConfigurationFolder() + "messages.db");
    if (!c.Content.isEmpty())
      WriteCatalogueText(GetConfigurationFolder() + "messages.db", QString::fromLatin1(c.Content));
    EXPECT_FALSE(EnsureMessageTable().Opened());
    EXPECT_TRUE(FatalErrorOccurred());
    ASSERT_EQ(FBoxes.Texts().size(), 1u); // one fatal error, no second attempt
    EXPECT_TRUE(FBoxes.Texts()[0].startsWith(c.Box)) << FBoxes.Texts()[0];
    // Lookups still answer when the table could not be opened, with the same text as for a missing
    // message.
    EXPECT_EQ(GetMessageText(2, 5, 1), "Undefined message. Type: 2,  Context: 5,  Number: 1");
  }
}

TEST_F(MessageTableTest, LookupListsByTextIgnoringCase) {
  // The 4 is the context: the list holds the four messages under 12/4 in the source, each with its
  // message number as id.
  const TqvMessagesLookupList list = TqvMessagesLookupList::FromFolder(4, GetConfigurationFolder());
  ASSERT_EQ(list.Count(), 4);
  QStringList texts;
  for (int i = 0; i < list.Count(); ++i)
    texts << list.GetItem(i).Text;
  // "Copper" (3) and "copper" (4) are equal when case is ignored and stay in the order of their
  // numbers.
  EXPECT_EQ(texts, (QStringList{"Aluminium", "Copper", "copper", "steel"}));
  // Both spellings match, and the first in the list wins.
  EXPECT_EQ(list.GetIdByText("COPPER"), 3);
  EXPECT_EQ(list.GetIdByText("Tin"), -1);
  EXPECT_EQ(list.GetTextById(1), "steel");
  EXPECT_EQ(list.GetTextById(9), "");
  // Valid indexes run from 0 to Count() - 1, here 3. Unlike an unknown id or text, an index
  // outside that range raises.
  EXPECT_EQ(ThrownMessage<Exception>([&] { list.GetItem(4); }), "TqvMessagesLookupList.GetItem: Invalid ItemIndex: 4");

  list.SaveToTable("Materials", Root());
  list.SaveToTable("Materials", Root()); // in place of the old one
  TTable saved(TDatabase{Root()}, "Materials.DB");
  saved.Open();
  EXPECT_EQ(saved.RecordCount(), 4);
  // The saved table is keyed by the message number, not by the position in the list, where
  // "Aluminium" is at 0.
  ASSERT_TRUE(saved.FindKey({2}));
  EXPECT_EQ(saved.FieldByName("Description").AsString(), "Aluminium");
  saved.Close();
  TqvMessagesLookupList::DeleteTable("Materials", Root());
  EXPECT_FALSE(QFile::exists(Root() + "/Materials.DB"));
  // A folder that does not exist is an error; it is not created.
  EXPECT_THROW(list.SaveToTable("Materials", Root() + "/missing"), Exception);
}

TEST_F(MessageTableTest, DamagedSourceLinesAreReportedByLine) {
  // In turn: a number that is not numeric, a line without its text field, and two well-formed
  // lines with the same key.
  const QString cases[] = {"2\t5\tx\ttext\n", "2\t5\t1\n", "2\t5\t1\ta\n2\t5\t1\tb\n"};
  for (const QString &c : cases) {
    WriteCatalogueText(Root() + "/bad.txt", "# header\n" + c);
    EXPECT_THROW(WriteMessageCatalogue(Root() + "/bad.txt", Root() + "/bad.db"), EMessageCatalogue) << c;
  }
}

// The catalogue the build ships answers the messages the program names by number.
TEST_F(MessageTableTest, ShippedCatalogueIsInstalledOnFirstRunAndAnswers) {
  // The fixture's own catalogue has to go first, because installing leaves an existing messages.db
  // alone and returns false.
  FreeMessageTable();
  QFile::remove(GetConfigurationFolder() + "messages.db");
  ASSERT_TRUE(QFile::exists(ShippedMessageCatalogue())) << ShippedMessageCatalogue();
  EXPECT_TRUE(InstallMessageCatalogue());
  EXPECT_FALSE(InstallMessageCatalogue()); // there already
  // Each triple is type, context and number. Only the presence of a text is checked, so the
  // wording can change freely.
  const int named[][3] = {{2, 18001, 1}, {2, 18001, 4}, {2, 18001, 5}, {2, 5000, 1},  {2, 4000, 5},
                          {2, 7000, 25}, {5, 8021, 68}, {5, 8017, 3},  {6, 13000, 4}, {6, 13002, 0},
                          {2, 6000, 12}, {5, 6000, 15}, {5, 8027, 44}, {5, 2000, 203}};
  for (const auto &n : named)
    EXPECT_FALSE(GetMessageText(n[0], n[1], n[2]).startsWith("Undefined message"))
        << n[0] << "," << n[1] << "," << n[2];
  int count = 0;
  EXPECT_EQ(FormatMessageText(5, 8021, 68, {"Fault", "Max"}, count), "Fault Study Listing: Max");
  EXPECT_FALSE(FatalErrorOccurred());
}

// A newcomer's home has no installation folder at all: the first run makes the whole path.
TEST_F(MessageTableTest, ShippedCatalogueIsInstalledIntoAHomeWithoutTheInstallationFolder) {
  FreeMessageTable();
  const QString fresh = Root() + "/newcomer/.local/share/kavro";
  // Moves the data folder to the new path, so the catalogue made in SetUp no longer counts as
  // installed.
  qputenv(KavroFolderNames().DataVariable, fresh.toLocal8Bit());
  // Makes sure that even the topmost folder of the path is absent, so the install has to create
  // every level.
  ASSERT_FALSE(QFileInfo::exists(Root() + "/newcomer"));
  EXPECT_TRUE(InstallMessageCatalogue());
  EXPECT_TRUE(QFile::exists(fresh + "/Configuration/messages.db"));
  EXPECT_FALSE(GetMessageText(2, 5000, 1).startsWith("Undefined message"));
}
