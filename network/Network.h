#pragma once

#include "network/core/DiagramCollections.h"
#include "platform/base/Exception.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

class TNetworkKey_VoltageLevel;
class TSegmentColl;
class TDocumentLevels;
class TElement;
class TDelElmColl;
struct TPlacingClick;
struct TDocPassGathered;
class THitCollection;
class TTable;
class TField;
class THotspotCollection;
class QPainter;
class TUserDefinedFieldMgr;
class TViewingOptions;
class TVoltageLevels;

KAVRO_EXCEPTION(ENetwork, Exception)

// The loading flag: set while a saved network is being loaded, so that the element handlers
// do not mark the records they read as changed.
bool NetworkLoading();
void SetNetworkLoading(bool value);

// The voltage levels of the network being loaded or edited, which busbars take their colours
// from; none before the first load.
const TVoltageLevels *CurrentVoltageLevels();
void SetCurrentVoltageLevels(const TVoltageLevels *levels);

// The main window's progress display, which follows a load step by step.
// The graphics rows of elements asked for in the graphics table's key order (NETID, TYPECODE,
// SEQNO, PHASE, RECTYPE): the table is walked once beside them instead of searched per element.
class TGraphicsRowWalk {
public:
  // Which of an element's rows the cursor is left on; a deleted row of a key comes before its
  // live one. Where the element has no row of the kind asked for, its first row.
  enum class TPick {
    LiveOfPhaseZero, // the live row of phase 0
    FirstLive,       // the first live row
    First,           // the first row
  };
  explicit TGraphicsRowWalk(TTable &graphics);
  // Stands on the element's row; false when it has none.
  bool Find(int32_t netId, int32_t typecode, int32_t seqNo, TPick pick);

private:
  using TKey = std::tuple<int32_t, int32_t, int32_t>;
  TKey Current();
  TTable &FTable;
  TField &FNet, &FType, &FSeq, &FPhase, &FRecType;
  // Where the last search left the cursor.
  TKey FLast{};
  bool FAsked = false;
  bool FLeftAtEnd = false;
  qint64 FLeftAt = 0;
};

class TNetworkProgress {
public:
  virtual ~TNetworkProgress() = default;
  virtual void Start(const QString &caption, int steps) = 0;
  virtual void Step() = 0;
  virtual void End() = 0;
};

// Lets the user choose another library in place of one that cannot be found: given the
// database, the network table, the element table of the state being loaded (whose keys the
// new library must serve) and the library number (1 or 2), it fills the chosen folder (with
// its trailing separator) and file name and returns true, or false when the user cancels.
using TLibraryReselector =
    std::function<bool(const QString &database, const QString &networkTable, const QString &elementTable, int number,
                       QString &folder, QString &fileName)>;
// The library forms install the selection dialog here; without one a missing library cannot
// be replaced and the load stops.
void SetLibraryReselector(TLibraryReselector reselector);

// One device offered to the protection-device selection form.
struct TDevicePickEntry {
  uint8_t Selected = 0;
  QString DeviceName; // at most 12 characters
  QString DeviceKind; // at most 60 characters
  int32_t HitIndex = 0;
};

// The protection-device selection form: shows the first count entries of the pick list
// modally (mode 3 keeps one tick, mode 2 several), with its caption and prompt, leaving the
// user's ticks in the entries; false when the user cancels. The forms install it.
using TDevicePicker = std::function<bool(std::array<TDevicePickEntry, 10> &entries, int count, int mode,
                                         const QString &caption, const QString &prompt)>;
void SetDevicePicker(TDevicePicker picker);

// One open network in memory, shared by every diagram window that shows it. It owns the drawn
// records of all elements and the line segments; each window passes in its own headers,
// hotspots and protection links.
class TNetwork {
public:
  // Ids from 900000 upwards denote a new network that has never been saved.
  TNetwork(int32_t slotIndex, int32_t netId);
  TNetwork(const TNetwork &) = delete;
  TNetwork &operator=(const TNetwork &) = delete;
  ~TNetwork();

