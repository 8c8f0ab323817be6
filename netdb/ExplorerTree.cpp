/*
 * Turns the rows of a network database into a tree of networks, data states and studies, and
 * carries renames and deletions made on that tree back to the tables. Building runs in three
 * passes that feed each other: network rows create the state nodes, status codes are then
 * gathered, and set-up rows are last hung on those nodes with a kind worked out from the codes.
 * Deletions and study renames go through a set of tables that cache their updates, and reach the
 * files only when the set is applied at the end. Network and state renames write their single row
 * directly.
 */
#include "netdb/ExplorerTree.h"

#include "foundation/KavroGlobal.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// Characters of a node's text that are kept. Sorting uses the cut text too, so names that differ
// only after the 255th character sort as equal.
constexpr int TextLimit = 255;
constexpr int StudyTypeLoadFlow = 1;
constexpr int StudyTypeIec = 7;
constexpr int StudyTypeProtection = 5;
constexpr int StudyTypeTransient = 4;
// Rows of this type get no node of their own; they are deleted together with the transient study
// of the same state and sequence.
constexpr int StudyTypeTransientSetup = 100;

QString TableOf(const QString &databaseName, TNetworkTableKind kind) {
  return databaseName + QLatin1Char('_') + NetworkTableKindCode(kind) + QStringLiteral(".DB");
}

// Packs both ids into one hash key, the network in the upper half: network 2, state 3 gives
// 0x0000000200000003. The casts to 32 bits keep a negative state from spreading its sign into the
// network's half.
quint64 StateKey(qint64 net, qint64 state) { return (quint64(quint32(net)) << 32) | quint32(state); }

// Identifies a study across the set-up and summary tables, which name these four columns alike.
struct TStudyKey {
  qint64 Net, State, Type, Seq;
  bool operator==(const TStudyKey &o) const { return Net == o.Net && State == o.State && Type == o.Type && Seq == o.Seq; }
};
// Must cover the same four fields as the equality above, since QHash needs equal keys to hash
// alike.
size_t qHash(const TStudyKey &k, size_t seed = 0) { return qHashMulti(seed, k.Net, k.State, k.Type, k.Seq); }

QString TextOf(const TSqlValue &v) { return v.IsNull() ? QString() : QString::fromUtf8(v.Bytes); }

// The node comes back without a parent; whoever puts it in a list sets that link.
std::unique_ptr<TExplorerNode> MakeNode(const TExplorerNodeRec &rec, const QString &text) {
  auto node = std::make_unique<TExplorerNode>();
  node->Rec = rec;
  node->Text = text.left(TextLimit);
  return node;
}

// The summary results by study: the first row of each in key order, its STATUSCODE.
using TStatusCodes = QHash<TStudyKey, qint64>;

// Adds to the codes already collected, so one map can gather several files. With onlyTarget the
// scan is narrowed to one state's rows; otherwise net and state are ignored.
void ReadStatusCodes(const TDatabase &db, const QString &table, TStatusCodes &codes, bool onlyTarget, int net,
                     int state) {
  TTable sr(db, table);
  sr.SetReadOnly(true);
  sr.Open();
  if (onlyTarget)
    sr.SetRange({net, state}, {net, state});
  sr.ScanValues({QStringLiteral("NETID"), QStringLiteral("STATEID"), QStringLiteral("STUDYTYPE"),
                 QStringLiteral("STUDYSEQ"), QStringLiteral("STATUSCODE")},
                [&codes](qint64, const std::vector<TSqlValue> &v) {
                  const TStudyKey key{v[0].Int, v[1].Int, v[2].Int, v[3].Int};
                  // Later rows of the same study must not replace the first: codes 0 and then 3
                  // leave 0, and the study counts as valid.
                  if (!codes.contains(key))
                    codes.insert(key, v[4].Int);
                });
  sr.Close();
}

// Good for one build. The maps and the two Previous pointers refer to nodes without owning them;
// this works because each node sits behind a unique_ptr and keeps its address while the lists
// around it grow or shift. The source is held by reference and must outlive the builder.
class TTreeBuilder {
public:
  explicit TTreeBuilder(const TExplorerTreeSource &source) : S(source), Db(source.Folder) {}

