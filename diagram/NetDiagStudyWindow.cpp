#include "diagram/NetDiagStudyWindow.h"

#include "diagram/NetDiagWin.h"

int TNetDiagStudyWindow::NetworkID() const { return FWindow.NetworkID(); }
int TNetDiagStudyWindow::DataStateID() const { return FWindow.DataStateID(); }
bool TNetDiagStudyWindow::IsElementEnergised(int typeCode, int seqNo) { return FWindow.IsElementEnergised(typeCode, seqNo); }
bool TNetDiagStudyWindow::IsolatedAreasShown() const { return FWindow.IsolatedAreasShown(); }
void TNetDiagStudyWindow::SetIsolatedAreasShown(bool value) { FWindow.SetIsolatedAreasShown(value); }
