#include "netdb/NetworkStateLoader.h"

#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Session.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/RecordingStateHost.h"

#include <QFile>

namespace {

// Network 12 "Grid" with the data states 0 (base), 5 (child of 0), 9 (child of 5) and 7
// (another child of 0); network 13 beside it.
class NetworkStateLoaderTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    AddNetwork(12, "Grid");
    AddState(12, 0, 0, "Base");
    AddState(12, 5, 0, "Five");
    AddState(12, 9, 5, "Nine");
    AddState(12, 7, 0, "Seven");
    AddElement(12, 0, 1, 1, "B1", 11);
    AddElement(12, 0, 1, 2, "B2", 11);
    AddElement(12, 0, 2, 1, "L1", 1);
    AddElement(12, 5, 1, 1, "B1", 33);  // changed in 5 and again in 9
    AddElement(12, 5, 2, 1, "L1", 5);   // changed in 5 only
    AddElement(12, 9, 1, 1, "B1", 66);
    AddElement(12, 9, 6, 3, "S3", 0);   // added in 9
    AddElement(12, 7, 1, 2, "B2", 77);  // a sibling's change
    AddNetwork(13, "Other");
    AddState(13, 0, 0, "Base");
    AddElement(13, 0, 1, 1, "X1", 99);
  }

  bool Load(int net, int state, int type = 0, int seq = 0, int stage = 0) {
    TNetworkStateLoader loader;
    const bool loaded = loader.LoadNetworkState(net, state, stage, seq, type);
    FailedStep = loader.FailedStep();
    return loaded;
  }
  std::vector<QString> Elements(int net, int state) const {
    return WorkingRows(MakeName(K::ED, net, state), {"TYPECODE", "SEQNO", "STATEID", "ELEMENT_NAME", "REALVAL1"},
                       "TCIndex");
  }
  static QString MakeName(K kind, int net, int state) { return WorkingTableName(kind, net, state); }
  int FailedStep = 0;
};

