#pragma once

#include <QDialog>

#include <array>

class QPushButton;
class QTimer;
class TqvGrid;

// The five fault or load line currents of a grading graph; after OK the caller reads
// column 1 of rows 1 to 5.
class TFrm_PGCurrentLine : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_PGCurrentLine(QWidget *owner = nullptr);
  void Setup(const std::array<double, 5> &currents, const QString &caption);
  TqvGrid *Grid() const { return FGrid; }

public slots:
  void Timer1Timer();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TqvGrid *FGrid;
  QPushButton *OKButton;
  QPushButton *CancelButton;
  QTimer *Timer1;
};
