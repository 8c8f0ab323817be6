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
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class TArcFlashFault;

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
  const TArcFlashBoundaryLayout &Layout() const { return FLayout; }
  // The x of a line in the panel, where the line starts at the equipment's edge.
  static constexpr int LineStart = 60;

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  TArcFlashBoundaryLayout FLayout;
  std::array<QString, 4> FTexts;
  std::array<bool, 4> FShown{true, true, true, true};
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

public slots:
  void Ed_WorkingDistanceChange();
  void Ed_IncidentEnergyChange();

protected:
  // The two print forms: the detail form, previewed or printed.
  virtual void PrintDetailForm(bool APreview) = 0;

private:
  void BuildParametersPage();
  void BuildDetailPage();
  void BuildToolBar();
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
};

// The detail window of a location of the results window.
class TFrm_ArcFlashFaultSummary_Main : public TFrm_ArcFlashFaultSummary {
  Q_OBJECT
public:
  explicit TFrm_ArcFlashFaultSummary_Main(QWidget *AOwner);
  QString CreditText() const override;

protected:
  void PrintDetailForm(bool APreview) override;
};

// Fills the detail window of the location and shows it modally over the results window; any
// other calling form is refused.
void ShowArcFlashFaultSummary(QWidget *ACallingForm, TArcFlashFault &AFault, const QString &ANetworkName,
                              const QString &AStudyName, const QString &ADataStateName);