// The element data of a state are the rows of its chain, later states replacing earlier
// rows of the same element; a sibling state and another network contribute nothing.
TEST_F(NetworkStateLoaderTest, ChainOfThreeStatesLoadsTheLatestRowOfEachElement) {
  ASSERT_TRUE(Load(12, 9));
  EXPECT_EQ(Elements(12, 9), (std::vector<QString>{"1|1|9|B1|66", "1|2|0|B2|11", "2|1|5|L1|5", "6|3|9|S3|0"}));
  EXPECT_EQ(WorkingFiles(), (QStringList{"ED000012000009.DB", "ER000012000009.DB", "GR000012.DB", "NT000012.DB",
                                         "SR000012000009.DB", "SS000012000009.DB", "TX000012.DB", "VO000012.DB"}));
  EXPECT_EQ(WorkingRows("NT000012.DB", {"STATEID", "RECTYPE", "NAME"}),
            (std::vector<QString>{"0|1|Grid", "9|2|Nine"}));
  EXPECT_EQ(WorkingRows("GR000012.DB", {"NETID", "XCOORD"}), (std::vector<QString>{"12|100"}));
  EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(NetworkStateLoaderTest, BaseStateLoadsOnlyTheBaseRows) {
  ASSERT_TRUE(Load(12, 0));
  EXPECT_EQ(Elements(12, 0), (std::vector<QString>{"1|1|0|B1|11", "1|2|0|B2|11", "2|1|0|L1|1"}));
}

// The working element table replaces rows through its unique "TCIndex".
TEST_F(NetworkStateLoaderTest, WorkingElementTableHasTheUniqueElementIndex) {
  ASSERT_TRUE(Load(12, 5));
  const TTableSchema schema = TDatabase(Working()).TableSchema(MakeName(K::ED, 12, 5));
  ASSERT_EQ(schema.Indexes.size(), 1u);
  EXPECT_EQ(schema.Indexes[0].Name, "TCIndex");
  EXPECT_TRUE(schema.Indexes[0].Unique);
}

// A second state of an open network adds its state row to the shared NT table and gets
// state tables of its own; the network's graphics, texts and viewing options in the
// working database, with the edits made there, are kept as they are.
TEST_F(NetworkStateLoaderTest, SecondStateOfALoadedNetworkCopiesOnlyItsOwnRows) {
  ASSERT_TRUE(Load(12, 9));
  const TDatabase working(Working());
  {
    TTable graphics(working, "GR000012.DB");
    graphics.Open();
    graphics.Edit();
    graphics.FieldByName("XCOORD").SetAsInteger(250); // moved in the open diagram
    graphics.Post();
  }
  AddStored(K::GR, {{"NETID", 12}, {"TYPECODE", 2}, {"SEQNO", 1}, {"XCOORD", 300}});
  AddStored(K::TX, {{"NETID", 12}, {"SEQNO", 2}, {"RECTYPE", 1}, {"TEXT", "late"}});
  AddStored(K::VO, {{"NETID", 12}, {"RECTYPE", 1}});

  ASSERT_TRUE(Load(12, 7));
  EXPECT_EQ(WorkingRows("NT000012.DB", {"STATEID", "RECTYPE", "NAME"}),
            (std::vector<QString>{"0|1|Grid", "7|2|Seven", "9|2|Nine"}));
  EXPECT_EQ(WorkingRows("GR000012.DB", {"TYPECODE", "XCOORD"}), (std::vector<QString>{"1|250"}));
  EXPECT_EQ(WorkingRows("TX000012.DB", {"SEQNO"}), (std::vector<QString>{"1"}));
  EXPECT_EQ(WorkingRows("VO000012.DB", {"NETID", "RECTYPE", "GridX"}), (std::vector<QString>{"12|0|20"}));
  EXPECT_EQ(Elements(12, 7), (std::vector<QString>{"1|1|0|B1|11", "1|2|7|B2|77", "2|1|0|L1|1"}));
  EXPECT_EQ(Elements(12, 9), (std::vector<QString>{"1|1|9|B1|66", "1|2|0|B2|11", "2|1|5|L1|5", "6|3|9|S3|0"}));
  for (K kind : {K::SS, K::SR, K::ER})
    EXPECT_TRUE(working.TableExists(MakeName(kind, 12, 7))) << NetworkTableKindCode(kind);
}

// Opening the same state again finds it loaded and leaves the working rows alone.
TEST_F(NetworkStateLoaderTest, LoadedStateIsNotLoadedAgain) {
  ASSERT_TRUE(Load(12, 9));
  {
    TTable elements(TDatabase(Working()), MakeName(K::ED, 12, 9));
    elements.Open();
    elements.Last();
    elements.Delete();
  }
  TNetworkStateLoader loader;
  ASSERT_TRUE(loader.Prepare(12, 9, 1, 0, 0, 0));
  EXPECT_TRUE(loader.NetworkLoaded());
  EXPECT_TRUE(loader.StateLoaded());
  int net = 12;
  ASSERT_TRUE(loader.LoadNetworkState(net, 9, 0, 0, 0));
  EXPECT_EQ(Elements(12, 9).size(), 3u);
}

TEST_F(NetworkStateLoaderTest, MissingStateRowFailsWithItsMessage) {
  EXPECT_FALSE(Load(12, 4));
  EXPECT_EQ(FailedStep, StepStateRow);
  EXPECT_TRUE(Shown(2, 2000, 40));
  EXPECT_FALSE(TDatabase(Working()).TableExists("GR000012.DB"));
}

TEST_F(NetworkStateLoaderTest, MissingNetworkRowFailsWithoutAMessage) {
  EXPECT_FALSE(Load(14, 0));
  EXPECT_EQ(FailedStep, StepNetworkRow);
  EXPECT_TRUE(Boxes->Texts().empty());
}

// Damaged parent links stop the load with the element-data message instead of loading a
// state from part of its chain or walking a loop for ever.
TEST_F(NetworkStateLoaderTest, DamagedParentLinksFailTheElementDataStep) {
  AddState(12, 21, 22, "Loop A");
  AddState(12, 22, 21, "Loop B");
  AddState(12, 23, 40, "Orphan");
  for (int state : {21, 23}) {
    Boxes->Clear();
    EXPECT_FALSE(Load(12, state)) << state;
    EXPECT_TRUE(Shown(2, 2000, 8)) << state;
  }
}

// Element results: load-flow results come with a new element-results table; a run of
// another study adds that run, every stage of it only for study type 5.
TEST_F(NetworkStateLoaderTest, ElementResultsOfTheAskedRun) {
  struct TRun {
    int Type, Seq, Stage;
  };
  for (const TRun &r : {TRun{1, 1, 0}, TRun{3, 2, 0}, TRun{3, 2, 1}, TRun{5, 4, 0}, TRun{5, 4, 1}, TRun{5, 4, 2}})
    AddStored(K::ER, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", r.Type}, {"STUDYSEQ", r.Seq},
                      {"STUDYSTAGE", r.Stage}, {"TYPECODE", 1}, {"SEQNO", 1}});
  AddStored(K::ER, {{"NETID", 12}, {"STATEID", 5}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"TYPECODE", 1}, {"SEQNO", 1}});
  const QStringList fields{"STUDYTYPE", "STUDYSEQ", "STUDYSTAGE"};
  struct TCase {
    int Type, Seq, Stage;
    std::vector<QString> Expected;
  };
  const TCase cases[] = {
      {0, 0, 0, {"1|1|0"}},
      {3, 2, 1, {"1|1|0", "3|2|1"}},
      {5, 4, 1, {"1|1|0", "5|4|0", "5|4|1", "5|4|2"}},
  };
  for (const TCase &c : cases) {
    DiscardNetworkState(12, 9, true);
    ASSERT_TRUE(Load(12, 9, c.Type, c.Seq, c.Stage)) << c.Type;
    EXPECT_EQ(WorkingRows(MakeName(K::ER, 12, 9), fields), c.Expected) << c.Type;
  }
  // With the table there, load flow asks for nothing further.
  AddStored(K::ER, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", 1}, {"STUDYSEQ", 2}, {"TYPECODE", 1}, {"SEQNO", 1}});
  ASSERT_TRUE(Load(12, 9, 1, 2, 0));
  EXPECT_EQ(WorkingRows(MakeName(K::ER, 12, 9), fields), cases[2].Expected);
}

