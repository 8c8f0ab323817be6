#pragma once

#include "components/reports/DiagramPdf.h"
#include "components/reports/FrmPdfSave.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QPicture;
class TQelAppProperty;

// The PDF save form of diagrams: paper, orientation, black and white, border and title
// block; on OK it writes the PDF itself from the drawing the caller's routine records.
class TFrm_PdfSaveWithOptions : public TFrm_PdfSave {
  Q_OBJECT
public:
  // Records the drawing into a new picture, in black and white when asked.
  using TDrawingCallback = std::function<std::unique_ptr<QPicture>(bool ABlackAndWhite)>;

  explicit TFrm_PdfSaveWithOptions(QWidget *AOwner = nullptr);

  QComboBox *Cbo_PaperSize;
  QSpinBox *Ed_PaperWidth;
  QSpinBox *Ed_PaperHeight;
  QLabel *Lab_By;
  QLabel *Lab_mm;
  QRadioButton *RB_Portrait;
  QRadioButton *RB_Landscape;
  QCheckBox *ChkB_BlackWhite;
  QCheckBox *ChkB_IncludeBorder;
  QCheckBox *ChkB_IncludeLegend;
  QPushButton *But_LegendDetails;

  // The title block's texts, and the properties whose names they may hold.
  TDiagramLegend Legend;
  const TQelAppProperty *Properties = nullptr;

  void Setup(const QString &AProposedName, TDrawingCallback ADrawing);
  TDiagramPdfOptions Options() const;
  bool Execute() override;
  // Writes the PDF of the recorded drawing to the file name.
  void WritePdf();

public slots:
  void Cbo_PaperSizeChange();
  void ChkB_IncludeBorderClick();
  void ChkB_IncludeLegendClick();
  void But_LegendDetailsClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TDrawingCallback FDrawing;
};

// The legend details form that diagram printing shares belongs to the diagram, above this
// unit: the program installs it here. It edits the title block of the user's profile with the
// properties its button offers; when the user keeps the edit it stores the profile, gives the
// legend taken from the profile again and answers true.
using TLegendDetailsEditor =
    std::function<bool(QWidget *AOwner, const TQelAppProperty *AProperties, TDiagramLegend &ALegend)>;
TLegendDetailsEditor &LegendDetailsEditor();
