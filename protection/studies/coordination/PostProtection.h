#pragma once

#include "network/core/ElementColl.h"
#include "platform/base/Exception.h"
#include "protection/studies/coordination/ProtectionCbResultColl.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class QWidget;
class TDataSet;
class TNetDiagWin;
class TTable;
struct TpgGraphOpening;

// A protection device's element result at a stage: its status and its four result groups.
struct TDeviceStageRow {
  int32_t SeqNo = 0;
  int32_t Status = -1;
  std::array<double, 4> GroupStatus{};
  std::array<double, 4> GroupCurrent{};
  std::array<bool, 4> GroupFlag{};
  bool AnyGroupFlag() const { return GroupFlag[0] || GroupFlag[1] || GroupFlag[2] || GroupFlag[3]; }
  // Whether the device carries the highlight of the filter: 11 any group flag, otherwise the
  // status itself.
  bool MatchesFilter(int AFilter) const;
  // The current (A) of the largest group whose status code is the device's status; 0 without one.
  double StageCurrent() const;
};
TDeviceStageRow ReadDeviceStageRow(TDataSet &AElementResult);

// The twelve counters of a stage: devices of status 0 to 10, then devices with a group flag set.
using TStatusCounts = std::array<int, 12>;
constexpr int GroupFlagCounter = 11;
TStatusCounts CountStatuses(const std::vector<TDeviceStageRow> &ARows);
// The highest of 7, 6 and 5 that some device has; 7 when none has.
int DefaultStatusFilter(const TStatusCounts &ACounts);

// What the post-protection display needs of a protection device's element data.
struct TDeviceData {
  int32_t Subclass = 0;
  int32_t ParentTypeCode = 0;
  int32_t ParentSeqNo = 0;
  int32_t Busbar = 0;
  int32_t Key1Lib = 0;
  int32_t Key1Code = 0;
  // A trip unit's place on its breaker: 0 phase, 1 earth.
  int32_t ElemInd = 0;
  QString Name;
};

// The stepping over a protection study's stored results on a diagram window: the tables, the
// devices that carry the highlight and the status filter. A stability check's failure is the
// other kind (filter 20, stage 0).
class TPostProtection {
public:
  virtual ~TPostProtection();
  TPostProtection(const TPostProtection &) = delete;
  TPostProtection &operator=(const TPostProtection &) = delete;

  TNetDiagWin &Window() const { return FWindow; }
  int CurrentStage() const { return FCurrentStage; }
  int StatusFilter() const { return FStatusFilter; }
  const TElementColl &ShownDevices() const { return FShownDevices; }
  // The stage's device rows, read once for the stage.
  const std::vector<TDeviceStageRow> &StageRows() const { return FStageRows; }

  void SetStatusFilter(int AStatus);
  void ShowDevicesWithStatus();
  // The highlight of the filter's devices, redrawn when asked.
  void MarkHighlight(bool ARedraw);
  // An element clicked on the diagram: a breaker (6) or a protection device (11).
  virtual void ShowElementProperty(int ATypeCode, int ASeqNo);
  virtual void ShowControlPanel() = 0;
  // The element data of a protection device; raises EPostProtection without a row.
  const TDeviceData &DeviceData(int32_t ASeqNo);
  bool HasDeviceData(int32_t ASeqNo);
  // The trip units fitted to a switch.
  std::vector<int32_t> TripUnitsOf(int32_t ASwitchSeqNo);
  // The devices whose highlight a device carries: the parent switch of a trip unit, otherwise
  // every device at its place.
  std::vector<std::pair<int32_t, int32_t>> HighlightGroup(int32_t ADeviceSeqNo);
  // The devices at a device's place with a row of the filter's status at the current stage.
  std::vector<int32_t> MatchingDevicesAt(int32_t ADeviceSeqNo);

  // Opens the grading window on one device: the opening holds its instance for a multi-stage
  // device (the library key's subclass 40 or a trip unit's), its hit otherwise, at its busbar's
  // voltage, while open runs.
  void OpenDeviceGraph(int32_t ASeqNo, const std::function<void(TpgGraphOpening &)> &AOpen);

protected:
  explicit TPostProtection(TNetDiagWin *AWindow);
  virtual void ShowBreakerProperty(int32_t ASeqNo) = 0;
  virtual void ShowProtectionDeviceProperty(int32_t ASeqNo) = 0;
  // Reads the device rows of a stage (RECTYPE 0).
  std::vector<TDeviceStageRow> ReadStageRows(int AStage);
  void LoadStageRows(int AStage) { FStageRows = ReadStageRows(AStage); }
  void SetStageRows(std::vector<TDeviceStageRow> ARows) { FStageRows = std::move(ARows); }
  // Ors or clears a display flag of an element of the window.
  void SetGraphicFlag(int32_t ATypeCode, int32_t ASeqNo, int AFlag, bool ASet);
  const TDeviceStageRow *StageRow(int32_t ASeqNo) const;
  void CloseElementForms();
  void LoadDeviceData();
  // The study whose rows are read: the one the window shows.
  virtual int StudySeq() const;

