#pragma once

#include "components/foundation/ColourConversions.h"
#include "studies/reports/GridHighlightOptions.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TProtFaultResults;

// When the fault survey's results window highlights a fault's cells: nine criteria, each with
// its colour, the last four against a threshold (Unset turns one off).
class TProtFaultFilterOptions : public TGridHighlightOptions {
public:
  static constexpr int CriteriaCount = 9;
  static constexpr int Unset = -999999;
  enum TCriterion { cNotCleared, cSaturatedCTs, cFailedDirectional, cZone2OrHigher, cNotInFaultPath,
                    cStudyDuration, cDiscrimination, cDisconnectedBusbars, cCableWithstand };
  // The order a key of the active criteria lists them in.
  static constexpr std::array<int, CriteriaCount> KeyOrder = {
      cNotCleared,   cStudyDuration, cDiscrimination,   cSaturatedCTs,       cZone2OrHigher,
      cNotInFaultPath, cFailedDirectional, cDisconnectedBusbars, cCableWithstand};

  void Assign(const TGridHighlightOptions &ASource) override;
  // The colours, under "PF_Colour0" to "PF_Colour8".
  void LoadFromFormState(TFormStatePersist &AState) override;
  void SaveToFormState(TFormStatePersist &AState) const override;
  void SetDefaults() override;
  bool IsDefault() const override;

  // The criteria of the study's set-up row; an empty blob or another tag leaves the defaults, a
  // blob too short for what it declares raises EGridHighlightOptions and changes nothing.
  void LoadFromBlob(const QByteArray &ABlob);
  QByteArray SaveToBlob() const;

  bool Active(int ACriterion) const;
  // Whether the fault's figures meet the active criterion (strictly past its threshold).
  bool Met(int ACriterion, const TProtFaultResults &AResults) const;
  bool AnyMet(const TProtFaultResults &AResults) const;
  // The results table's column a criterion colours.
  static int Cell(int ACriterion);
  // The key's text of an active criterion, its threshold filled in as the key shows it.
  QString KeyText(int ACriterion, bool APercentSign) const;

  bool NotCleared = true, SaturatedCTs = true, FailedDirectional = true, Zone2OrHigher = true, NotInFaultPath = true;
  float StudyDurationLimit = 2.0f;
  float DiscriminationLimit = 0.2f;
  int32_t DisconnectedBusbarsLimit = 0;
  int32_t CableWithstandLimit = 90;
  std::array<TColor, CriteriaCount> Colours = DefaultColours();

  static std::array<TColor, CriteriaCount> DefaultColours();
};