  // Loads a data state from the working tables into the window's collections (its headers,
  // protection links and hotspots); the first successful load also fills the drawn records and
  // the segments. Never raises: every failure is shown and gives false. modified is set when
  // the network now differs from what is stored (a library was chosen anew).
  bool Load(THeaderCollection &headers, TProtLinkColl &links, bool &modified, int32_t stateId,
            THotspotCollection &hotspots);
  // Writes the graphics of every changed record that the window shows into the working tables,
  // all or nothing, then the user-defined field definitions. Raises on failure.
  void SaveGraphics(const THeaderCollection &headers);
  // Writes the graphics of the records a block's move changed, all or nothing: of placed, whose
  // move is their only change since the last save, the fields that place them, by one
  // statement per table over the block; whole, and any placed record that has no row yet, as
  // SaveGraphics writes them. Raises on failure, leaving the changed flags as they were.
  void SaveMovedGraphics(const std::vector<TDrawElementRec *> &placed, const std::vector<TDrawElementRec *> &whole,
                         const THeaderCollection &headers);
  // Loads the diagram texts of one stored study run into the window.
  void LoadStudyTexts(THeaderCollection &headers, int32_t studyStage, int32_t studySeq, int32_t studyType,
                      int32_t stateId, THotspotCollection &hotspots);
  // Takes the texts of one stored study run out of the window's headers and the drawn records.
  void DeleteStudyTexts(THeaderCollection &headers, int32_t stateId, int32_t studyType, int32_t studySeq,
                        int32_t studyStage);
  // The network is closed: its main-window slot is cleared, which frees it when the slot holds
  // it. Nothing may use the object afterwards.
  void FormClose();
  // Whether the network has data states other than the given one, and whether other states
  // derive from it; an error also answers true. With showMessage a finding is shown.
  bool HasOtherDataStates(int32_t stateId, bool showMessage);
  bool StateHasDependants(int32_t stateId, bool showMessage);
  // For a window switched to another data state: deep copies of the source's records.
  bool CopyDrawRecords(const TDrawRecordCollection &source);

  // A free sequence number for a new element of the kind; count is the number of elements
  // of the kind. 0 when none can be found (the error is shown).
  int32_t NextSequenceNumber(int32_t typecode, const THeaderCollection &headers, int32_t stateId, int &count);
  void CountElements(int32_t typecode, const THeaderCollection &headers, int32_t &firstFree, int &count);
  void GetTextCount(int &count, int32_t &nextSeqNo);
  // The diagram's largest x and y, plus a margin.
  QPoint GetExtent() const;

  // The file path of library n (1 or 2) of the network; empty when it has none. A bare name
  // lies in the network database folder.
  QString LibraryName(int n);
  static void GetLibraryNames(const QString &database, const QString &networkTable, QString &library1,
                              QString &library2);
  static void UpdateNetworkTable(const QString &database, const QString &networkTable, int n,
                                 const QString &fileName);

  void SaveViewingOptions();

