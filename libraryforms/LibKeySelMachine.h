#pragma once

#include "libraryforms/LibKeySel.h"

class TLibKeySortedCollMachine;

// The key selection of induction and synchronous machines, motors and generators alike, one
// library at a time, with the rated voltage and frequency.
class TFrm_LibKeySelMachine : public TFrm_LibKeySel {
public:
  ~TFrm_LibKeySelMachine() override;

protected:
  TFrm_LibKeySelMachine(QWidget *owner, int typeCode, const QString &kindBitmap);
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  TColumnChooser ColumnChooser() const override { return TColumnChooser::FieldNames; }
  void LoadLibraryKeys() override;
  void FillKeyGrid() override;
  void ResortKeys() override;
  bool ListsExplorerNode() const override { return true; }

private:
  std::unique_ptr<TLibKeySortedCollMachine> FKeys;
};

class TFrm_LibKeySelMachine_Induction : public TFrm_LibKeySelMachine {
public:
  explicit TFrm_LibKeySelMachine_Induction(QWidget *owner = nullptr)
      : TFrm_LibKeySelMachine(owner, 7, "InductionMachine.bmp") {}
};

class TFrm_LibKeySelMachine_Synchronous : public TFrm_LibKeySelMachine {
public:
  explicit TFrm_LibKeySelMachine_Synchronous(QWidget *owner = nullptr)
      : TFrm_LibKeySelMachine(owner, 8, "SynchronousMachine.bmp") {}
};
