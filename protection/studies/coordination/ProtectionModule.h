#pragma once

#include "engines/galdric/GaldricRecords.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TDataSet;
class TElementColl;
class TElementStudyContext;
class TNetLibrary;
class TProtLinkColl;
class TProtectionDataFile;
class TProtectionEngine;
class TStudyResultWriter;
class TTable;
class TTable_ED;
struct TProtectionDeviceRow;

// The program-wide switch that skips the stability check: set by a protection study opened from
// the fault survey, cleared when its module is freed.
bool &SkipStabilityCheck();

// Drives the protection engine through a protection run: loads the network's protection
// devices into it (or replays them from the protection data file), checks their stability under
// load, sets it up for one fault, runs the fault stage by stage and stores each stage's device
// and element results in the study's element-result rows. Every engine error code raises
// ECalculationModule with the call's context and the code.
class TProtectionModule {
public:
  static constexpr int ProtectionStudyType = 5;

  // The element-result table and the writer are the study's; links are the diagram's
  // protection links (none: no device operates anything).
  TProtectionModule(TElementStudyContext &study, TTable &elementResults, TStudyResultWriter &writer,
                    const TProtLinkColl *links);
  // Clears the skip switch; a data file still being written is left without its trailer.
  ~TProtectionModule();
  TProtectionModule(const TProtectionModule &) = delete;
  TProtectionModule &operator=(const TProtectionModule &) = delete;

  // Loads every live protection device in service. Devices the engine cannot model (an unknown
  // kind, a trip unit whose switch is missing) are listed in the calculation window and the user
  // asked once whether to go on; No raises EStudyAbort.
  void LoadProtectionData();
  // After the load: the stability check, its device rows stored at study 0, stage 0.
  void CheckStability();
  bool StabilityPassed() const { return FStabilityPassed; }

  void SetUpCalculation(const galdric::TProtSetupRec &setup, bool applyToSimpleModel);
  int32_t LoadArcFlashData(const galdric::TArcFlashDataRec &record);
  void LoadWithstandCurves();
  void CalculateWithstand();
  void GetSettingData(QString &listing, QString &csv);
  const galdric::TSummaryResultRec *GetSummaryResults();
  const galdric::TStageInfoRec *GetStageInformation();
  // The next breaker the stage operated, null at the end.
  const galdric::TOperatedCbRec *GetOperatedCb();
  // The stage's next fuse result, null at the end.
  const galdric::TNonIdmtResultRec *GetFuseResult();
  // The stage's next result of a relay (4) or trip unit (17), null at the end.
  const galdric::TDeviceResultRec *GetDeviceResult(int kind);
  // The stage's next result of a fuse-type kind (11 to 16), null at the end.
  const galdric::TNonIdmtResultRec *GetNonIdmtResult(int kind);
  const galdric::TCableResultRec *GetCableResult();
  // The fuse-type kinds in the order a stage's results are fetched.
  static std::span<const int32_t> NonIdmtResultKinds();
  // True while another stage follows.
  bool OperateDevicesAndCbs();
  std::array<QString, 4> GetFileNames();
  void CloseFilesAndArrays();
  void RestoreConnectivity();
  // Runs the next stage of the fault.
  void RunStage();
  int Stage() const { return FStage; }
  // Fetches and stores the current stage's results under the study and control value given.
  void StoreStageResults(int studySeq, int control);
  // The busbars the engine reports isolated, as (1, sequence number).
  void GetIsolatedBusbars(TElementColl &busbars);
  // Lets the engine free what the run allocated.
  void CleanUp();

  // The engine's connection flags of an element's two end indicators (-1: no second end).
  static int32_t ConnectionFlags(int32_t first, int32_t second);

  TProtectionDataFile &DataFile() { return *FDataFile; }
  // Raises ECalculationModule for an engine code other than 0, with the call's context.
  void CheckError(int32_t code, const QString &context) { Check(code, context); }

private:
  void Check(int32_t code, const QString &context);
  void CreateEngine();
  void StartLoad();
  void LoadExtraDll();
  bool ReplayDataFile();
  void LoadFresh();
  void CheckCircuitBreakers();
  void LoadDevice(int32_t kind);
  void LoadStdRelay();
  void LoadEquRelay();
  void LoadMpRelay();
  void LoadMsRelay();
  void LoadTripUnit();
  void LoadNonIdmtDevice(int32_t kind);
  TNetLibrary &LocateDeviceKey(const TProtectionDeviceRow &device);
  // Hands the record to the engine and the data file, then checks the engine's answer.
  template <class TRec>
  void PassDevice(const TRec &record, int32_t (TProtectionEngine::*load)(const TRec &),
                  void (TProtectionDataFile::*write)(const TRec &), const QString &context);
  template <class TRec>
  void LoadRelay(TRec (*build)(TDataSet &, TDataSet &, TDataSet &, int32_t, std::span<galdric::TProtLinkRec>),
                 int32_t (TProtectionEngine::*load)(const TRec &), void (TProtectionDataFile::*write)(const TRec &),
                 const char *context);
  std::vector<galdric::TProtLinkRec> GetProtectionLinks(int32_t deviceSeq);
  galdric::TMpCurveRec GetMpCurveData(int library, int32_t keyCode, float setting, const QString &deviceName);
  std::array<float, 2> GetCurveSettingRange(int library, int32_t keyCode);
  void ChangeMachineImpedances(int option, bool applyToSimpleModel);
  void StoreTransformerResult(const galdric::TTxResultRec &record);
  void StartProgress(int steps, const char *caption);
  void StepProgress();

  TElementStudyContext &FStudy;
  TTable &FElementResults;
  TStudyResultWriter &FWriter;
  const TProtLinkColl *FLinks;
  std::unique_ptr<TProtectionEngine> FEngine;
  std::unique_ptr<TProtectionDataFile> FDataFile;
  std::unique_ptr<TTable_ED> FBreakers;
  bool FStabilityPassed = false;
  bool FReplayed = false;
  int FStage = 0;
  int32_t FFaultedTypeCode = 0;
  int32_t FFaultedSeqNo = 0;
  int FProgress = 0;
  // What the load left out, for the calculation window and the question.
  QStringList FLeftOut;
};
