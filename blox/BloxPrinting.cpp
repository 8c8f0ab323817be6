#include "blox/BloxPrinting.h"

#include "blox/About.h"
#include "blox/DiagramCopy.h"
#include "blox/DiagramWindow.h"
#include "blox/FrmPrintBlox.h"
#include "blox/MainForm.h"
#include "blox/model/Diagram.h"
#include "components/reports/FrmPageSetup.h"
#include "components/reports/FrmPreview.h"
#include "components/reports/qvPageSetup.h"

namespace {

class TPageSetupHolder : public QObject {
public:
  explicit TPageSetupHolder(QObject *AOwner) : QObject(AOwner) { setObjectName(QStringLiteral("ProgramPageSetup")); }
  TqvPageSetup PageSetup;
};

TDiagram *CurrentDiagram(TfrmMainForm &AMain) {
  return AMain.ActiveWindow() ? AMain.ActiveWindow()->Diagram() : nullptr;
}

} // namespace

TqvPageSetup &ProgramPageSetup(TfrmMainForm &AMain) {
  auto *holder = AMain.findChild<TPageSetupHolder *>(QStringLiteral("ProgramPageSetup"), Qt::FindDirectChildrenOnly);
  if (!holder)
    holder = new TPageSetupHolder(&AMain);
  return holder->PageSetup;
}

void PageSetupCommand(TfrmMainForm &AMain) {
  TFrm_PageSetup form(&AMain);
  form.LoadPageSetup(ProgramPageSetup(AMain));
  form.exec();
}

void PrintPreviewCommand(TfrmMainForm &AMain) {
  TDiagram *diagram = CurrentDiagram(AMain);
  if (!diagram)
    return;
  TFrm_Preview form(nullptr);
  form.ShowDrawing(ProgramPageSetup(AMain), [diagram](QPainter &ACanvas, int AWidth, int AHeight, bool AMono) {
    diagram->DrawScaledToCanvas(ACanvas, AWidth, AHeight, AMono);
  });
  form.exec();
}

void PrintCommand(TfrmMainForm &AMain) {
  TDiagram *diagram = CurrentDiagram(AMain);
  if (!diagram)
    return;
  TFrm_PrintBlox form(&AMain);
  form.LoadWindow(ProgramPageSetup(AMain), diagram);
  form.exec();
}

void CopyAsBitmapCommand(TfrmMainForm &AMain) {
  if (TDiagram *diagram = CurrentDiagram(AMain))
    CopyWholeDiagram(*diagram, &AMain);
}

void AboutCommand(TfrmMainForm &AMain) {
  TfrmAbout about(&AMain);
  about.exec();
}