  // The network-wide passes that derive what the element handlers cannot see one element at
  // a time. The load runs them in this order; scaling and the diagram window run some again.
  // None raises: each reports its own failure and leaves the records after the failing one
  // as they were.
  // Snaps a new network's branches and machines to their busbars, then puts every shown tap
  // changer, switch and protection device at its parent's end, its labels following it.
  void RepositionAttachedElements(THeaderCollection &headers, THotspotCollection &hotspots);
  // Fits each transformer's frame to its windings and rebuilds its hotspots.
  void SetTransformerPosition(THeaderCollection &headers, THotspotCollection &hotspots);
  // The first device at each place points along the end segment of the element it sits on.
  void OrientProtectionDevices(const THeaderCollection &headers);
  // Machines of the type code point along their last segment.
  void OrientMachines(int32_t typecode);
  // Once per saved network: each element's document-list level from its graphics row, its
  // library keys and those of its child rows. elements stands in TCIndex order and graphics
  // follows it; modified is set when a level was stored. What the load's pass gathered of
  // the rows, where given, stands in for reading them again.
  void RefreshDocumentFlags(TTable &elements, TTable &graphics, bool &modified, const THeaderCollection &headers,
                            TDocPassGathered *gathered = nullptr);
  // The document and withstand markers' hot spots of every element, from the flags as they stand.
  void SetMarkerHotspots(const THeaderCollection &headers, THotspotCollection &hotspots) const;
  // Each cable's withstand flag from its characteristic in the data state.
  void RefreshWithstandSymbols(TTable &elements, int32_t stateId);
  // Removes the window's links whose protection device has no drawn record.
  void DropStaleLinks(TProtLinkColl &links);
  // The second winding of a two-winding transformer takes the first winding's x and y.
  void AlignTransformerWindings();
  void RefreshSegments();
  void RefreshSegmentOfParent(const TDrawElementRec &rec);
  void RefreshSegmentAt(int index);
  // Circuit breakers show a trip unit when their row selects one.
  void SetCircuitBreakerTripUnitFlag(int32_t stateId, THeaderCollection &headers, THotspotCollection &hotspots);

