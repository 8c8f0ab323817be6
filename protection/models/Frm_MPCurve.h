#pragma once

#include "protection/models/MPCurveDialog.h"

class QSplitter;
class QWidget;
class TMpChart;
class TMpChartData;
class TMpGrid;

// The "Multi-Point Curve" dialog: edits a copy of any multi-point chart data in a chart and
// its point grid; the chart data's own rules check every point. The caller's data changes
// only when it takes the copy over on OK.
class TFrm_MPCurve : public TMPCurveDialog {
  Q_OBJECT
public:
  explicit TFrm_MPCurve(QWidget *owner = nullptr);
  ~TFrm_MPCurve() override;

  void SetChartData(const TMpChartData &data);
  TMpChartData &GetChartData() const;
  TMpChart *Chart() const { return FChart; }
  TMpGrid *Grid() const { return FGrid; }
  // Adds the file's points to the cleared chart; the first refused point stops the load
  // and is reported with its line, counted from 0.
  void LoadFromFile(const QString &fileName);

public slots:
  void But_OKClick() override;
  void But_ClearClick() override;
  void But_LoadClick() override;
  void But_ExportClick() override;
  void Pan_GridResize();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Reload();

  TMpChart *FChart = nullptr;
  TMpGrid *FGrid = nullptr;
  QWidget *Pan_Grid;
  QSplitter *Splitter1;
  QWidget *Pan_Graph;
};

// Opens the dialog on a copy of the data; on OK the data takes the copy over and its chart,
// when it has one, redraws.
bool EditMpChartData(TMpChartData &data);
