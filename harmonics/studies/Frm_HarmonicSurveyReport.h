#pragma once

#include "components/foundation/ColourConversions.h"
#include "studies/reports/Frm_TableGridReport.h"

#include <memory>
#include <vector>

class QMenu;
class QSplitter;
class QPainter;
class TBusHarmImpedanceColl;
class TSpecialLineDraw;
class TqvTableGridConfig;
class TzrHarmonicGraphBox;

// The results of a harmonic impedance survey: a row per busbar (identifier, rated voltage,
// the smallest and largest driving-point impedance over the scan and the number of
// resonances) beside the graph of the selected busbar's impedance. Busbars with more
// resonances than the highlight options allow are coloured.
class TFrm_HarmonicSurveyReport : public TFrm_TableGridReport {
  Q_OBJECT
public:
  static constexpr int HeadingRows = 2;
  static constexpr int IdCol = 5;
  static constexpr TColor DisconnectedColour = 0xC0C0C0;

  explicit TFrm_HarmonicSurveyReport(QWidget *AOwner);
  ~TFrm_HarmonicSurveyReport() override;

  // Reads the survey's harmonic numbers; raises when the study has not exactly one summary row.
  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void CreateGrid() override;
  void FillGrid() override;
  void GetSelectedElement(int &ATypeCode, int &ASeqNo) override;
  void GridClick() override;
  void LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) override;
  void PrepareWordDocument(TMSWordDoc &ADocument) override;
  TGridHighlightingOptionsFormClass GetHighlightOptionsFormClass() const override;
  TGridHighlightOptionsClass GetHighlightOptionsClass() const override;
  TTableGridPrintFormClass GetPrintFormClass() const override;
  QString GetSpreadsheetFilename() const override { return QStringLiteral("HarmonicSurveyReport.csv"); }
  QString GetWordTemplateName() const override { return QStringLiteral("HarmonicSurveyReport.dotx"); }

  // The table's layout for the width of the identifier column.
  static TqvTableGridConfig GridConfig(int AIdentifierWidth, const QString &AImpedanceHeading);
  // The printed legend of the selected busbar's curve.
  void PrintLegend(QPainter &ACanvas, bool AOneColumn, const QRect &ARect, double AScale, bool ABlackAndWhite);

  void TBut_ExitClick();

  TBusHarmImpedanceColl *Busbars() const { return FBusbars.get(); }
  TzrHarmonicGraphBox *GraphBox() const { return FGraphBox.get(); }
  const QString &ImpedanceHeading() const { return FImpedanceHeading; }
  const std::vector<float> &Harmonics() const { return FHarmonics; }

  QSplitter *kdSplitter1 = nullptr;
  QWidget *Pan_Grid = nullptr;
  QWidget *Pan_Graph = nullptr;
  QToolButton *TBut_ExportZ = nullptr;
  QToolButton *Tbut_ImpedanceStudy = nullptr;
  QToolButton *TBut_Exit = nullptr;
  QMenu *PuMenu_ExportImpedance = nullptr;
  QAction *miImpedanceAngle = nullptr;
  QAction *miImpedanceMagnitude = nullptr;

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void BuildControls();
  void FillRow(int ARow, int AIndex);

  int FN = 0;
  float FHarmonicMin = 0, FHarmonicMax = 0;
  std::vector<float> FHarmonics;
  QString FImpedanceHeading;
  std::unique_ptr<TBusHarmImpedanceColl> FBusbars;
  std::unique_ptr<TzrHarmonicGraphBox> FGraphBox;
  std::unique_ptr<TSpecialLineDraw> FLineDraw;
};

// Opens the survey report of the window's shown harmonic impedance study; a failure while it
// binds is shown and the report freed (none returned).
TFrm_HarmonicSurveyReport *ShowHarmonicSurveyReport(TNetDiagWin &AWindow);
