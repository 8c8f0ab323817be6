#pragma once

#include "foundation/ProgramSettings.h"
#include "protection/models/core/Curve.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/MsSetting.h"

#include <cmath>
#include <memory>
#include <vector>

// IEC 60255-151 standard inverse: t = TMS x 0.14 / ((I / Is)^0.02 - 1).
inline double IecStandardInverseTime(double current, double pickup, double tms) {
  return tms * 0.14 / (std::pow(current / pickup, 0.02) - 1);
}

// One stage of a library device made in memory: its curve, its allowed current settings
// (multiples of the device rating) and time settings, and where its pick-up comes from.
struct TMsStageSpec {
  QString Name;
  int CurveType = ctIecSI;
  int PickupSource = MsPickupDevice;
  float CsMin = 0.5f, CsMax = 2.5f, CsStep = 0.1f, CsDefault = 1.0f;
  float TsMin = 0.05f, TsMax = 1.0f, TsStep = 0.05f, TsDefault = 0.1f;
  // Replaces the current-setting range by a list of values when not empty.
  std::vector<float> CsValues;
  float OperateTime = 0.05f; // of an instantaneous curve
  int Curves = 1;
  bool CanBeDisabled = true;
  float MaxMultiple = 20;
};

inline void AddLibraryStage(TMsDevice &device, const TMsStageSpec &spec) {
  auto *stage = static_cast<TMsStage *>(device.Stages().AddNew());
  stage->Name = spec.Name;
  stage->PickupSource = spec.PickupSource;
  stage->CanBeDisabled = spec.CanBeDisabled;
  for (int c = 0; c < spec.Curves; ++c) {
    auto *curve = static_cast<TMsCurve *>(stage->Curves().AddNew());
    curve->Name = spec.Name + QStringLiteral(" curve ") + QString::number(c + 1);
    curve->SetCurveType(spec.CurveType);
    if (spec.CurveType == ctInstantaneous)
      static_cast<TCurve_Instantaneous &>(curve->Curve()).SetOperateTime(spec.OperateTime);
    else if (spec.CurveType >= ctIecSI && spec.CurveType <= ctEquation)
      curve->Curve().SetMaxMultiple(spec.MaxMultiple);
    if (spec.CsValues.empty()) {
      static_cast<TMsSetting_1 &>(curve->CurrentSetting()).SetRange(spec.CsMin, spec.CsMax, spec.CsStep);
    } else {
      curve->SetCurrentSettingType(mstUneven);
      static_cast<TMsSetting_Uneven &>(curve->CurrentSetting()).SetValues(spec.CsValues);
    }
    curve->CurrentSetting().SetDefaultValue(spec.CsDefault);
    static_cast<TMsSetting_1 &>(curve->TimeSetting()).SetRange(spec.TsMin, spec.TsMax, spec.TsStep);
    curve->TimeSetting().SetDefaultValue(spec.TsDefault);
  }
  stage->DefaultCurve = 0;
}

template <class TLibrary = TMsDevice_Relay>
std::unique_ptr<TLibrary> MakeLibraryDevice(const std::vector<TMsStageSpec> &stages, bool interlockingCanBeChanged = true) {
  auto device = std::make_unique<TLibrary>();
  device->InterlockingCanBeChanged = interlockingCanBeChanged;
  for (const TMsStageSpec &spec : stages)
    AddLibraryStage(*device, spec);
  return device;
}

// A relay placed in a network over a library device made in memory, with its CT rating.
inline std::unique_ptr<TMsNetDevice_Relay> MakeNetRelay(const std::vector<TMsStageSpec> &stages, float rating = 100,
                                                        bool interlockingCanBeChanged = true) {
  auto relay = std::make_unique<TMsNetDevice_Relay>();
  relay->ElementName = QStringLiteral("R1");
  relay->SetAllowStageDisable(true);
  relay->SetupFromLibraryDevice(MakeLibraryDevice(stages, interlockingCanBeChanged));
  relay->SetRating(rating);
  relay->CalculateCharacteristic2();
  return relay;
}

// The three-stage overcurrent relay the tests share: an IEC standard-inverse stage, a second
// one whose current settings are a list, and an instantaneous high-set.
inline std::vector<TMsStageSpec> ThreeStageRelaySpec() {
  TMsStageSpec inverse{QStringLiteral("I>")};
  inverse.CsMin = 0.05f;
  inverse.CsMax = 10;
  inverse.CsStep = 0.05f;
  TMsStageSpec listed{QStringLiteral("I>>")};
  listed.CsValues = {1.0f, 1.2f, 1.5f};
  listed.Curves = 2;
  TMsStageSpec highSet{QStringLiteral("I>>>"), ctInstantaneous};
  highSet.CsMin = 2;
  highSet.CsMax = 20;
  highSet.CsStep = 1;
  highSet.CsDefault = 10;
  return {inverse, listed, highSet};
}

// The graph options the drawing reads, as a test sets them and puts them back.
class TGraphOptionsScope {
public:
  explicit TGraphOptionsScope(bool extendLines) : FSaved(ProgramSettings.ProtGraphExtendLines) {
    ProgramSettings.ProtGraphExtendLines = extendLines;
  }
  ~TGraphOptionsScope() { ProgramSettings.ProtGraphExtendLines = FSaved; }
  TGraphOptionsScope(const TGraphOptionsScope &) = delete;
  TGraphOptionsScope &operator=(const TGraphOptionsScope &) = delete;

private:
  bool FSaved;
};

// The graph settings of a fresh installation (white background, ten line colours, lines
// two pixels wide, labels shown) while the scope lives.
class TInstalledGraphSettings {
public:
  TInstalledGraphSettings() : FSaved(std::move(ProgramSettings)) {
    ProgramSettings = TProgramSettings();
    ProgramSettings.GraphBgColour = 16777215;
    ProgramSettings.GraphLabelColour = 16711680;
    ProgramSettings.GraphLineColours = {0, 128, 255, 33023, 1430997, 65280, 16711680, 12615935, 8421504, 11513775};
    ProgramSettings.GraphLineWidth = ProgramSettings.GraphAxisWidth = ProgramSettings.OtherLineWidth = 2;
    ProgramSettings.MonoLineStyle = 1;
    ProgramSettings.ProtGraphAxisUnits = ProgramSettings.ProtGraphGridStyle = 1;
    ProgramSettings.ProtGraphShowLabels = true;
  }
  ~TInstalledGraphSettings() { ProgramSettings = std::move(FSaved); }
  TInstalledGraphSettings(const TInstalledGraphSettings &) = delete;
  TInstalledGraphSettings &operator=(const TInstalledGraphSettings &) = delete;

private:
  TProgramSettings FSaved;
};