// Summary rows already in the working table (results of this session) are never replaced
// by the stored ones; stored rows of other runs are added.
TEST_F(NetworkStateLoaderTest, StoredSummaryRowsNeverReplaceWorkingOnes) {
  for (int seq : {1, 2})
    AddStored(K::SR, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", 3}, {"STUDYSEQ", seq}, {"STATUSCODE", 5}});
  ASSERT_TRUE(Load(12, 9));
  const TDatabase working(Working());
  {
    TTable summary(working, MakeName(K::SR, 12, 9));
    summary.Open();
    summary.First();
    summary.Edit();
    summary.FieldByName("STATUSCODE").SetAsInteger(0);
    summary.Post();
    summary.Last();
    summary.Delete();
  }
  AddStored(K::SR, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", 3}, {"STUDYSEQ", 3}, {"STATUSCODE", 5}});
  ASSERT_TRUE(Load(12, 9, 3, 3, 0));
  EXPECT_EQ(WorkingRows(MakeName(K::SR, 12, 9), {"STUDYSEQ", "STATUSCODE"}),
            (std::vector<QString>{"1|0", "2|5", "3|5"}));
}

// Set-ups of every state of the network come with the state's set-up table.
TEST_F(NetworkStateLoaderTest, SetupsOfEveryStateOfTheNetwork) {
  for (int state : {0, 5, 9})
    AddStored(K::SS, {{"NETID", 12}, {"STATEID", state}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}});
  AddStored(K::SS, {{"NETID", 13}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}});
  ASSERT_TRUE(Load(12, 9));
  EXPECT_EQ(WorkingRows(MakeName(K::SS, 12, 9), {"NETID", "STATEID"}),
            (std::vector<QString>{"12|0", "12|5", "12|9"}));
}

