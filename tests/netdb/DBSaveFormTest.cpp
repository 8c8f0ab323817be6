#include "netdb/DBSaveForm.h"
#include "netdb/NetworkStateLoader.h"

#include "netdb/core/NetworkTableSet.h"
#include "tests/netdb/SaveFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/ForkedRuns.h"
#include "tests/support/HeldReadLock.h"
#include "tests/support/TableFileRows.h"

#include <QRegularExpression>
#include <csignal>
#include <optional>
#include <string>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using K = TNetworkTableKind;

// What a save mode leaves in the database it writes to and in the working copy, for the
// rows of the fixture: unchanged, changed, new and deleted rows of every kind.
struct TModeCase {
  const char *Name;
  int Mode;
  int WrittenNetwork; // the network the rows go to
  int WorkingNetwork; // the ids the working tables carry afterwards
  int WorkingState;
  std::map<K, QStringList> Target; // rows of the written database (network 12's and the new ones)
  std::map<K, QStringList> Working;
};

const std::vector<TModeCase> &ModeCases() {
  static const std::vector<TModeCase> cases = {
      {"InPlace",
       3,
       12,
       12,
       3,
       {{K::NT, {"12,0,1,Net12,0", "12,0,2,Base,0", "12,3,2,S3,0", "20,0,1,Other,0", "20,0,2,Base,0"}},
        // 1 untouched, 2 rewritten, 3 deleted in both, 4 new
        {K::GR, {"12,1,1,0,10", "12,1,2,0,25", "12,1,4,0,40"}},
        {K::TX, {"12,1,0,1,net text", "12,2,3,2,state text edited", "12,3,0,1,new text"}},
        // the inherited element 3 is written under state 3 and state 0 keeps its own row;
        // the inherited element 4 is deleted by a deleted row of state 3, and state 0 keeps
        // its row for itself and its other children
        {K::ED, {"12,0,1,1,0,db1", "12,0,1,2,0,db2", "12,0,1,3,0,db3", "12,0,1,4,0,db4", "12,3,1,2,0,w2",
                 "12,3,1,3,0,w3", "12,3,1,4,-1,db4", "12,3,1,5,0,w5"}},
        {K::SS, {"12,3,1,1,0,study"}},
        {K::SR, {}},
        {K::ER, {}},
        {K::VO, {"12,0,8"}}},
       {{K::NT, {"12,0,1,Net12,0", "12,0,2,Base,0", "12,3,2,S3,0"}},
        {K::GR, {"12,1,1,0,10", "12,1,2,0,25", "12,1,4,0,40"}},
        {K::TX, {"12,1,0,1,net text", "12,2,3,2,state text edited", "12,3,0,1,new text"}},
        {K::ED, {"12,0,1,1,0,db1", "12,3,1,2,0,w2", "12,3,1,3,0,w3", "12,3,1,5,0,w5"}},
        {K::SS, {"12,3,1,1,0,study"}},
        {K::SR, {}},
        {K::ER, {}},
        {K::VO, {"12,0,8"}}}},
      {"NewDataState",
       2,
       12,
       12,
       4,
       {{K::NT, {"12,0,1,Net12,0", "12,0,2,Base,0", "12,3,2,S3,0", "12,4,2,S3,3", "20,0,1,Other,0", "20,0,2,Base,0"}},
        {K::GR, {"12,1,1,0,10", "12,1,2,0,25", "12,1,4,0,40"}},
        // the deleted network text stays for the other states; the state text moves on
        {K::TX, {"12,1,0,1,net text", "12,2,4,2,state text edited", "12,3,0,1,new text", "12,4,0,1,gone text"}},
        // only the changed rows become the new state's rows, a deletion among them
        {K::ED, {"12,0,1,1,0,db1", "12,0,1,2,0,db2", "12,0,1,3,0,db3", "12,0,1,4,0,db4", "12,3,1,2,0,db2s3",
                 "12,4,1,2,0,w2", "12,4,1,3,0,w3", "12,4,1,4,-1,db4", "12,4,1,5,0,w5"}},
        {K::SS, {"12,3,1,1,0,study", "12,4,1,1,0,study"}},
        {K::SR, {"12,3,1,1,1,0"}},
        {K::ER, {"12,3,1,1,1,1,0"}},
        {K::VO, {"12,0,8"}}},
       {{K::NT, {"12,0,1,Net12,0", "12,0,2,Base,0", "12,4,2,S3,3"}},
        {K::GR, {"12,1,1,0,10", "12,1,2,0,25", "12,1,4,0,40"}},
        {K::TX, {"12,1,0,1,net text", "12,2,4,2,state text edited", "12,3,0,1,new text"}},
        {K::ED, {"12,0,1,1,0,db1", "12,4,1,2,0,w2", "12,4,1,3,0,w3", "12,4,1,5,0,w5"}},
        {K::SS, {"12,4,1,1,0,study"}},
        {K::SR, {}},
        {K::ER, {}},
        {K::VO, {"12,0,8"}}}},
      {"NewNetwork",
       1,
       21,
       21,
       0,
       {{K::NT, {"21,0,1,Net12,0", "21,0,2,S3,0"}},
        {K::GR, {"21,1,1,0,10", "21,1,2,0,25", "21,1,4,0,40"}},
        {K::TX, {"21,1,0,1,net text", "21,2,0,2,state text edited", "21,3,0,1,new text"}},
        // every row of the state's chain becomes a row of state 0
        {K::ED, {"21,0,1,1,0,db1", "21,0,1,2,0,w2", "21,0,1,3,0,w3", "21,0,1,5,0,w5"}},
        {K::SS, {"21,0,1,1,0,study"}},
        {K::SR, {}},
        {K::ER, {}},
        {K::VO, {"21,0,8"}}},
       {{K::NT, {"21,0,1,Net12,0", "21,0,2,S3,0"}},
        {K::GR, {"21,1,1,0,10", "21,1,2,0,25", "21,1,4,0,40"}},
        {K::TX, {"21,1,0,1,net text", "21,2,0,2,state text edited", "21,3,0,1,new text"}},
        {K::ED, {"21,0,1,1,0,db1", "21,0,1,2,0,w2", "21,0,1,3,0,w3", "21,0,1,5,0,w5"}},
        {K::SS, {"21,0,1,1,0,study"}},
        {K::SR, {}},
        {K::ER, {}},
        {K::VO, {"21,0,8"}}}},
  };
  return cases;
}

