#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TqvUpDown;

// The decade limits of the grading graph's axes: the time axis runs from 10^minimum to
// 10^maximum seconds, the current axis likewise in amperes. A minimum always stays below
// its maximum.
class TFrm_PGCurvesRescale : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_PGCurvesRescale(QWidget *owner = nullptr);

  void Setup(int minTime, int maxTime, int minCurrent, int maxCurrent);
  int MinTime() const;
  int MaxTime() const;
  int MinCurrent() const;
  int MaxCurrent() const;

public slots:
  void Edit_MinTExit();
  void Edit_MaxTExit();
  void Edit_MinCExit();
  void Edit_MaxCExit();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The up-down's position and the edit that shows it.
  void SetPosition(TqvUpDown *upDown, int value);
  void CheckMinEdit(QLineEdit *edit, TqvUpDown *minimum, TqvUpDown *maximum);
  void CheckMaxEdit(QLineEdit *edit, TqvUpDown *minimum, TqvUpDown *maximum);

  QLineEdit *Edit_MinT, *Edit_MaxT, *Edit_MinC, *Edit_MaxC;
  TqvUpDown *Ud_MinT, *Ud_MaxT, *Ud_MinC, *Ud_MaxC;
  QPushButton *OKButton, *CancelButton;
};