  // Editing operations of the diagram windows. Each ends in a message when it fails and leaves
  // the window's collections and the tables as they were.
  // The model kind of the element's drawn record; -1 without one.
  int32_t GetElementKind(int32_t typecode, int32_t seqNo) const;
  // Protection links, stored as (type code, sequence number) pairs in the first 80 bytes of
  // the device row's EXTRADATA, at most ten per device.
  bool CheckLinkLimit(const TProtLinkColl &links, int32_t device);
  // A bus section, a plain switch or a breaker with a shunt trip can be tripped by a link.
  bool CheckShuntTrip(const TElementKeyRec &target);
  // Writes the device's links into its live row (elements in TCIndex order), applying a cached
  // table's updates at once; false when the row is missing or the write fails.
  bool StoreDeviceLinks(int32_t device, const TProtLinkColl &links, TTable &elements);
  bool AddLinkAndStore(TProtLinkColl &links, TTable &elements, int32_t device, int32_t element, int32_t elementType);
  bool RemoveLinkAndStore(TProtLinkColl &links, TTable &elements, int32_t device, int32_t element,
                          int32_t elementType);
  // Every link to the switch or bus section goes, and its devices' blobs are written again.
  bool RemoveLinksOfElement(const TElementKeyRec &key, TProtLinkColl &links, TTable &elements);
  // A link drawn from the element (a device chosen among those stacked at its place) enters
  // the add collection; key then names the device.
  bool BeginAddLink(const THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds, TElementKeyRec &key);
  bool BeginRemoveLink(const THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds,
                       TElementKeyRec &key);
  bool ShowLinksOfElement(const THeaderCollection &headers, TProtLinkColl &links, TElementKeyRec &key);
  // Ends the link drawn from start at the target; true when a link was stored or removed.
  bool CompleteAddLink(const THeaderCollection &headers, TProtLinkColl &links, TTable &elements,
                       const TElementLinkRec &start, const TElementKeyRec &target);
  bool CompleteRemoveLink(const THeaderCollection &headers, TProtLinkColl &links, TTable &elements,
                          const TElementLinkRec &start, const TElementKeyRec &target);
  // The first ten devices of the hits (relays only unless allKinds) into DevicePickList; the
  // number filled.
  int FillDevicePickList(const THitCollection &hits, bool allKinds);
  // 1 + the hit index of the first ticked entry; 1 when none is ticked.
  int PickListSelection(int count) const;
  // The relay at the place of the record that the user means; 0 when there is none (the
  // empty message shown) or the user cancels. Messages are of (2, 6000, number).
  int32_t ChooseProtectionDevice(int emptyMessage, int captionMessage, int promptMessage,
                                 const THeaderCollection &headers, const TDrawElementRec &place);
  // Where devices are stacked, asks which one the verb is for; key then names it. False when
  // the user cancels.
  bool SelectProtectionDevice(TElementKeyRec &key, const QString &verb, const THeaderCollection &headers);
  // Where devices are stacked at the place of key, the chooser asks which one is meant (ticked
  // first); key then names it. False when the user cancels.
  bool ChooseStackedDevice(TElementKeyRec &key, const THeaderCollection &headers, const QString &caption,
                          const QString &prompt);
  // Asks whether the element is to go (the verb is the command's word: "Delete", "Cut").
  bool ConfirmElementRemoval(TElementKeyRec &key, const THeaderCollection &headers, const QString &verb);
  // Deletes the element's rows, its records and the protection links of the switches that go
  // with it, in one apply of the data state's element, graphics and summary-results tables; a
  // failure leaves tables and collections as they were. Texts are retired in the text table.
  bool DeleteElement(int32_t stateId, const TElementKeyRec &key, THeaderCollection &headers,
                     THotspotCollection &hotspots, TProtLinkColl &links);
  // One element of a deletion inside the caller's cached updates of the data state's element
  // and graphics tables: its rows, its records and the links of the switches that go with it.
  // False when its handler refuses; raises when a link cannot be stored.
  bool DeleteElementRows(const TElementKeyRec &key, TTable &elements, TTable &graphics, THeaderCollection &headers,
                         THotspotCollection &hotspots, TProtLinkColl &links);
  // The same for a block of elements whose kinds retire their own rows only (RetiresOwnRowsOnly),
  // each table read once and written in one statement for the whole block. False, with nothing
  // written, when the rows of one cannot be found.
  bool DeleteBlockRows(const std::vector<TElementKeyRec> &keys, TTable &elements, TTable &graphics,
                       THeaderCollection &headers, THotspotCollection &hotspots, TProtLinkColl &links);
  // Placing new elements through a window's add collection. BeginAdd has the handler make
  // the element's records at the point and takes them into the drawn records and the window's
  // headers; EndAdd takes them out again (an addition given up).
  void BeginAdd(THeaderCollection &headers, TAddCollection &adds, const QPoint &point, const TElementKeyRec &key);
  // One placing click. A link being drawn is completed (true when it was stored or removed);
  // an element placed in steps is true once every entry is placed.
  bool DropAdd(int32_t stateId, THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds,
               TPlacingClick &click);
  void EndAdd(THeaderCollection &headers, TAddCollection &adds, THotspotCollection &hotspots);
  // The placed elements take their name; their segments join the network's, and the stored
  // study results go out of date unless the element is a protection device or a text.
  void NameNewElements(int32_t stateId, const QString &name, TAddCollection &adds, THotspotCollection &hotspots,
                       THeaderCollection &headers);
  // After an element's data form changed its row: the handler brings the records up to date; a
  // busbar rebuilds the voltage-level key. True when the diagram changed.
  bool AfterElementEdit(int32_t stateId, THeaderCollection &headers, const QString &name, const TElementKeyRec &key,
                        THotspotCollection &hotspots);
  // A new thickness of the busbar that heads the move collection; every element attached to
  // it (the collection's other entries) follows the bar's edge it meets, drawn on the canvas.
  void ChangeBusbarThickness(const THeaderCollection &headers, const TMoveCollection &moves, const QPoint &origin,
                             double zoom, QPainter &canvas, int32_t thickness);
  // Every row of the summary-results table out of date (STATUSCODE 1, CONTROL 1).
  static void MarkResultsOutOfDate(TTable &summary);
  void ScaleDiagram(THeaderCollection &headers, THotspotCollection &hotspots, double fx, double fy);

  // The progress display of the main window that holds this network; none by default.
  void SetProgress(TNetworkProgress *progress) { FProgress = progress; }
  TNetworkProgress *Progress() const { return FProgress; }

