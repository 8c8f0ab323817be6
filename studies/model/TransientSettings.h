#pragma once
// The transient stability study's settings: its set-up row, with the output times and the
// branches whose flows are listed.

#include <QString>

#include <cstdint>
#include <vector>

struct TTransientBranch {
  int32_t SeqNo = 0;
  int32_t TypeCode = 0;
};

struct TTransientSettings {
  QString StudyTitle;
  float EndTime = 0;       // s
  float InitialStep = 0;   // s
  int32_t IntVal1 = 0;     // passed as stored (0 as created)
  float MaxStep = 0;       // s
  int32_t ReferenceMachine = 0;
  int32_t ReactanceOption = 0;  // synchronous machines; below 1 the engine is sent 2
  float IndMachineVoltageThreshold = 0;  // pu
  float ConvergenceTolerance = 0;
  int32_t MaxIterations = 0;
  int32_t OutputOption = 0;    // 3 and 5 list the output times
  int32_t PrintSteps = 0;
  int32_t OutputTimeCount = 0;
  int32_t WriteInputData = 0;  // 1 yes
  int32_t WriteBusbarVoltages = 0;
  int32_t WriteBranchFlows = 0;
  std::vector<float> OutputTimes;  // s, in the order of the times list
  std::vector<TTransientBranch> Branches;
};
