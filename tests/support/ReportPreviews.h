#pragma once

#include "components/reports/qvQRPreviewForm.h"
#include "platform/reports/QRPreview.h"
#include "platform/reports/QRPrinter.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// What the print preview that a command opens shows: its caption and its page count; its
// pages are written to the PDF file when one is named. The preview is closed as soon as it
// shows, so the command returns.
struct TShownPreview {
  QString Caption;
  int Pages = 0;
};
inline TShownPreview ShownPreview(const std::function<void()> &open, const QString &pdfFile = {}) {
  TShownPreview shown;
  QTimer::singleShot(0, [&shown, pdfFile] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *preview = qobject_cast<TFrm_qvQRPreview *>(w); preview && preview->isVisible()) {
        shown.Caption = preview->windowTitle();
        shown.Pages = preview->PageCount();
        if (!pdfFile.isEmpty())
          preview->QRPreview1->QRPrinter()->SaveAsPdf(pdfFile);
        preview->close();
      }
  });
  open();
  return shown;
}
