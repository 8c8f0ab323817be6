#pragma once

#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QImage>
#include <QPainter>

// Saves a page of a generated report as a picture in build/renders, at 1.5 pixels a point, to
// be looked at.
inline bool SaveReportPage(const TQuickRep &AReport, int APage, const QString &AFileName) {
  const QSizeF points = AReport.PageSizePoints();
  QImage page(int(points.width() * 1.5), int(points.height() * 1.5), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.scale(1.5, 1.5);
  AReport.QRPrinter()->DrawPage(painter, APage);
  painter.end();
  QDir().mkpath(sourcepaths::RenderDir());
  return page.save(QDir(sourcepaths::RenderDir()).filePath(AFileName));
}
