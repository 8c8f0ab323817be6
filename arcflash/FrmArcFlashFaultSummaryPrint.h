#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QRectF;

class TChart;
class TFrm_ArcFlashFaultSummary;
class TQRBand;
class TQRLabel;
class TQRShape;
class TQuickRep;

// What an edition's printed summary holds: the later editions print no prohibited approach, no
// hazard/risk category and no working distances table, and a lower NFPA band.
struct TArcFlashSummaryPrintEdition {
  bool Prohibited = true;
  bool Category = true;
  bool WorkingDistances = true;
  double NfpaHeight = 130;
  static TArcFlashSummaryPrintEdition ForEdition(int AEdition);
};

// The one-location report of the detail window: A4 landscape, the fault parameters, the IEEE 1584
// and NFPA 70E results, the boundary distance diagram and the energy band. The bands are built
// once for the edition; LoadReport copies the window's texts into them.
class TFrm_ArcFlashFaultSummaryPrint : public QObject {
  Q_OBJECT
public:
  // The horizontal line's left end in the diagram band, and the length the boundaries scale to.
  static constexpr double DiagramLineLeft = 130;

  explicit TFrm_ArcFlashFaultSummaryPrint(int AEdition = 1);
  ~TFrm_ArcFlashFaultSummaryPrint() override;

  // AChart is the window's energy chart, or none.
  void LoadReport(const QString &ATitle, const QString &ANetworkHeading, TFrm_ArcFlashFaultSummary &AWindow,
                  const TChart *AChart, bool ACurrentLimiting, bool ASeveralDevices, const QString &ACredit, const QString &AStudyName,
                  const QString &AStudyHeading, const QString &ADataStateName, const QString &ADataStateHeading,
                  const QString &ANetworkName);
  // Colours of a colour printer, or greys with the key letters; LoadReport applies the printer's.
  void ApplyColours(bool AColour);

  TQuickRep &ArcFlashSummaryReport() const { return *FReport; }
  TQRLabel *Label(const QString &AName) const;
  TQRShape *Shape(const QString &AName) const;
  TQRBand *Band(const QString &AName) const;
  // Whether the band prints in the report as loaded.
  bool BandPrints(const QString &AName) const;
  // The printed copy of the window's chart; it holds no series when none was given.
  TChart &QRHRCChart() const { return *FChart; }
  // Whether the calculator's cross lines go over the printed chart.
  bool CrossLinesShown() const { return FChartGiven && FCrossDistance > 0; }

private:
  void Build();
  void BuildHeader();
  void BuildDetail();
  void BuildNfpa();
  void BuildDiagram();
  void BuildEnergyBand();
  void BuildWorkingDistances(TQRBand *ABand);
  void PlaceDiagram(TFrm_ArcFlashFaultSummary &AWindow);
  void CopyChart(const TChart &AChart);
  void LoadWorkingDistances(TFrm_ArcFlashFaultSummary &AWindow);
  void PrintChart(QPainter &APainter, const QRectF &ABand) const;
  void DrawSeriesMarks(QPainter &APainter) const;

  TArcFlashSummaryPrintEdition FEdition;
  std::unique_ptr<TQuickRep> FReport;
  bool FColour = true;
  bool FSymbolsShown = false;
  std::unique_ptr<TChart> FChart;
  // The colours of the copied series, which a black-and-white printer turns silver.
  std::vector<QColor> FSeriesColours;
  bool FChartGiven = false;
  double FCrossDistance = 0, FCrossEnergy = 0;
  bool FTableShown = false;
};

// The edition-2-and-later form.
class TFrm_ArcFlashFaultSummaryPrint_2015 : public TFrm_ArcFlashFaultSummaryPrint {
  Q_OBJECT
public:
  TFrm_ArcFlashFaultSummaryPrint_2015() : TFrm_ArcFlashFaultSummaryPrint(2) {}
};

// The report of the detail window for its study's edition, previewed or printed.
void PrintArcFlashFaultSummary(TFrm_ArcFlashFaultSummary &AWindow, bool APreview);
