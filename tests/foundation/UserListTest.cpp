#include "foundation/UserList.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Session.h"
#include "tests/support/ConfigTablesFixture.h"
#include "tests/support/Throws.h"

namespace {

const QString Marker = TUserList::CurrentLayoutMarker;

QStringList Names(const TUserList &list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Items(i).UserName;
  return names;
}

const TActingUser Supervisor{alSupervisor, 0};

// A stored password of the current layout, made once: the slow hash is paid where a test
// is about it only.
const QString &StoredHash() {
  static const QString hash = [] {
    TUserRec rec;
    rec.SetPassword("p");
    return rec.Password;
  }();
  return hash;
}

} // namespace

class UserListTest : public ConfigTablesTest {
protected:
  // A list loaded from a memo of the given lines.
  std::unique_ptr<TUserList> Loaded(const QStringList &lines, QStringList *skipped = nullptr) {
    WriteSystemRow(13, lines.join('\n'));
    auto list = std::make_unique<TUserList>(Folder());
    const QStringList s = list->Load();
    if (skipped)
      *skipped = s;
    return list;
  }
};

TEST_F(UserListTest, OlderLayoutIsReadAndWrittenBackInTheCurrentLayoutWithHashes) {
  const auto list = Loaded({"1,Alice,pw1", "8,bob,se cret", "2,broken", "9,Carol,x,extra"});
  EXPECT_EQ(Names(*list), QStringList({"Alice", "bob", "Guest", "Supervisor", "Web"}));
  const TUserRec *alice = list->FindByName("ALICE");
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(alice->AccessLevel, alSupervisor);
  EXPECT_TRUE(alice->FullName.isEmpty());
  EXPECT_TRUE(alice->CheckPassword("pw1"));
  EXPECT_FALSE(alice->CheckPassword("pw2"));
  EXPECT_TRUE(list->FindByName("bob")->CheckPassword("se cret"));
  QList<qint32> ids;
  for (int i = 0; i < list->Count(); ++i)
    ids << list->Items(i).ID;
  EXPECT_EQ(QSet<qint32>(ids.begin(), ids.end()).size(), ids.size());

  // Written back at once: the marker first, eight fields a line, no password in the clear.
  const QStringList memo = Passwords().split('\n');
  ASSERT_EQ(memo.size(), 6);
  EXPECT_EQ(memo[0], Marker);
  for (const QString &secret : {"pw1", "se cret"})
    EXPECT_FALSE(Passwords().contains(secret)) << secret;
  EXPECT_TRUE(memo[1].startsWith(QString::number(alice->ID) + ",\"Alice\",1,\"\",\"\",\"\",\"\",\"$argon2"));

  TUserList again(Folder());
  again.Load();
  EXPECT_EQ(Names(again), Names(*list));
  EXPECT_TRUE(again.FindByName("Alice")->CheckPassword("pw1"));
  EXPECT_EQ(again.FindByName("Alice")->ID, alice->ID);
}

TEST_F(UserListTest, ClearTextPasswordOfTheCurrentLayoutIsMigrated) {
  const auto list = Loaded({Marker, R"(7,"Carol",8,"Smith, Carol","0123 456","","c@example.com","pa""ss,wd")"});
  const TUserRec *carol = list->FindByName("carol");
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ(carol->ID, 7);
  EXPECT_EQ(carol->FullName, "Smith, Carol");
  EXPECT_EQ(carol->Telephone, "0123 456");
  EXPECT_EQ(carol->EMail, "c@example.com");
  EXPECT_TRUE(carol->CheckPassword("pa\"ss,wd"));
  EXPECT_FALSE(Passwords().contains("ss,wd"));
  const QString stored = carol->Password;
  TUserList again(Folder());
  again.Load();
  EXPECT_EQ(again.FindByName("Carol")->Password, stored); // a hash is kept as it is
}

TEST_F(UserListTest, SystemTableThatCannotBeWrittenStillLetsUsersLogOn) {
  const QString memo = "1,Alice,pw1";
  WriteSystemRow(13, memo);
  TTable writer(Database(), SystemTableName);
  writer.Open();
  writer.StartTransaction(); // another program is writing the table
  const int timeout = TSession::Default().LockTimeoutMs();
  TSession::Default().SetLockTimeoutMs(0);
  TUserList list(Folder());
  EXPECT_NO_THROW(list.Load());
  TSession::Default().SetLockTimeoutMs(timeout);
  writer.Rollback();
  EXPECT_TRUE(list.FindByName("Alice")->CheckPassword("pw1"));
  EXPECT_FALSE(list.Changed());
  EXPECT_EQ(Passwords(), memo); // rewritten at a later load
  TUserList later(Folder());
  later.Load();
  EXPECT_TRUE(Passwords().startsWith(Marker));
}

