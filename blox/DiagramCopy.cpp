#include "blox/DiagramCopy.h"

#include "blox/model/Diagram.h"
#include "components/pictures/BitmapSizeForm.h"

#include <QPainter>

namespace {

TDrawImageProc AreaDrawing(TDiagram &ADiagram, const QRect &AArea) {
  const TIntPoint origin{AArea.left(), AArea.top()};
  const QSize size = AArea.size();
  // The monochrome choice of the dialog is not used: the diagram draws in its own colours.
  return [&ADiagram, origin, size](QPainter &ACanvas, bool, double AScale) {
    ACanvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ACanvas.fillRect(QRectF(0, 0, size.width() * AScale, size.height() * AScale), Qt::white);
    ADiagram.DrawDiagram(ACanvas, origin, AScale);
  };
}

} // namespace

QRect DiagramBounds(TDiagram &ADiagram) {
  ADiagram.ComputeExtent();
  return QRect(0, 0, ADiagram.ExtentX, ADiagram.ExtentY);
}

TDiagramPictureCopy WholeDiagramCopy(TDiagram &ADiagram) {
  const QRect area = DiagramBounds(ADiagram);
  return {area, QStringLiteral("Copy Whole Diagarm"), AreaDrawing(ADiagram, area)};
}

TDiagramPictureCopy SelectedAreaCopy(TDiagram &ADiagram, const QRect &AArea) {
  return {AArea, QStringLiteral("Copy Selected Area"), AreaDrawing(ADiagram, AArea)};
}

void ShowPictureCopy(const TDiagramPictureCopy &ACopy, QWidget *AOwner) {
  TBitmapSizeForm form(AOwner);
  form.Setup(ACopy.DrawProc, ACopy.Caption, ACopy.Area);
  form.exec();
}

void CopyWholeDiagram(TDiagram &ADiagram, QWidget *AOwner) { ShowPictureCopy(WholeDiagramCopy(ADiagram), AOwner); }

void CopySelectedArea(TDiagram &ADiagram, const QRect &AArea, QWidget *AOwner) {
  ShowPictureCopy(SelectedAreaCopy(ADiagram, AArea), AOwner);
}

void DrawSelectionRectangle(QPainter &ACanvas, const QRect &ARect) {
  ACanvas.save();
  ACanvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  ACanvas.setPen(QPen(Qt::cyan, 1, Qt::DashLine));
  ACanvas.setBrush(Qt::NoBrush);
  ACanvas.drawRect(ARect);
  ACanvas.restore();
}
