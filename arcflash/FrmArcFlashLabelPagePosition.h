#pragma once

#include <QDialog>

class QButtonGroup;
class QPushButton;
class QToolButton;

// Asks where on the page the label of one location goes: 0 top left, 1 bottom left, 2 top
// right, 3 bottom right; 4 when the user cancels or closes the dialog.
class TFrm_ArcFlashLabelPagePosition : public QDialog {
  Q_OBJECT
public:
  static constexpr int Cancelled = 4;

  explicit TFrm_ArcFlashLabelPagePosition(QWidget *AOwner = nullptr);

  int LabelPosition() const { return FLabelPosition; }

  QToolButton *SBut_TopLeft = nullptr;
  QToolButton *SBut_BottomLeft = nullptr;
  QToolButton *SBut_TopRight = nullptr;
  QToolButton *SBut_BottomRight = nullptr;
  QPushButton *But_OK = nullptr;
  QPushButton *But_Cancel = nullptr;

protected:
  // The close box and Esc cancel, as Cancel does: no label is printed.
  void done(int AResult) override;

private:
  QToolButton *AddPosition(const char *AName, const QString &ACaption, int APosition);

  QButtonGroup *FPositions = nullptr;
  int FLabelPosition = 0;
};

// Shows the dialog over the owner and returns the position chosen, or Cancelled.
int AskArcFlashLabelPosition(QWidget *AOwner);
