#pragma once

#include "protection/models/core/PgGrid.h"

#include <QImage>

// A grading grid drawn on a 1000 x 800 image whose plot is 800 x 600 pixels at (100, 100),
// currents 10^0 to 10^4 A and times 10^-2 to 10^3 s: a decade is 200 pixels across and
// 120 pixels down.
struct TFixedPlotGrid {
  QImage Image{1000, 800, QImage::Format_RGB32};
  TpgGrid Grid{&Image};

  TFixedPlotGrid() {
    Image.fill(Qt::white);
    Grid.PlotLeft = 100;
    Grid.PlotTop = 100;
    Grid.PlotWidth = 800;
    Grid.PlotHeight = 600;
    Grid.SetAxisLimits(0, 4, -2, 3);
  }
  void SetPlotHeight(int height) {
    Grid.PlotHeight = height;
    Grid.SetAxisLimits(0, 4, -2, 3);
  }
};
