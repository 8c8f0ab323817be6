#pragma once

#include <QWidget>

// Graph windows of the tests' own, one class for each window that registers its drawing.
class TTestImpedanceGraphForm : public QWidget {
  Q_OBJECT
};
class TTestSurveyReportForm : public QWidget {
  Q_OBJECT
};
class TTestGraphForm : public QWidget {
  Q_OBJECT
};
