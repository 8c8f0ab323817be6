#pragma once

#include "protection/models/charts/QelChart.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTabWidget;
class TqvFloatEdit;

// "Rescale Graph": minimum, maximum and increment of the x axis, the left y axis and (when it
// has a title) the right y axis. OK is refused, naming the axis, while a minimum lies above
// its maximum.
class TRescaleForm : public QDialog {
  Q_OBJECT
public:
  explicit TRescaleForm(QWidget *parent = nullptr);

  void SetAxisTitles(const QString &xTitle, const QString &leftTitle, const QString &rightTitle);
  void SetXScale(const TScaleRecord &scale) { FScales[0] = scale; }
  void SetLeftScale(const TScaleRecord &scale) { FScales[1] = scale; }
  void SetRightScale(const TScaleRecord &scale) { FScales[2] = scale; }
  const TScaleRecord &XScale() const { return FScales[0]; }
  const TScaleRecord &LeftScale() const { return FScales[1]; }
  const TScaleRecord &RightScale() const { return FScales[2]; }

public slots:
  void FormShow();
  void But_OKClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  struct TAxisPage {
    QWidget *Page = nullptr;
    QGroupBox *Group = nullptr;
    TqvFloatEdit *Edits[3] = {};
  };
  void StoreEdit(int axis, int field);

  QTabWidget *FPages = nullptr;
  TAxisPage FAxes[3];
  TScaleRecord FScales[3];
};
