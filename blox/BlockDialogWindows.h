#pragma once

#include "blox/AddMainBlockForm.h"
#include "blox/model/BlockDialogs.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class TfrmMainForm;
class TqvFloatEdit;

// Where the polarity pop-up opens: at the cursor, moved left or up so that it ends at the
// desktop's right or bottom edge when it would reach beyond it.
QPoint PosNegFormPosition(QPoint ACursor, QSize AForm, const QRect &ADesktop);

// The borderless pop-up in which the sign of a new summer input is chosen: a click on the
// green panel is positive, on the red one negative; Esc cancels.
class TfrmPosNegForm : public QDialog {
public:
  explicit TfrmPosNegForm(QWidget *AOwner = nullptr);

  bool Positive() const { return positive; }
  QLabel *PositivePanel() const { return Pan_Positive; }
  QLabel *NegativePanel() const { return Pan_Negative; }

  // Lays the panels out and places the form by the cursor point on the desktop.
  void FormShow(QPoint ACursor, const QRect &ADesktop);
  void Pan_PositiveClick();
  void Pan_NegativeClick();

protected:
  void showEvent(QShowEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  QFrame *Panel1;
  QLabel *Pan_Positive;
  QLabel *Pan_Negative;
  bool positive = true;
};

// The selector's dialog: the selection method, the threshold and the label.
class TfrmAddSelector : public TfrmAddBlockMain {
public:
  // The value a blank threshold box reads.
  static constexpr int BlankThreshold = -290662;

  explicit TfrmAddSelector(QWidget *AOwner);

  void SetUp(int AMethod, const QString &ALabel, float AThreshold);
  float GetThreshold() const;
  int GetSelectionMethod() const;

  QComboBox *MethodList() const { return Cbo_SelectionMethod; }
  TqvFloatEdit *ThresholdEdit() const { return Ed_Threshold; }

private:
  QGroupBox *GroupBox1;
  QComboBox *Cbo_SelectionMethod;
  TqvFloatEdit *Ed_Threshold;
};

// The block dialogs of the program's windows, installed while the main window lives.
class TBloxBlockDialogs : public TBlockDialogs {
public:
  explicit TBloxBlockDialogs(TfrmMainForm &AMain);
  ~TBloxBlockDialogs() override;

  int ChooseInputSign() override;
  bool ChooseSignal(TSignalChoice &ASignal) override;
  bool ChooseSelector(int &AMethod, float &AThreshold, QString &ALabel) override;
  bool ChooseLookupTable(TLookupTableChoice &AChoice) override;
  bool ChooseConversionMethod(int &ASelector, QString &ALabel) override;
  bool OtherBlockLabelled(const TbMain &ABlock, const QString &ALabel) override;
  // Done once the edit that opened the dialog has returned, so the block is not removed under it.
  void EditDialogClosed(TbMain &ABlock, bool AKeep) override;

private:
  TfrmMainForm &FMain;
  TBlockDialogs *FPrevious;
};
