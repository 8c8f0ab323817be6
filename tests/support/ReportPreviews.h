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
// Whether the preview's pages are all there.
inline bool Generated(const TFrm_qvQRPreview &preview) {
  const TQRPrinter *printer = preview.QRPreview1->QRPrinter();
  return printer && printer->Status() == mpFinished;
}
inline TShownPreview ShownPreview(const std::function<void()> &open, const QString &pdfFile = {}) {
  TShownPreview shown;
  // Asked again until the preview shows: a command may ask the user something first.
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&shown, &poll, pdfFile] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *preview = qobject_cast<TFrm_qvQRPreview *>(w); preview && preview->isVisible() && Generated(*preview)) {
        shown.Caption = preview->windowTitle();
        shown.Pages = preview->PageCount();
        if (!pdfFile.isEmpty())
          preview->QRPreview1->QRPrinter()->SaveAsPdf(pdfFile);
        poll.stop();
        preview->close();
      }
  });
  poll.start();
  open();
  return shown;
}
