#pragma once

#include "engines/galdric/GaldricRecords.h"
#include "protection/studies/coordination/ProtectionEngine.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// A device as a recording protection engine was given it.
struct TRecordedDevice {
  QString Entry;
  int32_t SeqNo = 0;
  QString Name;
  int32_t Links = 0;
  bool FirstCurve = false;
  bool SecondCurve = false;
  int32_t StageFlags = 0;
};

// What a recording protection engine hands out and what it was told, shared with the test,
// which keeps it after the study has freed the engine. Every engine made for one test shares it.
struct TRecordedProtectionRun {
  QStringList Calls;
  std::vector<TRecordedDevice> Loaded;
  int EnginesMade = 0;
  // The entries ("LoadStdRelay", "GetFuseResult", ...) that answer with a code of their own.
  QMap<QString, int32_t> Failing;
  int32_t StabilityResult = 0;
  // The stages a fault takes: OperateDevicesAndCbs reports another while fewer have run.
  int Stages = 1;
  galdric::TSummaryResultRec Summary{};
  galdric::TStageInfoRec StageInfo{};
  // Stage by stage in place of the two above, when given (the last repeats).
  std::vector<galdric::TSummaryResultRec> StageSummaries;
  std::vector<galdric::TStageInfoRec> StageInfos;
  // The set-up and arc-flash records given, in order.
  std::vector<galdric::TProtSetupRec> Setups;
  std::vector<galdric::TArcFlashDataRec> ArcFlashRecords;
  std::vector<galdric::TDeviceResultRec> Relays;
  std::vector<galdric::TNonIdmtResultRec> Fuses;
  std::vector<galdric::TBusbarResultRec> Busbars;
  std::vector<galdric::TBranchResultRec> Lines;
  std::vector<galdric::TTxResultRec> Transformers;
  std::vector<galdric::TCableResultRec> Cables;
  std::vector<galdric::TOperatedCbRec> OperatedCbs;
  std::set<int32_t> IsolatedBusbars;
  std::array<QString, 4> FileNames;
  QString SettingListing, SettingCsv;
};

// An engine in the test's own process: it records each call, hands out the records it was
// given stage after stage, then nil.
class TRecordingProtectionEngine : public TProtectionEngine {
public:
  explicit TRecordingProtectionEngine(std::shared_ptr<TRecordedProtectionRun> run) : FRun(std::move(run)) {
    ++FRun->EnginesMade;
  }

