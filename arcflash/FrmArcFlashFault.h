#pragma once

#include "arcflash/ArcFlashBoundaryDiagram.h"
#include "platform/base/Exception.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class TArcFlashFault;
class TChart;
class TqvFader;

KAVRO_EXCEPTION(EFrm_ArcFlashFaultSummary, Exception)

// What an edition of the safety standard shows of a location: the later editions drop the
// hazard/risk category and the prohibited approach boundary, and the arc rating rows move up.
struct TArcFlashEditionRows {
  bool ShowCategory = true;
  bool ShowProhibited = true;
  // Tops of the minimum arc rating label and value, the clothing label and its memo.
  std::array<int, 4> RowTops{40, 40, 63, 80};
  int LegendHeight = 80;
  static TArcFlashEditionRows ForEdition(int AEdition);
};

// The colours of hazard/risk category levels 0 to 4 (Windows colour values): blue, fuchsia,
// lime, grey and red.
inline constexpr std::array<int, 5> ArcFlashLevelColours = {0xFF0000, 0xFF00FF, 0x00FF00, 0x808080, 0x0000FF};

// The calculator's cross lines on an energy chart: at the energy across the distance axis when
// it lies within the energy axis, and at the distance across the energy axis when it lies
// within the distance axis; nothing for a distance of 0 or below.
void DrawArcFlashCrossLines(QPainter &APainter, const TChart &AChart, double ADistance, double AEnergy,
                            const QColor &AColour);

// The base of the two windows of one fault location: a tool window with Cancel and OK that
// disables the form it was called from until it closes.
class TFrm_ArcFlashFault : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_ArcFlashFault(QWidget *AOwner);
  ~TFrm_ArcFlashFault() override;
  void SetCallingForm(QWidget *AForm);

  QWidget *Pnl_Bottom = nullptr;
  QPushButton *But_Cancel = nullptr;
  QPushButton *But_OK = nullptr;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  // A caption label and its value label, named Lab_<AName> and Lab_<AName>_val.
  std::pair<QLabel *, QLabel *> AddRow(QWidget *AParent, const QString &AName, const QString &ACaption);

private:
  void ReleaseCallingForm();
  QPointer<QWidget> FCallingForm;
};

// The parameters of a fault of the study's list.
class TFrm_ArcFlashFaultView : public TFrm_ArcFlashFault {
  Q_OBJECT
public:
  explicit TFrm_ArcFlashFaultView(QWidget *AOwner);
  void ShowFault(QWidget *ACallingForm, const TArcFlashFault &AFault);
};

// Shows the fault view over the calling form, which stays disabled until it closes.
void ShowArcFlashFaultView(QWidget *ACallingForm, const TArcFlashFault &AFault);

// The boundary distance diagram: the live equipment, a dotted line and a vertical line per
// boundary, placed by LayOutArcFlashBoundaries.
class TArcFlashBoundaryDiagramPanel : public QWidget {
  Q_OBJECT
public:
  explicit TArcFlashBoundaryDiagramPanel(QWidget *AParent);
  // Distances in mm and their texts, in the order of TArcFlashBoundaryLayout; a hidden boundary
  // is not drawn.
  void SetBoundaries(const std::array<double, 4> &AMm, const std::array<QString, 4> &ATexts,
                     const std::array<bool, 4> &AShown);
  // The legend: a key per shown boundary with its caption, in a container of the height given.
  void SetLegend(const std::array<QString, 4> &ACaptions, int AHeight);
  const TArcFlashBoundaryLayout &Layout() const { return FLayout; }
  // The legend's container: at the panel's right, widened to the left when the longest caption
  // would overrun it.
  QRect LegendRect() const;
  // The x of a line in the panel, where the line starts at the equipment's edge.
  static constexpr int LineStart = 80;
  static constexpr int LegendWidth = 230;

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  TArcFlashBoundaryLayout FLayout;
  std::array<QString, 4> FTexts;
  std::array<bool, 4> FShown{true, true, true, true};
  std::array<QString, 4> FCaptions;
  int FLegendHeight = 80;
};

// Everything worked out for one location: parameters, the three protection results, the IEEE
// 1584 and NFPA 70E results with their hints, the boundary distance diagram and a calculator
// between working distance and incident energy.
class TFrm_ArcFlashFaultSummary : public TFrm_ArcFlashFault {
  Q_OBJECT
public:
  // The boundary colours (Windows colour values, low byte red): arc flash, limited (sky blue),
  // restricted and prohibited.
  static constexpr std::array<int, 4> BoundaryColours = {9934847, 0xF0CAA6, 8645119, 16742397};

  explicit TFrm_ArcFlashFaultSummary(QWidget *AOwner);
  ~TFrm_ArcFlashFaultSummary() override;

