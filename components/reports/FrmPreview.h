#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QPainter;
class QProgressBar;
class QPushButton;
class TFormStatePersist;
class TqvPageSetup;
class TqvPreview;

// Draws a whole picture on the canvas within width × height printer pixels, in black and
// white when asked.
using TDiagramDrawMethod = std::function<void(QPainter &ACanvas, int AWidth, int AHeight, bool ABlackAndWhite)>;

// "Print Preview": a drawing on its sheets, with paging, zoom and printing.
class TFrm_Preview : public QDialog {
public:
  explicit TFrm_Preview(QWidget *AOwner = nullptr);

  TqvPreview *Preview;
  QAction *Act_Print;
  QAction *Act_First;
  QAction *Act_Previous;
  QAction *Act_Next;
  QAction *Act_Last;
  QAction *Act_SingleTile;
  QAction *Act_WholePage;
  QComboBox *Cbo_Magnification;
  QPushButton *But_Close;
  QProgressBar *ProgressBar1;
  TFormStatePersist *FormStatePersist1;

  // Records the drawing once on the page setup's sheets.
  void ShowDrawing(const TqvPageSetup &APageSetup, const TDiagramDrawMethod &ADrawMethod);
  void Cbo_MagnificationChange();
  void ShowPage(int APage);
};
