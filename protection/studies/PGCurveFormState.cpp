#include "protection/studies/PGCurveFormState.h"

#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgDiscriminationBox.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/PGText.h"

namespace {

constexpr int MostMultiStageDevices = 10;

} // namespace

TpgCurveFormState::TpgCurveFormState()
    : DiscriminationBoxes(std::make_unique<TpgDiscriminationBoxColl>()), InfoBoxes(std::make_unique<TpgInfoBoxCopies>()),
      DeviceSettings(std::make_unique<TpgStandardDeviceSettingColl>()),
      MultiStageDevices(std::make_unique<TMsNetDeviceColl>(MostMultiStageDevices)),
      Texts(std::make_unique<TpgTextColl>()) {
  Clear();
}

TpgCurveFormState::~TpgCurveFormState() = default;

void TpgCurveFormState::Clear() {
  Held = false;
  FaultLines.fill(0);
  LoadLines.fill(0);
  ReferencekV = 0;
  DiscriminationBoxes->Clear();
  InfoBoxes->Clear();
  Texts->Clear();
}

void TpgCurveFormState::Store(const TpgDiscriminationBoxColl &discriminationBoxes, const TpgTextColl &texts,
                              const QString &graphName, int graphSeq, TpgGrid &grid, const TpgInfoBoxColl &infoBoxes,
                              const std::array<double, 5> &loadLines, const std::array<double, 5> &faultLines) {
  Clear();
  DiscriminationBoxes->Assign(discriminationBoxes, nullptr);
  Texts->Assign(texts, nullptr);
  FaultLines = faultLines;
  LoadLines = loadLines;
  ScientificUnits = grid.AxisUnits;
  EnhancedGrid = grid.GridStyle;
  LowestCurrentDecade = grid.CurrentDecadeLow;
  HighestCurrentDecade = grid.CurrentDecadeHigh;
  LowestTimeDecade = grid.TimeDecadeLow;
  HighestTimeDecade = grid.TimeDecadeHigh;
  ReferencekV = grid.ReferencekV;
  GraphName = graphName;
  GraphSeq = graphSeq;
  grid.CollectStandardSettings();
  if (grid.Snapshot())
    DeviceSettings->Assign(*grid.Snapshot());
  if (grid.MultiStage())
    MultiStageDevices->AssignFrom(*grid.MultiStage());
  for (int i = 0; i < infoBoxes.Count(); ++i)
    InfoBoxes->AddCopy(*infoBoxes.GetInfoBox(i));
  Held = true;
}
