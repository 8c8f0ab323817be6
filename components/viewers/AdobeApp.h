#pragma once

#include <QPointer>
#include <QString>

class TFrm_PdfViewer;

// Opens documents at a page. The suite's own viewer window does the reading, so a reader
// is always there: there is nothing to detect and no conversation to open with another
// program. The reader's commands keep their names and arguments, and each one is written
// to the trace as the macro text a reader is sent.
class TAdobeApp {
public:
  TAdobeApp();
  ~TAdobeApp();
  TAdobeApp(const TAdobeApp &) = delete;
  TAdobeApp &operator=(const TAdobeApp &) = delete;

  bool IsInstalled() const { return true; }
  // True when the file is a PDF document the viewer can show.
  bool CanShow(const QString &AFileName) const;
  void OpenDocument(const QString &AFileName);
  // Pages counted from 1, as people count them.
  void GoToPage(const QString &AFileName, int APage);
  // Runs a reader command ("FileOpenEx", "DocOpen", "DocGoTo") on the file; unknown ones do nothing.
  void ExecuteCommand(const QString &ACommand, const QString &AFileName, const QString &AExtra);
  // "[Name(\"file\",extra)]", leaving out a blank file or extra.
  static QString CommandText(const QString &ACommand, const QString &AFileName, const QString &AExtra);

  // The viewer window, while it is open.
  TFrm_PdfViewer *Viewer() const { return FViewer; }

private:
  TFrm_PdfViewer &EnsureViewer();

  QPointer<TFrm_PdfViewer> FViewer;
};
