#pragma once

#include "components/reports/FrmPrint.h"

class TDiagram;

// The print dialog for a diagram: draws it with the diagram's own print drawing and keeps
// the diagram's legend texts.
class TFrm_PrintBlox : public TFrm_Print {
public:
  explicit TFrm_PrintBlox(QWidget *AOwner = nullptr);

  // Raises Exception without a diagram.
  void LoadWindow(TqvPageSetup &APageSetup, TDiagram *ADiagram);
  // Prints with the diagram drawn for print, then keeps the legend boxes in its captions
  // (also when the dialog stays open).
  bool But_OKClick() override;

private:
  TDiagram *FDiagram = nullptr;
};