TEST_F(UserListTest, BuiltInUsersAreAddedWithTheirLevelsAndDefaultPasswords) {
  const auto list = Loaded({});
  const struct {
    const char *Name;
    quint8 Level;
  } cases[] = {{"Supervisor", alSupervisor}, {"Guest", alOperator}, {"Web", alOperator}};
  for (const auto &c : cases) {
    const TUserRec *user = list->FindByName(c.Name);
    ASSERT_NE(user, nullptr) << c.Name;
    EXPECT_EQ(user->AccessLevel, c.Level) << c.Name;
    EXPECT_EQ(user->FullName, c.Name);
    EXPECT_TRUE(user->CheckPassword(BuiltInDefaultPassword(c.Name))) << c.Name;
  }
  // The product key's value replaces the installation's default.
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\KAVRO");
  reg.WriteString("Default Password Supervisor", "n3w-default");
  EXPECT_EQ(BuiltInDefaultPassword("Supervisor"), "n3w-default");
  TUserList fresh(Folder());
  EXPECT_TRUE(fresh.FindByName("Supervisor")->CheckPassword("n3w-default"));
}

// A built-in user read from no memo keeps his default password through a change of his
// details and a renaming, and the saved memo holds its hash, never an empty field.
TEST_F(UserListTest, ABuiltInUsersDefaultPasswordIsSavedAsItsHashWhateverWasChanged) {
  const auto list = Loaded({});
  const int index = list->IndexOf("Supervisor");
  ASSERT_GE(index, 0);
  TUserRec boss = list->Items(index);
  boss.UserName = "Boss";
  boss.FullName = "The Boss";
  list->UpdateUser(index, boss, {alSupervisor, boss.ID});
  EXPECT_TRUE(list->FindByName("Boss")->CheckPassword(BuiltInDefaultPassword("Supervisor")));
  list->Save();
  const QStringList memo = Passwords().split('\n');
  ASSERT_EQ(memo.size(), 4);
  for (const QString &line : memo.mid(1))
    EXPECT_TRUE(line.contains(",\"$argon2")) << line.toStdString();
  TUserList again(Folder());
  again.Load();
  EXPECT_TRUE(again.FindByName("Boss")->CheckPassword(BuiltInDefaultPassword("Supervisor")));
  EXPECT_FALSE(again.FindByName("Boss")->CheckPassword("Boss"));
  EXPECT_TRUE(again.FindByName("Guest")->CheckPassword(BuiltInDefaultPassword("Guest")));
  EXPECT_FALSE(again.FindByName("Guest")->CheckPassword(BuiltInDefaultPassword("Web")));
}

TEST_F(UserListTest, DuplicateNameIsSkippedAndReported) {
  QStringList skipped;
  const QString line = QStringLiteral(R"(%1,"%2",%3,"%4","","","","%5")");
  const auto list = Loaded({Marker, line.arg("3", "Dave", "8", "First Dave", StoredHash()),
                            line.arg("4", "DAVE", "1", "Second Dave", StoredHash()),
                            line.arg("5", "Erin", "9", "Erin", StoredHash())},
                           &skipped);
  EXPECT_EQ(skipped, QStringList({"DAVE"}));
  EXPECT_EQ(list->FindByName("dave")->FullName, "First Dave");
  EXPECT_EQ(list->FindByName("dave")->AccessLevel, alUser);
  EXPECT_TRUE(list->Exists("Erin"));
}

TEST_F(UserListTest, AccessLevelsOutsideOneToNineReadAsZero) {
  const struct {
    const char *Stored;
    quint8 Level;
  } cases[] = {{"1", 1}, {"9", 9}, {"5", 5}, {"0", 0}, {"10", 0}, {"-1", 0}, {"x", 0}};
  for (const auto &c : cases) {
    const auto list = Loaded({Marker, QStringLiteral(R"(3,"Fay",%1,"","","","","%2")").arg(c.Stored, StoredHash())});
    EXPECT_EQ(list->FindByName("Fay")->AccessLevel, c.Level) << c.Stored;
  }
}

