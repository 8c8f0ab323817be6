#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class TDataSet;
class TNetLibrary;
class TQuery;
class TStudyMessageSink;
class TStudyResultWriter;
class TStudyTables;
class TTable;
struct TResultDescriptor;
struct TLfResultSlot;

// Column values of a row as the engine records hold them.
int LfInt(TDataSet &row, const QString &column);
float LfFloat(TDataSet &row, const QString &column);
QString LfString(TDataSet &row, const QString &column);
// The name of a row's REALVALn column, made once per program.
const QString &LfRealColumn(int n);

// Walks the rows of one element kind in a table ordered by type code first, from the kind's
// first row past its last. `live` is given each row that is neither deleted nor taken out of
// the data (RECTYPE and CONTROL not negative) and ends the walk, false, by giving false;
// `walked` follows every row of the kind. The columns the walk tests are looked up once.
bool WalkKindRows(TTable &rows, int typeCode, const std::function<bool()> &live,
                  const std::function<void()> &walked = {});

// Fills a fixed engine text field: blank-filled, cut at the width, NULs as blanks.
void LfSetText(char *field, int width, const QString &text);
template <int N> void LfSetText(char (&field)[N], const QString &text) { LfSetText(field, N, text); }

// A live neutral earth of an element: its number, resistance and reactance (ohms).
struct TNeutralEarthValues {
  int32_t SeqNo;
  float Resistance;
  float Reactance;
};

// The library column of a line's or cable's rating for a rating selection: 1 winter (the
// highest), 2 spring and autumn, 3 summer; any other selection takes the first.
const char *RatingColumn(int selection);

// Catalogue context of the element messages of the engines' adapters (message type 5).
constexpr int LfMessageContext = 11001;

// What the element readers and adapters of an engine use of the study they run in: the rows of
// its network and data state (the element table's cursors, the network's libraries), the writer
// of its results, and where its messages go. No window: a study dialog hands in its own, a run
// without one its own tables and sink.
class TElementStudyContext {
public:
  TElementStudyContext(TStudyTables &tables, TStudyMessageSink &sink, TStudyResultWriter &writer);
  ~TElementStudyContext();
  TElementStudyContext(const TElementStudyContext &) = delete;
  TElementStudyContext &operator=(const TElementStudyContext &) = delete;

  int NetworkId() const;
  int DataStateId() const;
  QString ElementTableName() const;

  // The data state's line rating selection (1 winter, 2 spring and autumn, 3 summer).
  int RatingSel = 1;
  // The run's AUTOTAP: 2 fixes every tap changer at its position in the parent state's load flow.
  int AutoTapMode = 0;
  // Creates the working data set of a data state of the network, true when it was created; none
  // where the working tables cannot be loaded.
  std::function<bool(int networkId, int stateId)> LoadWorkingDataSet;
  // Brings an element into view on the diagram and highlights it; none in a run without one.
  std::function<void(int typeCode, int seqNo)> FocusElement;
  // How the readers report a part of an element that cannot be read (an embedded cable or
  // step-up transformer, a winding row), as each study always has. By default the part is told
  // by its catalogue message and left out, and a missing winding row is told in words; with
  // StrictParts a missing winding row is told by its catalogue message, a part's missing key by
  // the part's key message, and the owner is refused with the part.
  bool StrictParts = false;
  // The routine a failing neutral-earth query is told under.
  QString NeutralEarthRoutine = QStringLiteral("TElementLFlow.FillNeutralEarth");

  // The cursors on the element table in TCIndex order, opened on first use.
  TTable &ElementDataTable();
  TTable &ElementLookupTable();
  TTable &SubElementTable();
  TTable &EmbeddedElementTable();
  TNetLibrary &Libraries();

  // Whether the latest state's row of the element is live (not deleted).
  bool LatestRowLive(int typeCode, int seqNo);
  // The data row of a library key (key id high 16 bits, version low 16 bits) and record number;
  // raises EElementKeyMissing naming the key when the library lacks it.
  TTable &LocateLibraryKey(int library, int32_t keyCode, int recNumber = 0);
  // The KEYNAME of the library's current key.
  QString KeyName(int library);
  // The neutral-earth element of a parent, latest state first.
  TQuery &NeutralQuery();
  // The neutral earth of a parent element, none when its latest row is not live; a failing
  // query is shown as an issue of the routine named and gives none.
  std::optional<TNeutralEarthValues> NeutralEarth(int parentTypeCode, int parentSeqNo, const QString &routine);
  // Positions the cursor on a sub-element's live row when the element's latest row is live.
  bool LocateSubElement(TTable &cursor, int typeCode, int seqNo);

  // The connection state of an element's ends from the switches of its chain of child rows:
  // bit 0 end 1 connected, bit 1 end 2. A switch on the element's first busbar opens end 1 when
  // it is open, and a one-end element (ends 1) looks no further; with two ends a switch on the
  // second busbar opens end 2. A chain that names a missing row (its first child included) or
  // returns to a row already walked is reported and ends the walk; chainWhole is then false and
  // the state is not to be used.
  int SwitchState(TDataSet &row, int ends, bool *chainWhole = nullptr);

  // Writes one result of the engine into its element-result row of the study, appended when the
  // row is not there yet; the caller posts. False, after the message, when the row cannot be
  // written: the caller cancels it.
  bool StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo, std::span<const TLfResultSlot> slotTable);
  bool StoreElementResult(TTable &er, const void *record, int typeCode, int seqNo,
                          std::span<const TResultDescriptor> descriptors);

  // Tells element message `number` with its placeholders filled and the extra text appended as
  // it stands.
  void ShowMessage(int number, const QStringList &args = {}, const QString &extra = {}) const;
  TStudyMessageSink &Messages() const { return FSink; }
  TStudyTables &Tables() const { return FTables; }

private:
  TStudyTables &FTables;
  TStudyMessageSink &FSink;
  TStudyResultWriter &FWriter;
  std::unique_ptr<TNetLibrary> FLibraries;
  std::unique_ptr<TQuery> FLookupQuery;
};