  // The order of the passes matters: working result files are accepted only for states already in
  // the tree, and a study's kind needs the codes to be complete.
  TExplorerForest Build() {
    ReadNetworkRows();
    if (S.WithStudies) {
      ReadResults();
      ReadStudies();
    }
    return std::move(Roots);
  }

private:
  const TExplorerTreeSource &S;
  const TDatabase Db;
  TExplorerForest Roots;
  // States placed in the tree, by StateKey. A state missing here gets neither child states nor
  // studies.
  QHash<quint64, TExplorerNode *> States;
  TStatusCodes Codes;
  QHash<quint64, bool> WorkingCopies; // states whose results come from the working copy
  // Kept apart from Codes so that a state with a working copy never falls back on the database's
  // rows.
  TStatusCodes WorkingCodes;
  // State of the last study placed, which spares a hash lookup while consecutive rows belong to
  // the same state.
  TExplorerNode *PreviousState = nullptr;
  TExplorerNode *PreviousGroup = nullptr;
  // The upper-cased names of the nodes placed by name, each worked out once for the tree.
  QHash<const TExplorerNode *, QString> Keys;

  // The key is remembered by node address, so a node's text must be final before its first
  // insertion by name.
  QString KeyOf(const TExplorerNode &node) {
    const auto known = Keys.constFind(&node);
    if (known != Keys.cend())
      return *known;
    return *Keys.insert(&node, node.Text.toUpper());
  }

  // Where the upper-cased name goes among siblings kept in that order: before the first whose
  // upper-cased name is not less than it.
  void InsertByName(TExplorerNode &parent, std::unique_ptr<TExplorerNode> node, TExplorerForest *roots = nullptr) {
    // With roots given, the node becomes a top-level one without a parent, and the parent argument
    // goes unused.
    TExplorerForest &list = roots ? *roots : parent.Children;
    const QString key = KeyOf(*node);
    // Among BRAVO and DELTA, "charlie" goes before DELTA. A name equal to a sibling's goes in
    // front of it.
    auto at = std::find_if(list.begin(), list.end(), [this, &key](const std::unique_ptr<TExplorerNode> &sibling) {
      return KeyOf(*sibling).compare(key) >= 0;
    });
    node->Parent = roots ? nullptr : &parent;
    list.insert(at, std::move(node));
  }

  // Each type's name is looked up once for the tree.
  QString TypeName(int type) {
    // Without a naming callback the type's number serves as its name.
    const auto known = TypeNames.constFind(type);
    if (known != TypeNames.cend())
      return *known;
    return TypeNames.insert(type, S.StudyTypeName ? S.StudyTypeName(type) : QString::number(type)).value();
  }
  QHash<int, QString> TypeNames;

  // Relies on key order: a network's row has state 0 and the lower RECTYPE, so it comes before the
  // rows of its states, which are matched against the last network seen.
  void ReadNetworkRows() {
    TTable nt(Db, TableOf(S.DatabaseName, TNetworkTableKind::NT));
    nt.SetReadOnly(true);
    nt.Open();
    // The range covers the whole network rather than the one state, because the network's own row
    // is needed as well; the scan below drops the other states.
    if (S.OnlyTargetState)
      nt.SetRange({S.TargetNetId}, {S.TargetNetId});
    TExplorerNode *network = nullptr;
    nt.ScanValues({QStringLiteral("NETID"), QStringLiteral("STATEID"), QStringLiteral("RECTYPE"), QStringLiteral("PSTATE"),
                   QStringLiteral("NAME")},
                  [&](qint64, const std::vector<TSqlValue> &v) {
                    const int net = int(v[0].Int), state = int(v[1].Int), rectype = int(v[2].Int);
                    if (S.OnlyTargetState && rectype == nkDataState && state != S.TargetStateId)
                      return;
                    TExplorerNodeRec rec{net, state, 0, 0, int(v[3].Int), std::uint8_t(rectype)};
                    if (rectype == nkNetwork) {
                      rec.StateId = 0;
                      auto node = MakeNode(rec, TextOf(v[4]));
                      // Taken before the move on the next line empties the pointer.
                      network = node.get();
                      InsertByName(*network, std::move(node), &Roots);
                    } else if (rectype == nkDataState && network && network->Rec.NetId == net) {
                      AddState(*network, MakeNode(rec, TextOf(v[4])));
                    }
                  });
    nt.Close();
  }