// The first built-in user missing from a memo gets the next ID of the users read.
TEST_F(UserListTest, NextIdBelowTheSmallestOrAboveTheLargest) {
  const struct {
    QStringList Users; // name:id
    const char *FirstAdded;
    qint32 ID;
  } cases[] = {
      {{"Guest:5", "Supervisor:9"}, "Web", 4},
      {{"Guest:0", "Supervisor:3"}, "Web", 4},
      {{"Supervisor:1"}, "Guest", 0},
      {{}, "Supervisor", 0},
  };
  for (const auto &c : cases) {
    QStringList lines{Marker};
    for (const QString &u : c.Users)
      lines << QStringLiteral(R"(%2,"%1",1,"","","","","%3")").arg(u.section(':', 0, 0), u.section(':', 1), StoredHash());
    const auto list = Loaded(lines);
    EXPECT_EQ(list->FindByName(c.FirstAdded)->ID, c.ID) << c.Users.join(' ');
  }
  TUserList list(Folder());
  EXPECT_EQ(list.NextID(), 3); // Supervisor 0, Guest 1, Web 2
}

TEST_F(UserListTest, NamesAreUniqueIgnoringCase) {
  TUserList list(Folder());
  TUserRec rec;
  rec.UserName = "supervisor";
  const QString thrown = ThrownMessage<EUserList>([&] { list.AddUser(rec, Supervisor); });
  EXPECT_EQ(thrown, "Invalid username: supervisor: already in use.");
  rec.UserName = "Gina";
  const int index = list.AddUser(rec, Supervisor);
  EXPECT_EQ(list.Items(index).UserName, "Gina");
  EXPECT_EQ(list.LastIndex(), index);
  EXPECT_EQ(list.Items(index).ID, 3);
  EXPECT_TRUE(list.Changed());
  EXPECT_EQ(list.FindByName("GINA12345678xyz"), nullptr);
  EXPECT_NE(list.FindByName("gina"), nullptr);
}

TEST_F(UserListTest, ChangesAreAllowedByTheActingUsersLevel) {
  TUserList list(Folder());
  TUserRec hal;
  hal.UserName = "Hal";
  hal.AccessLevel = alUser;
  list.AddUser(hal, Supervisor);
  const qint32 halId = list.FindByName("Hal")->ID;
  const qint32 guestId = list.FindByName("Guest")->ID;
  const qint32 supervisorId = list.FindByName("Supervisor")->ID;
  enum TChange { Rename, Relevel, Contact, Remove, Add };
  const struct {
    TActingUser Actor;
    const char *Target;
    TChange Change;
    bool Allowed;
  } cases[] = {
      {{alUser, halId}, "Hal", Contact, true},
      {{alUser, halId}, "Hal", Rename, false},
      {{alUser, halId}, "Hal", Relevel, false},
      {{alUser, halId}, "Guest", Contact, false},
      {{alOperator, guestId}, "Hal", Remove, false},
      {{alOperator, guestId}, "", Add, false},
      {{alStudent, -1}, "", Add, false},
      {{alSupervisor, supervisorId}, "Hal", Rename, true},
      {{alSupervisor, supervisorId}, "Guest", Relevel, true},
      {{alSupervisor, supervisorId}, "Supervisor", Relevel, false},
      {{alSupervisor, supervisorId}, "Supervisor", Remove, false},
      {{alSupervisor, supervisorId}, "Web", Remove, true},
      {{alSupervisor, supervisorId}, "", Add, true},
  };
  for (const auto &c : cases) {
    TUserList work(Folder());
    work.AddUser(hal, Supervisor);
    const int index = work.IndexOf(c.Target);
    TUserRec rec = index >= 0 ? work.Items(index) : TUserRec{};
    const auto change = [&] {
      switch (c.Change) {
      case Rename:
        rec.UserName = "Renamed";
        return void(work.UpdateUser(index, rec, c.Actor));
      case Relevel:
        rec.AccessLevel = alStudent;
        return void(work.UpdateUser(index, rec, c.Actor));
      case Contact:
        rec.Telephone = "999";
        return void(work.UpdateUser(index, rec, c.Actor));
      case Remove:
        return work.Delete(index, c.Actor);
      case Add:
        rec.UserName = "Ivy";
        return void(work.AddUser(rec, c.Actor));
      }
    };
    const QStringList before = Names(work);
    if (c.Allowed) {
      EXPECT_NO_THROW(change()) << c.Target << " " << int(c.Change);
    } else {
      EXPECT_THROW(change(), EUserList) << c.Target << " " << int(c.Change);
      EXPECT_EQ(Names(work), before);
    }
  }
}

