#pragma once

#include "components/reports/DiagramPrinterService.h"
#include "diagram/NetworkPrintLayout.h"
#include "diagram/NetworkPrinting.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TFormStatePersist;
class TFrm_PrintLegendDetails;
class TNetDiagWin;

// The print of the whole diagram or of a framed area, on one sheet or as a poster, on the
// printer or into a PDF file: the user may always choose the file, and without a printer it
// is the file.
class TNetworkPrintingForm : public QDialog {
public:
  explicit TNetworkPrintingForm(QWidget *owner = nullptr);
  ~TNetworkPrintingForm() override;

  QLabel *NetworkNameLabel;
  QLabel *PrinterTypeLabel;
  QPushButton *PrinterButton;
  QCheckBox *Chk_PrintToPdf;
  QLineEdit *Ed_PdfFileName;
  QRadioButton *PortraitButton;
  QRadioButton *LandScapeButton;
  QComboBox *PagesComboBox;
  QCheckBox *MultiPCheckBox;
  QCheckBox *MonoCheckBox;
  QSpinBox *Ed_NumCopies;
  QCheckBox *Chk_IncludeBorder;
  QCheckBox *Chk_IncludeLegend;
  QWidget *Pan_LegendDetails;
  QLabel *PageLabel;
  QProgressBar *ProgressBar;
  QPushButton *StartButton;
  QPushButton *CancelButton;
  TFormStatePersist *FormStatePersist1;

  // False, with the error shown, when the printing cannot be set up.
  bool Setup(TNetDiagWin &window, bool whole, const TEdges &rect);
  // The PDF file the print goes to, the name as typed made a PDF file name; empty when the
  // print goes to the printer.
  QString PdfFileName() const;
  bool PrintDiagram();

  QPrinter &Printer() { return *FPrinter; }
  TFrm_PrintLegendDetails *LegendDetails() const { return FLegendDetails; }
  // The rectangle printed, in diagram units, and the layout of the last print.
  TEdges PrintRect() const;
  const TPrintLayout &Layout() const { return FLayout; }
  // Connector labels given by the last print.
  int ConnectorLabelCount() const { return FLabelCount; }

  void FormShow();
  void PrinterButtonClick();
  void StartButtonClick();
  void CancelButtonClick();
  void PagesComboBoxChange();
  void Chk_IncludeBorderClick();
  void Chk_PrintToPdfClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void ApplyTagCaptions();
  void FollowPrinterOrientation();
  TPrintOrientation ChosenOrientation() const;
  QSize PortraitSheet() const;
  std::unique_ptr<TPrintedSummaryBox> PrepareSummaryBox(double scale);

  std::unique_ptr<QPrinter> FPrinter;
  TNetDiagWin *FWindow = nullptr;
  bool FWhole = true;
  TEdges FRect;
  TPrintLayout FLayout;
  int FLabelCount = 0;
  TFrm_PrintLegendDetails *FLegendDetails = nullptr;
};

// The print command of the main window (the whole diagram) and of a framed area.
void PrintWholeDiagram(TNetDiagWin &window);
void PrintDiagramArea(TNetDiagWin &window, const QRect &area);
void ShowNetworkPrinting(TNetDiagWin &window, const TEdges &rect, bool whole);
