#include "netdb/NetworkDBCopy.h"

#include "netdb/ZipArchiveLibManager.h"
#include "network/Network.h"
#include "office/foundation/KavroMonitor.h"

#include "foundation/ProgramSettings.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/HeldReadLock.h"
#include "tests/support/TableRows.h"
#include "tests/support/LibraryFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Database "Src" (folder src) holds network 7, "Grid", of library "Lib" named without a folder,
// with data states 0 and 2, each with element rows, and one row in each other table. Database
// "Tgt" (folder tgt) holds networks 1, 2 and 4, network 2 named "Grid". Library "Lib" beside
// Src holds cable key CAB (id 5, version 1) that busbar 2 of each state of networks 7 and 8
// uses; library "Tgt" beside Tgt is the archive library.
class NetworkDBCopyTest : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    for (const QString &db : {QStringLiteral("Src"), QStringLiteral("Tgt")}) {
      QDir().mkpath(Folder(db));
      for (TNetworkTableKind kind : NetworkTableKinds)
        TDatabase(Folder(db)).CreateTable(db + "_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
    }
    AddNetwork("Src", 7, "Grid", "Lib");
    for (int state : {0, 2}) {
      Add("Src", TNetworkTableKind::NT, {{"NETID", 7}, {"STATEID", state}, {"RECTYPE", 2}, {"NAME", "State"}});
      for (int seq : {1, 2})
        Add("Src", TNetworkTableKind::ED,
            {{"NETID", 7}, {"STATEID", state}, {"TYPECODE", 1}, {"SEQNO", seq}, {"ELEMENT_NAME", QString("BB%1").arg(seq)}});
      Add("Src", TNetworkTableKind::ED, CableRow(7, state));
      Add("Src", TNetworkTableKind::SS, {{"NETID", 7}, {"STATEID", state}, {"STUDYTYPE", 1}});
      Add("Src", TNetworkTableKind::SR, {{"NETID", 7}, {"STATEID", state}, {"STUDYTYPE", 1}});
      Add("Src", TNetworkTableKind::ER, {{"NETID", 7}, {"STATEID", state}, {"TYPECODE", 1}, {"SEQNO", 1}});
    }
    for (TNetworkTableKind kind : {TNetworkTableKind::GR, TNetworkTableKind::TX})
      Add("Src", kind, {{"NETID", 7}, {"SEQNO", 1}});
    Add("Src", TNetworkTableKind::VO, {{"NETID", 7}});
    // Another network of the source, which stays behind.
    AddNetwork("Src", 8, "Other", "Lib");
    Add("Src", TNetworkTableKind::ED, {{"NETID", 8}, {"TYPECODE", 1}, {"SEQNO", 1}});
    Add("Src", TNetworkTableKind::ED, CableRow(8, 0));
    for (const auto &[id, name] : {std::pair{1, "North"}, {2, "Grid"}, {4, "South"}})
      AddNetwork("Tgt", id, name, "Lib");
    CreateLib("Lib", Folder("Src"));
    AddKey(Folder("Src"), "Lib", 5, "CAB", tcCable, 0, 1);
    AddData(Folder("Src"), "Lib", 5, 1, 0, tcCable, 0, {{"REALVAL1", 0.25}});
    CreateLib("Tgt", Folder("Tgt"));
  }
  void TearDown() override {
    TNetworkDBCopyBetween::AskNewNetworkName() = {};
    LibraryTest::TearDown();
  }
  static TRowValues CableRow(int network, int state) {
    return {{"NETID", network}, {"STATEID", state}, {"TYPECODE", tcCable}, {"SEQNO", 1}, {"ELEMENT_NAME", "C1"},
            {"LIBKEY1", "CAB"}, {"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(5, 1)}};
  }

  QString Folder(const QString &db) const { return Root() + "/" + db.toLower(); }
  void Add(const QString &db, TNetworkTableKind kind, const TRowValues &values) {
    AppendTableRow(TDatabase(Folder(db)), db + "_" + NetworkTableKindCode(kind) + ".DB", values);
  }
  void AddNetwork(const QString &db, int id, const QString &name, const QString &library) {
    Add(db, TNetworkTableKind::NT,
        {{"NETID", id}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", name}, {"LIBRARY_1", library}});
  }
  // Per table of the target, the rows of a network: (state, record type) pairs.
  std::map<QString, int> RowsOf(int network) {
    std::map<QString, int> rows;
    for (TNetworkTableKind kind : NetworkTableKinds) {
      TTable t(TDatabase(Folder("Tgt")), "Tgt_" + NetworkTableKindCode(kind) + ".DB");
      t.Open();
      for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("NETID").AsInteger() == network)
          ++rows[NetworkTableKindCode(kind)];
    }
    return rows;
  }
  QVariant NetworkRow(int network, const char *field) {
    TTable t(TDatabase(Folder("Tgt")), "Tgt_NT.DB");
    t.Open();
    return t.FindKey({network, 0, 1}) ? t.FieldByName(field).Value() : QVariant();
  }
  // The target's tables and its archive library, as files.
  QByteArray TargetBytes() {
    QByteArray bytes;
    QStringList files{"Tgt_KT.DB", "Tgt_LD.DB"};
    for (TNetworkTableKind kind : NetworkTableKinds)
      files << "Tgt_" + NetworkTableKindCode(kind) + ".DB";
    for (const QString &name : files) {
      QFile file(Folder("Tgt") + "/" + name);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      bytes += file.readAll();
    }
    return bytes;
  }
  int Copy(TZipArchiveLibManager *manager = nullptr, int network = 7) {
    return TNetworkDBCopyBetween().CopyNetwork("Src", Folder("Src"), manager, network, Folder("Tgt"), "Tgt");
  }
  // KEY1LIB, KEY1CODE and LIBKEY1 of a cable of a state of a target network.
  std::tuple<int, int, QString> CableKey(int network, int state, int seq = 1) {
    TTable t(TDatabase(Folder("Tgt")), "Tgt_ED.DB");
    t.Open();
    if (!t.FindKey({network, state, tcCable, seq}))
      return {};
    return {t.FieldByName("KEY1LIB").AsInteger(), t.FieldByName("KEY1CODE").AsInteger(),
            t.FieldByName("LIBKEY1").AsString()};
  }
  int ArchiveKeyCount() {
    TTable t(TDatabase(Folder("Tgt")), "Tgt_KT.DB");
    t.Open();
    int keys = 0;
    for (t.First(); !t.Eof(); t.Next())
      keys += t.FieldByName("KEYID").AsInteger() != LibraryHeaderKeyId;
    return keys;
  }

  TFailingTableWrites Disk;
};

} // namespace

TEST_F(NetworkDBCopyTest, TheCopyTakesTheFirstFreeIdAndEveryRowOfTheNetwork) {
  QStringList asked;
  TNetworkDBCopyBetween::AskNewNetworkName() = [&asked](QString &name) {
    asked << name;
    // A name that differs only in case is taken as well.
    name = asked.size() == 1 ? QString("north") : QString("Grid 2");
    return true;
  };
  ASSERT_EQ(Copy(), 3);
  EXPECT_EQ(asked, (QStringList{"Grid", "north"}));
  const std::map<QString, int> expected{{"NT", 3}, {"GR", 1}, {"TX", 1}, {"ED", 6}, {"SS", 2}, {"SR", 2}, {"ER", 2}, {"VO", 1}};
  EXPECT_EQ(RowsOf(3), expected);
  EXPECT_EQ(NetworkRow(3, "NAME").toString(), "Grid 2");
  // A library named without a folder is the one beside the source database.
  EXPECT_EQ(NetworkRow(3, "LIBRARY_1").toString(), Folder("Src") + "/Lib");
  const QString description = NetworkRow(3, "DESCRIPTION").toString();
  EXPECT_TRUE(description.contains("Source Network: Grid")) << description.toStdString();
  EXPECT_TRUE(description.contains("Source Database: " + Folder("Src") + "/Src")) << description.toStdString();
  EXPECT_TRUE(description.contains("Copied by tester")) << description.toStdString();
  // The source's other network stays behind.
  EXPECT_TRUE(RowsOf(8).empty());
}

// A cancelled name, a failure in the one write, or a database name that is no plain name
// leave the target as it was.
TEST_F(NetworkDBCopyTest, ACancelOrAFailureLeavesTheTargetAsItWas) {
  const QByteArray before = TargetBytes();
  TNetworkDBCopyBetween::AskNewNetworkName() = [](QString &) { return false; };
  EXPECT_EQ(Copy(), 0);
  EXPECT_EQ(TargetBytes(), before);
  TNetworkDBCopyBetween::AskNewNetworkName() = [](QString &name) {
    name = "Grid 2";
    return true;
  };
  Disk.Fail("Tgt_ED.DB");
  EXPECT_ANY_THROW(Copy());
  Disk.Fail({});
  EXPECT_EQ(TargetBytes(), before);
  EXPECT_ANY_THROW(TNetworkDBCopyBetween().CopyNetwork("Src", Folder("Src"), nullptr, 7, Folder("Tgt"), "../tgt/Tgt"));
  EXPECT_EQ(TargetBytes(), before);
  // With the archive library: its staged key goes with the failed copy.
  TZipArchiveLibManager manager;
  manager.Prepare("Tgt", Folder("Tgt"));
  Disk.Fail("Tgt_VO.DB");
  EXPECT_ANY_THROW(Copy(&manager));
  Disk.Fail({});
  EXPECT_EQ(TargetBytes(), before);
  EXPECT_TRUE(manager.KeyItems().empty());
}

// Other programs in the middle of reading the source's files and its library keep no copy
// from committing: the copy reads them and writes none of them.
TEST_F(NetworkDBCopyTest, ReadersOfTheSourceKeepNoCopyWaiting) {
  const TLockTimeout wait(300);
  std::vector<std::unique_ptr<THeldReadLock>> readers;
  for (TNetworkTableKind kind : NetworkTableKinds)
    readers.push_back(std::make_unique<THeldReadLock>(Folder("Src") + "/Src_" + NetworkTableKindCode(kind) + ".DB"));
  for (const char *suffix : {"_KT.DB", "_LD.DB"})
    readers.push_back(std::make_unique<THeldReadLock>(Folder("Src") + "/Lib" + suffix));
  TNetworkDBCopyBetween::AskNewNetworkName() = [copies = 1](QString &name) mutable {
    name = QStringLiteral("Grid %1").arg(++copies);
    return true;
  };
  ASSERT_EQ(Copy(), 3);
  TZipArchiveLibManager manager;
  manager.Prepare("Tgt", Folder("Tgt"));
  ASSERT_EQ(Copy(&manager), 5);
  const std::map<QString, int> expected{{"NT", 3}, {"GR", 1}, {"TX", 1}, {"ED", 6}, {"SS", 2}, {"SR", 2}, {"ER", 2}, {"VO", 1}};
  EXPECT_EQ(RowsOf(3), expected);
  EXPECT_EQ(RowsOf(5), expected);
  EXPECT_EQ(CableKey(5, 2), std::make_tuple(1, TqvLibCode::Make(2, 1), QString("CAB")));
}

// Two networks copied into an archive share the key they both use; every copied row names
// the archive library as library 1.
TEST_F(NetworkDBCopyTest, NetworksCopiedIntoAnArchivePointAtItsLibrary) {
  TZipArchiveLibManager manager;
  manager.Prepare("Tgt", Folder("Tgt"));
  ASSERT_EQ(Copy(&manager, 8), 3);
  TNetworkDBCopyBetween::AskNewNetworkName() = [](QString &name) {
    name = "Grid 2";
    return true;
  };
  ASSERT_EQ(Copy(&manager, 7), 5);
  EXPECT_EQ(ArchiveKeyCount(), 1);
  // The archive's first key follows its header row.
  const std::tuple<int, int, QString> archived{1, TqvLibCode::Make(2, 1), "CAB"};
  for (const auto &[network, state] : {std::pair{3, 0}, {5, 0}, {5, 2}})
    EXPECT_EQ(CableKey(network, state), archived) << network << "/" << state;
  EXPECT_EQ(NetworkRow(5, "LIBRARY_1").toString(), "Tgt");
  EXPECT_TRUE(NetworkRow(5, "LIBRARY_2").toString().isEmpty());
  const QString description = NetworkRow(5, "DESCRIPTION").toString();
  EXPECT_TRUE(description.contains("Source Library 1: " + Folder("Src") + "/Lib")) << description.toStdString();
  EXPECT_TRUE(description.contains("Source Library 2: not used.")) << description.toStdString();
}

// Element rows holding the same key code are re-pointed by what each names: a cable naming
// no key keeps its code although the cable before it, of the same code, is re-pointed.
TEST_F(NetworkDBCopyTest, EachElementRowIsRepointedByTheKeyItNames) {
  for (int state : {0, 2})
    Add("Src", TNetworkTableKind::ED,
        {{"NETID", 7}, {"STATEID", state}, {"TYPECODE", tcCable}, {"SEQNO", 2}, {"ELEMENT_NAME", "C2"},
         {"KEY1LIB", 1}, {"KEY1CODE", TqvLibCode::Make(5, 1)}});
  TZipArchiveLibManager manager;
  manager.Prepare("Tgt", Folder("Tgt"));
  TNetworkDBCopyBetween::AskNewNetworkName() = [](QString &name) {
    name = "Grid 2";
    return true;
  };
  ASSERT_EQ(Copy(&manager), 3);
  const std::tuple<int, int, QString> archived{1, TqvLibCode::Make(2, 1), "CAB"}, kept{1, TqvLibCode::Make(5, 1), ""};
  for (int state : {0, 2}) {
    EXPECT_EQ(CableKey(3, state, 1), archived) << state;
    EXPECT_EQ(CableKey(3, state, 2), kept) << state;
  }
}

// The network state open in the working database goes with its keys into a new database and
// the library beside it.
TEST_F(NetworkDBCopyTest, TheWorkingNetworkIsCopiedWithItsKeys) {
  const TDatabase working(WorkingFolder());
  for (TNetworkTableKind kind : NetworkTableKinds)
    working.CreateTable(WorkingTableName(kind, 7, IsStateKeyedKind(kind) ? 2 : 0), WorkingTableSchema(kind), true);
  const auto add = [&](TNetworkTableKind kind, const TRowValues &values) {
    AppendTableRow(working, WorkingTableName(kind, 7, IsStateKeyedKind(kind) ? 2 : 0), values);
  };
  add(TNetworkTableKind::NT, {{"NETID", 7}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Open"}, {"LIBRARY_1", "Lib"}});
  add(TNetworkTableKind::ED, CableRow(7, 2));
  ProgramSettings.NetworkDB = "Src";
  ProgramSettings.NetDBPath = Folder("Src") + "/";
  struct TCounted : TNetworkProgress {
    QStringList Captions;
    int Steps = 0, Ends = 0;
    void Start(const QString &caption, int) override { Captions << caption; }
    void Step() override { ++Steps; }
    void End() override { ++Ends; }
  } progress;
  ASSERT_EQ(TNetworkDBCopyBetween().CopyWorkingNetwork(7, 2, &progress, Folder("Tgt"), "Tgt"), 3);
  EXPECT_EQ(CableKey(3, 2), std::make_tuple(1, TqvLibCode::Make(2, 1), QString("CAB")));
  EXPECT_EQ(ArchiveKeyCount(), 1);
  EXPECT_EQ(NetworkRow(3, "NAME").toString(), "Open");
  EXPECT_EQ(progress.Captions.size(), 8);
  EXPECT_EQ(progress.Steps, 2);
  EXPECT_EQ(progress.Ends, 1);
}

// A database of another layout, whose element rows keep REALVAL1 as text: each column is
// copied on its own, and a value the target's column cannot take is traced and left empty,
// the rest of its row and the other rows copied.
TEST_F(NetworkDBCopyTest, AColumnThatCannotBeCopiedIsTracedAndLeftEmpty) {
  QDir().mkpath(Folder("Old"));
  for (TNetworkTableKind kind : NetworkTableKinds) {
    TTableSchema schema = NetworkTableSchema(kind);
    for (TFieldDef &field : schema.Fields)
      if (kind == TNetworkTableKind::ED && field.Name == "REALVAL1")
        field = {field.Name, TFieldType::ftString, 20, false};
    TDatabase(Folder("Old")).CreateTable("Old_" + NetworkTableKindCode(kind) + ".DB", schema);
  }
  AddNetwork("Old", 7, "Aged", "Lib");
  Add("Old", TNetworkTableKind::ED, {{"NETID", 7}, {"TYPECODE", 1}, {"SEQNO", 1}, {"ELEMENT_NAME", "BB1"}, {"REALVAL1", "n/a"}});
  Add("Old", TNetworkTableKind::ED, {{"NETID", 7}, {"TYPECODE", 1}, {"SEQNO", 2}, {"ELEMENT_NAME", "BB2"}, {"REALVAL1", "11.5"}});
  QStringList trace;
  KavroMonitor().SetSink([&trace](const QString &line, int) { trace << line; });
  const int id = TNetworkDBCopyBetween().CopyNetwork("Old", Folder("Old"), nullptr, 7, Folder("Tgt"), "Tgt");
  KavroMonitor().SetSink({});
  ASSERT_EQ(id, 3);
  TTable ed(TDatabase(Folder("Tgt")), "Tgt_ED.DB");
  ed.Open();
  ASSERT_TRUE(ed.FindKey({3, 0, 1, 1}));
  EXPECT_EQ(ed.FieldByName("ELEMENT_NAME").AsString(), "BB1");
  EXPECT_TRUE(ed.FieldByName("REALVAL1").IsNull());
  ASSERT_TRUE(ed.FindKey({3, 0, 1, 2}));
  EXPECT_DOUBLE_EQ(ed.FieldByName("REALVAL1").AsFloat(), 11.5);
  ASSERT_EQ(trace.size(), 1) << trace.join("\n").toStdString();
  EXPECT_TRUE(trace[0].startsWith("Error copying field name REALVAL1 of table Tgt_ED.DB: Not a valid number: n/a"))
      << trace[0].toStdString();
}