  // The first state of a network hangs under it; every other under its parent state.
  void AddState(TExplorerNode &network, std::unique_ptr<TExplorerNode> state) {
    // A parent must have been read before its children. If state 1 comes first, it hangs under the
    // network; state 2 with PSTATE 1 goes below it; a state whose PSTATE is not in the map is left
    // out, and so are its own descendants. When only the target state is read, it is the first one
    // and hangs under the network whatever its PSTATE.
    TExplorerNode *parent = &network;
    if (!network.Children.empty()) {
      parent = States.value(StateKey(state->Rec.NetId, state->Rec.ParentState));
      if (!parent)
        return;
    }
    // Must come before the insertion, which gives the node away.
    States.insert(StateKey(state->Rec.NetId, state->Rec.StateId), state.get());
    InsertByName(*parent, std::move(state));
  }

  void ReadResults() {
    ReadStatusCodes(Db, TableOf(S.DatabaseName, TNetworkTableKind::SR), Codes, S.OnlyTargetState, S.TargetNetId,
                    S.TargetStateId);
    if (S.WorkingFolder.isEmpty())
      return;
    // Two six-digit numbers, network then state: SR000012000003.DB belongs to network 12, state 3.
    // The file mask below lets more names through, so each is checked against this pattern.
    static const QRegularExpression name(QStringLiteral("^SR(\\d{6})(\\d{6})\\.DB$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const TDatabase working(S.WorkingFolder);
    for (const QString &file : working.TableNames(QStringLiteral("SR*.DB"))) {
      const auto m = name.match(file);
      if (!m.hasMatch())
        continue;
      const quint64 key = StateKey(m.captured(1).toInt(), m.captured(2).toInt());
      if (!States.contains(key))
        continue;
      // Marked even if the file turns out to hold no rows; the state's studies then count as
      // having no results, whatever the database says.
      WorkingCopies.insert(key, true);
      ReadStatusCodes(working, file, WorkingCodes, false, 0, 0);
    }
  }

  // Availability is decided in steps. A graph needs no results. Without a summary row, a load flow
  // or setting report still counts as available and other types as not saved. A status code other
  // than 0 means invalid. With code 0, a SAVERESULTS of 0 gives not saved, while null or another
  // value gives available; load flows and setting reports skip that last test.
  std::uint8_t StudyKind(const TStudyKey &key, const TSqlValue &saveResults) const {
    const int type = int(key.Type);
    const bool alwaysKept = type == StudyTypeLoadFlow || type == StudyTypeExplorerGraph || type == StudyTypeSettingReport;
    if (type == StudyTypeExplorerGraph)
      return nkStudy;
    const TStatusCodes &codes = WorkingCopies.contains(StateKey(key.Net, key.State)) ? WorkingCodes : Codes;
    const auto found = codes.constFind(key);
    if (found == codes.constEnd())
      return alwaysKept ? nkStudy : nkStudyNotSaved;
    if (found.value() != 0)
      return nkStudyInvalid;
    if (alwaysKept || saveResults.IsNull() || saveResults.Int != 0)
      return nkStudy;
    return nkStudyNotSaved;
  }

  // Set-up rows of other types, such as 100, are passed over when the tree is built.
  static bool Placed(int type) {
    return (type >= 1 && type <= 9) || type == StudyTypeExplorerGraph || type == StudyTypeSettingReport ||
           type == StudyTypeFaultSurvey;
  }

  // Finds the group or appends a new one, so groups stand in the order in which their first
  // studies are read. The ids come from the state because the parent may be a load flow node
  // instead. The reference stays valid when the list grows, as it points to the node and not to
  // the list's slot.
  TExplorerNode &Group(TExplorerNode &parent, const TExplorerNode &state, int key, std::uint8_t kind) {
    for (const auto &child : parent.Children)
      if (child->Rec.Kind == kind && child->Rec.StudyType == key)
        return *child;
    const QString text = kind == nkGraphGroup    ? QStringLiteral("Protection Graphs:")
                         : kind == nkReportGroup ? QStringLiteral("Protection Device Setting Reports:")
                                                 : TypeName(key) + QStringLiteral(" Studies:");
    auto group = MakeNode({state.Rec.NetId, state.Rec.StateId, key, 0, 0, kind}, text);
    group->Parent = &parent;
    parent.Children.push_back(std::move(group));
    return *parent.Children.back();
  }

  // The group of a study that depends on a load flow: under the state's load flow when it has
  // one, else under the state.
  TExplorerNode &DependentGroup(TExplorerNode &state, int key) {
    // The shortcut, like the search below, needs the state's load flows to be placed already. Type
    // 1 sorts before the dependent types, so reading in key order provides that.
    if (PreviousGroup && PreviousGroup->Rec.NetId == state.Rec.NetId && PreviousGroup->Rec.StateId == state.Rec.StateId &&
        PreviousGroup->Rec.StudyType == key)
      return *PreviousGroup;
    TExplorerNode *anchor = &state;
    for (const auto &child : state.Children)
      if (child->Rec.StudyType == StudyTypeLoadFlow && (child->Rec.Kind == nkStudy || child->Rec.Kind == nkStudyInvalid)) {
        // Load flows are inserted at the front, so with several in one state this is the one read
        // last.
        anchor = child.get();
        break;
      }
    PreviousGroup = &Group(*anchor, state, key, nkStudyGroup);
    return *PreviousGroup;
  }

  // Chooses a study's place by type: load flows directly under the state, types 7, 99 and 104 in
  // groups under the state, the rest in groups that prefer the load flow node.
  void PlaceStudy(const std::vector<TSqlValue> &v) {
    const TStudyKey key{v[0].Int, v[1].Int, v[2].Int, v[3].Int};
    const int type = int(key.Type);
    if (!Placed(type))
      return;
    TExplorerNode *state = PreviousState && PreviousState->Rec.NetId == key.Net && PreviousState->Rec.StateId == key.State
                               ? PreviousState
                               : States.value(StateKey(key.Net, key.State));
    // The study's state was left out of the tree, so the study is too.
    if (!state)
      return;
    PreviousState = state;
    const TExplorerNodeRec rec{int(key.Net), int(key.State), type, int(key.Seq), 0, StudyKind(key, v[5])};
    const QString title = TextOf(v[4]);
    if (type == StudyTypeLoadFlow) {
      auto node = MakeNode(rec, TypeName(type) + QStringLiteral(" Study: ") + title);
      node->Parent = state;
      // Placed ahead of child states and groups, which also lets DependentGroup find it first.
      state->Children.insert(state->Children.begin(), std::move(node));
      return;
    }
    if (type == StudyTypeIec || type == StudyTypeExplorerGraph || type == StudyTypeSettingReport) {
      const std::uint8_t groupKind = type == StudyTypeExplorerGraph   ? nkGraphGroup
                                     : type == StudyTypeSettingReport ? nkReportGroup
                                                                      : nkStudyGroup;
      InsertByName(Group(*state, *state, type, groupKind), MakeNode(rec, title));
      return;
    }
    // Fault surveys share the protection studies' group; the type name in front of the title tells
    // them apart there, and takes part in the sorting.
    const bool survey = type == StudyTypeFaultSurvey;
    TExplorerNode &group = DependentGroup(*state, survey ? StudyTypeProtection : type);
    auto node = MakeNode(rec, survey ? TypeName(type) + QStringLiteral(" Study: ") + title : title);
    // Under an invalid load flow, a dependent study without saved results is shown as invalid too.
    // One whose own results are available keeps its kind.
    const TExplorerNode *anchor = group.Parent;
    if (node->Rec.Kind == nkStudyNotSaved && anchor->Rec.StudyType == StudyTypeLoadFlow && anchor->Rec.Kind == nkStudyInvalid)
      node->Rec.Kind = nkStudyInvalid;
    InsertByName(group, std::move(node));
  }

  void ReadStudies() {
    TTable ss(Db, TableOf(S.DatabaseName, TNetworkTableKind::SS));
    ss.SetReadOnly(true);
    ss.Open();
    if (S.OnlyTargetState)
      ss.SetRange({S.TargetNetId, S.TargetStateId}, {S.TargetNetId, S.TargetStateId});
    // Starts as a key meaning no study yet. Only neighbouring rows are compared, so the rows of a
    // study must follow each other; the first supplies the title and SAVERESULTS.
    TStudyKey last{-1, -1, -1, -1};
    ss.ScanValues({QStringLiteral("NETID"), QStringLiteral("STATEID"), QStringLiteral("STUDYTYPE"), QStringLiteral("STUDYSEQ"),
                   QStringLiteral("STUDY_TITLE"), QStringLiteral("SAVERESULTS")},
                  [&](qint64, const std::vector<TSqlValue> &v) {
                    // A study has one node, whatever rows its set-up has.
                    const TStudyKey key{v[0].Int, v[1].Int, v[2].Int, v[3].Int};
                    if (key == last)
                      return;
                    last = key;
                    PlaceStudy(v);
                  });
    ss.Close();
  }
};

// The callback may change a node but must not add to or remove from the list being walked.
void VisitNodes(const TExplorerForest &nodes, const std::function<void(TExplorerNode &)> &visit) {
  for (const auto &node : nodes) {
    visit(*node);
    VisitNodes(node->Children, visit);
  }
}

} // namespace

TExplorerForest BuildExplorerTree(const TExplorerTreeSource &source) { return TTreeBuilder(source).Build(); }

void ForEachExplorerNode(const TExplorerForest &forest, const std::function<void(TExplorerNode &)> &visit) {
  VisitNodes(forest, visit);
}

namespace {

// The eight tables of a database, each open with its cached updates written through one
// connection with every file attached, so that what is changed is written all together or
// not at all.
class TAllTables {
public:
  // Opens just the kinds asked for. Caching is switched on for each table before they are joined
  // to one connection, and nothing may be edited before that.
  TAllTables(const QString &folder, const QString &databaseName, std::initializer_list<TNetworkTableKind> kinds)
      : FDb(folder) {
    std::vector<TTable *> shared;
    for (TNetworkTableKind kind : kinds) {
      auto table = std::make_unique<TTable>(FDb, TableOf(databaseName, kind));
      table->Open();
      table->SetCachedUpdates(true);
      shared.push_back(table.get());
      FTables.emplace_back(kind, std::move(table));
    }
    ShareCachedUpdates(shared);
  }
  // Whatever was not applied is dropped here, so an error raised between the first edit and Apply
  // leaves the files unchanged.
  ~TAllTables() {
    for (auto &[kind, table] : FTables)
      if (table->UpdatesPending())
        table->CancelUpdates();
  }
  TTable &operator[](TNetworkTableKind kind) {
    for (auto &[k, table] : FTables)
      if (k == kind)
        return *table;
    throw EExplorerTree(QStringLiteral("Table %1 not open").arg(NetworkTableKindCode(kind)));
  }
  void Apply() {
    std::vector<TTable *> tables;
    for (auto &[kind, table] : FTables)
      tables.push_back(table.get());
    ApplyUpdates(tables);
  }

private:
  // Declared before the tables so that it is destroyed after them.
  TDatabase FDb;
  std::vector<std::pair<TNetworkTableKind, std::unique_ptr<TTable>>> FTables;
};

// The rows of one statement: those whose leading key is the network and whose other named
// fields take the values; a study sequence field may also match sequence 0.
struct TRowCondition {
  int NetId = 0;
  std::vector<std::pair<QString, int>> Fields;
  bool SeqOrZero = false; // the last field matches its value or 0
};

// Gathers bookmarks first, so that callers do not change rows in the middle of the scan. Leaves
// the range set; the caller must cancel it. Without fields, every row of the network matches.
std::vector<qint64> MatchingRows(TTable &table, const TRowCondition &condition) {
  table.SetRange({condition.NetId}, {condition.NetId});
  QStringList names;
  for (const auto &field : condition.Fields)
    names << field.first;
  std::vector<qint64> rows;
  table.ScanIntegers(names, [&](qint64 bookmark, const std::vector<int> &values) {
    for (size_t i = 0; i < values.size(); ++i) {
      const int wanted = condition.Fields[i].second;
      const bool last = i + 1 == values.size();
      // With a wanted sequence of 2 and SeqOrZero set, rows with sequence 2 or 0 pass and those
      // with 1 do not. The sequence must therefore be the last field listed.
      if (values[i] != wanted && !(last && condition.SeqOrZero && values[i] == 0))
        return;
    }
    rows.push_back(bookmark);
  });
  return rows;
}

void DeleteRows(TTable &table, const TRowCondition &condition) {
  for (qint64 row : MatchingRows(table, condition)) {
    table.GotoBookmark(row);
    table.Delete();
  }
  table.CancelRange();
}

// With its summary rows deleted, a study kept this way shows as not saved in the next tree, apart
// from the types that count as available without results.
void KeepSetupUnsaved(TTable &table, const TRowCondition &condition) {
  for (qint64 row : MatchingRows(table, condition)) {
    table.GotoBookmark(row);
    table.Edit();
    table.FieldByName(QStringLiteral("SAVERESULTS")).SetAsBoolean(false);
    table.Post();
  }
  table.CancelRange();
}

using K = TNetworkTableKind;

// Works through a node and its descendants, changing only cached rows; the caller applies them
// afterwards. Both callbacks may be empty.
class TSubtreeDelete {
public:
  TSubtreeDelete(TAllTables &tables, bool keepSetup, const std::function<void(const QString &, int)> &startNode,
                 const std::function<void()> &step)
      : FTables(tables), FKeepSetup(keepSetup), FStartNode(startNode), FStep(step) {}

