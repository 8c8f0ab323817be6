#include "blox/FrmPrintBlox.h"

#include "blox/model/BloxOptions.h"
#include "blox/model/Diagram.h"
#include "platform/base/Exception.h"

#include <QLineEdit>

TFrm_PrintBlox::TFrm_PrintBlox(QWidget *AOwner) : TFrm_Print(AOwner) { setObjectName(QStringLiteral("Frm_PrintBlox")); }

void TFrm_PrintBlox::LoadWindow(TqvPageSetup &APageSetup, TDiagram *ADiagram) {
  if (!ADiagram)
    throw Exception(QStringLiteral("TFrm_PrintBlox.LoadWindow: ADiagram must be assigned."));
  TFrm_Print::LoadWindow(APageSetup);
  FDiagram = ADiagram;
  for (size_t i = 0; i < LegendBoxes.size(); ++i)
    LegendBoxes[i]->setText(ADiagram->Captions[i]);
  PrintMethod = [ADiagram](QPainter &ACanvas, int AWidth, int AHeight, bool ABlackAndWhite) {
    ADiagram->DrawScaledToCanvas(ACanvas, AWidth, AHeight, ABlackAndWhite);
  };
}

bool TFrm_PrintBlox::But_OKClick() {
  bool &printing = BloxOptions().PrintingInProgress;
  printing = true;
  bool printed = false;
  try {
    printed = TFrm_Print::But_OKClick();
  } catch (...) {
    printing = false;
    throw;
  }
  printing = false;
  if (FDiagram)
    for (size_t i = 0; i < LegendBoxes.size(); ++i)
      FDiagram->Captions[i] = LegendBoxes[i]->text();
  return printed;
}
