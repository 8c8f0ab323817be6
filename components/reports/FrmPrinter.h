#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class TFormStatePersist;
struct TPrinterAttributes;

// The printer status text for the printer's state and its state reasons: "Ready" when it
// is idle without reasons, the text of its one reason when that reason has one; nothing
// (the status stays as it was) in every other case.
std::optional<QString> PrinterStatusText(const TPrinterAttributes &AAttributes);

// Chooses the application's printer, showing the chosen printer's state.
class TFrm_Printer : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_Printer(QWidget *AOwner = nullptr);

  QComboBox *Cbo_PrinterName;
  QLabel *Lab_Status;
  QLabel *Lab_Type;
  QLabel *Lab_Where;
  QLabel *Lab_Comment;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  TFormStatePersist *FormStatePersist1;

  void FormCreate();
  void FillPrinterList();
  void ShowPrinterState();
  void ApplyPrinterChoice();

public slots:
  void Cbo_PrinterNameChange();
  void But_OKClick();
};

void ShowSelectPrinter();
// Whether the current printer prints in colour, by the colour modes its driver offers.
bool PrinterSupportsColour();