  // Group nodes own no rows and report no progress, but the studies below them are still deleted.
  void Delete(const TExplorerNode &node) {
    DeleteRowsOf(node.Rec);
    for (const auto &child : node.Children)
      Delete(*child);
  }

private:
  TAllTables &FTables;
  bool FKeepSetup;
  const std::function<void(const QString &, int)> &FStartNode;
  const std::function<void()> &FStep;

  void Start(const char *text, int steps) {
    if (FStartNode)
      FStartNode(QLatin1String(text), steps);
  }
  void Step() {
    if (FStep)
      FStep();
  }
  void Run(K kind, const TRowCondition &condition) {
    DeleteRows(FTables[kind], condition);
    Step();
  }
  // Reports no step itself, so that the extra call for transient studies does not push the count
  // past the four announced.
  void Setup(const TRowCondition &condition) {
    if (FKeepSetup)
      KeepSetupUnsaved(FTables[K::SS], condition);
    else
      DeleteRows(FTables[K::SS], condition);
  }

  // The step counts passed to Start must match the tables handled in each branch. Keeping the
  // set-up applies to study nodes only: deleting a network or state removes its set-up rows as
  // well.
  void DeleteRowsOf(const TExplorerNodeRec &rec) {
    if (rec.Kind == nkNetwork) {
      Start("Deleting Network", 8);
      for (K kind : {K::NT, K::ED, K::GR, K::ER, K::SR, K::SS, K::VO, K::TX})
        Run(kind, {rec.NetId, {}});
    } else if (rec.Kind == nkDataState) {
      Start("Deleting Data State", 6);
      for (K kind : {K::NT, K::ED, K::TX, K::ER, K::SR, K::SS})
        Run(kind, {rec.NetId, {{QStringLiteral("STATEID"), rec.StateId}}});
    } else if (rec.IsStudy()) {
      Start("Deleting Results", 4);
      const std::vector<std::pair<QString, int>> study = {{QStringLiteral("STATEID"), rec.StateId},
                                                          {QStringLiteral("STUDYTYPE"), rec.StudyType},
                                                          {QStringLiteral("STUDYSEQ"), rec.StudySeq}};
      Setup({rec.NetId, study});
      Step();
      Run(K::TX, {rec.NetId, study});
      // Result rows stored under sequence 0 for the same state and type go too, unlike the set-up
      // and TX rows, which must match the sequence exactly.
      const TRowCondition results{rec.NetId, study, true};
      Run(K::SR, results);
      Run(K::ER, results);
      // A transient study also has set-up rows under type 100: deleting type 4, sequence 2 treats
      // those of type 100, sequence 2 in the same way.
      if (rec.StudyType == StudyTypeTransient)
        Setup({rec.NetId,
               {{QStringLiteral("STATEID"), rec.StateId},
                {QStringLiteral("STUDYTYPE"), StudyTypeTransientSetup},
                {QStringLiteral("STUDYSEQ"), rec.StudySeq}}});
    }
  }
};

} // namespace

void DeleteExplorerSubtree(const QString &folder, const QString &databaseName, const TExplorerNode &node,
                           bool keepSetup, const std::function<void(const QString &text, int steps)> &startNode,
                           const std::function<void()> &step) {
  TAllTables tables(folder, databaseName, {K::NT, K::GR, K::TX, K::ED, K::SS, K::SR, K::ER, K::VO});
  TSubtreeDelete(tables, keepSetup, startNode, step).Delete(node);
  // The only point at which the files change; all progress steps have been reported by then.
  tables.Apply();
}

TExplorerRename RenameExplorerNode(const QString &folder, const QString &databaseName, const TExplorerNodeRec &node,
                                   const QString &name) {
  const TDatabase db(folder);
  if (node.Kind == nkNetwork || node.Kind == nkDataState) {
    const bool taken = node.Kind == nkNetwork
                           ? NetworkNameExists(node.NetId, name, folder, databaseName)
                           : DataStateNameExists(node.NetId, node.StateId, name, folder, databaseName);
    if (taken)
      return TExplorerRename::NameTaken;
    TTable nt(db, TableOf(databaseName, K::NT));
    nt.Open();
    // The node's kind doubles as the RECTYPE part of the key, and a network's row is stored under
    // state 0. If no such row exists, nothing is written and the result is still Renamed.
    if (nt.FindKey({node.NetId, node.Kind == nkNetwork ? 0 : node.StateId, int(node.Kind)})) {
      nt.Edit();
      nt.FieldByName(QStringLiteral("NAME")).SetAsString(name);
      nt.Post();
    }
    nt.Close();
    return TExplorerRename::Renamed;
  }
  // Group nodes end up here, as they have no row that holds a name.
  if (!node.IsStudy())
    throw EExplorerTree(QStringLiteral("Only networks, data states and studies can be renamed"));
  TAllTables tables(folder, databaseName, {K::SS, K::SR});
  const QVariantList key{node.NetId, node.StateId, node.StudyType, node.StudySeq};
  TTable &ss = tables[K::SS];
  // A study may have several set-up rows; the range covers them all, so each gets the new title.
  ss.SetRange(key, key);
  for (ss.First(); !ss.Eof(); ss.Next()) {
    ss.Edit();
    ss.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(name);
    ss.Post();
  }
  // The stored listings and CSV files carry the old title.
  TTable &sr = tables[K::SR];
  // A study without a summary row has nothing to clear, and only its title changes.
  if (sr.FindKey(key)) {
    sr.Edit();
    for (const char *field : {"Listing_1", "Listing_2", "Listing_3", "CSVList_1", "CSVList_2", "CSVList_3"})
      sr.FieldByName(QLatin1String(field)).Clear();
    sr.Post();
  }
  // Without this call the destructor would discard both the new title and the cleared fields.
  tables.Apply();
  return TExplorerRename::Renamed;
}
