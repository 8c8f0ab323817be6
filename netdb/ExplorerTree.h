#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

KAVRO_EXCEPTION(EExplorerTree, Exception)

// What the database explorer shows of a network database: its networks, the data states of
// each arranged by descent, and the studies stored for each state, grouped by study type and
// marked by whether their results are available.

// The kinds of node.
enum TExplorerNodeKind : std::uint8_t {
  nkNetwork = 1,
  nkDataState = 2,
  nkStudy = 3,            // results available
  nkGraphGroup = 4,       // the protection graphs of a state
  nkStudyGroup = 5,       // the studies of one study type
  nkStudyNotSaved = 6,    // results were not saved
  nkStudyInvalid = 7,     // results no longer valid
  nkReportGroup = 8,      // the protection device setting reports of a state
};

inline constexpr int StudyTypeExplorerGraph = 99;
inline constexpr int StudyTypeSettingReport = 104;
inline constexpr int StudyTypeFaultSurvey = 101;

struct TExplorerNodeRec {
  std::int32_t NetId = 0;
  std::int32_t StateId = 0;     // 0 for a network
  std::int32_t StudyType = 0;   // a study's type; the type a group collects
  std::int32_t StudySeq = 0;
  std::int32_t ParentState = 0; // a data state's parent state
  std::uint8_t Kind = 0;

  // The same node of a tree built again: kind aside.
  bool SameNode(const TExplorerNodeRec &other) const {
    return NetId == other.NetId && StateId == other.StateId && StudyType == other.StudyType &&
           StudySeq == other.StudySeq && ParentState == other.ParentState;
  }
  bool IsStudy() const { return Kind == nkStudy || Kind == nkStudyNotSaved || Kind == nkStudyInvalid; }
  bool IsGroup() const { return Kind == nkGraphGroup || Kind == nkStudyGroup || Kind == nkReportGroup; }
};

struct TExplorerNode {
  TExplorerNodeRec Rec;
  QString Text;
  TExplorerNode *Parent = nullptr;
  std::vector<std::unique_ptr<TExplorerNode>> Children;
};
using TExplorerForest = std::vector<std::unique_ptr<TExplorerNode>>;

// What a tree is built from.
struct TExplorerTreeSource {
  QString Folder;       // the network database's folder
  QString DatabaseName; // its tables' prefix
  // The working folder whose copies of the summary results tables of open states come first;
  // empty for a database other than the current one.
  QString WorkingFolder;
  // Only the network and one state of it with that state's studies (the results picker), or
  // no studies (the export picker).
  bool OnlyTargetState = false;
  bool WithStudies = true;
  int TargetNetId = 0;
  int TargetStateId = 0;
  // The name of a study type, for the texts of studies and groups.
  std::function<QString(int studyType)> StudyTypeName;
};

// Reads the network, study set-up and summary results tables once each and builds the tree:
// networks in the order of their upper-cased names, each state under its parent state, the
// studies placed by their types. Raises the table layer's errors.
TExplorerForest BuildExplorerTree(const TExplorerTreeSource &source);

// Calls visit for every node in tree order (a node before its children).
void ForEachExplorerNode(const TExplorerForest &forest, const std::function<void(TExplorerNode &)> &visit);

// What renaming a node finds.
enum class TExplorerRename { Renamed, NameTaken };
// Renames a network, a data state or a study of the database. A network or state name that
// another network (another state of the network) has, compared without regard to case, is
// refused. A study's title is changed in its set-up row, and its summary row loses the
// listings and CSV files that carry the old title, in one transaction.
TExplorerRename RenameExplorerNode(const QString &folder, const QString &databaseName, const TExplorerNodeRec &node,
                                   const QString &name);

// Deletes a node's rows with those of its subtree, all in one transaction over the eight
// tables of the database; progress is told one step per table of each node. With keepSetup
// the set-up rows of deleted studies stay, their SAVERESULTS false. Nothing is deleted when
// any step fails (the error raises).
void DeleteExplorerSubtree(const QString &folder, const QString &databaseName, const TExplorerNode &node,
                           bool keepSetup, const std::function<void(const QString &text, int steps)> &startNode,
                           const std::function<void()> &step);
