#pragma once

#include "network/core/ElementColl.h"
#include "protection/studies/coordination/Frm_ProtFault.h"

class QButtonGroup;
class QLabel;
class QStackedWidget;
class TFrm_StudyProtFaultSurvey;
class TqvGrid;

// Adds faults to the survey's list in three pages: the fault's parameters, where it goes (every
// element of one kind, the elements picked on the diagram, or every element of all kinds), then
// the kind or the picked elements and the position along lines and cables. A fault listed
// already keeps its parameters.
class TFrm_ProtFaultAdd : public TFrm_ProtFault {
  Q_OBJECT
public:
  enum TPlacement { plKind, plPicked, plAllKinds };
  enum TPage { pgParams, pgPlacement, pgLocation };

  explicit TFrm_ProtFaultAdd(TFrm_StudyProtFaultSurvey &ASurvey);
  ~TFrm_ProtFaultAdd() override;

  const TElementColl &Picked() const { return FPicked; }
  int CurrentPage() const;

  QStackedWidget *PageControl1 = nullptr;
  QWidget *Tab_FaultParams = nullptr;
  QWidget *Tab_FaultPlacement = nullptr;
  QWidget *Tab_FaultLoc = nullptr;
  QPushButton *But_Back = nullptr;
  QButtonGroup *Rg_UseFault = nullptr;
  QLabel *Lab_ApplyFaultTo = nullptr;
  QComboBox *Cbo_ApplyFaultTo = nullptr;
  QPushButton *But_Select = nullptr;
  QWidget *Pan_ElementList = nullptr;
  TqvGrid *Sg_ElementList = nullptr;

public slots:
  void Rg_UseFaultClick();
  void Cbo_ApplyFaultToChange();
  void But_SelectClick();
  void But_BackClick();
  // Next on the first two pages; Finish adds the faults and closes.
  void But_OKClick() override;
  // The Delete key in the element list takes the selected element out of the picked ones.
  void Sg_ElementListDelete();

private:
  void FillKinds();
  void ShowLocationPage();
  void AddFaultsAndClose();
  void RefreshElementList();
  bool PositionApplies() const;
  uint8_t ElementPicked(int32_t ACode, int32_t ASeqNo, bool APicked);

  TFrm_StudyProtFaultSurvey &FSurvey;
  TElementColl FPicked{10};
  bool FHasLineOrCable = false;
};
