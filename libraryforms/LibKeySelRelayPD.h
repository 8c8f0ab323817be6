#pragma once

#include "libraryforms/LibKeySel.h"

class TLibKeySortedCollRelayPD;
class TLibKeyDataRelayPD;

// The key selection of protection devices modelled as multi-stage devices: one library at
// a time through the explorer tree, a fixed grid of key name, description and the family's
// extra column, and no column chooser.
class TFrm_LibKeySelMsDevicePD : public TFrm_LibKeySel {
public:
  ~TFrm_LibKeySelMsDevicePD() override;

protected:
  TFrm_LibKeySelMsDevicePD(QWidget *owner, const QString &kindBitmap);
  void FillKeyGrid() override;
  void ResortKeys() override;
  bool ListsExplorerNode() const override { return true; }
  // The text of the family's extra column for a key; none in this class.
  virtual QString ExtraSubItemText(const TLibKeyDataRelayPD &key) const;
  // Runs the key query and lists its rows, each with its rating.
  void ListKeys(const TKeyQuery &spec, const std::function<float(TDataSet &row)> &rating);

private:
  std::unique_ptr<TLibKeySortedCollRelayPD> FKeys;
};

// Relay keys of all four relay models, with their rating in amperes.
class TFrm_LibKeySelRelayPD : public TFrm_LibKeySelMsDevicePD {
public:
  explicit TFrm_LibKeySelRelayPD(QWidget *owner = nullptr);

protected:
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  void LoadLibraryKeys() override;
  QString ExtraSubItemText(const TLibKeyDataRelayPD &key) const override;
};

// Trip-unit keys of one release type.
class TFrm_LibKeySelTripUnitPD : public TFrm_LibKeySelMsDevicePD {
public:
  // Keeps only keys whose data record 0 holds a value above 0 in that value column of the
  // data table (empty: every key). Any other name is refused.
  void SetRequiredPositiveColumn(const QString &column);
  const QString &RequiredPositiveColumn() const { return FRequiredPositiveColumn; }

protected:
  TFrm_LibKeySelTripUnitPD(QWidget *owner, int subclass);
  void LoadLibraryKeys() override;

private:
  QString FRequiredPositiveColumn;
};

class TFrm_LibKeySelTripUnitElectronicPD : public TFrm_LibKeySelTripUnitPD {
public:
  explicit TFrm_LibKeySelTripUnitElectronicPD(QWidget *owner = nullptr);
};

class TFrm_LibKeySelTripUnitThermalMagneticPD : public TFrm_LibKeySelTripUnitPD {
public:
  explicit TFrm_LibKeySelTripUnitThermalMagneticPD(QWidget *owner = nullptr);
};

class TFrm_LibKeySelTripUnitMagneticPD : public TFrm_LibKeySelTripUnitPD {
public:
  explicit TFrm_LibKeySelTripUnitMagneticPD(QWidget *owner = nullptr);
};
