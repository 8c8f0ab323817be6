#pragma once

#include "diagram/popups/ElementProperty.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPainter;
class QTabWidget;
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
  // The pop-up's own results window: shown again when it is open, else opened.
  void ViewResultsButtonClick() override;
  bool ProtectionStudyShown() const;

  QPushButton *But_Pdf = nullptr;
  QWidget *Panel1 = nullptr;
  QWidget *PaintBox1 = nullptr;
  TpgGrid *Grid() const { return FGrid.get(); }
  // The fault current (A) the graph marks; 0 for none.
  float Marker() const { return FMarker; }
  double ReferencekV() const { return FReferencekV; }
  QWidget *ResultsWindow() const { return FResultsWindow; }
  // Prints the graph, or writes it as a PDF; false when nothing was put out.
  virtual bool PrintCurve(bool pdf);

protected:
  void closeEvent(QCloseEvent *event) override;
  // Builds the grid of one graph on the paint box: its first device at its busbar's voltage.
  void BuildGraph(std::unique_ptr<TpgGrid> &grid, float &marker, QWidget *paintBox, const TPGDeviceColl &devices,
                  const std::vector<std::pair<int, int>> &singleStage, TMsNetDeviceColl *multiStage,
                  TWithstandCurveColl *withstand);
  void PaintGraph(QPainter &canvas, TpgGrid *grid, float marker, const QWidget *paintBox);
  bool PrintDeviceCurve(const TPGDeviceColl &devices, TMsNetDeviceColl *multiStage,
                        const std::vector<std::pair<int, int>> &singleStage, TWithstandCurveColl *withstand,
                        float marker, bool pdf);
  // The results window of the element; none when it cannot be made.
  virtual QWidget *OpenResultsWindow() { return nullptr; }
  QWidget *NewGraphBox(QWidget *parent, const QString &name, std::function<void(QPainter &)> paint);
  // A control under the graph of Panel1.
  void AddGraphOption(QWidget *option);
  QWidget *PdResultsWindow(int seqNo, int subclass);

  float FMarker = 0;
  double FReferencekV = 0;
  std::unique_ptr<TpgGrid> FGrid;
  // What the pop-up's own graph shows.
  std::unique_ptr<TPGDeviceColl> FDevices;
  std::vector<std::pair<int, int>> FSingleStage;

private:
  QPointer<QWidget> FResultsWindow;
  class QHBoxLayout *FOptions = nullptr;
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
  TMsNetDeviceColl *MultiStage() const { return FMultiStage.get(); }
  bool PrintCurve(bool pdf) override;

  QCheckBox *Chk_ShowAllCurves = nullptr;
  QCheckBox *Chk_ShowDirectional = nullptr;

protected:
  QWidget *OpenResultsWindow() override;

private:
  void ShowRelayData();
  void ShowFuseOrBreakerData();
  void ShowMultiStageRelayData();
  void FitDeviceLayout(int rowsShown);
  void Chk_ShowAllCurvesClick();
  void Chk_ShowDirectionalClick();

  std::unique_ptr<TMsNetDeviceColl> FMultiStage;
  int FRowsShown = 0;
};

// A switch: open or closed and its ratings; a breaker's library data and, on pages of their
// own, the graphs and stage settings of its phase and earth trip units.
class TElementProperty_CB : public TElementProperty_PG {
  Q_OBJECT
public:
  explicit TElementProperty_CB(QWidget *parent = nullptr);
  ~TElementProperty_CB() override;
  void ShowTypeSpecificData() override;
  int RowsShown() const { return FRowsShown; }
  // Prints the graph of the trip unit of the active page.
  bool PrintCurve(bool pdf) override;

  // One trip unit's page: its graph, its stages and its device instance.
  struct TTripUnitPage {
    QWidget *Page = nullptr;
    QWidget *PaintBox = nullptr;
    QGroupBox *Settings = nullptr;
    QCheckBox *ShowAllCurves = nullptr;
    std::unique_ptr<TMsNetDeviceColl> Devices;
    std::unique_ptr<TpgGrid> Grid;
    float Marker = 0;
    int32_t SeqNo = -1;
    int32_t Subclass = -1;
  };
  QTabWidget *PageControl1 = nullptr;
  QWidget *Tab_CbData = nullptr;
  TTripUnitPage Phase, Earth;
  bool PageShown(const TTripUnitPage &page) const;

protected:
  QWidget *OpenResultsWindow() override;

private:
  void BuildTripUnitPage(TTripUnitPage &page, const QString &kind);
  void LoadTripUnit(TTripUnitPage &page, int32_t seqNo, const QString &labelPrefix);
  void FitTabsLayout();
  void FitNoTabsLayout(int rowsShown);
  TTripUnitPage &ActivePage();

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
  bool PrintCurve(bool pdf) override;

protected:
  QWidget *OpenResultsWindow() override;

private:
  std::unique_ptr<TWithstandCurveColl> FWithstand;
  int FRowsShown = 0;
};

// Gives the switches, protection devices and withstand characteristics their pop-ups.
void InstallProtectionPopups();
