#pragma once

#include "components/reports/FrmPreview.h"
#include "components/reports/FrmPrinter.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TqvIntegerEdit;
class TqvPageSetup;
namespace numeric {
class TqvIntegerUpDown;
}

// The dialog's own copy of what the printer is set to print with.
struct TPrintDevMode {
  int Copies = 1;
  bool Collate = true;
  int PaperSize = 0;
  int Orientation = 1;
};

// "Print": the printer choice with its properties, the page range, copies and collation, the
// legend details, preview and page setup; prints a picture drawn by PrintMethod through a
// hidden preview. The printer makes the copies when it can; otherwise the run prints them.
class TFrm_Print : public TFrm_Printer {
public:
  explicit TFrm_Print(QWidget *AOwner = nullptr);
  ~TFrm_Print() override;

  QPushButton *But_Properties;
  QRadioButton *Rb_All;
  QRadioButton *Rb_Pages;
  TqvIntegerEdit *Ed_PagesFrom;
  TqvIntegerEdit *Ed_PagesTo;
  QLabel *Lab_From;
  QLabel *Lab_To;
  numeric::TqvIntegerUpDown *NumCopies;
  QLabel *Img_Collated;
  QLabel *Img_Uncollated;
  QCheckBox *Chk_Collated;
  QGroupBox *Grp_Legend;
  // The legend boxes, in the order of a diagram's captions.
  std::array<QLineEdit *, 8> LegendBoxes{};
  QCheckBox *Chk_PrintLegend;
  QPushButton *But_Preview;
  QPushButton *But_PageSetup;

  TDiagramDrawMethod PrintMethod;
  const TPrintDevMode &DevMode() const { return FDevMode; }
  TqvPageSetup *PageSetup() const { return FPageSetup; }

  void LoadWindow(TqvPageSetup &APageSetup);
  void FormShow();
  void ReadDevMode();
  void ShowDevMode();
  void WriteDevMode(TPrintDevMode &ADevMode) const;
  void ApplyToPrinter();
  void TakePaperFromDevMode();
  void UpdateCollate();
  void UpdatePageRange();
  void Cbo_PrinterNameChange();
  void But_PropertiesClick();
  void But_PageSetupClick();
  void But_PreviewClick();
  // Prints; true when the run was not cancelled (the dialog then closes).
  virtual bool But_OKClick();

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  TqvPageSetup *FPageSetup = nullptr;
  TPrintDevMode FDevMode;
  bool FCollatedChoice = true;
};
