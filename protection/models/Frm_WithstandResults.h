#pragma once

#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class TWithstandCurve;

// The withstand results of one characteristic, phase by phase: fault current, withstand used
// and the status in its colour. A tool window that stays on top.
class TFrm_WithstandResults : public QWidget {
public:
  explicit TFrm_WithstandResults(QWidget *parent = nullptr);

  // Raises for a missing characteristic.
  void LoadWindow(TWithstandCurve *curve);
  void But_CloseClick();

  std::array<QGroupBox *, 3> Groups{};
  // Per phase: current, percentage and status values.
  std::array<std::array<QLabel *, 3>, 3> Values{};
  QPushButton *But_Close = nullptr;
};

// Makes the results window of the characteristic, fills it and shows it without waiting.
TFrm_WithstandResults *ShowWithstandResults(TWithstandCurve *curve);
