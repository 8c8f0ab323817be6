/*
 * Stores a picture and draws it centred inside the frame; a null picture leaves just the frame.
 */
#include "components/foundation/qvImagePanel.h"

#include <QPainter>

TqvImagePanel::TqvImagePanel(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("ImagePanel"));
  setFrameShape(QFrame::StyledPanel);
}

void TqvImagePanel::SetPicture(const QImage &picture) {
  FPicture = picture;
  update();
}

void TqvImagePanel::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  if (FPicture.isNull())
    return;
  QPainter painter(this);
  const QRect area = contentsRect();
  // A 200 x 100 picture in a 100 x 100 area is drawn 100 x 50.
  const QSize size = FPicture.size().scaled(area.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), FPicture);
}
