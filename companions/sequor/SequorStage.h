#pragma once

#include <QStringList>

#include <memory>
#include <vector>

class TQuery_ER;
class TQuery_SR;
class TSequorResultColl;

// One stage of a protection study's fault clearance: its duration, its finish time, whether it
// cleared the fault, and the devices that operated and the breakers that opened in it.
class TSequorStage {
public:
  TSequorStage(int ANetID, int AStateID, int AStudySeq);
  ~TSequorStage();

  // Fills the stage from the summary row the query stands on and reads its events.
  void Load(TQuery_ER &AQuery_ER, TQuery_SR &AQuery_SR);

  int Number() const { return fNumber; }
  double Duration() const { return fDuration; }
  double ElapsedTime() const { return fElapsedTime; }
  bool FaultCleared() const { return fFaultCleared; }
  const TSequorResultColl &OpResultColl() const { return *fOpResultColl; }
  // The stage's events as one text: the operated devices, the opened breakers, the clearance.
  QString Information() const;

  const int NetID;
  const int StateID;
  const int StudySeq;

private:
  int fNumber = 0;
  double fDuration = 0;
  double fElapsedTime = 0;
  bool fFaultCleared = false;
  std::unique_ptr<TSequorResultColl> fOpResultColl;
};

// The stages of one protection co-ordination study, in stage order from stage 1 up to the
// first stage number without a summary row.
class TSequorStageColl {
public:
  // More stages than this are taken for a fault in the stored results.
  static constexpr int MaxStages = 1000;

  TSequorStageColl();
  ~TSequorStageColl();

  // Replaces the stages with those of the study. A failure keeps the stages read before it.
  void Load(int ANetID, int AStateID, int AStudySeq);
  void Clear();

  const std::vector<std::unique_ptr<TSequorStage>> &Stages() const { return fStages; }
  int Count() const { return int(fStages.size()); }
  // The stage numbers as texts, one per stage.
  const QStringList &Numbers() const { return fNumbers; }

private:
  void LoadStages(int ANetID, int AStateID, int AStudySeq);

  std::unique_ptr<TQuery_SR> Query_SR;
  std::unique_ptr<TQuery_ER> Query_ER;
  std::vector<std::unique_ptr<TSequorStage>> fStages;
  QStringList fNumbers;
};
