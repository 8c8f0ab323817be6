#pragma once

class QWidget;
class TNetDiagWin;

// Makes the results window of the diagram window's G5/4 study for its stage (set-up INTVAL5:
// 0 stage 1, 1 stage 2, else stage 3); it loads as soon as the event loop runs.
QWidget *MakeG54ResultsWindow(TNetDiagWin &window);
// Registers it as the result form of study 8.
void InstallG54ResultsWindow();
