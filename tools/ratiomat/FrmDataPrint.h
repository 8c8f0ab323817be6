#pragma once

#include "components/reports/KavroReportForm.h"

#include <array>

class TForm_Transformer;

// Motorfit's print page has the same name: each program's page lives in its own namespace.
namespace ratiomat {

// "Three Winding Transformer Impedance Values": the calculator's entries and results as its
// window shows them, one record.
class TFrm_DataPrint : public TKavroReportForm {
  Q_OBJECT
public:
  explicit TFrm_DataPrint(const TForm_Transformer &AWindow, QWidget *AOwner = nullptr);

  void PrepareReport();
  void FillRecord() override;
  void CountRecords() override;

  TQRLabel *ImpUnits, *ResLabel, *Reaclabel, *ResLabel1, *ReacLabel1;
  // The measured pairs, the ratings and the results, each row resistance (MVA) then reactance (kV).
  std::array<TQRLabel *, 6> Measured{}, Ratings{}, Calculated{};

private:
  const TForm_Transformer &FWindow;
};

} // namespace ratiomat
