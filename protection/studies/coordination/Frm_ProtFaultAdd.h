#pragma once

#include "network/core/ElementColl.h"
#include "protection/studies/coordination/Frm_ProtFault.h"

class QButtonGroup;
class QLabel;

// Adds faults to the survey's list: every element of one kind, the elements picked on the
// diagram, or every element of all kinds. A fault listed already keeps its parameters.
class TFrm_ProtFaultAdd : public TFrm_ProtFault {
  Q_OBJECT
public:
  enum TPlacement { plKind, plPicked, plAllKinds };

  explicit TFrm_ProtFaultAdd(TFrm_StudyProtFaultSurvey &ASurvey);
  ~TFrm_ProtFaultAdd() override;

  const TElementColl &Picked() const { return FPicked; }

  QButtonGroup *Rg_UseFault = nullptr;
  QComboBox *Cbo_ApplyFaultTo = nullptr;
  QPushButton *But_Select = nullptr;
  QLabel *Lab_Picked = nullptr;

public slots:
  void Rg_UseFaultClick();
  void But_SelectClick();
  void But_OKClick() override;

private:
  void FillKinds();
  uint8_t ElementPicked(int32_t ACode, int32_t ASeqNo, bool APicked);
  bool PositionApplies() const;

  TElementColl FPicked{10};
  bool FHasLineOrCable = false;
};
