#include "harmonics/studies/G5_4_Print.h"

#include "harmonics/studies/G54ResultTable.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPalette>

namespace {

constexpr double PortraitWidth = 523, LandscapeWidth = 770;
constexpr double RowHeight = 12, HeadingHeight = 36, GroupHeight = 24;
constexpr double OrderWidth = 70, LimitWidth = 70;

// The columns a report prints and, for each, whether its cells are judged against the limit.
int ColumnsOf(TG54PrintKind kind) {
  switch (kind) {
  case g54pCurrent3: return 3;
  case g54pCurrent4: return 4;
  case g54pMeasured:
  case g54pAssessment: return 8;
  case g54pStage3: return 11;
  }
  return 0;
}

// The first column whose flag the report shows: the current, or the totals.
int FirstJudgedColumn(TG54PrintKind kind) {
  switch (kind) {
  case g54pCurrent3: return 2;
  case g54pCurrent4: return 3;
  case g54pMeasured: return -1;
  case g54pAssessment: return 5;
  case g54pStage3: return 8;
  }
  return -1;
}

TQRLabel *NewLabel(TQRBand *band, const QString &name, const QRectF &geometry, const QString &caption = {},
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false, int points = 8) {
  auto *label = new TQRLabel(band);
  label->setObjectName(name);
  label->Geometry = geometry;
  label->Caption = caption;
  label->Alignment = alignment;
  label->Font = QFont(QStringLiteral("Arial"), points);
  label->Font.setBold(bold);
  return label;
}

TQRShape *NewShape(TQRBand *band, const QString &name, const QRectF &geometry) {
  auto *shape = new TQRShape(band);
  shape->setObjectName(name);
  shape->Geometry = geometry;
  return shape;
}

// The left edge and width of each column: order and limit fixed, the rest shared out, at most
// 90 points each.
std::vector<std::pair<double, double>> ColumnPlaces(int columns, double pageWidth) {
  std::vector<std::pair<double, double>> places;
  const double rest = std::min(90.0, (pageWidth - OrderWidth - LimitWidth) / std::max(1, columns - 2));
  const double width = OrderWidth + LimitWidth + rest * (columns - 2);
  double x = (pageWidth - width) / 2;
  for (int c = 0; c < columns; ++c) {
    const double w = c == 0 ? OrderWidth : c == 1 ? LimitWidth : rest;
    places.emplace_back(x, w);
    x += w;
  }
  return places;
}

} // namespace

TG54TableReport::TG54TableReport(TG54PrintKind AKind, const QString &AName, QWidget *AOwner)
    : TKavroReportForm(AOwner), FKind(AKind) {
  setObjectName(AName);
  Build();
  FormCreate();
}

int TG54TableReport::ColumnCount() const { return ColumnsOf(FKind); }

TQRLabel *TG54TableReport::Label(const QString &AName) const { return QuickRep->findChild<TQRLabel *>(AName); }

