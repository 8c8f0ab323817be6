#include "studies/reports/Frm_ColumnReportPrint.h"

#include "office/qvTableGrid.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"

#include <QDateTime>
#include <QLocale>

namespace {

constexpr double CaptionWidth = 100, InfoRows = 3;

TQRLabel *PrintLabel(TQRBand *ABand, const QRectF &AGeometry, const QString &ACaption, const QString &AName = {}) {
  auto *label = new TQRLabel(ABand);
  label->Geometry = AGeometry;
  label->Caption = ACaption;
  if (!AName.isEmpty())
    label->setObjectName(AName);
  return label;
}

TQRShape *Separator(TQRBand *ABand, double ALeft, double ATop, double AHeight, const QString &AName) {
  auto *shape = new TQRShape(ABand);
  shape->setObjectName(AName);
  shape->Geometry = QRectF(ALeft, ATop, TFrm_ColumnReportPrint::SeparatorWidth, AHeight);
  return shape;
}

} // namespace

TFrm_ColumnReportPrint::TFrm_ColumnReportPrint(const QString &AName, bool ALandscape,
                                               const std::vector<TPrintColumn> &AColumns)
    : FPageWidth(ALandscape ? LandscapeWidth : PortraitWidth) {
  setObjectName(AName);
  BuildBands(AColumns);
  QuickRep->Landscape = ALandscape;
  FormCreate();
}

TFrm_ColumnReportPrint::~TFrm_ColumnReportPrint() = default;

void TFrm_ColumnReportPrint::BuildBands(const std::vector<TPrintColumn> &AColumns) {
  QuickRep = new TQuickRep(this);
  const double infoTop = 26;
  const double headingTop = infoTop + InfoRows * RowHeight + 6;
  FHeader = new TQRBand(rbPageHeader, headingTop + HeadingHeight + 2, QuickRep);
  TQRLabel *title = PrintLabel(FHeader, QRectF(0, 0, FPageWidth, 24), QString(), QStringLiteral("QRLab_RepTitle"));
  title->Font.setPointSize(14);
  title->Font.setBold(true);
  const std::pair<const char *, const char *> info[] = {
      {"Network Name:", "QRLab_NetName"}, {"Data State Name:", "QRLab_DSName"}, {"Study Name:", "QRLab_StudyName"}};
  int row = 0;
  for (const auto &[caption, name] : info) {
    const double top = infoTop + row++ * RowHeight;
    PrintLabel(FHeader, QRectF(0, top, CaptionWidth, RowHeight), QLatin1String(caption),
               QStringLiteral("QRLab_%1").arg(QString::fromLatin1(name).mid(6) + QStringLiteral("Caption")));
    PrintLabel(FHeader, QRectF(CaptionWidth, top, FPageWidth - CaptionWidth, RowHeight), QString(),
               QLatin1String(name));
  }
  FDetail = new TQRBand(rbDetail, RowHeight, QuickRep);
  for (const TPrintColumn &column : AColumns) {
    // "QRLab_ID_Val" prints over "QRShp_ID_Val", its heading "QRLab_ID" over "QRShp_ID".
    QString stem = column.ValueName;
    stem.remove(QLatin1String("QRLab_")).remove(QLatin1String("_Val"));
    FHeadingSeparators.push_back(
        Separator(FHeader, column.Left, headingTop, HeadingHeight, QStringLiteral("QRShp_") + stem));
    FValueSeparators.push_back(Separator(FDetail, column.Left, 0, RowHeight, QStringLiteral("QRShp_%1_Val").arg(stem)));
    auto *cell = new TQRShape(FDetail);
    cell->setObjectName(QStringLiteral("QRShp_%1_Cell").arg(stem));
    cell->Geometry = QRectF(column.Left + SeparatorWidth, 0, column.Width, RowHeight);
    cell->Enabled = false;
    FValueShapes.push_back(cell);
    TQRLabel *heading =
        PrintLabel(FHeader, QRectF(column.Left + SeparatorWidth + 1, headingTop, column.Width - 2, HeadingHeight),
                   column.Heading, QStringLiteral("QRLab_") + stem);
    heading->WordWrap = true;
    heading->Font.setBold(true);
    heading->Alignment = (column.Align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom;
    TQRLabel *value = PrintLabel(FDetail, QRectF(column.Left + SeparatorWidth + 1, 0, column.Width - 2, RowHeight),
                                 QString(), column.ValueName);
    value->Alignment = column.Align;
    FHeadings.push_back(heading);
    FValues.push_back(value);
    GridColumns.push_back(column.GridCol);
  }
  auto *footer = new TQRBand(rbPageFooter, 20, QuickRep);
  PrintLabel(footer, QRectF(0, 2, 160, 16),
             QStringLiteral("Printed on ") + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
  TQRLabel *page = PrintLabel(footer, QRectF(170, 2, 90, 16), QString(), QStringLiteral("QRLab_Page"));
  PrintLabel(footer, QRectF(FPageWidth - 290, 2, 200, 16), QStringLiteral("Produced on KAVRO Software from"))
      ->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  PrintLabel(footer, QRectF(FPageWidth - 87, 2, 87, 16), QString(), QStringLiteral("QRLab_CompanyName"));
  for (TQRLabel *label : footer->findChildren<TQRLabel *>())
    label->Font.setPointSize(8);
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
}

void TFrm_ColumnReportPrint::FillRecord() {
  for (size_t k = 0; k < FValues.size(); ++k)
    FValues[k]->Caption = Grid() ? Grid()->GetCellAsString(GridColumns[k], CurrentRecord) : QString();
}
