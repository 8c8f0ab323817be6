#pragma once

#include "components/Collections.h"
#include "protection/models/DynamicGrid.h"

#include <QString>
#include <cstdint>

class TNetworkKey_VoltageLevel;
class TVoltageLevels;

KAVRO_EXCEPTION(EArcFlashGroundingThreshold, Exception)

// The two single-phase fault currents (kA) that split a voltage range's busbars into
// ungrounded, impedance grounded and solidly grounded systems.
struct TArcFlashGroundingThreshold {
  int32_t LevelIndex = 0;
  // At most 20 characters.
  QString Caption;
  float Threshold1 = 0;
  float Threshold2 = 0;
  float LowerKV = 0;
  float UpperKV = 0;
};

// Grounding codes.
constexpr int SolidlyGrounded = 0;
constexpr int ImpedanceGrounded = 1;
constexpr int Ungrounded = 2;
constexpr int NoGrounding = -1;

// The thresholds of each voltage level in use in a network, sorted by level index. The
// entries come from the network; stored thresholds are merged into them, so the list is
// never cleared by a load and holds no more entries than it was made with.
class TArcFlashGroundingThresholdColl : public TqvSortedColl {
public:
  static constexpr int StoredItemSize = 44;

  // Room for ALimit entries, none made yet.
  explicit TArcFlashGroundingThresholdColl(int ALimit);
  // One entry for each level of the network's voltage-level key, in its order.
  TArcFlashGroundingThresholdColl(const TNetworkKey_VoltageLevel &AKey, const TVoltageLevels &ALevels);

  int Limit() const { return FLimit; }
  const TArcFlashGroundingThreshold &GetItem(int AIndex) const;
  // An entry with the default thresholds of its lower bound; an index already held, or one
  // beyond the limit, is not added.
  void AddLevel(int32_t ALevelIndex, const QString &ACaption, double ALowerKV, double AUpperKV);
  void SetThresholds(int AIndex, double AThreshold1, double AThreshold2);
  static void ValidateThresholds(double AThreshold1, double AThreshold2);
  // The grounding code of a busbar of the rated voltage with that single-phase fault current.
  int GroundingForVoltage(double AFaultKA, double AKV) const;

protected:
  int CompareItems(const void *ALeft, const void *ARight) const override;
  void CompareItem(int AIndex, const void *AOtherItem, QStringList &ALines) const override;
  void LoadItem(const QByteArray &ABlob, int APosition) override;
  void SaveItem(int AIndex, QByteArray &ABlob, int APosition) const override;
  void AddItemFromText(int AFirstFieldIndex, const TDelimitedString &ALine) override;
  QString ItemToText(int AIndex) const override;

private:
  int FLimit;
};

// The thresholds in a grid: a row per entry with its range's caption and two thresholds.
class TArcFlashGroundingThresholdGrid : public TDynamicGrid {
  Q_OBJECT
public:
  explicit TArcFlashGroundingThresholdGrid(QWidget *AParent);
  void SetThresholds(TArcFlashGroundingThresholdColl *AThresholds);

protected:
  int MaxCount() const override;
  bool IsRowModified() override;
  void AddValueFromRow() override {}
  void UpdateValueFromRow() override;
  void RestoreRow() override;
  void ShowRow(int ARow) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  TArcFlashGroundingThresholdColl *FThresholds = nullptr;
};
