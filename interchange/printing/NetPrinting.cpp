#include "interchange/printing/NetPrinting.h"

#include "components/reports/qvQRPreviewForm.h"
#include "diagram/NetDiagWin.h"
#include "elementforms/ElementMain.h"
#include "elementforms/ShowElementData.h"
#include "interchange/printing/NetPrintBands.h"
#include "interchange/printing/NetPrintEngine.h"
#include "interchange/printing/PrintSelection.h"
#include "platform/reports/QRPrinter.h"
#include "shell/StudyEntryPoints.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

TNetPrintSubject &Subject() {
  static TNetPrintSubject subject;
  return subject;
}

QPointer<TNetPrintEngine> &Engine() {
  static QPointer<TNetPrintEngine> engine;
  return engine;
}

} // namespace

void ResetNetworkPrintEngine() {
  if (Engine()) {
    Engine()->ClosePreview();
    QCoreApplication::processEvents();
  }
  Engine() = nullptr;
}

void SetNetworkPrintSubject(const TNetPrintSubject &subject) {
  ResetNetworkPrintEngine();
  Subject() = subject;
}

void SetNetworkPrintSubject(TNetDiagWin &window, int typeCode, int seqNo) {
  SetNetworkPrintSubject({&window, window.NetworkID(), window.DataStateID(), typeCode, seqNo, {}});
}

TNetPrintEngine *NetworkPrintEngine() { return Engine(); }

void RunNetworkPrintEngine(int mode) {
  InstallNetPrintBands();
  auto engine = std::make_unique<TNetPrintEngine>(Subject());
  engine->PrepareReport();
  Engine() = engine.get();
  switch (mode) {
  case 1:
    // The preview's window closes the engine, which frees itself.
    engine.release()->PreviewUntilClosed();
    break;
  case 2:
    SaveReportAsPdf(engine->Report);
    break;
  default:
    engine->Report.Print();
    break;
  }
}

void PrintElementData(TNetDiagWin &window, int typeCode, int seqNo, int mode) {
  SetNetworkPrintSubject(window, typeCode, seqNo);
  RunNetworkPrintEngine(mode);
}

void PrintNetworkData(TNetDiagWin &window, const QStringList &selection) {
  SetNetworkPrintSubject(window, -1, -1);
  Subject().Selection = selection;
  RunNetworkPrintEngine(1);
}

void ShowNetworkPrintSelection(TNetDiagWin &window) {
  Engine() = nullptr;
  TPrintSelection dialog(window, &window);
  dialog.exec();
}

void InstallNetworkPrinting() {
  InstallNetPrintBands();
  SetElementReportPrinter([](TElementMainForm &form, int mode) {
    if (!form.OwnerWindow())
      throw Exception(QStringLiteral("The element has no diagram window to print from."));
    PrintElementData(*form.OwnerWindow(), form.GetTypeCode(), form.SeqNo(), mode);
  });
  SetStudyEntryPoint(QStringLiteral("ShowNetworkPrintSelection"), [](TShellDiagramWindow &window, int, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowNetworkPrintSelection(*diagram);
  });
}
