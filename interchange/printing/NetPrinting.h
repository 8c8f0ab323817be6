#pragma once

#include <QStringList>

class TNetDiagWin;
class TNetPrintEngine;
struct TNetPrintSubject;

// The network data report's ways in. The report has one engine at a time: a new report first
// closes the preview of the last one, which frees its engine.

// The element or kinds to print from now on; type code and sequence number -1 for the kinds
// of a selection.
void SetNetworkPrintSubject(TNetDiagWin &window, int typeCode, int seqNo);
void SetNetworkPrintSubject(const TNetPrintSubject &subject);
// Prepares the report of the subject and, by mode: 1 previews (returning when the preview
// closes), 2 saves a PDF through the PDF save form, any other prints.
void RunNetworkPrintEngine(int mode);
// One element's data, from its data form: 0 prints, 1 previews, 2 saves a PDF.
void PrintElementData(TNetDiagWin &window, int typeCode, int seqNo, int mode);
// Every element of the kinds (type codes as decimal texts), as a preview.
void PrintNetworkData(TNetDiagWin &window, const QStringList &selection);
// The engine of the report being made or previewed; null when there is none.
TNetPrintEngine *NetworkPrintEngine();
// Forgets the engine of an earlier report, closing its preview.
void ResetNetworkPrintEngine();
// The element data print selection of the window's network.
void ShowNetworkPrintSelection(TNetDiagWin &window);
// The element forms' print buttons, the File menu's Print > Network Data and the diagram
// window's print selection run the report from now on.
void InstallNetworkPrinting();