// Rows of one network (or two) among a table's signatures.
QStringList OfNetworks(const QStringList &rows, std::initializer_list<int> nets) {
  QStringList kept;
  for (const QString &row : rows)
    for (int net : nets)
      if (row.startsWith(QString::number(net) + ','))
        kept << row;
  return kept;
}

class DBSaveFormModeTest : public SaveTest, public ::testing::WithParamInterface<TModeCase> {};

} // namespace

TEST_P(DBSaveFormModeTest, WritesTheRowsEachChangeMarkCallsFor) {
  const TModeCase &c = GetParam();
  TFakeWindow window("w", Net, State, nullptr);
  ASSERT_TRUE(SaveAs(&window, c.Mode));
  EXPECT_EQ(SaveRunningCount, 0);
  for (K kind : NetworkTableKinds) {
    SCOPED_TRACE(NetworkTableKindCode(kind).toStdString());
    const QStringList target = Signatures(Target(), TargetTable(kind), kind);
    EXPECT_EQ(c.Mode == 1 ? OfNetworks(target, {21}) : target, c.Target.at(kind));
    const QString working = WorkingTable(kind, c.WorkingNetwork, c.WorkingState);
    ASSERT_TRUE(Working().TableExists(working)) << working;
    EXPECT_EQ(Signatures(Working(), working, kind), c.Working.at(kind));
    for (int control : Controls(Working(), working))
      EXPECT_EQ(control, 0);
    for (int control : Controls(Target(), TargetTable(kind)))
      EXPECT_EQ(control, 0);
  }
  if (c.Mode == 1) // network 12 itself stays as it was
    EXPECT_EQ(OfNetworks(Signatures(Target(), TargetTable(K::ED), K::ED), {12}).size(), 5);
  EXPECT_TRUE(Host.Log.contains(QStringLiteral("Renumber 12 3 -> %1 %2").arg(c.WrittenNetwork).arg(c.WorkingState)));
}

