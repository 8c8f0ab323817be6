#pragma once
// The settings of each study, read once from the rows that hold them before its run.

#include <QString>

#include <cstdint>

// The load flow's settings: the network's row and the data state's row of the network table.
struct TLoadFlowSettings {
  QString NetworkName;
  QString DataStateName;
  int32_t TxBaseVoltage = 0;  // 0 a winding's rating, 1 its tapped voltage
  float BasePowerMva = 0;
  float FrequencyHz = 0;
  int32_t IterationLimit = 0;
  int32_t AutoTap = 0;        // 0 off, 1 on, 2 fixed at the parent state's positions
  float PMultiplier = 0;
  float QMultiplier = 0;
  float Tolerance = 0;
  float OverloadFlag = 0;
  float BusLowerLimit = 0;
  float BusUpperLimit = 0;
  int32_t SlackVoltageFromPV = 0;
  int32_t RatingSelection = 1;  // 1 winter, 2 spring and autumn, 3 summer
};
