#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class TStudyMessageSink;
class TTable;
struct TLfResultSlot;

// The content of a file an engine wrote, named absolutely or relative to the user's work
// folder. Engines write only inside that private folder, so a name leading elsewhere, a link
// anywhere below the folder or anything but a regular file is refused (nullopt), as is a path
// longer than the limit given.
std::optional<QByteArray> ReadEngineResultFile(const QString &AName, int APathLimit = -1);

// Loads the file an engine wrote into the blob field of the row; clears the field when there is
// no such file. A file outside the user's private work folder, or reached through a link, is
// refused with an error: a study stores only what its engine wrote there.
void LoadResultFile(TTable &row, const QString &fileName, const QString &fieldName);

// Writes a summary record's values into the summary row: the integers into INTVAL1 onwards, the
// reals into REALVAL1 onwards.
void SetSummaryValues(TTable &sr, std::span<const int32_t> integers, std::span<const float> reals);

// How one 4-byte value of an engine's element result record is stored in an ER row.
struct TResultDescriptor {
  int32_t Kind = 0;   // see the TResultKind values
  int32_t Column = 0; // n of INTVALn or REALVALn
};
enum TResultKind : int32_t {
  rkInteger = 1,    // 32-bit integer into INTVAL<column>
  rkFloat = 2,      // 32-bit float into REALVAL<column>
  rkSeqNo = 3,      // integer into SEQNO
  rkConnection = 5, // integer into CONNECTION
  rkConnectionFlag = 6, // 1 sets bit 2 of CONNECTION
  // A pointer to a record collection of one dynamic model (nothing when null), gathered
  // into EXTRADATA. It takes a pointer-sized, pointer-aligned slot, as in the engine's
  // natural record; every other kind takes 4 bytes, a kind not listed included.
  rkModels = 7
};

// The key of a study's result rows and how they are kept: CONTROL 1 when the results are
// saved, -1 when not.
struct TStudyResultKey {
  int NetworkId = 0;
  int DataStateId = 0;
  int StudyType = 0;
  int StudySeq = 0;
  int StudyStage = 0;
  int Control = 1;
};

// Stores a study's results in its element-result (ER) and summary (SR) rows: the earlier
// results of the study given up, each element's result written into its row (the earlier row
// taken over, or a row appended with its key), the summary row keyed. The caller holds the
// tables' changes in one transaction and commits once the run is stored whole.
class TStudyResultWriter {
public:
  explicit TStudyResultWriter(TStudyMessageSink &sink);
  ~TStudyResultWriter();
  TStudyResultWriter(const TStudyResultWriter &) = delete;
  TStudyResultWriter &operator=(const TStudyResultWriter &) = delete;

  // The study the rows are written for.
  TStudyResultKey Key;

  void SetElementResultKeys(TTable &er, int typeCode, int seqNo);
  void SetSummaryResultKeys(TTable &sr, int statusCode);
  // The study's summary row, found by its key and edited, or appended; its keys set either way.
  void EditSummaryRow(TTable &sr, int statusCode);
  // Stores the values of an engine's element result record by the descriptors; the row is
  // left being edited for the caller to post. Its EXTRADATA takes the record's models where
  // the descriptors point to some, else extraData where given, else is cleared. False after
  // telling what failed.
  bool StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo,
                          std::span<const TResultDescriptor> descriptors, const QByteArray *extraData = nullptr);
  // Stores an element's result held whole in the row's EXTRADATA blob (a curve, say); the row is
  // left being edited for the caller to post. False after telling what failed.
  bool StoreElementBlob(TTable &er, int typeCode, int seqNo, const QByteArray &bytes);
  // The same for a result record whose values lie at the offsets of the load-flow slots.
  bool StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo, std::span<const TLfResultSlot> slots);
  // Marks every stage of the study's rows in the open result table discarded (RECTYPE and
  // CONTROL -1); the caller's transaction on the table decides whether it stands. With
  // markWhenStored the marks of the rows the new results take over are never written: the
  // caller stores the results and then calls MarkUnstoredResultsDiscarded, which marks the
  // rest (the marks are written at once where the table holds no uncommitted changes).
  void DiscardStudyResults(TTable &er, bool markWhenStored = false);
  void MarkUnstoredResultsDiscarded(TTable &er);

private:
  // Positions the table on the element's result row of the study, appended with its key when
  // missing, and writes the values (writeValues given the table's fields); the row is left
  // being edited. False after the message.
  template <class TWriteValues>
  bool StoreElementRow(TTable &er, int typeCode, int seqNo, const TWriteValues &writeValues);
  // Stands the table on the row of the element's result that a key search on the study key,
  // stage, type code and sequence number finds: false, the cursor where it was, when none.
  bool FindElementResultRow(TTable &er, int typeCode, int seqNo);
  // The date result rows of the table are stamped with: the run's, taken once by the discard.
  QDate ResultRowDate(const TTable &er) const;

  TStudyMessageSink &FSink;
  // Where each element's result goes after the last discard, while the discard's changes are
  // uncommitted: storing the results of a run then needs no key search per row.
  struct TResultRowPlaces;
  std::unique_ptr<TResultRowPlaces> FPlaces;
  // The key fields of the element result table last written, found once by name.
  struct TElementKeyFields;
  std::unique_ptr<TElementKeyFields> FKeyFields;
  TElementKeyFields &KeyFieldsOf(TTable &er);
};
