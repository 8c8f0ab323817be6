#pragma once

class TNetDiagWin;
struct TDrawElementRec;

// Gives a drawn element its document state (0 none, 1 documents, 2 an important one) and
// brings its marker and the marker's hot spot in line; a protection device's marker is drawn
// on the devices it is linked to. The caller redraws.
void ShowDocumentState(TNetDiagWin &window, TDrawElementRec &rec, int level);
