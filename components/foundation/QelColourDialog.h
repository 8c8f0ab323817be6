#pragma once

#include "components/foundation/ColourConversions.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QColorDialog;
class QPoint;
class QRect;
class QSize;
struct TTaskbarInfo;

// The suite's colour chooser: the colour dialog opened in full, beside the control that
// asked for it (or at the mouse pointer), clear of the desktop panel, with the current
// colour offered as the first custom colour.
class TQelColourDialog : public QObject {
  Q_OBJECT
public:
  explicit TQelColourDialog(QObject *AOwner = nullptr);
  ~TQelColourDialog() override;

  QWidget *AssociatedControl() const { return FAssociatedControl; }
  void SetAssociatedControl(QWidget *AControl) { FAssociatedControl = AControl; }
  // The colour chosen in the dialog.
  TColor Colour() const;
  // Stored with system colours resolved.
  void SetColour(TColor AColour);
  // True when the user confirms.
  bool Execute();
  QColorDialog *Dialog() const { return FDialog; }

  // Where a dialog of the size opens for the anchor: kept within the desktop, then moved
  // off the desktop panel where it overlaps it.
  static QPoint PlaceDialog(const QPoint &AAnchor, const QSize &ASize, const QSize &ADesktop,
                            const TTaskbarInfo &ATaskbar);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Reposition();

  QColorDialog *FDialog;
  QPointer<QWidget> FAssociatedControl;
};