  TTable &SummaryResults() { return *FSummaryResults; }
  TTable &ElementResults() { return *FElementResults; }

  int FNetworkId = 0;
  int FStateId = 0;
  int FCurrentStage = 0;
  int FStatusFilter = 0;
  TElementColl FShownDevices{10};

private:
  TNetDiagWin &FWindow;
  QString FBackupFile;
  std::unique_ptr<TTable> FSummaryResults;
  std::unique_ptr<TTable> FElementResults;
  std::unique_ptr<TTable> FElementData;
  std::vector<TDeviceStageRow> FStageRows;
  std::map<int32_t, TDeviceData> FDevices;
  bool FDevicesRead = false;
  std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<int32_t>> FPlaces;
};

class TFrm_PostProtControl;

// The post-protection study: the diagram steps through the stages of the protection study it
// shows, breakers opening, the devices of the chosen status highlighted, the sequence window
// and the results table in step.
class TPostProtectionStudy : public TPostProtection {
public:
  // Raises EPostProtection when a study exists or the study has no first stage.
  explicit TPostProtectionStudy(TNetDiagWin *AWindow);
  ~TPostProtectionStudy() override;

  int StageCount() const { return FStageCount; }
  const TStatusCounts &Counts() const { return FCounts; }
  QString DurationText() const { return FDurationText; }
  QString FinishTimeText() const { return FFinishTimeText; }
  // 0 the study did not say, 1 cleared, 2 not cleared.
  int FaultCleared() const { return FFaultCleared; }
  bool OperatedSwitchesShown() const { return FOperatedSwitches; }
  bool IsolatedReportAvailable() const { return FIsolatedReport; }
  const std::vector<TSwitchStateRec> &SwitchStates() const { return FSwitchStates; }
  const TElementColl &IsolatedElements() const { return FIsolated; }
  bool Printing() const { return FPrinting; }
  void SetPrinting(bool APrinting) { FPrinting = APrinting; }

  // Opens a stage; a stage without a summary row raises and changes nothing.
  void SetCurrentStage(int AStage);
  void ToggleOperatedSwitches();
  void ShowOperatedSwitches(bool AShow);
  void ShowFaultBox(bool AShow);
  bool IsFaultBoxShown() const;
  // The device's status and current (A) at the current stage.
  void GetDeviceStageResults(int32_t ASeqNo, double &AStatus, double &ACurrent);
  int GetStudySeq() const { return StudySeq(); }
  void ShowSequorWindow();
  void ShowWithstandReport();
  void ShowIsolatedElementReport();
  void ShowDeviceCharacteristics(QWidget *AOwner);
  void ShowControlPanel() override;
  // The current stage's switch states on the diagram, not redrawn.
  void ApplyStageSwitchStates();
  void HideControlPanel();
  void RestoreControlPanel();
  void ClearStatusMarks();

protected:
  void ShowBreakerProperty(int32_t ASeqNo) override;
  void ShowProtectionDeviceProperty(int32_t ASeqNo) override;

private:
  bool LocateStage(int AStage);
  void CountStages();
  void LoadSwitchStates();
  void SwitchOut(int32_t ATypeCode, int32_t ASeqNo, bool AOpen);
  void MarkOperatedDevices();
  void ShowOperatedSwitches(const TProtectionCbResultColl &AOperated, bool AShow);
  void ShowSingleDeviceGraph(int32_t ASeqNo);

  std::vector<TSwitchStateRec> FSwitchStates;
  bool FIsolatedReport = false;
  TStatusCounts FCounts{};
  int FStageCount = 0;
  double FDuration = 0;
  double FFinishTime = 0;
  QString FDurationText;
  QString FFinishTimeText;
  bool FPrinting = false;
  TElementColl FIsolated{2};
  int FFaultCleared = 0;
  bool FOperatedSwitches = true;
  std::array<bool, 8> FStatusChoice{};
};

// The one post-protection study of the program, if any.
TPostProtectionStudy *PostProtectionStudy();
// Makes the study for the window and shows its control panel; any failure frees what it made
// without a word.
void StartPostProtectionStudy(TNetDiagWin &AWindow);
// Frees the study, taken out of its variable first: its destruction leaves the results display,
// which comes back here and finds none. Without a study nothing happens.
void FreePostProtectionStudy();

// The post-protection study's reports that later parts of the program provide: the cable
// withstand report of the study's window.
using TWithstandReportOpener = std::function<void(TPostProtectionStudy &study)>;
void SetWithstandReportOpener(TWithstandReportOpener opener);

// The diagram window's hooks, menu commands, entries and restart of the post-protection study
// and of the stability check's failure.
void InstallPostProtection();