  void ShowFault(TArcFlashFault &AFault, const QString &ANetworkName, const QString &AStudyName,
                 const QString &ADataStateName);
  void Refresh();

  TArcFlashFault &Fault() const { return *FFault; }
  bool Cleared() const { return FCleared; }
  // Whether the calculator stands on the detail page (a cleared fault), or the message instead.
  bool CalculatorShown() const;
  bool TimeCapped() const { return FTimeCapped; }
  bool SeveralDevicesExplained() const { return FMarks[0]; }
  bool CurrentLimitingExplained() const { return FMarks[1]; }
  const QString &NetworkName() const { return FNetworkName; }
  const QString &StudyName() const { return FStudyName; }
  const QString &DataStateName() const { return FDataStateName; }
  // The label or value of a row, by its control name ("Lab_RatedkV", "Lab_RatedkV_val").
  QLabel *Label(const QString &AName) const;
  virtual QString CreditText() const = 0;

  QTabWidget *PageControl1 = nullptr;
  QWidget *Tab_Parameters = nullptr;
  QWidget *Tab_Detail = nullptr;
  QToolBar *ToolBar1 = nullptr;
  TArcFlashBoundaryDiagramPanel *Pnl_BoundaryDiagram = nullptr;
  QWidget *Pnl_ArcRating = nullptr;
  QPlainTextEdit *Mem_ClothingDescription = nullptr;
  QLineEdit *Ed_WorkingDistance = nullptr;
  QLineEdit *Ed_IncidentEnergy = nullptr;
  QLabel *Lab_CaseDescription = nullptr;
  QLabel *Lab_NotCleared = nullptr;
  QWidget *Pnl_Chart = nullptr;
  QGroupBox *Gb_HRCWorkingDistances = nullptr;
  QLabel *Lab_TableExplanation = nullptr;
  QLabel *Lab_TableLegend = nullptr;
  // Row 0 holds the headings, rows 1 to 5 the category levels: colour, level, energy, distance.
  QTableWidget *Grid_HRCWorkingDistances = nullptr;
  // The application's current hint.
  QLabel *Lab_Hint = nullptr;
  // Fades the not-cleared message in while the detail page shows.
  TqvFader *Fader = nullptr;

  // The energy chart of a cleared location; none before the window shows one.
  TChart *Chart() const { return FChart; }
  // Whether the category table shows beside the chart (a cleared location of edition 1 or
  // earlier).
  bool CategoryTableShown() const;
  // The calculator's values, 0 when an edit holds no number.
  double CalculatorDistance() const;
  double CalculatorEnergy() const;
  bool SI() const { return FSI; }

public slots:
  void Ed_WorkingDistanceChange();
  void Ed_IncidentEnergyChange();

protected:
  // The two print forms: the detail form, previewed or printed.
  virtual void PrintDetailForm(bool APreview) = 0;
  // The energy chart, made on the panel; the window draws its curve.
  virtual TChart *CreateChart(QWidget *APanel) = 0;
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void BuildParametersPage();
  void BuildDetailPage();
  void BuildToolBar();
  // A command of the results window the window was called from, by name; none elsewhere.
  QAction *ResultsCommand(const QString &AName) const;
  void ConfigureStudyOptions();
  void SetUpChart();
  void DrawCurve();
  void FillCategoryTable();
  void PageChanged();
  void SetUnitCaptions();
  void SetValues();
  void SetHints();
  void SetCurrentHint(const QString &AName, const QString &AText);
  void MarkNotCleared(QLabel *AValue);
  void ApplyEditionRows();

  TArcFlashFault *FFault = nullptr;
  bool FSI = true;
  bool FCleared = false;
  bool FTimeCapped = false;
  std::array<bool, 2> FMarks{};
  bool FCalculating = false;
  QString FNetworkName, FStudyName, FDataStateName;
  QGroupBox *Gb_Calculator = nullptr;
  TChart *FChart = nullptr;
};

// The detail window of a location of the results window.
class TFrm_ArcFlashFaultSummary_Main : public TFrm_ArcFlashFaultSummary {
  Q_OBJECT
public:
  explicit TFrm_ArcFlashFaultSummary_Main(QWidget *AOwner);
  QString CreditText() const override;

protected:
  void PrintDetailForm(bool APreview) override;
  TChart *CreateChart(QWidget *APanel) override;
};

// Fills the detail window of the location and shows it modally over the results window; any
// other calling form is refused.
void ShowArcFlashFaultSummary(QWidget *ACallingForm, TArcFlashFault &AFault, const QString &ANetworkName,
                              const QString &AStudyName, const QString &ADataStateName);
