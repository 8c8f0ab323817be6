#include "harmonics/studies/Frm_HarmonicSurveyReportPrint.h"

#include "office/qvTableGrid.h"
#include "platform/reports/QuickRep.h"

namespace {

const std::vector<TPrintColumn> &SurveyColumns() {
  static const std::vector<TPrintColumn> columns{
      {QStringLiteral("Busbar Identifier"), QStringLiteral("QRLab_ID_Val"), 0, 130, Qt::AlignLeft | Qt::AlignVCenter,
       0},
      {QStringLiteral("Rated Voltage (kV)"), QStringLiteral("QRLab_RatedkV_Val"), 132, 80, Qt::AlignCenter, 1},
      {QStringLiteral("Min."), QStringLiteral("QRLab_ZMin_Val"), 214, 90, Qt::AlignCenter, 2},
      {QStringLiteral("Max."), QStringLiteral("QRLab_ZMax_Val"), 306, 90, Qt::AlignCenter, 3},
      {QStringLiteral("No. of Resonances"), QStringLiteral("QRLab_NumResonances_Val"), 398, 90, Qt::AlignCenter, 4},
  };
  return columns;
}

} // namespace

TFrm_HarmonicSurveyReportPrint::TFrm_HarmonicSurveyReportPrint()
    : TFrm_ColumnReportPrint(QStringLiteral("Frm_HarmonicSurveyReportPrint"), false, SurveyColumns()) {
  // "Impedance" spans the minimum and maximum over their own headings.
  const QRectF min = Heading(2)->Geometry, max = Heading(3)->Geometry;
  for (TQRLabel *heading : {Heading(2), Heading(3)})
    heading->Geometry.setTop(min.top() + min.height() / 2);
  QRLab_Impedance = new TQRLabel(Header());
  QRLab_Impedance->setObjectName(QStringLiteral("QRLab_Impedance"));
  QRLab_Impedance->Geometry = QRectF(min.left(), min.top(), max.right() - min.left(), min.height() / 2);
  QRLab_Impedance->Caption = QStringLiteral("Impedance");
  QRLab_Impedance->Font.setBold(true);
  QRLab_Impedance->Alignment = Qt::AlignCenter;
}

void TFrm_HarmonicSurveyReportPrint::LoadReport(QWidget *AGrid) {
  TFrm_ColumnReportPrint::LoadReport(AGrid);
  QRLab_Impedance->Caption = Grid()->GetCellAsString(2, 0);
}
