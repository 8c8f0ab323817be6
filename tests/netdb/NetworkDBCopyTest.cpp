#include "netdb/NetworkDBCopy.h"

#include "foundation/ProgramSettings.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Database "Src" (folder src) holds network 7, "Grid", of library "Lib" named without a folder,
// with data states 0 and 2, each with element rows, and one row in each other table. Database
// "Tgt" (folder tgt) holds networks 1, 2 and 4, network 2 named "Grid".
class NetworkDBCopyTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    ProgramSettings.UserName = "tester";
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
    for (const auto &[id, name] : {std::pair{1, "North"}, {2, "Grid"}, {4, "South"}})
      AddNetwork("Tgt", id, name, "Lib");
  }
  void TearDown() override {
    TNetworkDBCopyBetween::AskNewNetworkName() = {};
    TempEnvTest::TearDown();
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
  QByteArray TargetBytes() {
    QByteArray bytes;
    for (TNetworkTableKind kind : NetworkTableKinds) {
      QFile file(Folder("Tgt") + "/Tgt_" + NetworkTableKindCode(kind) + ".DB");
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      bytes += file.readAll();
    }
    return bytes;
  }
  int Copy() { return TNetworkDBCopyBetween().CopyNetwork("Src", Folder("Src"), 7, Folder("Tgt"), "Tgt"); }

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
  const std::map<QString, int> expected{{"NT", 3}, {"GR", 1}, {"TX", 1}, {"ED", 4}, {"SS", 2}, {"SR", 2}, {"ER", 2}, {"VO", 1}};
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
  EXPECT_ANY_THROW(TNetworkDBCopyBetween().CopyNetwork("Src", Folder("Src"), 7, Folder("Tgt"), "../tgt/Tgt"));
  EXPECT_EQ(TargetBytes(), before);
}
