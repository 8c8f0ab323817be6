/*
 * Checks how the explorer tree is built, renamed and deleted from, using rows stored in real
 * tables of a network folder and a working folder. The building tests store rows, build the tree
 * from a source description and compare it with expected lines of indented text. The renaming
 * tests call the operation with a hand-written node record, while the deleting tests build the
 * tree, cut one node out with its subtree and pass that on. Both then read the stored tables back,
 * since the tables and not the tree hold the outcome.
 */
#include "netdb/ExplorerTree.h"

#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/FolderFiles.h"

#include <QFile>

#include <map>

namespace {

class ExplorerTreeTest : public NetworkDatabaseTest {
protected:
  // Left out, saveResults is a null variant, which is a third case beside true and false: the
  // study then counts as saved if it has a good summary row.
  void AddStudy(int net, int state, int type, int seq, const QString &title, const QVariant &saveResults = QVariant()) {
    AddStored(K::SS, {{"NETID", net}, {"STATEID", state}, {"STUDYTYPE", type}, {"STUDYSEQ", seq}, {"STUDY_TITLE", title},
                      {"SAVERESULTS", saveResults}});
  }
  // Status 0 stands for good results in these tests. The stage comes last because the callers
  // leave it at 0.
  void AddResults(int net, int state, int type, int seq, int status, int stage = 0) {
    AddStored(K::SR, {{"NETID", net}, {"STATEID", state}, {"STUDYTYPE", type}, {"STUDYSEQ", seq}, {"STUDYSTAGE", stage},
                      {"STATUSCODE", status}});
  }
  TExplorerTreeSource Source() const {
    TExplorerTreeSource source;
    source.Folder = Networks();
    source.DatabaseName = "Grid";
    source.WorkingFolder = Working();
    // A made-up name that carries the type number lets an outline show which type a study or a
    // group was given, as in "T2 Studies:".
    source.StudyTypeName = [](int type) { return QStringLiteral("T%1").arg(type); };
    return source;
  }
  // The tree as lines: two blanks of indent a level, the kind, the text.
  static QStringList Outline(const TExplorerForest &forest, int depth = 0) {
    QStringList lines;
    for (const auto &node : forest) {
      lines << QString(depth * 2, ' ') + QString::number(node->Rec.Kind) + ' ' + node->Text;
      lines += Outline(node->Children, depth + 1);
    }
    return lines;
  }
  QStringList Built() const { return Outline(BuildExplorerTree(Source())); }
  std::vector<QString> StoredRows(K kind, const QStringList &fields) const {
    return Rows(TDatabase(Networks()), NetworkDatabaseTableName(kind), fields);
  }
  // The node of the built tree for which pick holds.
  std::unique_ptr<TExplorerNode> Node(const std::function<bool(const TExplorerNodeRec &)> &pick) const {
    // The forest is local and is destroyed on return, so the wanted node has to be moved out of
    // it; a plain pointer to it would dangle.
    TExplorerForest forest = BuildExplorerTree(Source());
    TExplorerNode *found = nullptr;
    ForEachExplorerNode(forest, [&](TExplorerNode &node) {
      // The walk goes on after a match, so the test on found makes the first match win.
      if (!found && pick(node.Rec))
        found = &node;
    });
    if (!found)
      return nullptr;
    // The node leaves its tree with its subtree.
    for (auto &root : forest)
      if (root.get() == found)
        return std::move(root);
    // Parent is followed only after the roots have been ruled out.
    auto &siblings = found->Parent->Children;
    for (auto &sibling : siblings)
      if (sibling.get() == found)
        return std::move(sibling);
    return nullptr;
  }
  void Delete(const std::function<bool(const TExplorerNodeRec &)> &pick, bool keepSetup = false) {
    const auto node = Node(pick);
    // A failed assertion leaves only this helper, not the test that called it. It also needs a
    // function returning void.
    ASSERT_TRUE(node);
    DeleteExplorerSubtree(Networks(), "Grid", *node, keepSetup, {}, {});
  }
};

TEST_F(ExplorerTreeTest, NetworksInTheOrderOfTheirUpperCasedNamesAnEqualNameBeforeTheOneInTheTree) {
  AddNetwork(1, "beta");
  AddNetwork(2, "Alpha");
  AddNetwork(3, "ALPHA");
  // Networks 2 and 3 both compare as ALPHA, so the rule for ties decides: network 3 goes in front
  // of network 2.
  EXPECT_EQ(Built(), (QStringList{"1 ALPHA", "1 Alpha", "1 beta"}));
}

TEST_F(ExplorerTreeTest, StatesHangUnderTheirParentsAndAnOrphanIsHidden) {
  AddNetwork(1, "Grid A");
  AddState(1, 0, 0, "Base");
  AddState(1, 1, 0, "Winter");
  // The third argument is the parent state. No state 7 exists, so this one gets no line, whereas
  // state 3 below names state 1 and lands under Winter.
  AddState(1, 2, 7, "Orphan");
  AddState(1, 3, 1, "Peak");
  AddState(1, 4, 0, "Autumn");
  EXPECT_EQ(Built(), (QStringList{"1 Grid A", "  2 Base", "    2 Autumn", "    2 Winter", "      2 Peak"}));
}

// Dependent studies group by type under the state's load flow when it has one; the IEC group,
// the protection graphs and the fault survey (in the protection group) are placed by their
// own rules; a study of a type the explorer does not know is not shown.
TEST_F(ExplorerTreeTest, StudiesArePlacedByTheirTypes) {
  AddNetwork(1, "Grid A");
  AddState(1, 0, 0, "Base");
  AddState(1, 1, 0, "Outage");
  AddStudy(1, 0, 1, 1, "Peak flow");
  AddStudy(1, 0, 2, 1, "b fault");
  AddStudy(1, 0, 2, 2, "A fault");
  AddStudy(1, 0, 7, 1, "IEC max");
  AddStudy(1, 0, 99, 1, "Graph");
  AddStudy(1, 0, 101, 1, "Survey");
  AddStudy(1, 0, 50, 1, "Unknown");
  // State 1 has no load flow, so its T2 group hangs directly under the state, one level higher
  // than the T2 group of state 0.
  AddStudy(1, 1, 2, 1, "Alone");
  for (int type : {1, 2, 7, 101})
    AddResults(1, 0, type, 1, 0);
  AddResults(1, 0, 2, 2, 0);
  AddResults(1, 1, 2, 1, 0);
  // The survey of type 101 appears in the group named after type 5. Within a group the titles set
  // the order: "A fault" has sequence 2 yet precedes "b fault" with sequence 1.
  EXPECT_EQ(Built(), (QStringList{"1 Grid A", "  2 Base", "    3 T1 Study: Peak flow", "      5 T2 Studies:",
                                  "        3 A fault", "        3 b fault", "      5 T5 Studies:", "        3 T101 Study: Survey",
                                  "    2 Outage", "      5 T2 Studies:", "        3 Alone", "    5 T7 Studies:",
                                  "      3 IEC max", "    4 Protection Graphs:", "      3 Graph"}));
}

// A load flow whose results failed is no longer valid, and so are the unsaved studies under
// it; a protection graph is never looked up; without a summary row a dependent study was not
// saved; SAVERESULTS false marks saved results as not saved.
TEST_F(ExplorerTreeTest, TheKindOfAStudyComesFromItsSummaryRow) {
  AddNetwork(1, "Grid A");
  AddState(1, 0, 0, "Base");
  AddState(1, 1, 0, "Other");
  AddStudy(1, 0, 1, 1, "Failed flow");
  AddResults(1, 0, 1, 1, 21001);
  // This study has no summary row and its flag is false, either of which would give kind 6, but
  // the failed load flow above it takes precedence and gives 7.
  AddStudy(1, 0, 2, 1, "Unsaved", false);
  AddStudy(1, 0, 99, 1, "Graph");
  // Status 5 would count if it were looked up; the graph still shows as kind 3.
  AddResults(1, 0, 99, 1, 5);
  AddStudy(1, 1, 1, 1, "Good flow");
  AddResults(1, 1, 1, 1, 0);
  AddStudy(1, 1, 2, 1, "No row");
  AddStudy(1, 1, 3, 1, "Kept", false);
  AddResults(1, 1, 3, 1, 0);
  AddStudy(1, 1, 6, 1, "Null flag");
  AddResults(1, 1, 6, 1, 0);
  // The state's own groups follow the states derived from it.
  EXPECT_EQ(Built(), (QStringList{"1 Grid A", "  2 Base", "    7 T1 Study: Failed flow", "      5 T2 Studies:",
                                  "        7 Unsaved", "    2 Other", "      3 T1 Study: Good flow", "        5 T2 Studies:",
                                  "          6 No row", "        5 T3 Studies:", "          6 Kept", "        5 T6 Studies:",
                                  "          3 Null flag", "    4 Protection Graphs:", "      3 Graph"}));
}

TEST_F(ExplorerTreeTest, AnOpenStatesWorkingResultsComeFirst) {
  AddNetwork(1, "Grid A");
  AddState(1, 0, 0, "Base");
  AddStudy(1, 0, 1, 1, "Flow");
  AddResults(1, 0, 1, 1, 0);
  TDatabase(Working()).CreateTable(WorkingTableName(K::SR, 1, 0), WorkingTableSchema(K::SR));
  // The stored row for the same study says 0 and this one says 21002. Kind 7 in the outline proves
  // that the working row was the one used.
  AppendTableRow(TDatabase(Working()), WorkingTableName(K::SR, 1, 0),
                 {{"NETID", 1}, {"STATEID", 0}, {"STUDYTYPE", 1}, {"STUDYSEQ", 1}, {"STATUSCODE", 21002}});
  EXPECT_EQ(Built(), (QStringList{"1 Grid A", "  2 Base", "    7 T1 Study: Flow"}));
}

TEST_F(ExplorerTreeTest, TheResultsPickerShowsOneStateAndTheExportPickerNoStudies) {
  AddNetwork(1, "Grid A");
  AddNetwork(2, "Grid B");
  AddState(1, 0, 0, "Base");
  AddState(1, 1, 0, "Other");
  AddStudy(1, 0, 1, 1, "Flow");
  AddStudy(1, 1, 1, 1, "Other flow");
  TExplorerTreeSource source = Source();
  source.OnlyTargetState = true;
  source.TargetNetId = 1;
  source.TargetStateId = 1;
  EXPECT_EQ(Outline(BuildExplorerTree(source)), (QStringList{"1 Grid A", "  2 Other", "    3 T1 Study: Other flow"}));
  // A fresh source drops the target state, so the second picker is tested with its own setting
  // alone.
  source = Source();
  source.WithStudies = false;
  EXPECT_EQ(Outline(BuildExplorerTree(source)), (QStringList{"1 Grid A", "  2 Base", "    2 Other", "1 Grid B"}));
}

TEST_F(ExplorerTreeTest, RenamingRefusesANameAnotherNetworkOrStateHasInAnyCase) {
  AddNetwork(1, "Grid A");
  AddNetwork(2, "Grid B");
  AddState(1, 0, 0, "Base");
  AddState(1, 1, 0, "Winter");
  // The cases run in order against the same tables, so each sees the renames before it. The two
  // refused names differ from existing ones only in case, and the apostrophe checks that a quote
  // in a name is stored intact.
  const struct {
    TExplorerNodeRec Node;
    QString Name;
    TExplorerRename Outcome;
  } cases[] = {
      {{2, 0, 0, 0, 0, nkNetwork}, "GRID a", TExplorerRename::NameTaken},
      {{1, 1, 0, 0, 0, nkDataState}, "base", TExplorerRename::NameTaken},
      {{2, 0, 0, 0, 0, nkNetwork}, "O'Neill's grid", TExplorerRename::Renamed},
      {{1, 1, 0, 0, 0, nkDataState}, "Summer", TExplorerRename::Renamed},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RenameExplorerNode(Networks(), "Grid", c.Node, c.Name), c.Outcome) << c.Name.toStdString();
  // A network and its state 0 share the ids 1|0 in this table, so the rows also show that a rename
  // touched only the record meant.
  EXPECT_EQ(StoredRows(K::NT, {"NETID", "STATEID", "NAME"}),
            (std::vector<QString>{"1|0|Grid A", "1|0|Base", "1|1|Summer", "2|0|O'Neill's grid"}));
}

TEST_F(ExplorerTreeTest, RenamingAStudyClearsTheListingsOfItsSummaryRow) {
  AddNetwork(1, "Grid A");
  AddState(1, 0, 0, "Base");
  AddStudy(1, 0, 2, 1, "Old");
  AddStored(K::SR, {{"NETID", 1}, {"STATEID", 0}, {"STUDYTYPE", 2}, {"STUDYSEQ", 1}, {"Listing_1", QByteArray("old")},
                    {"Listing_3", QByteArray("x")}, {"CSVList_2", QByteArray("a,b")}, {"FILENAME", "kept"}});
  RenameExplorerNode(Networks(), "Grid", {1, 0, 2, 1, 0, nkStudy}, "New");
  EXPECT_EQ(StoredRows(K::SS, {"STUDY_TITLE"}), std::vector<QString>{"New"});
  // Six empty fields and then the file name: the listings are cleared whether or not they were
  // filled, and the rest of the row is left alone.
  EXPECT_EQ(StoredRows(K::SR, {"Listing_1", "Listing_2", "Listing_3", "CSVList_1", "CSVList_2", "CSVList_3", "FILENAME"}),
            std::vector<QString>{"||||||kept"});
}

// Stores two networks with the same state and study numbers, so a delete that matched on too few
// keys would also take rows of network 2. Only network 1 has the transient study and its extra
// rows.
class ExplorerDeleteTest : public ExplorerTreeTest {
protected:
  void SetUp() override {
    ExplorerTreeTest::SetUp();
    for (int net : {1, 2}) {
      AddNetwork(net, QStringLiteral("Grid %1").arg(net));
      AddState(net, 0, 0, "Base");
      AddState(net, 1, 0, "Winter");
      AddElement(net, 0, 1, 1, "B1", 11);
      AddElement(net, 1, 1, 1, "B1", 33);
      AddStudy(net, 1, 1, 1, "Flow");
      AddResults(net, 1, 1, 1, 0);
    }
    AddStudy(1, 1, 4, 2, "Transient");
    AddStudy(1, 1, 100, 2, "Transient events");
    AddResults(1, 1, 4, 2, 0);
    // Sequences 0 and 3 have results but no study row of their own, which lets a test tell the
    // results that go with study 2 from those that stay.
    AddResults(1, 1, 4, 0, 0);
    AddResults(1, 1, 4, 3, 0);
    AddStored(K::ER, {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", 4}, {"STUDYSEQ", 2}, {"TYPECODE", 1}, {"SEQNO", 1}});
    AddStored(K::ER, {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", 4}, {"STUDYSEQ", 0}, {"TYPECODE", 1}, {"SEQNO", 1}});
  }
  static bool Transient(const TExplorerNodeRec &r) { return r.IsStudy() && r.StudyType == 4; }
};

TEST_F(ExplorerDeleteTest, ANetworkGoesFromEveryTableAndTheOtherStays) {
  Delete([](const TExplorerNodeRec &r) { return r.Kind == nkNetwork && r.NetId == 1; });
  for (K kind : NetworkTableKinds)
    for (const QString &row : StoredRows(kind, {"NETID"}))
      EXPECT_EQ(row, "2") << NetworkTableKindCode(kind).toStdString();
  // The loop above would also pass on empty tables, so this makes sure that network 2 is still
  // there.
  EXPECT_FALSE(StoredRows(K::NT, {"NETID"}).empty());
}

TEST_F(ExplorerDeleteTest, AStateGoesWithItsStudiesTheNetworkStays) {
  Delete([](const TExplorerNodeRec &r) { return r.Kind == nkDataState && r.NetId == 1 && r.StateId == 1; });
  // RECTYPE 1 marks a network row and 2 a state row. Only 1|1|2 is gone.
  EXPECT_EQ(StoredRows(K::NT, {"NETID", "STATEID", "RECTYPE"}),
            (std::vector<QString>{"1|0|1", "1|0|2", "2|0|1", "2|0|2", "2|1|2"}));
  EXPECT_EQ(StoredRows(K::SS, {"NETID", "STATEID"}), std::vector<QString>{"2|1"});
  EXPECT_EQ(StoredRows(K::ED, {"NETID", "STATEID"}), (std::vector<QString>{"1|0", "2|0", "2|1"}));
}

// The results of sequence 0 of the study type go with the study; other sequences stay. The
// transient set-up's events row (type 100 of the same sequence) goes with its study too.
TEST_F(ExplorerDeleteTest, AStudyTakesItsSequenceZeroResultsAndItsEventsSetup) {
  Delete(Transient);
  // Of the three type 4 rows, sequences 2 and 0 are gone and 3 remains.
  EXPECT_EQ(StoredRows(K::SR, {"NETID", "STUDYTYPE", "STUDYSEQ"}), (std::vector<QString>{"1|1|1", "1|4|3", "2|1|1"}));
  EXPECT_TRUE(StoredRows(K::ER, {"NETID"}).empty());
  EXPECT_EQ(StoredRows(K::SS, {"NETID", "STUDYTYPE"}), (std::vector<QString>{"1|1", "2|1"}));
}

TEST_F(ExplorerDeleteTest, KeepingTheSetupLeavesItsRowsUnsaved) {
  Delete(Transient, true);
  // The flags of types 4 and 100 change from null to False, while both load flows keep their null,
  // printed as nothing after the last bar.
  EXPECT_EQ(StoredRows(K::SS, {"NETID", "STUDYTYPE", "SAVERESULTS"}),
            (std::vector<QString>{"1|1|", "1|4|False", "1|100|False", "2|1|"}));
}

// Whichever step of the commit over the eight files fails, nothing is deleted.
TEST_F(ExplorerDeleteTest, ADeleteFailingAtAnyStepOfItsCommitLeavesAllEightTables) {
  const auto allRows = [this] {
    std::vector<std::vector<QString>> rows;
    for (K kind : NetworkTableKinds)
      rows.push_back(StoredRows(kind, {"NETID"}));
    return rows;
  };
  const auto rowsBefore = allRows();
  // The files are copied before the first attempt, so that every pass can start from the same
  // bytes whatever the previous one left behind.
  const std::map<QString, QByteArray> files = FolderFiles(Networks());
  ASSERT_FALSE(files.empty());
  const auto network1 = [](const TExplorerNodeRec &r) { return r.Kind == nkNetwork && r.NetId == 1; };
  int failures = 0;
  // The loop has no upper bound. It ends at the first step number beyond the last step of the
  // delete, when nothing is left to fail.
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(PutFolderFilesBack(Networks(), files));
    bool threw = false;
    {
      TFailingTableWrites disk;
      disk.FailAt(step);
      try {
        Delete(network1);
      } catch (const std::exception &) {
        threw = true;
      }
      if (!disk.Failed()) {
        EXPECT_FALSE(threw);
        break;
      }
    }
    // A failed step need not throw, but the outcome must be whole either way: after a throw all
    // rows are as before, otherwise network 1 is entirely gone, leaving the network row and two
    // state rows of network 2.
    if (threw) {
      ++failures;
      EXPECT_EQ(allRows(), rowsBefore);
    } else {
      EXPECT_EQ(StoredRows(K::NT, {"NETID"}), (std::vector<QString>{"2", "2", "2"}));
    }
  }
  // Without this the test would pass even if no failure were ever injected, as the loop would then
  // stop at step 1 with a count of 0.
  EXPECT_GE(failures, 8);
}

} // namespace
