#pragma once

#include "protection/studies/PGBoxColl.h"

#include <QString>

#include <array>
#include <memory>

class TMsNetDeviceColl;
class TpgDiscriminationBoxColl;
class TpgGrid;
class TpgStandardDeviceSettingColl;
class TpgTextColl;

// What the user did on a grading graph, kept while the curve selection form is shown again
// to add or remove devices, so that the reopened graph looks the same.
class TpgCurveFormState {
public:
  TpgCurveFormState();
  ~TpgCurveFormState();
  TpgCurveFormState(const TpgCurveFormState &) = delete;
  TpgCurveFormState &operator=(const TpgCurveFormState &) = delete;

  void Clear();
  // Copies of the graph's boxes, texts and information boxes, its axes, units and settings.
  void Store(const TpgDiscriminationBoxColl &discriminationBoxes, const TpgTextColl &texts, const QString &graphName,
             int graphSeq, TpgGrid &grid, const TpgInfoBoxColl &infoBoxes, const std::array<double, 5> &loadLines,
             const std::array<double, 5> &faultLines);

  QString GraphName;
  int GraphSeq = 0;
  int EnhancedGrid = 0, ScientificUnits = 0;
  int LowestCurrentDecade = 0, HighestCurrentDecade = 0, LowestTimeDecade = 0, HighestTimeDecade = 0;
  std::array<double, 5> FaultLines{}, LoadLines{};
  std::unique_ptr<TpgDiscriminationBoxColl> DiscriminationBoxes;
  std::unique_ptr<TpgInfoBoxCopies> InfoBoxes;
  bool Held = false;
  std::unique_ptr<TpgStandardDeviceSettingColl> DeviceSettings;
  std::unique_ptr<TMsNetDeviceColl> MultiStageDevices;
  std::unique_ptr<TpgTextColl> Texts;
  double ReferencekV = 0;
};
