#pragma once

#include "arcflash/ArcFlashFaultColl.h"

#include <QByteArray>
#include <memory>
#include <unordered_map>
#include <vector>

class QLabel;
class QProgressBar;
class TArcFlashFaultColl_Main;
class TArcFlashGroundingThresholdColl;
class TStudyDiagramWindow;
class TTable;
class TTable_ED;
class TTable_ER;
class TqvMessagesLookupList;

// A busbar's element data as its fault reads it.
struct TArcFlashBusbarRow {
  QString Name, Description;
  int EquipmentType = 0, LimitedApproachOption = 0;
  double RatedKV = 0, GapMm = 0, WorkingDistanceMm = 0;
};

// A fault location bound to a busbar of the list's network and data state: its parameters
// come from the busbar's element data row, its grounding from the load flow's single-phase
// fault level.
class TArcFlashFault_Main : public TArcFlashFault {
public:
  static constexpr int ResultSize = 12;

  TArcFlashFault_Main(TArcFlashFaultColl_Main &AOwner, int32_t ASeqNo);
  int32_t SeqNo() const { return FSeqNo; }
  // False when the busbar has no element data row; nothing else is then set.
  bool Found() const { return FFound; }
  void SetGroundingFromLoadflow();
  // The three 12-byte results at the running position; loading calculates the fault.
  void LoadResults(const QByteArray &ABlob, int &APosition);
  void WriteResults(QByteArray &ABlob, int &APosition) const;

private:
  TArcFlashFaultColl_Main &FMainOwner;
  int32_t FSeqNo;
  bool FFound = false;
};

// The fault list of a diagram window's network and data state, stored in the study's
// set-up (SS) row and its results in the summary-results (SR) row.
class TArcFlashFaultColl_Main : public TArcFlashFaultColl {
public:
  static constexpr int ResultRecordSize = 4 + 3 * TArcFlashFault_Main::ResultSize;

  // The thresholds are those of the window's network, made by the caller.
  TArcFlashFaultColl_Main(TStudyDiagramWindow *AWindow, std::unique_ptr<TArcFlashGroundingThresholdColl> AThresholds);
  ~TArcFlashFaultColl_Main() override;

  void Clear() override;
  void Delete(int AIndex) override;
  void LoadFrequency();
  // Lists the busbar when it exists, is rated at 0.208 kV or more and is not listed yet.
  void AddBusbar(int32_t ASeqNo);
  // Lists many busbars as AddBusbar lists each, in one pass over the tables, the list
  // sorted once.
  void AddBusbars(const std::vector<int32_t> &ASeqNos);
  TArcFlashFault_Main *FindBySeqNo(int32_t ASeqNo) const;
  void RefreshGrounding();

  bool IncludeMotors() const { return FIncludeMotors; }
  void SetIncludeMotors(bool AValue) { FIncludeMotors = AValue; }
  bool DisconnectShunts() const { return FDisconnectShunts; }
  void SetDisconnectShunts(bool AValue) { FDisconnectShunts = AValue; }
  int ReactanceOption() const { return FReactanceOption; }
  void SetReactanceOption(int AValue) { FReactanceOption = AValue; }
  bool ApplyReactanceOptionToSimpleModel() const { return FApplyToSimpleModel; }
  void SetApplyReactanceOptionToSimpleModel(bool AValue) { FApplyToSimpleModel = AValue; }
  TArcFlashGroundingThresholdColl &GroundingThresholds() const { return *FThresholds; }
  TStudyDiagramWindow &Window() const { return *FWindow; }

  // Both write into the current row, put in edit state; the caller posts.
  void SaveToSetup(TTable &ASetup) const;
  void SaveResults(TTable &AResults) const;
  void LoadFromSetup(TTable &ASetup, TTable *AResults, QLabel *AStatus, QProgressBar *AProgress);

  // The tables and type names the faults read, opened once for the list.
  TTable_ED &ElementData();
  TTable_ER &LoadflowResults();
  QString EquipmentTypeText(int AType);
  // The busbar's element data row (false when it has none) and its load flow's single-phase
  // fault level in kA (false when there is none). A pass over many busbars reads each table
  // whole once instead of searching it for every busbar.
  bool ReadBusbarRow(int32_t ASeqNo, TArcFlashBusbarRow &ARow);
  bool ReadSinglePhaseKA(int32_t ASeqNo, double &AKA);
  // While a stored study's busbars are listed their grounding waits for its thresholds.
  bool GroundingDeferred() const { return FGroundingDeferred; }

private:
  // While a pass lasts the element and load-flow tables stay open between busbars, and the
  // busbars added wait beside the list, found by sequence number, until its end sorts them in.
  class TReadPass {
  public:
    // ABusbars: how many busbars the pass reads, when known.
    explicit TReadPass(TArcFlashFaultColl_Main &AList, size_t ABusbars = 0);
    ~TReadPass();
    TReadPass(const TReadPass &) = delete;
    TReadPass &operator=(const TReadPass &) = delete;

  private:
    TArcFlashFaultColl_Main &FList;
  };
  void EndReadPass();
  void ReadWholeRows(TTable_ED &AElementData);
  void ReadWholeLevels(TTable_ER &ALoadflowResults);
  void LoadResultsBlob(const QByteArray &ABlob, QProgressBar *AProgress);

  TStudyDiagramWindow *FWindow;
  std::unique_ptr<TArcFlashGroundingThresholdColl> FThresholds;
  bool FIncludeMotors = true;
  bool FDisconnectShunts = true;
  int FReactanceOption = 1;
  bool FApplyToSimpleModel = false;
  std::unordered_map<int32_t, TArcFlashFault_Main *> FBySeqNo;
  int FReadPasses = 0;
  std::vector<std::unique_ptr<TArcFlashFault>> FPending;
  std::unique_ptr<TTable_ED> FElementData;
  std::unique_ptr<TTable_ER> FLoadflowResults;
  std::unique_ptr<TqvMessagesLookupList> FEquipmentTypes;
  // The rows of the tables read whole for the pass, by busbar; a row whose values do not read
  // as numbers is searched and read as a single busbar's is, to report the same error.
  struct TWholeRow {
    bool Readable = true;
    TArcFlashBusbarRow Row;
  };
  struct TWholeLevel {
    bool Readable = true;
    double KA = 0;
  };
  size_t FPassBusbars = 0;
  bool FRowsChosen = false, FLevelsChosen = false;
  bool FGroundingDeferred = false;
  std::unique_ptr<std::unordered_map<int32_t, TWholeRow>> FWholeRows;
  std::unique_ptr<std::unordered_map<int32_t, TWholeLevel>> FWholeLevels;
};