void TG54TableReport::Build() {
  QuickRep = new TQuickRep(this);
  QuickRep->setObjectName(objectName());
  QuickRep->Landscape = FKind == g54pStage3;
  const double pageWidth = QuickRep->Landscape ? LandscapeWidth : PortraitWidth;
  const auto places = ColumnPlaces(ColumnCount(), pageWidth);

  // The page header: title, PCC, total rating (current reports), subtitle, busbar (stage 3), and
  // the column headings under their groups.
  double y = 0;
  auto *header = new TQRBand(rbPageHeader, 0, QuickRep);
  header->setObjectName(QStringLiteral("PageHeaderBand"));
  NewLabel(header, QStringLiteral("QRLab_RepTitle"), QRectF(0, y, pageWidth, 22), {}, Qt::AlignCenter, true, 14);
  y += 24;
  NewLabel(header, QStringLiteral("QRLab_PCC"), QRectF(0, y, pageWidth, 14), {}, Qt::AlignCenter, false, 10);
  y += 15;
  if (!IsVoltage()) {
    NewLabel(header, QStringLiteral("QRLab_TotalRating"), QRectF(0, y, pageWidth, 14), {}, Qt::AlignCenter, false, 10);
    y += 15;
  }
  NewLabel(header, QStringLiteral("QRLab_SubTitle"), QRectF(0, y, pageWidth, 16), {}, Qt::AlignCenter, true, 11);
  y += 18;
  if (FKind == g54pStage3) {
    NewLabel(header, QStringLiteral("QRLab_Busbar"), QRectF(0, y, pageWidth, 14), {}, Qt::AlignCenter, false, 10);
    y += 15;
  }
  y += 4;
  const double headingTop = y;
  const double headingHeight = IsVoltage() ? GroupHeight + HeadingHeight : HeadingHeight;
  for (int c = 0; c < ColumnCount(); ++c) {
    const auto [x, w] = places[size_t(c)];
    const bool grouped = IsVoltage() && c >= 2;
    const double top = grouped ? headingTop + GroupHeight : headingTop;
    NewShape(header, QStringLiteral("QRShp_Heading%1").arg(c), QRectF(x, top, w, headingTop + headingHeight - top));
    TQRLabel *heading = NewLabel(header, QStringLiteral("QRLab_Heading%1").arg(c), QRectF(x + 1, top, w - 2, headingTop + headingHeight - top),
                                 {}, Qt::AlignCenter, true);
    heading->WordWrap = true;
    FHeadings.push_back(heading);
    if (grouped && (c - 2) % 3 == 0) {
      NewShape(header, QStringLiteral("QRShp_Group%1").arg(c), QRectF(x, headingTop, 3 * w, GroupHeight));
      FGroups.push_back(NewLabel(header, QStringLiteral("QRLab_Group%1").arg(c), QRectF(x + 1, headingTop, 3 * w - 2, GroupHeight),
                                 {}, Qt::AlignCenter, true));
      FGroups.back()->WordWrap = true;
    }
  }
  header->Height = headingTop + headingHeight;

  // A detail band per row: each cell's box, its red shape (hidden unless the value is
  // highlighted) and its text.
  auto *detail = new TQRBand(rbDetail, RowHeight, QuickRep);
  detail->setObjectName(QStringLiteral("DetailBand"));
  for (int c = 0; c < ColumnCount(); ++c) {
    const auto [x, w] = places[size_t(c)];
    NewShape(detail, QStringLiteral("QRShp_Box%1").arg(c), QRectF(x, 0, w, RowHeight));
    TQRShape *red = NewShape(detail, QStringLiteral("Shp_Cell%1").arg(c), QRectF(x + 1, 1, w - 2, RowHeight - 2));
    red->Brush = QBrush(Qt::red);
    red->Pen = Qt::NoPen;
    red->Enabled = false;
    FCells.push_back(red);
    FValues.push_back(NewLabel(detail, QStringLiteral("Lab_Cell%1").arg(c), QRectF(x + 1, 0, w - 2, RowHeight), {}, Qt::AlignCenter));
  }

  auto *footer = new TQRBand(rbPageFooter, 30, QuickRep);
  footer->setObjectName(QStringLiteral("PageFooterBand"));
  NewLabel(footer, QStringLiteral("QRLab_PrintedOn"), QRectF(0, 2, 200, 12),
           QStringLiteral("Printed on ") + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
  TQRLabel *page = NewLabel(footer, QStringLiteral("QRLab_Page"), QRectF(205, 2, 60, 12));
  NewLabel(footer, QStringLiteral("QRLab_FaultLevel"), QRectF(0, 16, pageWidth, 12));
  NewLabel(footer, QStringLiteral("QRLab_ProducedOn"), QRectF(pageWidth - 292, 2, 210, 12), QStringLiteral("Produced on KAVRO Software from"),
           Qt::AlignRight | Qt::AlignVCenter);
  NewLabel(footer, QStringLiteral("QRLab_CompanyName"), QRectF(pageWidth - 78, 2, 78, 12), {}, Qt::AlignLeft | Qt::AlignVCenter, true);
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
}

void TG54TableReport::Load(const TG54ResultTable &ATable, const QString &ATitle, const QString &APccText,
                           const QString &ATotalRating, const QString &ASubtitle, const QString &AFaultLevel,
                           const QString &ABusbar) {
  FTable = &ATable;
  RepTitle->Caption = ATitle;
  Label(QStringLiteral("QRLab_PCC"))->Caption = APccText.trimmed();
  if (TQRLabel *rating = Label(QStringLiteral("QRLab_TotalRating")))
    rating->Caption = ATotalRating.trimmed();
  Label(QStringLiteral("QRLab_SubTitle"))->Caption = ASubtitle;
  if (TQRLabel *busbar = Label(QStringLiteral("QRLab_Busbar")))
    busbar->Caption = QStringLiteral("Results for busbar: ") + ABusbar;
  Label(QStringLiteral("QRLab_FaultLevel"))->Caption = AFaultLevel.trimmed();
  // The headings: order and limit over both heading rows, the groups over their phases.
  for (int c = 0; c < ColumnCount(); ++c)
    FHeadings[size_t(c)]->Caption = IsVoltage() && c >= 2 ? ATable.CellText(c, 1) : ATable.CellText(c, 0);
  for (size_t g = 0; g < FGroups.size(); ++g)
    FGroups[g]->Caption = ATable.CellText(2 + 3 * int(g), 0);
}

TG54PrintCell TG54TableReport::Cell(const TG54ResultTable &ATable, int ACol, int ARow) const {
  TG54PrintCell cell{ATable.CellText(ACol, ARow)};
  const int judged = FirstJudgedColumn(FKind);
  if (judged < 0 || ACol < judged)
    return cell;
  const int flag = ATable.CellFlag(ACol, ARow);
  cell.Highlighted = flag == 1;
  cell.Bold = FKind == g54pCurrent4 && flag == 2;
  return cell;
}

void TG54TableReport::FillRecord() {
  const QColor text = QApplication::palette().color(QPalette::WindowText);
  for (int c = 0; c < ColumnCount(); ++c) {
    const TG54PrintCell cell = FTable ? Cell(*FTable, c, CurrentRecord) : TG54PrintCell{};
    TQRLabel *label = FValues[size_t(c)];
    label->Caption = cell.Text;
    label->Color = cell.Highlighted ? QColor(Qt::white) : text;
    label->Font.setBold(cell.Bold);
    FCells[size_t(c)]->Enabled = cell.Highlighted;
  }
}

void TG54TableReport::CountRecords() { RecordCount = FTable ? FTable->rowCount() : 0; }

void TG54TableReport::ResetRecords() {
  CountRecords();
  FirstRecord = FirstDataRow();
  CurrentRecord = FirstRecord;
}

QString TG54TableReport::GetReportTitle() const { return RepTitle ? RepTitle->Caption : QString(); }

TFrm_G5_4_Print::TFrm_G5_4_Print(QObject *AOwner) : QObject(AOwner), FHolder(std::make_unique<QWidget>()) {
  setObjectName(QStringLiteral("Frm_G5_4_Print"));
  CurrentReport1 = new TG54TableReport(g54pCurrent3, QStringLiteral("CurrentReport1"), FHolder.get());
  CurrentReport2 = new TG54TableReport(g54pCurrent4, QStringLiteral("CurrentReport2"), FHolder.get());
  MeasuredVoltageReport1 = new TG54TableReport(g54pMeasured, QStringLiteral("MeasuredVoltageReport1"), FHolder.get());
  VoltageReport = new TG54TableReport(g54pAssessment, QStringLiteral("VoltageReport"), FHolder.get());
  Stage3VoltageReport = new TG54TableReport(g54pStage3, QStringLiteral("Stage3VoltageReport"), FHolder.get());
}

TFrm_G5_4_Print::~TFrm_G5_4_Print() = default;

void TFrm_G5_4_Print::PrintCurrentTable(const TG54ResultTable &ATable, int AColumns, const QString &ATitle, bool APreview,
                                        const QString &AFaultLevel, const QString &ATotalRating, const QString &APccText,
                                        const QString &ASubtitle) {
  TG54TableReport &report = AColumns == 4 ? *CurrentReport2 : *CurrentReport1;
  report.Load(ATable, ATitle, APccText, ATotalRating, ASubtitle, AFaultLevel, {});
  Run(report, APreview);
}

void TFrm_G5_4_Print::PrintVoltageTable(const TG54ResultTable &ATable, const QString &ATitle, bool APreview,
                                        const QString &AFaultLevel, const QString &APccText, const QString &ASubtitle) {
  TG54TableReport &report = ASubtitle == QLatin1String(MeasuredSubtitle) ? *MeasuredVoltageReport1 : *VoltageReport;
  report.Load(ATable, ATitle, APccText, {}, ASubtitle, AFaultLevel, {});
  Run(report, APreview);
}

void TFrm_G5_4_Print::PrintStage3Table(const TG54ResultTable &ATable, const QString &ATitle, bool APreview,
                                       const QString &ABusbar, const QString &APccText, const QString &ASubtitle) {
  Stage3VoltageReport->Load(ATable, ATitle, APccText, {}, ASubtitle, {}, ABusbar);
  Run(*Stage3VoltageReport, APreview);
}

void TFrm_G5_4_Print::Run(TG54TableReport &AReport, bool APreview) {
  FChosen = &AReport;
  if (APreview)
    AReport.Preview();
  else
    AReport.Print();
}