INSTANTIATE_TEST_SUITE_P(Modes, DBSaveFormModeTest, ::testing::ValuesIn(ModeCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SaveTest, CopyIntoAnotherDatabaseTakesSetUpsButNoResultsAndLeavesTheWorkingCopy) {
  const auto workingBefore = Snapshot(WorkingFolder());
  const auto currentBefore = Snapshot(NetDBFolder());
  TFakeWindow window("w", Net, State, nullptr);
  ASSERT_TRUE(SaveToOther(&window));
  const std::map<K, QStringList> expected = {
      {K::NT, {"3,0,1,Elsewhere,0", "4,0,1,NewNet,0", "4,0,2,NewState,0"}},
      {K::GR, {"4,1,1,0,10", "4,1,2,0,25", "4,1,4,0,40"}},
      {K::TX, {"4,1,0,1,net text", "4,2,0,2,state text edited", "4,3,0,1,new text"}},
      {K::ED, {"4,0,1,1,0,db1", "4,0,1,2,0,w2", "4,0,1,3,0,w3", "4,0,1,5,0,w5"}},
      {K::SS, {"4,0,1,1,0,study"}},
      {K::SR, {}},
      {K::ER, {}},
      {K::VO, {"4,0,8"}}};
  for (K kind : NetworkTableKinds) {
    SCOPED_TRACE(NetworkTableKindCode(kind).toStdString());
    EXPECT_EQ(Signatures(Other(), OtherTable(kind), kind), expected.at(kind));
    for (int control : Controls(Other(), OtherTable(kind)))
      EXPECT_EQ(control, 0);
  }
  EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
  EXPECT_EQ(Snapshot(NetDBFolder()), currentBefore);
  EXPECT_FALSE(Host.Log.join('|').contains("Renumber"));
}

TEST_F(SaveTest, WrittenRowsAreStampedChangedRowsWithTheDataVersion) {
  TFakeWindow window("w", Net, State, nullptr);
  ASSERT_TRUE(SaveAs(&window, 3));
  TTable elements(Target(), TargetTable(K::ED));
  elements.Open();
  ASSERT_TRUE(elements.FindKey({Net, 3, 1, 2}));
  EXPECT_EQ(elements.FieldByName("VERSION").AsFloat(), 7.5);
  EXPECT_EQ(elements.FieldByName("RECDATE").AsDate(), QDate(2026, 12, 13));
  EXPECT_EQ(elements.FieldByName("CHANGE_ID").AsString(), "TESTER");
  ASSERT_TRUE(elements.FindKey({Net, 0, 1, 1}));
  EXPECT_TRUE(elements.FieldByName("RECDATE").IsNull()); // unchanged rows are not written
  TTable headers(Target(), TargetTable(K::NT));
  headers.Open();
  ASSERT_TRUE(headers.FindKey({Net, 3, 2}));
  EXPECT_EQ(headers.FieldByName("VERSION").AsFloat(), 7.5);
  EXPECT_EQ(headers.FieldByName("CHANGE_ID").AsString(), "TESTER");
}

namespace {

struct TFaultCase {
  int Mode;
  K Phase;
};

class DBSaveFormFaultTest : public SaveTest, public ::testing::WithParamInterface<TFaultCase> {};

std::vector<TFaultCase> FaultCases() {
  std::vector<TFaultCase> cases;
  for (int mode : {1, 2, 3, 4})
    for (K kind : NetworkTableKinds)
      if (!(mode == 4 && (kind == K::SR || kind == K::ER)))
        cases.push_back({mode, kind});
  return cases;
}

} // namespace

// A failure in any phase, even in its last row, leaves every table file of both databases
// and of the working copy as it was, under its old name.
TEST_P(DBSaveFormFaultTest, AFailedPhaseLeavesEveryTableAsItWas) {
  const TFaultCase c = GetParam();
  const auto workingBefore = Snapshot(WorkingFolder());
  const auto currentBefore = Snapshot(NetDBFolder());
  const auto otherBefore = Snapshot(OtherFolder());
  TFakeWindow window("w", Net, State, nullptr);
  bool faulted = false;
  const auto fault = [&](K kind, int) {
    if (kind == c.Phase) {
      faulted = true;
      throw EDBSave(QStringLiteral("injected fault"));
    }
  };
  const bool saved = c.Mode == 4 ? SaveToOther(&window, fault) : SaveAs(&window, c.Mode, fault);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(faulted);
  EXPECT_EQ(SaveRunningCount, 0);
  EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
  EXPECT_EQ(Snapshot(NetDBFolder()), currentBefore);
  EXPECT_EQ(Snapshot(OtherFolder()), otherBefore);
  EXPECT_FALSE(Host.Log.join('|').contains("Renumber"));
  ASSERT_FALSE(Boxes.Requests().empty());
  EXPECT_TRUE(Boxes.Requests().back().Text.contains("injected fault"));
}

INSTANTIATE_TEST_SUITE_P(Phases, DBSaveFormFaultTest, ::testing::ValuesIn(FaultCases()), [](const auto &info) {
  return "Mode" + std::to_string(info.param.Mode) + NetworkTableKindCode(info.param.Phase).toStdString();
});

// A network database whose element table already holds rows of the state id the save
// allocates (a state row lost from its header table) refuses the new rows: the save
// fails in its data phase and nothing is written.
TEST_F(SaveTest, ADamagedTargetThatRefusesARowFailsTheWholeSave) {
  AppendTableRow(Target(), TargetTable(K::ED), Element(4, 5, 0, "stray", 0));
  const auto workingBefore = Snapshot(WorkingFolder());
  const auto currentBefore = Snapshot(NetDBFolder());
  TFakeWindow window("w", Net, State, nullptr);
  EXPECT_FALSE(SaveAs(&window, 2));
  EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
  EXPECT_EQ(Snapshot(NetDBFolder()), currentBefore);
  EXPECT_TRUE(Host.Phases.contains("Saving data:4"));
}

TEST_F(SaveTest, TooLittleFreeSpaceRefusesTheSaveBeforeAnythingIsRenamed) {
  const qint64 needed = 2 * (Working().TableSize(WorkingTableName(TNetworkTableKind::ED, Net, State)) +
                             Working().TableSize(WorkingTableName(TNetworkTableKind::ER, Net, State)));
  FreeSpace = [needed](const QString &) { return TFreeSpace{needed - 100, QStringLiteral("/vol")}; };
  const auto workingBefore = Snapshot(WorkingFolder());
  TFakeWindow window("w", Net, State, nullptr);
  EXPECT_FALSE(SaveAs(&window, 1));
  EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
  ASSERT_EQ(Boxes.Requests().size(), 2u);
  int count = 0;
  EXPECT_EQ(Boxes.Requests()[0].Text.trimmed(),
            FormatMessageText(2, 2000, 48, {"/vol", "100"}, count).trimmed());
  EXPECT_TRUE(Boxes.Requests()[1].Text.startsWith(GetMessageText(2, 2000, 115).section('*', 0, 0)));
  EXPECT_FALSE(Host.Log.join('|').contains("ShowProgress"));
}

TEST_F(SaveTest, UnreadableFreeSpaceRefusesTheSave) {
  FreeSpace = [](const QString &) { return TFreeSpace{}; };
  TFakeWindow window("w", Net, State, nullptr);
  EXPECT_FALSE(SaveAs(&window, 3));
  ASSERT_FALSE(Boxes.Requests().empty());
  EXPECT_EQ(Boxes.Requests()[0].Text, GetMessageText(2, 2000, 49));
}

// Saving as a new network an unsaved network takes the element rows of its other open
// states too, and their working tables go once the save has succeeded.
TEST_F(SaveTest, NewNetworkFromAnUnsavedNetworkTakesItsOtherStates) {
  const int unsaved = 900000;
  const TDatabase db = Working();
  const QString otherState = MakeUnsavedNetwork();
  TFakeWindow window("w", unsaved, 0, nullptr);
  ASSERT_TRUE(SaveAs(&window, 1, {}, unsaved, 0));
  EXPECT_EQ(Signatures(Target(), TargetTable(K::ED), K::ED).filter(QRegularExpression("^21,")),
            (QStringList{"21,0,1,1,0,first", "21,900000,1,7,0,later"}));
  EXPECT_EQ(Signatures(Target(), TargetTable(K::NT), K::NT).filter(QRegularExpression("^21,")),
            (QStringList{"21,0,1,Fresh,0", "21,0,2,Base,0"}));
  EXPECT_FALSE(db.TableExists(WorkingTableName(TNetworkTableKind::ED, 21, 900000)));
  EXPECT_FALSE(db.TableExists(otherState));
  EXPECT_TRUE(db.TableExists(WorkingTableName(TNetworkTableKind::ED, 21, 0)));
  EXPECT_FALSE(db.TableExists(WorkingTable(K::NT, unsaved, 0)));
}

TEST_F(SaveTest, StatesNeverSavedAreNotSavedOverThemselves) {
  struct TCase {
    int Mode, Net, State;
  };
  for (const TCase &c : {TCase{3, 900001, 0}, TCase{3, Net, 900000}, TCase{2, 900001, 0}}) {
    SCOPED_TRACE(c.Mode * 10000000 + c.State);
    const auto currentBefore = Snapshot(NetDBFolder());
    TFakeWindow window("w", c.Net, c.State, nullptr);
    EXPECT_FALSE(SaveAs(&window, c.Mode, {}, c.Net, c.State));
    EXPECT_EQ(Snapshot(NetDBFolder()), currentBefore);
  }
}

TEST_F(SaveTest, AFailedRenameRestoresTheNamesAlreadyChanged) {
  // A leftover table under the new name of the element table stops the renames half way.
  Working().CreateTable(WorkingTableName(TNetworkTableKind::ED, 21, 0), WorkingTableSchema(K::ED));
  const auto workingBefore = Snapshot(WorkingFolder());
  TFakeWindow window("w", Net, State, nullptr);
  EXPECT_FALSE(SaveAs(&window, 1));
  EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
  ASSERT_GE(Boxes.Requests().size(), 2u);
  int count = 0;
  EXPECT_TRUE(Boxes.Requests()[0].Text.startsWith(
      FormatMessageText(2, 2000, 19, {WorkingTableName(TNetworkTableKind::ED, 21, 0), WorkingTableName(TNetworkTableKind::ED, Net, State)}, count)));
}

TEST_F(SaveTest, NewNetworkOfASharedNetworkSavesTheWindowsOwnCopy) {
  Host.WindowsShowing = 2;
  TFakeWindow window("w", Net, State, &Host.Log);
  // the copy is the base state of an unsaved network
  window.Separate = [&] {
    for (K kind : NetworkTableKinds) {
      Working().CopyTable(WorkingTable(kind, Net, State), Working(), WorkingTable(kind, 900000, 0), false);
      SetNetwork(Working(), WorkingTable(kind, 900000, 0), 900000);
    }
    window.Net = 900000;
    window.State = 0;
  };
  const auto net12Before = Signatures(Working(), WorkingTable(K::ED, Net, State), K::ED);
  ASSERT_TRUE(SaveAs(&window, 1, {}, Net, State));
  EXPECT_TRUE(Host.Log.contains("w MakeStateNewNetwork"));
  // the other window's tables are those of network 12 as loaded, marks and all
  EXPECT_EQ(Signatures(Working(), WorkingTable(K::ED, Net, State), K::ED), net12Before);
  EXPECT_EQ(Controls(Working(), WorkingTable(K::ED, Net, State)), (std::vector<int>{0, 1, -1, 1, 1}));
  EXPECT_TRUE(Host.Log.contains("Renumber 900000 0 -> 21 0"));
}

TEST_F(SaveTest, ResultFormsAreReleasedByStudyTypeBeforeSavingAsNew) {
  struct TCase {
    int StudyType;
    int Mode;
    const char *Expected;
  };
  for (const TCase &c : {TCase{4, 1, "w CloseResultForm"}, TCase{8, 2, "w FreeResultForm"},
                         TCase{101, 1, "w FreeResultForm"}, TCase{5, 1, ""}, TCase{4, 3, ""}}) {
    SCOPED_TRACE(c.StudyType);
    Host.Log.clear();
    FreeSpace = [](const QString &) { return TFreeSpace{}; }; // stop right after the release
    TFakeWindow window("w", Net, State, &Host.Log);
    window.StudyType = c.StudyType;
    SaveAs(&window, c.Mode);
    const bool released = Host.Log.contains("w CloseResultForm") || Host.Log.contains("w FreeResultForm");
    EXPECT_EQ(released, *c.Expected != 0);
    if (*c.Expected)
      EXPECT_TRUE(Host.Log.contains(c.Expected));
    EXPECT_EQ(Host.Log.contains("w ClearDiagramResults"), c.Mode != 3);
  }
}

TEST_F(SaveTest, PhasesShowTheirTextsAndRowCounts) {
  TFakeWindow window("w", Net, State, nullptr);
  ASSERT_TRUE(SaveAs(&window, 3));
  EXPECT_EQ(Host.Phases, (QStringList{"Saving headers:3", "Saving graphics:4", "Saving text:4", "Saving data:4",
                                      "Saving Study Setup:1", "Saving Study Results:1", "Saving Element Results:1",
                                      ":1"}));
  EXPECT_EQ(Host.Steps, 3 + 4 + 4 + 4 + 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(Host.Log.back(), "HideProgress");
}

// Another user writes a row the save also appends while the save runs: the save holds the
// table until its one transaction is applied, so the other user is refused and the save is
// written whole.
TEST_F(SaveTest, AnotherUserIsKeptOutOfATableTheSaveWrites) {
  const TLockTimeout shortWait(100);
  TFakeWindow window("w", Net, State, nullptr);
  std::optional<TDBErrorKind> refused;
  const auto otherUser = [&](K kind, int) {
    if (kind != K::VO)
      return;
    try {
      AppendTableRow(Target(), TargetTable(K::GR), {{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", 4}, {"XCOORD", 99}});
    } catch (const EDBEngineError &e) {
      refused = e.Kind();
    }
  };
  ASSERT_TRUE(SaveAs(&window, 3, otherUser));
  EXPECT_EQ(refused, TDBErrorKind::Locked);
  const QStringList graphics = Signatures(Target(), TargetTable(K::GR), K::GR);
  EXPECT_TRUE(graphics.contains("12,1,4,0,40")) << graphics.join(' ');
  EXPECT_FALSE(graphics.contains("12,1,4,0,99")) << graphics.join(' ');
}

// A save whose last commit is refused, on the network database's side or on the working
// copy's, leaves both as they were: never the database holding a save that the working copy
// does not know of, which a repeated save would write a second time.
TEST_F(SaveTest, ACommitRefusedOnEitherSideLeavesBothAsTheyWere) {
  const TLockTimeout shortWait(100);
  for (int mode : {1, 2, 3}) {
    for (bool workingSide : {true, false}) {
      SCOPED_TRACE(mode * 10 + int(workingSide));
      const QString locked = workingSide ? Working().TablePath(WorkingTable(K::ED, Net, State))
                                         : Target().TablePath(TargetTable(K::ED));
      const auto workingBefore = Snapshot(WorkingFolder());
      const auto currentBefore = Snapshot(NetDBFolder());
      TFakeWindow window("w", Net, State, nullptr);
      {
        const THeldReadLock reader(locked);
        EXPECT_FALSE(SaveAs(&window, mode));
      }
      EXPECT_EQ(SaveRunningCount, 0);
      EXPECT_EQ(Snapshot(NetDBFolder()), currentBefore);
      EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
      EXPECT_FALSE(Host.Log.join('|').contains("Renumber"));
    }
  }
}

namespace {

// Puts every file of the folders back as the snapshot holds them (PutFolderFilesBack).
void PutBack(const std::map<QString, std::map<QString, QByteArray>> &folders) {
  for (const auto &[folder, files] : folders)
    ASSERT_TRUE(PutFolderFilesBack(folder, files)) << folder.toStdString();
}

} // namespace

// A save takes only its own rows of the working tables: a marked element row of another
// network is never written, nor, saved as a new network or data state, a marked result row of
// another state.
TEST_F(SaveTest, RowsOfAnotherNetworkOrStateInTheWorkingTablesAreNotSaved) {
  const std::map<QString, std::map<QString, QByteArray>> fixture = {
      {WorkingFolder(), Snapshot(WorkingFolder())}, {NetDBFolder(), Snapshot(NetDBFolder())}};
  for (const int mode : {smInPlace, smNewDataState, smNewNetwork}) {
    SCOPED_TRACE(mode);
    PutBack(fixture);
    AppendTableRow(Working(), WorkingTable(K::ED, Net, State), Element(State, 9, 0, "stray", 1, 20));
    AppendTableRow(Working(), WorkingTable(K::ER, Net, State),
                   {{"NETID", Net}, {"STATEID", 7}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 1},
                    {"TYPECODE", 1}, {"SEQNO", 9}, {"CONTROL", 1}});
    TFakeWindow window("w", Net, State, nullptr);
    ASSERT_TRUE(SaveAs(&window, mode));
    const QStringList elements = Signatures(Target(), TargetTable(K::ED), K::ED);
    ASSERT_FALSE(elements.isEmpty());
    for (const QString &row : elements)
      EXPECT_FALSE(row.endsWith(QLatin1String(",stray"))) << row.toStdString();
    if (mode == smInPlace)
      continue;
    const QStringList results = Signatures(Target(), TargetTable(K::ER), K::ER);
    ASSERT_FALSE(results.isEmpty());
    for (const QString &row : results)
      EXPECT_NE(row.section(QLatin1Char(','), 5, 5), QLatin1String("9")) << row.toStdString();
  }
}

// The network database and the working copy of a save, before it and after it ran clean.
struct TSaveSides {
  std::map<QString, QStringList> Target, Working;
};

// The walks over every writing step of a save run in parts, each a test of its own, so that the
// parts run side by side: part p (from 0) of a walk takes the steps p + 1, p + 1 + StepParts,
// p + 1 + 2 * StepParts and so on, so the parts of a walk together take every step once and
// each takes steps from its beginning to its end.
constexpr int StepParts = 8;

struct TDiskFailureCase {
  const char *Name;
  int Mode;
  TFailingTableWrites::TFailure How;
  int Part;
};

std::vector<TDiskFailureCase> DiskFailureCases() {
  const TDiskFailureCase walks[] = {
      {"NewNetworkInstead", smNewNetwork, TFailingTableWrites::TFailure::Instead, 0},
      {"NewNetworkAfterDoing", smNewNetwork, TFailingTableWrites::TFailure::AfterDoing, 0},
      {"NewDataStateInstead", smNewDataState, TFailingTableWrites::TFailure::Instead, 0},
      {"NewDataStateAfterDoing", smNewDataState, TFailingTableWrites::TFailure::AfterDoing, 0},
      {"InPlaceInstead", smInPlace, TFailingTableWrites::TFailure::Instead, 0},
      {"InPlaceAfterDoing", smInPlace, TFailingTableWrites::TFailure::AfterDoing, 0}};
  std::vector<TDiskFailureCase> cases;
  for (const TDiskFailureCase &walk : walks)
    for (int part = 0; part < StepParts; ++part)
      cases.push_back({walk.Name, walk.Mode, walk.How, part});
  return cases;
}

class DBSaveFormDiskTest : public SaveTest, public ::testing::WithParamInterface<TDiskFailureCase> {};

// A save of a network of sixteen table files (eight of the network database, eight of the
// working copy) with the disk failing at one writing step of it, each step in turn, the step
// either not done or done and reported as failed (a commit the disk took but reported as
// failed); then the same with a second failure at each of the next steps, those of the
// recovery from the first (rolling back, reading the network database again, marking the
// working copy). The network database then holds the whole network as it was or the whole
// save, never a mix, and that is what the next load shows. When it holds the network as it
// was, the save says it failed, the user is told, the working copy keeps every change and its
// marks, and saving again writes the network once. When it holds the save, the save says so
// and the working copy follows it, so that saving again cannot write the network twice.
// Each part of the walk takes its share of the first steps, with the second failures after each.
TEST_P(DBSaveFormDiskTest, AFailureOnceOrTwiceAtAnyStepLeavesTheWholeNetworkOldOrNew) {
  const TDiskFailureCase &c = GetParam();
  // The recovery steps a second failure is tried at, after each first one.
  constexpr int RecoverySteps = 4;
  // The network database's files are flushed to disk, as the program keeps them.
  TSession::Default().SetPrivateDir(WorkingFolder());
  const std::map<QString, std::map<QString, QByteArray>> fixture = {
      {WorkingFolder(), Snapshot(WorkingFolder())}, {NetDBFolder(), Snapshot(NetDBFolder())}};
  const TSaveSides before{FolderTableRows(NetDBFolder()), FolderTableRows(WorkingFolder())};
  int steps = 0;
  {
    TFailingTableWrites disk;
    disk.WithoutFlushing();
    disk.FailAt(0);
    TFakeWindow clean("clean", Net, State, nullptr);
    ASSERT_TRUE(SaveAs(&clean, c.Mode));
    steps = disk.StepsTaken();
  }
  const TSaveSides saved{FolderTableRows(NetDBFolder()), FolderTableRows(WorkingFolder())};
  ASSERT_GT(steps, 10);
  int runs = 0, kept = 0, made = 0;
  // One save with the failures given, checked; the steps it took.
  const auto run = [&](int first, int second) {
    ++runs;
    PutBack(fixture);
    Boxes.Clear();
    TFailingTableWrites disk;
    disk.WithoutFlushing();
    disk.FailAt(first, c.How);
    disk.FailAlsoAt(second);
    bool done = false;
    {
      TFakeWindow window("w", Net, State, nullptr);
      done = SaveAs(&window, c.Mode);
    }
    const int taken = disk.StepsTaken();
    disk.FailAt(0);
    const auto target = FolderTableRows(NetDBFolder());
    const bool told = !Boxes.Texts().empty();
    if (target == saved.Target && done) {
      ++made;
      // A working copy that could follow neither time nor be made again (this installation
      // has no templates to make one from) is told, with the network saved.
      if (FolderTableRows(WorkingFolder()) != saved.Working)
        EXPECT_TRUE(told);
      return taken;
    }
    // Not made, or, in place, made by a commit reported as failed: a save in place adds no
    // row that tells, and saving it again writes the same rows again.
    if (target == before.Target)
      ++kept;
    EXPECT_TRUE(target == before.Target || (c.Mode == smInPlace && target == saved.Target))
        << "the network database holds part of the save";
    EXPECT_FALSE(done);
    EXPECT_TRUE(told);
    EXPECT_EQ(FolderTableRows(WorkingFolder()), before.Working);
    TFakeWindow again("again", Net, State, nullptr);
    EXPECT_TRUE(SaveAs(&again, c.Mode));
    // Written twice, a deleted element's row of the state is stored anew: the same rows, one
    // of them under another row id.
    const auto rowsOnly = [](std::map<QString, QStringList> tables) {
      for (auto &[name, rows] : tables) {
        for (QString &row : rows)
          row = row.section(QLatin1Char('|'), 1);
        rows.sort();
      }
      return tables;
    };
    EXPECT_EQ(rowsOnly(FolderTableRows(NetDBFolder())), rowsOnly(saved.Target));
    EXPECT_EQ(FolderTableRows(WorkingFolder()), saved.Working);
    return taken;
  };
  for (int first = c.Part + 1; first <= steps; first += StepParts) {
    SCOPED_TRACE(first);
    const int taken = run(first, 0);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (int second = first + 1; second <= std::min(taken, first + RecoverySteps); ++second) {
      SCOPED_TRACE(second);
      run(first, second);
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(made, 0);
  RecordProperty("saves", runs);
}

INSTANTIATE_TEST_SUITE_P(Steps, DBSaveFormDiskTest, ::testing::ValuesIn(DiskFailureCases()), [](const auto &info) {
  return std::string(info.param.Name) + "Part" + std::to_string(info.param.Part + 1);
});

// The process killed at each writing step of a save, in turn: the next start finds the
// network database with the whole network as it was or the whole save, and makes its working
// copy from that. Each part of the walk takes its share of the steps.
class DBSaveFormKillTest : public SaveTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(DBSaveFormKillTest, AProcessKilledAtAnyStepLeavesTheWholeNetworkOldOrNew) {
  const auto [mode, part] = GetParam();
  TSession::Default().SetPrivateDir(WorkingFolder());
  // Each killed save is a process of its own, forked from one made before this one saves.
  TForkedRuns killedSaves([this, mode = mode](int step) {
    TFailingTableWrites disk;
    disk.WithoutFlushing();
    disk.FailAt(step, TFailingTableWrites::TFailure::Kill);
    TFakeWindow window("w", Net, State, nullptr);
    _exit(SaveAs(&window, mode) ? 0 : 1);
  });
  const std::map<QString, std::map<QString, QByteArray>> fixture = {
      {WorkingFolder(), Snapshot(WorkingFolder())}, {NetDBFolder(), Snapshot(NetDBFolder())}};
  const auto targetBefore = FolderTableRows(NetDBFolder());
  int steps = 0;
  {
    TFailingTableWrites disk;
    disk.WithoutFlushing();
    disk.FailAt(0);
    TFakeWindow clean("clean", Net, State, nullptr);
    ASSERT_TRUE(SaveAs(&clean, mode));
    steps = disk.StepsTaken();
  }
  const auto savedTarget = FolderTableRows(NetDBFolder());
  ASSERT_GT(steps, 10);
  int killedOld = 0, killedNew = 0;
  for (int step = part + 1; step <= steps; step += StepParts) {
    SCOPED_TRACE(step);
    PutBack(fixture);
    const int status = killedSaves.Run(step);
    ASSERT_NE(status, -1) << "the save could not be run in a process of its own";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const auto target = FolderTableRows(NetDBFolder());
    if (target == targetBefore)
      ++killedOld;
    else if (target == savedTarget)
      ++killedNew;
    else
      ADD_FAILURE() << "the network database holds part of the save";
  }
  EXPECT_GT(killedOld, 0);
  EXPECT_GT(killedNew, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DBSaveFormKillTest,
                         ::testing::Combine(::testing::Values(smNewNetwork, smNewDataState, smInPlace),
                                            ::testing::Range(0, StepParts)),
                         [](const auto &info) {
                           const int mode = std::get<0>(info.param);
                           return std::string(mode == smNewNetwork     ? "NewNetwork"
                                              : mode == smNewDataState ? "NewDataState"
                                                                       : "InPlace") +
                                  "Part" + std::to_string(std::get<1>(info.param) + 1);
                         });

namespace {

// Counts the queued calls the user-interface thread receives.
class TQueuedCallCounter : public QObject {
public:
  TQueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~TQueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::MetaCall)
      ++Calls;
    return false;
  }
  int Calls = 0;
};

} // namespace

// The bar follows every row, but a large table does not flood the user-interface thread
// with one queued call per row.
TEST_F(SaveTest, ProgressOfManyRowsReachesTheWindowInFewCalls) {
  constexpr int Rows = 3000;
  {
    TTable graphics(Working(), WorkingTable(K::GR, Net, State));
    graphics.Open();
    for (int seq = 100; seq < 100 + Rows; ++seq) {
      graphics.Append();
      for (const auto &[name, value] : TValues{{"NETID", Net}, {"TYPECODE", 1}, {"SEQNO", seq}, {"PHASE", 0},
                                               {"RECTYPE", 0}, {"CONTROL", 1}})
        graphics.FieldByName(name).SetValue(value);
      graphics.Post();
    }
  }
  TFakeWindow window("w", Net, State, nullptr);
  TQueuedCallCounter counter;
  ASSERT_TRUE(SaveAs(&window, 3));
  EXPECT_EQ(Host.Steps, 3 + (4 + Rows) + 4 + 4 + 1 + 1 + 1 + 1 + 1);
  EXPECT_LT(counter.Calls, Rows / 4);
}

// A failure before the save thread starts shows the failing step's message and then the
// save's own; nothing is written.
TEST_F(SaveTest, AStepThatFailsBeforeTheThreadShowsItsMessage) {
  struct TCase {
    const char *What;
    int Message;
    std::function<void()> Break;
  };
  const QString netDbPath = ProgramSettings.NetDBPath.Text();
  const std::vector<TCase> cases = {
      {"target table missing", 20, [&] { Target().DeleteTable(TargetTable(K::GR)); }},
      {"network database folder missing", 25, [&] { ProgramSettings.NetDBPath = Root() + "/nowhere/"; }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    c.Break();
    const auto workingBefore = Snapshot(WorkingFolder());
    TFakeWindow window("w", Net, State, nullptr);
    EXPECT_FALSE(SaveAs(&window, 3));
    EXPECT_TRUE(ShownSaveMessage(c.Message));
    EXPECT_TRUE(ShownSaveMessage(115));
    EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
    ProgramSettings.NetDBPath = netDbPath;
  }
}

// A working copy that cannot be read stops the save before anything is renamed, at the
// save's preparation step.
TEST_F(SaveTest, AnUnreadableWorkingCopyStopsTheSaveAtItsPreparation) {
  {
    QFile file(Working().TablePath(WorkingTable(K::NT, Net, State)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
  }
  const auto workingBefore = Snapshot(WorkingFolder());
  int failedStep = 0;
  TFakeWindow window("w", Net, State, nullptr);
  EXPECT_FALSE(RunSave([&](TDBSaveForm &f) {
    const bool started = f.SaveAs(&window, Net, "NewState", "NewNet", 1, State);
    failedStep = f.FailedStep();
    return started;
  }));
  EXPECT_EQ(failedStep, StepSavePrepare);
  EXPECT_TRUE(ShownSaveMessage(1));
  EXPECT_EQ(Snapshot(WorkingFolder()), workingBefore);
}

// The save steps are public; a thread started without the tables open would have nothing
// to read, so it is refused.
TEST_F(SaveTest, ASaveThreadWithoutItsTablesIsNotStarted) {
  TDBSaveForm form(Host);
  EXPECT_FALSE(form.StartSaveThread());
  EXPECT_TRUE(ShownSaveMessage(21));
  EXPECT_EQ(SaveRunningCount, 0);
}

namespace {

class DBSaveFormAfterworkTest : public SaveTest, public ::testing::WithParamInterface<int> {};

} // namespace

// Work after a save that has reached the network database does not undo it: a failure is
// told, and the form still ends the save as saved. The cases fail the renumbering of the
// windows (27), the removal of the other states' rows (37) and the deletion of the other
// states' element tables (26), each held by another cursor.
TEST_P(DBSaveFormAfterworkTest, AFailureAfterTheSaveIsToldAndTheSaveStands) {
  const int message = GetParam();
  MakeUnsavedNetwork();
  const int net = 21; // the first free id of the network database
  std::unique_ptr<TTable> holder;
  const auto hold = [&](const QString &table, bool exclusive) {
    holder = std::make_unique<TTable>(Working(), table);
    holder->SetExclusive(exclusive);
    holder->Open();
  };
  Host.RenumberFails = message == 27;
  // The first step once the thread has ended comes right before the rows are removed.
  Host.OnStep = [&] {
    if (message == 37 && SaveRunningCount == 0 && !holder)
      hold(WorkingTable(K::NT, net, 0), true);
  };
  Host.OnRefresh = [&] {
    if (message == 26 && !holder)
      hold(WorkingTableName(TNetworkTableKind::ED, net, 900000), false);
  };
  TFakeWindow window("w", 900000, 0, nullptr);
  EXPECT_TRUE(SaveAs(&window, 1, {}, 900000, 0));
  EXPECT_TRUE(ShownSaveMessage(message));
  EXPECT_EQ(Signatures(Target(), TargetTable(K::ED), K::ED).filter(QRegularExpression("^21,")).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Messages, DBSaveFormAfterworkTest, ::testing::Values(27, 37, 26));

// A save ending while another runs still finishes its own work, but leaves the progress
// display and the explorer to the save still running.
TEST_F(SaveTest, ASaveEndingWhileAnotherRunsLeavesTheSharedDisplays) {
  TFakeWindow window("w", Net, State, nullptr);
  bool started = false;
  const auto anotherSave = [&](K, int) {
    if (!started) {
      started = true;
      ++SaveRunningCount;
    }
  };
  EXPECT_TRUE(SaveAs(&window, 3, anotherSave));
  EXPECT_EQ(SaveRunningCount, 1);
  SaveRunningCount = 0;
  EXPECT_TRUE(Host.Log.contains("Renumber 12 3 -> 12 3"));
  EXPECT_FALSE(Host.Log.contains("HideProgress"));
  EXPECT_FALSE(Host.Log.contains("RefreshExplorer"));
}
