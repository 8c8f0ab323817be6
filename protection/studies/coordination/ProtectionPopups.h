#pragma once

#include "diagram/popups/ElementProperty.h"

#include <memory>

class QPainter;
class THitCollection;
class TMsNetDeviceColl;
class TPGDeviceColl;
class TWithstandCurveColl;
class TpgGrid;

// A property pop-up with a small time-current graph of the element. While its window shows a
// protection study the edit button prints the graph, a PDF button appears and the graph marks
// the device's fault current.
class TElementProperty_PG : public TElementProperty {
  Q_OBJECT
public:
  explicit TElementProperty_PG(QWidget *parent = nullptr);
  ~TElementProperty_PG() override;

  bool LoadElementData(bool firstLoad) override;
  void EditButtonClick() override;
  bool ProtectionStudyShown() const;

  QPushButton *But_Pdf = nullptr;
  QWidget *PaintBox1 = nullptr;
  TpgGrid *Grid() const { return FGrid.get(); }
  // The fault current (A) the graph marks; 0 for none.
  float Marker() const { return FMarker; }
  double ReferencekV() const { return FReferencekV; }

protected:
  // Builds the graph of the first device of the list at its busbar's voltage.
  void BuildGraph(TPGDeviceColl &devices, const std::vector<std::pair<int, int>> &singleStage,
                  TMsNetDeviceColl *multiStage, TWithstandCurveColl *withstand);
  void PaintGraph(QPainter &canvas);
  void PrintDeviceCurve(bool pdf);

  float FMarker = 0;
  double FReferencekV = 0;

private:
  std::unique_ptr<TpgGrid> FGrid;
};

// A protection device: its settings and its characteristic. A trip unit, or a device whose
// library record is missing, opens with empty rows and no graph.
class TElementProperty_PD : public TElementProperty_PG {
  Q_OBJECT
public:
  explicit TElementProperty_PD(QWidget *parent = nullptr);
  ~TElementProperty_PD() override;
  void ShowTypeSpecificData() override;
  int RowsShown() const { return FRowsShown; }

private:
  void ShowRelayData();
  void ShowFuseOrBreakerData();
  void ShowMultiStageRelayData();
  void FitDeviceLayout(int rowsShown);

  std::unique_ptr<TMsNetDeviceColl> FMultiStage;
  int FRowsShown = 0;
};

// A switch: open or closed and its ratings; a breaker's library data.
class TElementProperty_CB : public TElementProperty_PG {
  Q_OBJECT
public:
  using TElementProperty_PG::TElementProperty_PG;
  void ShowTypeSpecificData() override;
  int RowsShown() const { return FRowsShown; }

private:
  int FRowsShown = 0;
};

// A cable's withstand characteristic with its peak fault current of the protection study.
class TElementProperty_WithstandCurve : public TElementProperty_PG {
  Q_OBJECT
public:
  explicit TElementProperty_WithstandCurve(QWidget *parent = nullptr);
  ~TElementProperty_WithstandCurve() override;
  void ShowTypeSpecificData() override;
  int RowsShown() const { return FRowsShown; }

private:
  std::unique_ptr<TWithstandCurveColl> FWithstand;
  int FRowsShown = 0;
};

// Gives the switches, protection devices and withstand characteristics their pop-ups.
void InstallProtectionPopups();
