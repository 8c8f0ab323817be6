#pragma once

#include <QString>

#include <optional>

class TDatabase;
class TDocPassElementRows;

// The counters of the check under way, program-wide and reset by each check.
extern int FatalErrors;
extern int MinorErrors;

// What the check knows of one element row.
struct TdbCheckRec {
  int TypeCode = 0;
  int SeqNo = 0;
  int ParentTC = 0;
  int ParentSeq = 0;
  int ChildTC = 0; // the next element of the chain
  int ChildSeq = 0;
  int Busbar1 = 0;
  int Busbar2 = 0;
  QString Name;
  bool Deleted = false;
  bool Superseded = false; // this deleted row has a live duplicate
  bool ParentMissing = false;
  bool Kill = false;
  bool RemoveFromChain = false;
  bool KillParent = false;
  bool ParentPresentError = false;
  bool MissingChild = false;
  bool BusbarParentBusbarError = false;
  bool BusbarFixed = false;
  bool InChain = false;
};

// Checks the rows of a data state in the working database (its element-data table and the
// network's graphics table) and repairs what it can: rows that cannot be kept are marked
// deleted (CONTROL -1), broken links cleared or rewritten, missing shunt multipliers set,
// relay settings corrected against the libraries (saved networks only), orphan graphics
// rows removed and protection devices outside every chain added to their parent's chain.
//
// The repairs are written in one transaction when the whole check has run: a failure at any
// point leaves every row as it was, is reported, and gives false. True means no fatal error
// was found and no row was marked deleted. debugControl bit value 2 shows the count of minor
// errors in a box.
// Where docRows is given, it receives the element rows as the check read them, for an
// opening network's document pass; left empty when the check wrote any of them or failed.
bool CheckNetworkDatabase(int networkId, int stateId, const TDatabase &workingDb, int debugControl = 0,
                          std::optional<TDocPassElementRows> *docRows = nullptr);

// The trace line of a record: type code, numbers, links and busbars, name, "Del " when killed.
QString FormatDbCheckElementLine(const TdbCheckRec &rec);
// The kind's name of the report, 30 characters wide.
QString DbCheckElementTypeName(int typeCode);
bool IsAllowedChildKind(int typeCode, int childTypeCode);
