#pragma once

#include "components/reports/qvPrinterSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TqvPageSetup;
class TqvPreview;
namespace numeric {
class TqvIntegerUpDown;
class TqvRealUpDown;
class TqvUpDown;
} // namespace numeric

// "Page Setup": edits a copy of the caller's page setup beside a sample page, and gives it
// back on OK. Orientation and paper reach the printer as they change; Cancel puts the
// caller's back.
class TFrm_PageSetup : public QDialog {
public:
  explicit TFrm_PageSetup(QWidget *AOwner = nullptr);
  ~TFrm_PageSetup() override;

  QComboBox *Cbo_PaperSize;
  QRadioButton *Rb_Single;
  QRadioButton *Rb_Multiple;
  numeric::TqvIntegerUpDown *SheetAcross;
  numeric::TqvIntegerUpDown *SheetDown;
  QRadioButton *Rb_Portrait;
  QRadioButton *Rb_Landscape;
  numeric::TqvRealUpDown *BorderTop;
  numeric::TqvRealUpDown *BorderBottom;
  numeric::TqvRealUpDown *BorderLeft;
  numeric::TqvRealUpDown *BorderRight;
  QCheckBox *Chk_PrintBorder;
  QCheckBox *Chk_BlackAndWhite;
  QCheckBox *Chk_PrintLegend;
  TqvPreview *Preview;
  QCheckBox *Chk_ShowPrintable;
  QPushButton *But_Printer;
  QPushButton *But_OK;
  QPushButton *But_Cancel;

  void LoadPageSetup(TqvPageSetup &APageSetup);
  // The copy being edited (the preview's).
  TqvPageSetup &Copy() const;
  void SetSheetMode(bool AMultiple);
  void SetOrientation(int AOrientation);
  void DrawSample();
  void But_PrinterClick();
  // True when the caller took the copy and the dialog closed.
  bool But_OKClick();
  static double RoundTo2(double AValue);

  void reject() override;

private:
  void FillPaperSizes();
  void ShowBorders();
  void BorderChanged();

  TqvPageSetup *FCaller = nullptr;
  TqvPrinterSettings FSettings;
  bool FLoading = false;
};
