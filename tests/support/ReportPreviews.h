#pragma once

#include "components/reports/qvQRPreviewForm.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// What the print preview that a command opens shows: its caption and its page count. The
// preview is closed as soon as it shows, so the command returns.
struct TShownPreview {
  QString Caption;
  int Pages = 0;
};
inline TShownPreview ShownPreview(const std::function<void()> &open) {
  TShownPreview shown;
  QTimer::singleShot(0, [&shown] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *preview = qobject_cast<TFrm_qvQRPreview *>(w); preview && preview->isVisible()) {
        shown.Caption = preview->windowTitle();
        shown.Pages = preview->PageCount();
        preview->close();
      }
  });
  open();
  return shown;
}