  void PassLoadflowResults() override { FRun->Calls << QStringLiteral("PassTDFBlock"); }
  int32_t LoadExtraDll(const char (&)[200], int32_t, int32_t) override { return Answer("LoadExtraDll"); }
  int32_t LoadStdRelay(const galdric::TStdRelayRec &r) override { return Loaded("LoadStdRelay", r.Head); }
  int32_t LoadEquRelay(const galdric::TEquRelayRec &r) override { return Loaded("LoadEquRelay", r.Head); }
  int32_t LoadMpRelay(const galdric::TMpRelayRec &r) override {
    TRecordedDevice d = Device("LoadMpRelay", r.Head.Seqno, r.Head.ElementName);
    d.Links = r.Head.LinkCount;
    d.StageFlags = r.Head.StageFlags;
    d.FirstCurve = r.FirstCurve != nullptr;
    d.SecondCurve = r.SecondCurve != nullptr;
    FRun->Loaded.push_back(d);
    return Answer("LoadMpRelay");
  }
  int32_t LoadMsRelay(const galdric::TMsRelayRec &r) override {
    TRecordedDevice d = Device("LoadMsRelay", r.Seqno, r.ElementName);
    d.Links = r.LinkCount;
    FRun->Loaded.push_back(d);
    return Answer("LoadMsRelay");
  }
  int32_t LoadTripUnit(const galdric::TTripUnitRec &r) override {
    FRun->Loaded.push_back(Device("LoadTripUnit", r.Seqno, r.ElementName));
    return Answer("LoadTripUnit");
  }
  int32_t LoadNonIdmtDevice(int kind, const galdric::TNonIdmtDeviceRec &r) override {
    const QString entry = QStringLiteral("LoadNonIdmt%1").arg(kind);
    TRecordedDevice d = Device(entry, r.Seqno, r.ElementName);
    d.FirstCurve = r.Curve != nullptr;
    FRun->Loaded.push_back(d);
    return Answer(entry);
  }
  int32_t LoadArcFlashData(const galdric::TArcFlashDataRec &r) override {
    FRun->ArcFlashRecords.push_back(r);
    return Answer("LoadArcFlashData");
  }
  int32_t LoadWithstandCurves() override { return Answer("LoadWithstandCurves"); }
  int32_t GetSettingData(QString &listing, QString &csv) override {
    listing = FRun->SettingListing;
    csv = FRun->SettingCsv;
    return Answer("GetSettingData");
  }
  int32_t StabilityCheck(int32_t &result) override {
    result = FRun->StabilityResult;
    return Answer("StabilityCheck");
  }
  int32_t SetupCalculation(const galdric::TProtSetupRec &r) override {
    FRun->Setups.push_back(r);
    FStage = 0;
    return Answer("SetupCalculation");
  }
  int32_t ChangeImpedance(int32_t seqNo, float first, float second) override {
    return Answer(QStringLiteral("ChangeImpedance %1 %2 %3").arg(seqNo).arg(first).arg(second));
  }
  int32_t ZoneSystem() override { return Answer("ZoneSystem"); }
  int32_t PerformFaultCalculation() override {
    ++FStage;
    FNext.clear();
    return Answer("PerformFaultCalculation");
  }
  int32_t CalculateOperatingTimes() override { return Answer("CalculateOperatingTimes"); }
  int32_t CalculateWithstand() override { return Answer("CalculateWithstand"); }
  int32_t GetSummaryResults(galdric::TSummaryResultRec *&r) override {
    r = FRun->StageSummaries.empty() ? &FRun->Summary : &Staged(FRun->StageSummaries);
    return Answer("GetSummaryResults");
  }
  int32_t GetStageInformation(galdric::TStageInfoRec *&r) override {
    r = FRun->StageInfos.empty() ? &FRun->StageInfo : &Staged(FRun->StageInfos);
    return Answer("GetStageInformation");
  }
  int32_t GetDeviceResult(int kind, galdric::TDeviceResultRec *&r) override {
    if (kind == 4)
      return Next("GetRelayResult", FRun->Relays, r);
    r = nullptr;
    return Answer("GetTripUnitResult");
  }
  int32_t GetNonIdmtResult(int kind, galdric::TNonIdmtResultRec *&r) override {
    if (kind == 11)
      return Next("GetFuseResult", FRun->Fuses, r);
    r = nullptr;
    return Answer(QStringLiteral("GetNonIdmtResult %1").arg(kind));
  }
  int32_t GetOperatedCb(galdric::TOperatedCbRec *&r) override { return Next("GetOperatedCb", FRun->OperatedCbs, r); }
  int32_t GetBusbarResult(galdric::TBusbarResultRec *&r) override { return Next("GetBusbarResult", FRun->Busbars, r); }
  int32_t GetBranchResult(int typeCode, galdric::TBranchResultRec *&r) override {
    if (typeCode == 2)
      return Next("GetLineResult", FRun->Lines, r);
    r = nullptr;
    return Answer("GetSeriesElementResult");
  }
  int32_t GetCableResult(galdric::TCableResultRec *&r) override { return Next("GetCableResult", FRun->Cables, r); }
  int32_t GetTxResult(galdric::TTxResultRec *&r) override { return Next("GetTxResult", FRun->Transformers, r); }
  int32_t GetOnePortResult(int typeCode, galdric::TOnePortResultRec *&r) override {
    r = nullptr;
    return Answer(QStringLiteral("GetOnePortResult %1").arg(typeCode));
  }
  int32_t GetNeutralEarthResult(galdric::TNeutralEarthResultRec *&r) override {
    r = nullptr;
    return Answer("GetNeutralEarthResult");
  }
  int32_t OperateDevicesAndCbs(int32_t &another) override {
    another = FStage < FRun->Stages ? 1 : 0;
    return Answer("OperateDevicesAndCbs");
  }
  int32_t GetFileNames(std::array<QString, 4> &names) override {
    names = FRun->FileNames;
    return Answer("GetFileNames");
  }
  void CloseFilesAndArrays() override { FRun->Calls << QStringLiteral("CloseFilesAndArrays"); }
  void RestoreConnectivity() override { FRun->Calls << QStringLiteral("RestoreConnectivity"); }
  bool GetElementIsolated(int32_t seqNo, int32_t) override { return FRun->IsolatedBusbars.count(seqNo) > 0; }
  void CleanUp() override { FRun->Calls << QStringLiteral("CalculationCleanUp"); }

private:
  static TRecordedDevice Device(const QString &entry, int32_t seqNo, const char (&name)[galdric::NameWidth]) {
    TRecordedDevice d;
    d.Entry = entry;
    d.SeqNo = seqNo;
    d.Name = QString::fromLatin1(name, galdric::NameWidth).trimmed();
    return d;
  }
  int32_t Loaded(const char *entry, const galdric::TRelayHead &head) {
    TRecordedDevice d = Device(QLatin1String(entry), head.Seqno, head.ElementName);
    d.Links = head.LinkCount;
    d.StageFlags = head.StageFlags;
    FRun->Loaded.push_back(d);
    return Answer(QLatin1String(entry));
  }
  int32_t Answer(const QString &entry) {
    FRun->Calls << entry;
    const QString name = entry.section(QLatin1Char(' '), 0, 0);
    return FRun->Failing.value(entry, FRun->Failing.value(name, 0));
  }
  template <class T> T &Staged(std::vector<T> &records) const {
    return records[std::min<size_t>(size_t(std::max(FStage, 1) - 1), records.size() - 1)];
  }
  // Hands out the records of a kind one by one in a stage, then nil.
  template <class T> int32_t Next(const char *entry, std::vector<T> &records, T *&r) {
    size_t &next = FNext[QLatin1String(entry)];
    r = next < records.size() ? &records[next++] : nullptr;
    return Answer(QLatin1String(entry));
  }

  std::shared_ptr<TRecordedProtectionRun> FRun;
  int FStage = 0;
  std::map<QString, size_t> FNext;
};

// While it lives, every protection engine made is a recording one sharing the run.
class TRecordingProtectionEngineBinding {
public:
  explicit TRecordingProtectionEngineBinding(std::shared_ptr<TRecordedProtectionRun> run) {
    SetProtectionEngineFactory([run](TElementStudyContext &) { return std::make_unique<TRecordingProtectionEngine>(run); });
  }
  ~TRecordingProtectionEngineBinding() { SetProtectionEngineFactory({}); }
  TRecordingProtectionEngineBinding(const TRecordingProtectionEngineBinding &) = delete;
  TRecordingProtectionEngineBinding &operator=(const TRecordingProtectionEngineBinding &) = delete;
};
