#pragma once

#include "foundation/Utils.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class TqvFormFader;

// The fading hint window shown at the bottom-right corner of a host control. It follows
// the host when the host moves or resizes, stops fading and turns opaque under the mouse,
// and closes from its close picture; a hint that asks to be dismissed is not shown again
// while the program runs.
class TFrm_Fade : public QWidget {
  Q_OBJECT
public:
  // The hint's form name keys the dismissed list.
  TFrm_Fade(QWidget *AHost, const QString &AFormName, const QString &AMessage, bool AAskToDismiss = false);
  ~TFrm_Fade() override;

  QWidget *Host() const { return FHost; }
  bool Dismissed() const { return FDismissed; }
  bool AskToDismiss() const { return FAskToDismiss; }
  std::function<void()> OnClose;
  TqvFormFader *Fader() const { return FFader; }
  QWidget *SmallClose() const { return FSmallClose; }
  QWidget *LargeClose() const { return FLargeClose; }

  // Places the hint at the host's bottom-right corner.
  void PlaceHint();
  // A release of the left button on the large close picture.
  void CloseClick();

  // Where a hint of the size goes for a host at the rectangle (screen coordinates).
  static QPoint HintPlace(const QRect &AHost, const QSize &AHint, const QRect &ADesktop, bool AVScroll, bool AHScroll,
                          const TTaskbarInfo &ATaskbar);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  QPointer<QWidget> FHost;
  TqvFormFader *FFader;
  QWidget *FSmallClose;
  QWidget *FLargeClose;
  TTaskbarInfo FTaskbar;
  bool FDismissed = false;
  bool FAskToDismiss;
  bool FCaptured = false;
};

// The names of the hints dismissed in this run.
QStringList &DismissedFadeForms();
// Closes the hint the reference holds, then shows a new hint unless it was dismissed; the
// focus goes back to the host.
void ShowFadeForm(QWidget *AHost, TFrm_Fade *ANewHint, QPointer<TFrm_Fade> &AHint, std::function<void()> AClose);
void CloseFadeForm(QPointer<TFrm_Fade> &AHint);
