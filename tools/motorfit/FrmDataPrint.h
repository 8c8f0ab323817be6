#pragma once

#include "components/reports/KavroReportForm.h"

#include <array>
#include <memory>
#include <vector>

class TChart;
struct TIMEquivalentCircuit;

// Ratiomat's print page has the same name: each program's page lives in its own namespace.
namespace motorfit {

// The per-unit circuit of the impedances Rs, Xs, Xm, Xrs, Rrs, Xrr, Rrr in that order.
TIMEquivalentCircuit CircuitOf(const std::vector<double> &AValues);

// "Induction Machine Data Modeller Graphs": the current, torque and power-factor profiles of
// the derived circuit beside the table of its seven impedances, one record.
class TFrm_DataPrint : public TKavroReportForm {
  Q_OBJECT
public:
  explicit TFrm_DataPrint(QWidget *AOwner = nullptr);
  ~TFrm_DataPrint() override;

  // The impedances Rs, Xs, Xm, Xrs, Rrs, Xrr, Rrr.
  void SetData(const std::vector<double> &AValues);
  void FillRecord() override;
  void CountRecords() override;

  // QR_Rs, QR_Xs, QR_Xm, QR_Xrs, QR_Rrs, QR_Xrr, QR_Rrr.
  std::array<TQRLabel *, 7> ValueLabels{};
  std::unique_ptr<TChart> Cht_Current, Cht_Torque, Cht_PowerFactor;

private:
  std::vector<double> FValues;
};

} // namespace motorfit
