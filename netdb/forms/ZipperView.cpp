#include "netdb/forms/ZipperView.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>

TZipperView ZipperViewOf(QProgressBar *progressBar, QPlainTextEdit *memo) {
  TZipperView view;
  if (progressBar)
    view.Progress = [bar = QPointer<QProgressBar>(progressBar)](int percent) {
      if (bar)
        bar->setValue(percent);
    };
  if (memo)
    view.Message = [memo = QPointer<QPlainTextEdit>(memo)](const QString &lines) {
      if (memo)
        memo->appendPlainText(lines);
    };
  return view;
}
