#pragma once

#include "diagram/SummaryBox.h"
#include "platform/base/Exception.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QImage;
class QPainter;
class QRect;
class QWidget;
class TNetDiagWin;
class TTable;
struct TDrawElementRec;

KAVRO_EXCEPTION(ESummaryResultsPanel, Exception)

// How many columns the box uses for its lines and how many rows each column holds.
struct TSummaryColumns {
  int Columns = 1;
  int RowsPerColumn = 0;
};
TSummaryColumns SummaryColumnsFor(int lineCount);

// The point at percent of the way along the polyline of segmentCount segments, lengths rounded
// to whole units. More than 50 segments shows why there is no point and gives (0, 0).
QPoint FaultPointAlong(const QPoint *points, int segmentCount, double percent);
// The arrow from a box at boxPos of boxSize (diagram units) to the fault; an empty record when
// the fault lies inside the box.
TSummaryBoxRec BuildFaultArrow(QPoint boxPos, QSize boxSize, QPoint fault);
// Draws the record's arrow in client co-ordinates, black and round(zoom x 2) wide.
void DrawFaultArrow(const TSummaryBoxRec &box, QPainter &canvas, double zoom, QPoint origin);

// Where a box of panelSize (client pixels) first shown goes: at the bottom-left of the client
// area when nothing of the diagram lies under it there, otherwise at the first place clear of
// every hot spot, trying the bottom row from the left and then the rows above, in steps of
// step pixels; the bottom-left when the whole view is taken.
QPoint FreeBoxPlace(QSize client, QSize panelSize, const std::vector<QRect> &taken, int step);

// The window's summary box and its components, found by their names: SummaryTopPanel (title),
// Bevel1, SummaryBevel and the label pairs SIDL1-SIDL20 and SVL1-SVL20.
QWidget *CreateSummaryPanel(QWidget &window);
constexpr int SummaryLineSlots = 20;

// Computes and positions the summary box of one study display; it lives only while the box is
// built, redrawn or moved. The subclasses are chosen by study type (SummaryPanelFor).
class TSummaryResultsPanel {
public:
  explicit TSummaryResultsPanel(TNetDiagWin &window);
  virtual ~TSummaryResultsPanel();

  virtual void CalcFaultPoint() {}
  virtual void BuildArrow() {}
  virtual bool LoadFaultLocation(int /*studyType*/, int /*studySeq*/) { return false; }
  // Whether there is something to show; sr is positioned on the study's summary row.
  virtual bool LoadPanel(TTable &sr, int studyType, int studySeq, int studyStage);
  // Places the panel on the window and stores its position in the summary row.
  virtual void PlaceBox(TTable &sr);
  void LayoutPanel();
  void FillLabels();

  // The mode-7 move of the box: an outline drawn by exclusive-or follows the mouse.
  void StartBoxMove();
  QPoint ClampBoxMove(QPoint step) const;
  void MoveBoxBy(QPoint step);
  bool EndBoxMove();
  void CancelBoxMove();

  // Draws the box into a bitmap for printing and export; returns the box position.
  QPoint RenderToBitmap(QImage &bitmap, double zoom, bool blackValues) const;

  QPoint BoxPos;
  QSize BoxSize;
  int Columns = 1;
  int RowsPerColumn = 0;
  QStringList Labels, Values;
  QString Title;

protected:
  void SaveBoxPosition(TTable &sr) const;
  void MovePanelToBox();
  void DrawOutline();

  TNetDiagWin &FWindow;
  QWidget &FPanel;
  int FMaxLabelWidth = 0;
  int FMaxValueWidth = 0;
  int FFontSize = 8;
  int FStudyType = 0;
  int FStudySeq = 0;
  int FStudyStage = 0;
};

class TLFSummaryResultsPanel : public TSummaryResultsPanel {
public:
  using TSummaryResultsPanel::TSummaryResultsPanel;
  void PlaceBox(TTable &sr) override;
};

class TFaultSummaryResultsPanel : public TSummaryResultsPanel {
public:
  using TSummaryResultsPanel::TSummaryResultsPanel;
  void CalcFaultPoint() override;
  void BuildArrow() override;
  bool LoadFaultLocation(int studyType, int studySeq) override;
  bool LoadPanel(TTable &sr, int studyType, int studySeq, int studyStage) override;
  void PlaceBox(TTable &sr) override;

  int FaultType = 0;
  int FaultSeq = 0;
  double FaultPercent = 0;
  QPoint FaultPoint;
  // 1 an arrow is drawn, 2 none.
  int ArrowState = 2;
};

class TTSSummaryResultsPanel : public TFaultSummaryResultsPanel {
public:
  using TFaultSummaryResultsPanel::TFaultSummaryResultsPanel;
  bool LoadFaultLocation(int studyType, int studySeq) override;
  bool LoadPanel(TTable &sr, int studyType, int studySeq, int studyStage) override;
};

// nullptr for a study type that has no box.
std::unique_ptr<TSummaryResultsPanel> SummaryPanelFor(int studyType, TNetDiagWin &window);