TEST_F(UserListTest, BadIndexIsRefused) {
  TUserList list(Folder());
  for (const int index : {-1, list.Count()}) {
    EXPECT_EQ(ThrownMessage<EUserList>([&] { list.Items(index); }),
              "CheckIndex: Invalid index for userlist collection.");
    EXPECT_THROW(list.Delete(index, Supervisor), EUserList);
  }
}

TEST_F(UserListTest, RevertChangesRestoresExactlyTheSavedUsers) {
  auto list = Loaded({Marker, QStringLiteral(R"(7,"Jo",8,"Jo Jones","1","2","j@example.com","%1")").arg(StoredHash())});
  QList<std::pair<QString, qint32>> saved;
  for (int i = 0; i < list->Count(); ++i)
    saved.append({list->Items(i).UserName, list->Items(i).ID});
  TUserRec rec;
  rec.UserName = "Kim";
  list->AddUser(rec, Supervisor);
  rec.UserName = "Lee";
  list->AddUser(rec, Supervisor);
  list->Delete(list->IndexOf("Jo"), Supervisor);
  TUserRec web = list->Items(list->IndexOf("Web"));
  web.FullName = "Changed";
  list->UpdateUser(list->IndexOf("Web"), web, Supervisor);

  list->RevertChanges();
  QList<std::pair<QString, qint32>> now;
  for (int i = 0; i < list->Count(); ++i)
    now.append({list->Items(i).UserName, list->Items(i).ID});
  EXPECT_EQ(now, saved);
  EXPECT_EQ(list->FindByName("Jo")->FullName, "Jo Jones");
  EXPECT_EQ(list->FindByName("Web")->FullName, "Web");
}

TEST_F(UserListTest, RevertAfterASaveKeepsWhatWasSaved) {
  TUserList list(Folder());
  TUserRec rec;
  rec.UserName = "Kim";
  list.AddUser(rec, Supervisor);
  list.Save();
  rec.UserName = "Lee";
  list.AddUser(rec, Supervisor);
  list.RevertChanges();
  EXPECT_TRUE(list.Exists("Kim"));
  EXPECT_FALSE(list.Exists("Lee"));
}

TEST_F(UserListTest, SaveWritesTheCurrentLayoutInNameOrder) {
  TUserList list(Folder());
  TUserRec rec;
  rec.UserName = "Abe";
  rec.FullName = "Abe \"the\" Builder";
  rec.AccessLevel = alStudent;
  rec.SetPassword("pw");
  list.AddUser(rec, Supervisor);
  list.Save();
  const QStringList memo = Passwords().split('\n');
  ASSERT_EQ(memo.size(), 5);
  EXPECT_EQ(memo[0], Marker);
  EXPECT_TRUE(memo[1].startsWith(R"(3,"Abe",9,"Abe ""the"" Builder","","","","$argon2)")) << memo[1];
  EXPECT_TRUE(memo[2].startsWith(R"(1,"Guest",2,"Guest",)"));
  TUserList again(Folder());
  EXPECT_TRUE(again.Load().isEmpty());
  EXPECT_EQ(again.FindByName("abe")->FullName, "Abe \"the\" Builder");
  EXPECT_TRUE(again.FindByName("abe")->CheckPassword("pw"));
}

// The program hashes at the password library's interactive cost (2 passes over 64 MiB, as the
// stored hash names them); the least cost these tests hash at is only for tests, and a hash of
// either cost is checked at the cost it names.
TEST_F(UserListTest, PasswordsAreHashedAtTheInteractiveCostAndCheckedAtTheCostTheyName) {
  SetLeastPasswordHashCost(false);
  TUserRec program;
  program.SetPassword("s3cret");
  SetLeastPasswordHashCost(true);
  TUserRec least;
  least.SetPassword("s3cret");
  EXPECT_TRUE(program.Password.startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << program.Password.toStdString();
  EXPECT_FALSE(least.Password.startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << least.Password.toStdString();
  for (const TUserRec *rec : {&program, &least}) {
    EXPECT_TRUE(rec->CheckPassword("s3cret"));
    EXPECT_FALSE(rec->CheckPassword("s3cret!"));
  }
}

TEST(UserListNames, BuiltInNamesMatchExactly) {
  const struct {
    const char *Name;
    bool BuiltIn;
  } cases[] = {{"Supervisor", true}, {"Guest", true}, {"Web", true},
               {"supervisor", false}, {"GUEST", false}, {"Web ", false}, {"", false}};
  for (const auto &c : cases)
    EXPECT_EQ(IsBuiltInUserName(c.Name), c.BuiltIn) << c.Name;
}
