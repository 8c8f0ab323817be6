#pragma once

#include "protection/models/charts/KavroLineChart.h"

// The chart of an induction machine's profiles against speed: a line chart with its one
// series, named and with its bottom-axis title given by its owner.
class TIMChart : public TKavroLineChart {
public:
  TIMChart(QWidget *owner, const QString &name, const QString &bottomTitle);
};
