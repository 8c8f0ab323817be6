#pragma once

#include <string>

class TDataSet;
class TTable;

enum class TBatchMode {
  batAppend,       // every source row is appended
  batAppendUpdate, // a row whose key exists in the destination replaces it, others are appended
};

// Moves the rows of a table (within its range, filter and master) or of a query into a
// destination table, fields matched by name without regard to case (destination fields
// the source lacks stay blank on append and unchanged on update). The key of
// append-update is the destination's active order, which must be its primary key or a
// unique index ("TCIndex"): rows of later data states replace earlier ones through it.
// The whole move is one transaction on the destination: an error that is not a key
// violation leaves the destination as it was. Key violations skip their rows (counted)
// unless AbortOnKeyViol is set.
class TBatchMove {
public:
  TBatchMove(TDataSet &source, TTable &destination, TBatchMode mode);
  void SetAbortOnKeyViol(bool value) { FAbortOnKeyViol = value; }
  // Moves only when the rows can be taken as they are stored (below): Execute then
  // returns -1, having written nothing, where they cannot.
  void SetStoredRowsOnly(bool value) { FStoredRowsOnly = value; }
  // Returns the number of rows written (appended or replaced). A table source whose view
  // holds every row of its file, moved into an empty table of the same layout (the same
  // fields in the same order, each index of the destination in the source too), has its
  // rows copied as they are stored rather than field by field.
  int Execute();
  int MovedCount() const { return FMoved; }
  int KeyViolCount() const { return FKeyViolations; }

private:
  bool MoveInOneStatement(TTable &source, const std::string &conflict);

  TDataSet &FSource;
  TTable &FDestination;
  TBatchMode FMode;
  bool FAbortOnKeyViol = false;
  bool FStoredRowsOnly = false;
  int FMoved = 0;
  int FKeyViolations = 0;
};
