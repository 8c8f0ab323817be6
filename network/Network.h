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
#include <utility>

class TNetworkKey_VoltageLevel;
class TSegmentColl;
class TTable;
class THotspotCollection;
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
class TNetworkProgress {
public:
  virtual ~TNetworkProgress() = default;
  virtual void Start(const QString &caption, int steps) = 0;
  virtual void Step() = 0;
  virtual void End() = 0;
};

// Lets the user choose another library in place of one that cannot be found: given the
// database, the network table and the library number (1 or 2), it fills the chosen folder
// (with its trailing separator) and file name and returns true, or false when the user
// cancels.
using TLibraryReselector = std::function<bool(const QString &database, const QString &networkTable, int number,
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

  // The progress display of the main window that holds this network; none by default.
  void SetProgress(TNetworkProgress *progress) { FProgress = progress; }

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
  bool CheckLibraries(const QString &database, const QString &networkTable, bool &modified);
  bool CheckLibrary(const QString &database, const QString &networkTable, int n, const QString &name,
                    bool &modified);
  void LoadTexts(THeaderCollection &headers, THotspotCollection &hotspots, TTable &texts, TTable &elements,
                 int32_t stateId);
  void LoadElementRow(THeaderCollection &headers, TProtLinkColl &links, THotspotCollection &hotspots,
                      TTable &elements, TTable &graphics, std::set<std::pair<int32_t, int32_t>> &deleted);
  void MarkEmbeddedElement(TTable &elements, THeaderCollection &headers);
  // Headers, with the symbol hidden, of the tap changers, switches and protection devices
  // that have graphics but are missing from this data state.
  void AddHiddenHeaders(THeaderCollection &headers);
  void BuildSegments();
  // Answers a data-state question from the network database's master network table.
  bool AskMasterTable(const std::function<bool(TTable &master)> &finding, int32_t stateId, int foundMessage,
                      int errorMessage, bool showMessage);
  bool HasWorkingStateOne() const;
  void StepProgress();

  TNetworkProgress *FProgress = nullptr;
};

// The main window's network slots 1 to 8 (at index slot - 1), which hold the open networks.
constexpr int NetworkSlotCount = 8;
std::array<std::unique_ptr<TNetwork>, NetworkSlotCount> &NetworkSlots();
