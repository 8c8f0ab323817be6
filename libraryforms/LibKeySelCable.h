#pragma once

#include "libraryforms/LibKeySel.h"

class TLibKeySortedCollCable;

// The key selection of cables: one library at a time through the explorer tree, filtered by
// manufacturer, with the construction read from the catalogue's lookup lists.
class TFrm_LibKeySelCable : public TFrm_LibKeySel {
public:
  explicit TFrm_LibKeySelCable(QWidget *owner = nullptr);
  ~TFrm_LibKeySelCable() override;

protected:
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  TColumnChooser ColumnChooser() const override { return TColumnChooser::Captions; }
  void LoadLibraryKeys() override;
  void FillKeyGrid() override;
  void ResortKeys() override;
  bool ListsExplorerNode() const override { return true; }

private:
  std::unique_ptr<TLibKeySortedCollCable> FKeys;
};
