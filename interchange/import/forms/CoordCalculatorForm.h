#pragma once

#include "shell/MainAppWin.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TCoordCalculatorInterface;
class TNetImport;
class TNetwork;
struct TDrawElementRec;
template <class TRecord> class TMySortedCollection;
using TDrawRecordCollection = TMySortedCollection<TDrawElementRec>;

// "Coordinate Calculator Interface": the second pass of an import without coordinates. It
// imports the file again, gives its busbars the places the user arranged on the layout
// diagram, lets the calculator place everything else around them and writes the final network.
class TFrm_CoordCalculatorInterface : public QDialog {
public:
  explicit TFrm_CoordCalculatorInterface(TCoordCalculatorInterface &ACalculator, QWidget *AParent = nullptr);

  // Keeps the layout diagram's element list, shows the file and library, empties the memo.
  void Setup(const TDrawRecordCollection &AElements);
  // The busbars at the start of the element list give their left, top, width and height to
  // the import's busbar of the same identifier (case ignored); their identifier labels go
  // left of them. A diagram busbar the import lacks is skipped.
  void ApplyBusbarLayout(TNetImport &AImport) const;
  // "&Finalise Layout": the second pass; on success the form closes with the final network in
  // Finished, else the error is in the memo and a message box, and the form stays open.
  void But_OKClick();
  void But_PrintClick();
  void But_CancelClick();

  TMainAppWin::TNetworkStateNames Finished;
  QLabel *Lab_DataFile;
  QLabel *Lab_Library;
  QLabel *Lab_Progress;
  QProgressBar *ProgBar;
  QPlainTextEdit *Memo;
  QPushButton *But_Print;
  QPushButton *But_OK;
  QPushButton *But_Cancel;

private:
  TCoordCalculatorInterface &FCalculator;
  const TDrawRecordCollection *FElements = nullptr;
};

// The main window's Finalise Layout: the form over the layout network's diagram; true with the
// final network when it closed with OK. False when no layout is under way.
bool FinishCoordCalculation(TNetwork &ANetwork, TMainAppWin::TNetworkStateNames &AFinished);

// The main window's hand-overs of the layout under way: whether there is one, finishing it,
// freeing it.
void InstallCoordCalculation(TMainAppWin &AMain);
