#pragma once

#include "studies/reports/Frm_ColumnReportPrint.h"

// The printed harmonic survey report, portrait: a row per busbar with its identifier, rated
// voltage, smallest and largest impedance under the table's impedance heading, and number of
// resonances.
class TFrm_HarmonicSurveyReportPrint : public TFrm_ColumnReportPrint {
  Q_OBJECT
public:
  TFrm_HarmonicSurveyReportPrint();

  // The impedance heading follows the table's.
  void LoadReport(QWidget *AGrid) override;

  TQRLabel *QRLab_Impedance = nullptr;
};