// The working viewing options hold the network's own row; a network stored without one
// gets the template's default row.
TEST_F(NetworkStateLoaderTest, ViewingOptionsAreTheNetworksOwnOrTheDefaults) {
  ASSERT_TRUE(Load(12, 0));
  EXPECT_EQ(WorkingRows("VO000012.DB", {"NETID", "RECTYPE", "GridX", "INTVAL4"}), (std::vector<QString>{"12|0|20|"}));
  AddStored(K::NT, {{"NETID", 15}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Bare"}});
  AddState(15, 0, 0, "Base");
  ASSERT_TRUE(Load(15, 0));
  EXPECT_EQ(WorkingRows("VO000015.DB", {"NETID", "RECTYPE", "GridX", "INTVAL4"}), (std::vector<QString>{"15|0||1"}));
}

TEST_F(NetworkStateLoaderTest, NamesOfTheLoadedState) {
  ASSERT_TRUE(Load(12, 9));
  TNetworkStateLoader loader;
  ASSERT_TRUE(loader.Prepare(12, 9, 2, 0, 0, 0));
  QString network, state;
  loader.GetNames(network, state);
  EXPECT_EQ(network, "Grid");
  EXPECT_EQ(state, "Nine");
}

// The load tells the main window its eight steps, each one done, and the end.
TEST_F(NetworkStateLoaderTest, ProgressCountsTheEightSteps) {
  TRecordingStateHost host;
  TNetworkStateLoader loader;
  int net = 12;
  ASSERT_TRUE(loader.LoadNetworkState(net, 9, 0, 0, 0));
  EXPECT_EQ(host.Calls, (std::vector<QString>{"progress Creating working data set 8", "progress hidden"}));
  EXPECT_EQ(host.Steps, 8);
}

TEST_F(NetworkStateLoaderTest, LoadFlagLivesWithTheLoader) {
  EXPECT_FALSE(LoadFlag());
  {
    TNetworkStateLoader loader;
    EXPECT_TRUE(LoadFlag());
  }
  EXPECT_FALSE(LoadFlag());
}

TEST_F(NetworkStateLoaderTest, DiscardingRemovesTheStateAndOnRequestTheNetwork) {
  ASSERT_TRUE(Load(12, 9));
  ASSERT_TRUE(Load(12, 5));
  QFile(Working() + "/PD000012000009.dat").open(QIODevice::WriteOnly);
  DiscardNetworkState(12, 9, false);
  EXPECT_EQ(WorkingFiles(), (QStringList{"ED000012000005.DB", "ER000012000005.DB", "GR000012.DB", "NT000012.DB",
                                         "SR000012000005.DB", "SS000012000005.DB", "TX000012.DB", "VO000012.DB"}));
  DiscardNetworkState(12, 5, true);
  EXPECT_TRUE(WorkingFiles().isEmpty());
}

TEST_F(NetworkStateLoaderTest, MissingTemplateFailsTheCopyWithItsCode) {
  QFile::remove(Templates() + "/GR.DB");
  EXPECT_FALSE(Load(12, 9));
  EXPECT_EQ(FailedStep, StepGraphicsTemplate);
  EXPECT_TRUE(Shown(2, 2000, 2));
}

TEST_F(NetworkStateLoaderTest, ClearingTheWorkingFolderRemovesOnlyTableFiles) {
  ASSERT_TRUE(Load(12, 9));
  for (const char *name : {"old.PX", "x.Val", "y.mb", "keep.txt", "PD000012000009.dat", "ED000012000009.DB-journal"})
    QFile(Working() + "/" + name).open(QIODevice::WriteOnly);
  ClearWorkingFolder();
  EXPECT_EQ(WorkingFiles(), (QStringList{"PD000012000009.dat", "keep.txt"}));
}

// The three aliases point at the folders of the settings; a configuration database folder
// that does not exist ends the program with its fatal text and connects nothing.
TEST_F(NetworkStateLoaderTest, DatabaseAliasesFollowTheSettings) {
  const QString config = Root() + "/config-db";
  ProgramSettings.ConfigurationFolder = config;
  for (bool configExists : {false, true}) {
    SCOPED_TRACE(configExists);
    Boxes->Clear();
    ProgramSettings.ConfigDBFolder = configExists ? config : Root() + "/nowhere";
    QDir().mkpath(config);
    EXPECT_EQ(ConnectDatabaseComponents(), configExists);
    const TSession &session = TSession::Default();
    if (configExists) {
      EXPECT_EQ(session.AliasPath(QString(WorkingDBAlias)), Working());
      EXPECT_EQ(session.AliasPath(QString(NetworkDBAlias)), Networks());
      EXPECT_EQ(session.AliasPath(QString(ConfigDBAlias)), config);
      EXPECT_TRUE(Boxes->Texts().empty());
    } else {
      EXPECT_FALSE(session.IsAlias(QString(WorkingDBAlias)));
      EXPECT_EQ(Boxes->Texts(), (std::vector<QString>{"Fatal Error: Path to the configuration database is invalid, "
                                                      "please contact your Kavro support service"}));
    }
  }
  for (const QString &alias : QStringList{QString(WorkingDBAlias), QString(NetworkDBAlias), QString(ConfigDBAlias)})
    TSession::Default().DeleteAlias(alias);
  ProgramSettings.ConfigurationFolder = QString();
  ProgramSettings.ConfigDBFolder = QString();
}

class OpenNetworkStateTest : public NetworkStateLoaderTest {
protected:
  // What the opening did after the load's progress.
  std::vector<QString> WindowCalls() const {
    std::vector<QString> calls;
    for (const QString &call : Host.Calls)
      if (!call.startsWith("progress"))
        calls.push_back(call);
    return calls;
  }
  TRecordingStateHost Host;
};

TEST_F(OpenNetworkStateTest, SavedNetworkOpensInANewWindowAfterTheLibraryCheck) {
  ASSERT_TRUE(OpenNetworkState(12, 9, 0, nullptr, 0, 0));
  EXPECT_EQ(WindowCalls(), (std::vector<QString>{"open 12 9 Nine Grid", "keys 12"}));
  EXPECT_EQ(Host.Active, Host.Windows.front().get());
  EXPECT_FALSE(LoadFlag());
}

TEST_F(OpenNetworkStateTest, FailedLibraryCheckClosesTheNewWindow) {
  Host.KeysAccepted = false;
  AddStored(K::SR, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STATUSCODE", 0}});
  EXPECT_TRUE(OpenNetworkState(12, 9, 1, nullptr, 0, 1));
  EXPECT_EQ(WindowCalls(), (std::vector<QString>{"open 12 9 Nine Grid", "keys 12", "close"}));
  EXPECT_EQ(Host.Active, nullptr);
}

TEST_F(OpenNetworkStateTest, NewNetworkGoesThroughTheDataEntryDialog) {
  for (bool accepted : {true, false}) {
    Host.Calls.clear();
    Host.EditAccepted = accepted;
    ASSERT_TRUE(OpenNetworkState(0, 0, 0, nullptr, 0, 0));
    const int net = accepted ? FirstWorkingId : FirstWorkingId + 1;
    const QString opened = QStringLiteral("open %1 0  ").arg(net);
    const QString edited = QStringLiteral("edit %1 0 1 6").arg(net);
    EXPECT_EQ(WindowCalls(), (std::vector<QString>{opened, edited, accepted ? "captions" : "close"}));
  }
}

TEST_F(OpenNetworkStateTest, MissingStateOpensNoWindow) {
  EXPECT_FALSE(OpenNetworkState(12, 4, 0, nullptr, 0, 0));
  EXPECT_TRUE(WindowCalls().empty());
  EXPECT_TRUE(Shown(2, 2000, 40));
}

// A reused window with unsaved changes does not get the asked study shown on it.
TEST_F(OpenNetworkStateTest, ReusedWindowWithChangesShowsNoStudy) {
  AddStored(K::SR, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STATUSCODE", 0}});
  TRecordingWindow window(Host.Calls);
  for (int flags : {8, 0}) {
    Host.Calls.clear();
    window.Flags = flags;
    ASSERT_TRUE(OpenNetworkState(12, 9, 1, &window, 2, 1));
    const std::vector<QString> shown{"keys 12", "show 1 1 0", "focus"};
    const std::vector<QString> notShown{"keys 12", "focus"};
    EXPECT_EQ(WindowCalls(), flags ? notShown : shown) << flags;
    EXPECT_EQ(Host.Active, &window);
  }
}

// The stored run asked for is shown, offered for a re-run or asked about, by its summary
// row (present, valid) and its set-up row (results kept, arc-flash option).
TEST_F(OpenNetworkStateTest, StoredStudyIsShownOrOfferedForARerun) {
  struct TCase {
    const char *Name;
    int Type;
    int Status;       // STATUSCODE of the summary row; -1: no summary row
    int SaveResults;  // SAVERESULTS of the set-up row; -1: no set-up row
    int ArcOption;    // INTVAL6 of the set-up row
    TMessageButton Answer;
    std::vector<QString> Calls;
    QString Box;
  };
  const QString notSaved = "The results were not saved for this study.\n\nWould you like to re-run this study?";
  const QString invalid = "The results for this study are invalid.\n\nWould you like to re-run this study?";
  const TCase cases[] = {
      {"load flow valid", 1, 0, -1, 0, mbYes, {"show 1 2 0"}, {}},
      {"load flow invalid", 1, 1, -1, 0, mbYes, {}, {}},
      {"load flow without summary", 1, -1, -1, 0, mbYes, {"show 1 2 0"}, {}},
      {"protection graph", 99, -1, -1, 0, mbYes, {"graph 2"}, {}},
      {"fault study", 3, 0, 1, 0, mbYes, {"show 3 2 0"}, {}},
      {"all stages", 5, 0, 1, 0, mbYes, {"show 5 2 1"}, {}},
      {"not saved, re-run", 3, 0, 0, 0, mbYes, {"queue 3 2"}, notSaved},
      {"not saved, no re-run", 3, 0, 0, 0, mbNo, {}, notSaved},
      {"no summary", 3, -1, 1, 0, mbYes, {"queue 3 2"}, notSaved},
      {"no set-up", 3, 0, -1, 0, mbYes, {}, {}},
      {"invalid", 3, 2, 1, 0, mbNo, {}, invalid},
      {"arc flash, re-run", 9, 0, 1, 0, mbYes, {"queue 9 2"}, "arc-flash message 1/172"},
      {"arc flash, show", 9, 0, 1, 0, mbNo, {"show 9 2 0"}, "arc-flash message 1/172"},
      {"arc flash checked", 9, 0, 1, 3, mbYes, {"show 9 2 0"}, {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    DiscardNetworkState(12, 9, true);
    const TDatabase stored(Networks());
    for (K kind : {K::SR, K::SS}) {
      TTable table(stored, NetworkDatabaseTableName(kind));
      table.Open();
      table.EmptyTable();
    }
    if (c.Status >= 0)
      AddStored(K::SR, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", c.Type}, {"STUDYSEQ", 2}, {"STATUSCODE", c.Status}});
    if (c.SaveResults >= 0)
      AddStored(K::SS, {{"NETID", 12}, {"STATEID", 9}, {"STUDYTYPE", c.Type}, {"STUDYSEQ", 2},
                        {"SAVERESULTS", c.SaveResults == 1}, {"INTVAL6", c.ArcOption}});
    Host.Calls.clear();
    Boxes->Clear();
    Boxes->QueueAnswer(c.Answer);
    ASSERT_TRUE(OpenNetworkState(12, 9, c.Type, nullptr, 0, 2));
    std::vector<QString> expected{"open 12 9 Nine Grid", "keys 12"};
    expected.insert(expected.end(), c.Calls.begin(), c.Calls.end());
    EXPECT_EQ(WindowCalls(), expected);
    EXPECT_EQ(Boxes->Texts(), c.Box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Box});
  }
}

} // namespace
