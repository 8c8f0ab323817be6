#include "harmonics/controls/IMChart.h"

#include "platform/charts/ChartAxis.h"

TIMChart::TIMChart(QWidget *owner, const QString &name, const QString &bottomTitle) : TKavroLineChart(owner) {
  setObjectName(name);
  BottomAxis().Title = bottomTitle;
}
