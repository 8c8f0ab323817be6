#pragma once

#include "components/pictures/ImageRoutines.h"

#include <QRect>
#include <QString>

class QPainter;
class QWidget;
class TDiagram;

// What the picture-size dialog copies of a diagram: the area, its caption and the drawing of
// the area from its corner, which holds the diagram and the area's origin itself.
struct TDiagramPictureCopy {
  QRect Area;
  QString Caption;
  TDrawImageProc DrawProc;
};

// (0, 0, ExtentX, ExtentY) of the diagram.
QRect DiagramBounds(TDiagram &ADiagram);
// The whole diagram from its origin (0, 0), whatever a window shows of it.
TDiagramPictureCopy WholeDiagramCopy(TDiagram &ADiagram);
// The area from its top-left corner.
TDiagramPictureCopy SelectedAreaCopy(TDiagram &ADiagram, const QRect &AArea);
// Opens the picture-size dialog on the copy.
void ShowPictureCopy(const TDiagramPictureCopy &ACopy, QWidget *AOwner);
void CopyWholeDiagram(TDiagram &ADiagram, QWidget *AOwner);
void CopySelectedArea(TDiagram &ADiagram, const QRect &AArea, QWidget *AOwner);
// The dashed aqua frame that marks an area on a window.
void DrawSelectionRectangle(QPainter &ACanvas, const QRect &ARect);