  std::unique_ptr<TViewingOptions> ViewingOptions;
  std::unique_ptr<TUserDefinedFieldMgr> UserDefinedFields;
  int32_t NetId;
  bool Loaded = false;
  std::unique_ptr<TVoltageLevels> VoltageLevels;
  // Shows VoltageLevels, which it refers to.
  std::unique_ptr<TNetworkKey_VoltageLevel> VoltageLevelKey;
  // One drawn record per element and text, created by the first load.
  std::unique_ptr<TDrawRecordCollection> DrawRecords;
  bool DatabaseErrors = false;
  std::unique_ptr<TSegmentColl> Segments;
  int32_t SlotIndex;
  std::array<TDevicePickEntry, 10> DevicePickList;
  QString NetworkName;
  // The diagram extent; the element handlers raise it while they load elements.
  QPoint Extent{1, 1};
  int32_t StepCount = 0;

private:
  void AddSwitchesGoingWith(const TElementKeyRec &key, const TElement &handler, const THeaderCollection &headers,
                            THitCollection &switches) const;
  void RemoveLinksOfSwitches(const THitCollection &switches, TProtLinkColl &links, TTable &elements);
  bool CheckLibraries(const QString &database, const QString &networkTable, const QString &elementTable,
                      bool &modified);
  bool CheckLibrary(const QString &database, const QString &networkTable, const QString &elementTable, int n,
                    const QString &name, bool &modified);
  void LoadTexts(THeaderCollection &headers, THotspotCollection &hotspots, TTable &texts, TTable &elements,
                 int32_t stateId);
  // The element row the cursor stands on; the graphics row chosen for a live element goes to
  // gathered, where given.
  void LoadElementRow(THeaderCollection &headers, TProtLinkColl &links, THotspotCollection &hotspots,
                      TTable &elements, TTable &graphics, TGraphicsRowWalk &graphicsRows, TDelElmColl &deleted,
                      TDocPassGathered *gathered);
  void MarkEmbeddedElement(TTable &elements, THeaderCollection &headers);
  // Headers, with the symbol hidden, of the tap changers, switches and protection devices
  // that have graphics but are missing from this data state.
  void AddHiddenHeaders(THeaderCollection &headers);
  void BuildSegments();
  TElementLinkRec *StartLink(TAddCollection &adds, const TElementKeyRec &key, int direction);
  bool BeginLink(const THeaderCollection &headers, TProtLinkColl &links, TAddCollection &adds, TElementKeyRec &key,
                 int direction);
  // The device and the switch or bus section a link drawn from start to target joins.
  bool LinkEnds(const THeaderCollection &headers, const TElementLinkRec &start, const TElementKeyRec &target,
                int32_t &device, TElementKeyRec &element);
  int32_t PickDevice(const THitCollection &hits, int count, const QString &caption, const QString &prompt);
  bool DeleteText(const TElementKeyRec &key, THeaderCollection &headers, THotspotCollection &hotspots);
  // The passes of a load, after the element rows are read.
  void RunLoadPasses(THeaderCollection &headers, TProtLinkColl &links, THotspotCollection &hotspots,
                     TTable &elements, TTable &graphics, bool &modified, int32_t stateId,
                     TDocPassGathered *gathered);
  // The routine for every drawn record of the type code, in sequence-number order.
  void ForEachOfKind(int32_t typecode, const std::function<void(TDrawElementRec &)> &routine) const;
  void RepositionAttached(TDrawElementRec &rec, TElementHeaderRec &header, THeaderCollection &headers,
                          THotspotCollection &hotspots);
  // Answers a data-state question from the network database's master network table.
  bool AskMasterTable(const std::function<bool(TTable &master)> &finding, int32_t stateId, int foundMessage,
                      int errorMessage, bool showMessage);
  bool HasWorkingStateOne() const;
  void StepProgress();

  TNetworkProgress *FProgress = nullptr;
  // Set while a deletion stores links inside its own apply.
  bool FKeepCachedUpdates = false;
};

// The main window's network slots 1 to 8 (at index slot - 1), which hold the open networks.
constexpr int NetworkSlotCount = 8;
std::array<std::unique_ptr<TNetwork>, NetworkSlotCount> &NetworkSlots();
