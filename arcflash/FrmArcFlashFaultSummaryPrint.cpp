#include "arcflash/FrmArcFlashFaultSummaryPrint.h"

#include "arcflash/ArcFlashBoundaryDiagram.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/FrmArcFlashFault.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/foundation/ColourConversions.h"
#include "components/reports/FrmPrinter.h"
#include "components/reports/KavroReportForm.h"
#include "foundation/MessageTable.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "platform/reports/QuickRep.h"

#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <array>

namespace {

constexpr double PrintPixelsToPoints = 0.75;
constexpr double PrintMarginPoints = 10 / 25.4 * 72;
constexpr std::array<const char *, 4> PrintVerticalLines = {"QRShape_FlashProtVert", "QRShape_LimitedVert",
                                                        "QRShape_RestrictedVert", "QRShape_ProhibitedVert"};
constexpr std::array<const char *, 4> PrintDistanceLabels = {"QRLabel_FlashProtDist", "QRLabel_LimitedDist",
                                                         "QRLabel_RestrictedDist", "QRLabel_ProhibitedDist"};
constexpr std::array<const char *, 4> PrintValueLabels = {"QRLabel_FlashProtection_val", "QRLabel_LimitedApproach_val",
                                                      "QRLabel_RestrictedApproach_val", "QRLabel_ProhibitedApproach_val"};
constexpr std::array<const char *, 4> PrintKeyLetters = {"F", "L", "R", "P"};
constexpr std::array<const char *, 4> PrintLegendTexts = {"Flash Protection Boundary", "Limited Approach Boundary",
                                                      "Restricted Approach Boundary", "Prohibited Approach Boundary"};
// The printed boundary colours (red, green, blue) and the grey of the black-and-white swatches.
const std::array<QColor, 4> PrintBoundaryColours = {QColor(0xFF, 0x97, 0x97), QColor(0xA6, 0xCA, 0xF0), QColor(0xFF, 0xE9, 0x83),
                                            QColor(0xFD, 0x77, 0xFF)};
const QColor PrintSilverGrey(0xC0, 0xC0, 0xC0);
const QColor PrintCrossLineGrey(0x80, 0x80, 0x80);
// The printed chart's box in the energy band (pixels): as wide as the band beside the working
// distances table, or the whole band without it.
constexpr double PrintChartLeft = 6, PrintChartTop = 4, PrintChartHeight = 400;
constexpr double PrintChartNarrow = 640, PrintChartWide = 1040;
// The working distances table: the columns' lefts and widths, the step a black-and-white printer
// moves the texts left by, the headings' top and the rows' height.
constexpr double PrintTableLeft = 660;
constexpr std::array<double, 4> PrintTableColumns = {660, 714, 820, 926};
constexpr std::array<double, 4> PrintTableWidths = {50, 104, 100, 110};
constexpr double PrintTableMonoShift = 36;
constexpr double PrintTableHeadingTop = 120, PrintTableRowHeight = 20;
constexpr std::array<const char *, 4> PrintTableCells = {"Colour", "Level", "Energy", "Distance"};
const QString PrintNotClearedShown = QStringLiteral("* Fault Not Cleared *");

// The window's labels whose captions the report copies: the report's name after "QRLabel_", the
// window's after "Lab_".
constexpr std::array<std::pair<const char *, const char *>, 23> PrintCopiedRows = {{
    {"BusbarID", "BusbarID"},
    {"EquipmentDesc", "EquipDesc"},
    {"RatedkV", "RatedkV"},
    {"EquipmentType", "EquipType"},
    {"WorkingDistance", "WorkDist"},
    {"Grounding", "Grounding"},
    {"Gap", "Gap"},
    {"CurrentBF", "CurrentBF"},
    {"ClearanceTimeBF", "ClearanceTimeBF"},
    {"CurrentA", "CurrentA"},
    {"ClearanceTimeA", "ClearanceTimeA"},
    {"CurrentRA", "CurrentRA"},
    {"ClearanceTimeRA", "ClearanceTimeRA"},
    {"LeeMethodUsed", "LeeMethodUsed"},
    {"IncidentEnergy", "IncidentEnergy"},
    {"FlashProtection", "FlashProtectionBoundary"},
    {"LimitedApproach", "LimitedApproachBoundary"},
    {"RestrictedApproach", "RestrictedApproachBoundary"},
    {"ProhibitedApproach", "ProhibitedApproachBoundary"},
    {"HazardRiskCategory", "HazardRiskCategory"},
    {"MinimumArcRating", "MinimumArcRating"},
    {"ClothingDescription", "ClothingDescription"},
    {"MoveableOrFixed", "MoveableOrFixed"},
}};

QString PrintCommon(int number) { return GetArcFlashCommonMessage(1, number); }

QRectF PrintPx(double x, double y, double w, double h) {
  return {x * PrintPixelsToPoints, y * PrintPixelsToPoints, w * PrintPixelsToPoints, h * PrintPixelsToPoints};
}

TQRLabel *PrintNewLabel(TQRBand *band, const QString &name, const QRectF &geometry, const QString &caption = {},
                   bool bold = false) {
  // A shape behind the label carries its background, when it has one.
  auto *back = new TQRShape(band);
  back->setObjectName(QStringLiteral("Back_") + name);
  back->Geometry = geometry;
  back->Pen = Qt::NoPen;
  back->Enabled = false;
  auto *label = new TQRLabel(band);
  label->setObjectName(name);
  label->Geometry = geometry;
  label->Caption = caption;
  label->Font = QFont(QStringLiteral("Arial"), 8);
  label->Font.setBold(bold);
  return label;
}

TQRShape *PrintNewShape(TQRBand *band, const QString &name, TQRShapeType kind, const QRectF &geometry) {
  auto *shape = new TQRShape(band);
  shape->setObjectName(name);
  shape->Shape = kind;
  shape->Geometry = geometry;
  return shape;
}

TQRBand *PrintNewBand(TQuickRep *report, const char *name, TQRBandType kind, double heightPixels) {
  auto *band = new TQRBand(kind, heightPixels * PrintPixelsToPoints, report);
  band->setObjectName(QLatin1String(name));
  return band;
}

void PrintSetBackground(TQRShape *back, const QColor &colour) {
  if (!back)
    return;
  back->Brush = QBrush(colour);
  back->Enabled = colour.isValid();
}

} // namespace

TArcFlashSummaryPrintEdition TArcFlashSummaryPrintEdition::ForEdition(int AEdition) {
  if (AEdition >= 2)
    return {false, false, false, 112};
  return {};
}

TFrm_ArcFlashFaultSummaryPrint::TFrm_ArcFlashFaultSummaryPrint(int AEdition)
    : FEdition(TArcFlashSummaryPrintEdition::ForEdition(AEdition)), FReport(std::make_unique<TQuickRep>()) {
  setObjectName(AEdition >= 2 ? QStringLiteral("Frm_ArcFlashFaultSummaryPrint_2015")
                              : QStringLiteral("Frm_ArcFlashFaultSummaryPrint"));
  FReport->setObjectName(QStringLiteral("ArcFlashSummaryReport"));
  FReport->Landscape = true;
  FReport->Margins = QMarginsF(PrintMarginPoints, PrintMarginPoints, PrintMarginPoints, PrintMarginPoints);
  Build();
}

TFrm_ArcFlashFaultSummaryPrint::~TFrm_ArcFlashFaultSummaryPrint() = default;

TQRLabel *TFrm_ArcFlashFaultSummaryPrint::Label(const QString &AName) const { return FReport->findChild<TQRLabel *>(AName); }
TQRShape *TFrm_ArcFlashFaultSummaryPrint::Shape(const QString &AName) const { return FReport->findChild<TQRShape *>(AName); }
TQRBand *TFrm_ArcFlashFaultSummaryPrint::Band(const QString &AName) const { return FReport->findChild<TQRBand *>(AName); }

bool TFrm_ArcFlashFaultSummaryPrint::BandPrints(const QString &AName) const {
  TQRBand *band = Band(AName);
  if (!band || !band->Enabled)
    return false;
  bool prints = true;
  if (band->BeforePrint)
    band->BeforePrint(*band, prints);
  return prints;
}

void TFrm_ArcFlashFaultSummaryPrint::Build() {
  BuildHeader();
  BuildDetail();
  BuildNfpa();
  BuildDiagram();
  BuildEnergyBand();
  TQRBand *footer = PrintNewBand(FReport.get(), "PageFooterBand", rbPageFooter, 35);
  PrintNewLabel(footer, QStringLiteral("QRLabel_PrintDate"), PrintPx(0, 4, 200, 14), QDate::currentDate().toString(Qt::ISODate));
  PrintNewLabel(footer, QStringLiteral("QRLabel_SoftwareCredit"), PrintPx(800, 2, 250, 14))->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  PrintNewLabel(footer, QStringLiteral("QRLab_CompanyName"), PrintPx(800, 16, 250, 14), QStringLiteral("Quarnel"))->Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
}

void TFrm_ArcFlashFaultSummaryPrint::BuildHeader() {
  TQRBand *header = PrintNewBand(FReport.get(), "PageHeaderBand", rbTitle, 98);
  TQRLabel *title = PrintNewLabel(header, QStringLiteral("QR_ReportTitle"), PrintPx(0, 4, 1050, 24), {}, true);
  title->Alignment = Qt::AlignCenter;
  title->Font.setPointSize(14);
  const char *headings[] = {"Network", "DataState", "Study"};
  for (int k = 0; k < 3; ++k) {
    PrintNewLabel(header, QStringLiteral("QRLabel_%1Heading").arg(QLatin1String(headings[k])), PrintPx(0, 36 + 18 * k, 130, 16), {}, true);
    PrintNewLabel(header, QStringLiteral("QRLabel_%1Name").arg(QLatin1String(headings[k])), PrintPx(135, 36 + 18 * k, 600, 16));
  }
}

void TFrm_ArcFlashFaultSummaryPrint::BuildDetail() {
  // The body follows the title as the report's summary, so that a band that no longer fits on the
  // page starts the next one.
  TQRBand *detail = PrintNewBand(FReport.get(), "DetailBand", rbSummary, 238);
  const auto box = [detail](const char *name, const QString &title, double x, double w) {
    PrintNewShape(detail, QLatin1String(name), qrsRectangle, PrintPx(x, 2, w, 232));
    PrintNewLabel(detail, QLatin1String(name) + QStringLiteral("_Title"), PrintPx(x + 6, 6, w - 12, 16), title, true);
  };
  box("QRShape_FaultParameters", QStringLiteral("Fault Parameters"), 0, 340);
  box("QRShape_BoltedFault", QStringLiteral("Bolted Fault"), 350, 300);
  box("QRShape_IEEEResults", QStringLiteral("IEEE 1584 Results"), 660, 390);
  const auto rows = [detail](std::initializer_list<const char *> names, double x, double width, double captionWidth) {
    double y = 28;
    for (const char *name : names) {
      PrintNewLabel(detail, QStringLiteral("QRLabel_") + QLatin1String(name), PrintPx(x + 6, y, captionWidth, 16));
      PrintNewLabel(detail, QStringLiteral("QRLabel_") + QLatin1String(name) + QStringLiteral("_val"),
                    PrintPx(x + 10 + captionWidth, y, width - captionWidth - 16, 16));
      y += 22;
    }
  };
  rows({"BusbarID", "EquipmentDesc", "RatedkV", "EquipmentType", "WorkingDistance", "Grounding", "Gap"}, 0, 340, 215);
  rows({"CurrentBF", "ClearanceTimeBF"}, 350, 300, 150);
  rows({"CurrentA", "ClearanceTimeA", "CurrentRA", "ClearanceTimeRA", "LeeMethodUsed", "IncidentEnergy", "FlashProtection"},
       660, 390, 250);
  for (const char *bold : {"QRLabel_IncidentEnergy_val", "QRLabel_FlashProtection_val"})
    Label(QLatin1String(bold))->Font.setBold(true);

  TQRBand *symbols = PrintNewBand(FReport.get(), "SymbolsExplanationText", rbChild, 37);
  symbols->ParentBand = detail;
  TQRLabel *memo = PrintNewLabel(symbols, QStringLiteral("QRMemo_SymbolsExplanation"), PrintPx(6, 2, 1040, 33));
  memo->WordWrap = true;
  symbols->BeforePrint = [this](TQRBand &, bool &print) { print = FSymbolsShown; };
}

void TFrm_ArcFlashFaultSummaryPrint::BuildNfpa() {
  TQRBand *nfpa = PrintNewBand(FReport.get(), "NFPAResults", rbChild, FEdition.NfpaHeight);
  nfpa->ParentBand = Band(QStringLiteral("DetailBand"));
  PrintNewLabel(nfpa, QStringLiteral("QRLabel_NFPATitle"), PrintPx(6, 2, 300, 16), QStringLiteral("NFPA 70E Results"), true);
  std::vector<const char *> names = {"LimitedApproach", "RestrictedApproach"};
  if (FEdition.Prohibited)
    names.push_back("ProhibitedApproach");
  if (FEdition.Category)
    names.push_back("HazardRiskCategory");
  names.push_back("MinimumArcRating");
  double y = 20;
  for (const char *name : names) {
    PrintNewLabel(nfpa, QStringLiteral("QRLabel_") + QLatin1String(name), PrintPx(6, y, 250, 16));
    PrintNewLabel(nfpa, QStringLiteral("QRLabel_") + QLatin1String(name) + QStringLiteral("_val"), PrintPx(260, y, 160, 16));
    y += 18;
  }
  PrintNewLabel(nfpa, QStringLiteral("QRLabel_MoveableOrFixed"), PrintPx(425, 20, 250, 16));
  if (FEdition.Category)
    Label(QStringLiteral("QRLabel_HazardRiskCategory_val"))->Font.setBold(true);
  PrintNewLabel(nfpa, QStringLiteral("QRLabel_ClothingDescription"), PrintPx(680, 20, 360, 16));
  TQRLabel *clothing = PrintNewLabel(nfpa, QStringLiteral("QRMemo_ClothingDescription"), PrintPx(680, 38, 360, FEdition.NfpaHeight - 42));
  clothing->WordWrap = true;
  clothing->Alignment = Qt::AlignLeft | Qt::AlignTop;
}

void TFrm_ArcFlashFaultSummaryPrint::BuildDiagram() {
  TQRBand *diagram = PrintNewBand(FReport.get(), "Diagram", rbChild, 178);
  diagram->ParentBand = Band(QStringLiteral("NFPAResults"));
  PrintNewLabel(diagram, QStringLiteral("QRLabel_DiagramTitle"), PrintPx(6, 2, 300, 16), QStringLiteral("Boundary Distance Diagram"), true);
  PrintNewShape(diagram, QStringLiteral("QRShape_LiveEquipment"), qrsRectangle, PrintPx(10, 30, 110, 120))->Brush = QBrush(Qt::lightGray);
  PrintNewLabel(diagram, QStringLiteral("QRLabel_LiveEquipment"), PrintPx(10, 80, 110, 16), QStringLiteral("Live Equipment"))->Alignment =
      Qt::AlignCenter;
  PrintNewShape(diagram, QStringLiteral("QRShape_HorizLine"), qrsHorLine, PrintPx(DiagramLineLeft, 90, ArcFlashDiagramLength, 1))->Pen =
      QPen(Qt::black, 1, Qt::DotLine);
  const int boundaries = FEdition.Prohibited ? 4 : 3;
  for (int k = 0; k < boundaries; ++k) {
    PrintNewShape(diagram, QLatin1String(PrintVerticalLines[k]), qrsVertLine, PrintPx(DiagramLineLeft, 26, 2, 128));
    PrintNewLabel(diagram, QLatin1String(PrintDistanceLabels[k]), PrintPx(DiagramLineLeft, 26 + 18 * k, 90, 16));
    PrintNewShape(diagram, QStringLiteral("QRShape_Key%1").arg(QLatin1String(PrintKeyLetters[k])), qrsRectangle,
             PrintPx(800, 30 + 24 * k, 16, 16));
    PrintNewLabel(diagram, QStringLiteral("QRLabel_KeyLetter%1").arg(QLatin1String(PrintKeyLetters[k])), PrintPx(800, 30 + 24 * k, 16, 16),
             QLatin1String(PrintKeyLetters[k]))
        ->Alignment = Qt::AlignCenter;
    PrintNewLabel(diagram, QStringLiteral("QRLabel_Legend%1").arg(QLatin1String(PrintKeyLetters[k])), PrintPx(822, 30 + 24 * k, 220, 16),
             QLatin1String(PrintLegendTexts[k]));
  }
}

void TFrm_ArcFlashFaultSummaryPrint::BuildEnergyBand() {
  TQRBand *energy = PrintNewBand(FReport.get(), "WorkingDistanceIncidentEnergyDetail", rbChild, 450);
  energy->ParentBand = Band(QStringLiteral("Diagram"));
  TQRLabel *explanation = PrintNewLabel(energy, QStringLiteral("QRLabel_CrossLineExplanation"),
                                   PrintPx(6, 410, FEdition.WorkingDistances ? 640 : 1040, 36));
  explanation->WordWrap = true;
  FChart = std::make_unique<TChart>();
  FChart->setObjectName(QStringLiteral("QRHRCChart"));
  FChart->FrameVisible = false;
  FChart->LegendFrameVisible = false;
  FChart->LegendAtBottom = true;
  FChart->OnAfterDraw = [this](QPainter &painter) {
    DrawSeriesMarks(painter);
    if (CrossLinesShown())
      DrawArcFlashCrossLines(painter, *FChart, FCrossDistance, FCrossEnergy, PrintCrossLineGrey);
  };
  energy->OnPrint = [this](QPainter &painter, const QRectF &band) { PrintChart(painter, band); };
  if (FEdition.WorkingDistances)
    BuildWorkingDistances(energy);
}

void TFrm_ArcFlashFaultSummaryPrint::BuildWorkingDistances(TQRBand *ABand) {
  const double width = PrintTableColumns[3] + PrintTableWidths[3] - PrintTableLeft;
  PrintNewLabel(ABand, QStringLiteral("QRLabel_HRCTitle"), PrintPx(PrintTableLeft, 4, width, 16), {}, true);
  TQRLabel *explanation = PrintNewLabel(ABand, QStringLiteral("QRLabel_HRCExplanation"), PrintPx(PrintTableLeft, 24, width, 90));
  explanation->WordWrap = true;
  explanation->Alignment = Qt::AlignLeft | Qt::AlignTop;
  for (size_t c = 0; c < 4; ++c) {
    const QString cell = QLatin1String(PrintTableCells[c]);
    PrintNewLabel(ABand, QStringLiteral("QRLabel_HRCHeading") + cell,
                  PrintPx(PrintTableColumns[c], PrintTableHeadingTop, PrintTableWidths[c], 16), {}, true);
    for (int row = 1; row <= 5; ++row) {
      const QRectF box = PrintPx(PrintTableColumns[c], PrintTableHeadingTop + row * PrintTableRowHeight, PrintTableWidths[c], 16);
      if (c == 0)
        PrintNewShape(ABand, QStringLiteral("QRShape_HRCColour%1").arg(row), qrsRectangle, box);
      else
        PrintNewLabel(ABand, QStringLiteral("QRLabel_HRC%1%2").arg(cell).arg(row), box)->Alignment =
            (c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    }
  }
  TQRLabel *legend = PrintNewLabel(ABand, QStringLiteral("QRLabel_HRCLegend"),
                                   PrintPx(PrintTableLeft, PrintTableHeadingTop + 6 * PrintTableRowHeight + 4, width, 32));
  legend->WordWrap = true;
}

void TFrm_ArcFlashFaultSummaryPrint::LoadWorkingDistances(TFrm_ArcFlashFaultSummary &AWindow) {
  FTableShown = FEdition.WorkingDistances && AWindow.CategoryTableShown();
  if (!FEdition.WorkingDistances)
    return;
  for (TQRPrintable *item : Band(QStringLiteral("WorkingDistanceIncidentEnergyDetail"))->findChildren<TQRPrintable *>())
    if (item->objectName().contains(QLatin1String("HRC")))
      item->Enabled = FTableShown;
  if (!FTableShown)
    return;
  Label(QStringLiteral("QRLabel_HRCTitle"))->Caption = AWindow.Gb_HRCWorkingDistances->title();
  Label(QStringLiteral("QRLabel_HRCExplanation"))->Caption = AWindow.Lab_TableExplanation->text();
  Label(QStringLiteral("QRLabel_HRCLegend"))->Caption = AWindow.Lab_TableLegend->text();
  const QTableWidget &grid = *AWindow.Grid_HRCWorkingDistances;
  for (size_t c = 0; c < 4; ++c) {
    const QString cell = QLatin1String(PrintTableCells[c]);
    Label(QStringLiteral("QRLabel_HRCHeading") + cell)->Caption = grid.item(0, int(c))->text();
    for (int row = 1; row <= 5; ++row)
      if (c == 0)
        Shape(QStringLiteral("QRShape_HRCColour%1").arg(row))->Brush = grid.item(row, 0)->background();
      else
        Label(QStringLiteral("QRLabel_HRC%1%2").arg(cell).arg(row))->Caption = grid.item(row, int(c))->text();
  }
}

void TFrm_ArcFlashFaultSummaryPrint::CopyChart(const TChart &AChart) {
  FChart->RemoveAllSeries();
  FSeriesColours.clear();
  FChart->Title = AChart.Title;
  for (auto [from, to] : {std::pair{&AChart.BottomAxis(), &FChart->BottomAxis()}, std::pair{&AChart.LeftAxis(), &FChart->LeftAxis()}}) {
    to->Title = from->Title;
    to->GridVisible = from->GridVisible;
    // An automatic axis fits the copied points when the printed chart is drawn.
    to->Automatic = from->Automatic;
    if (!from->Automatic)
      to->SetMinMax(from->Minimum(), from->Maximum());
  }
  for (int i = 0; i < AChart.SeriesCount(); ++i) {
    const TLineSeries &from = *AChart.Series(i);
    auto to = std::make_unique<TLineSeries>(FChart.get());
    to->Title = from.Title;
    to->LinePen = from.LinePen;
    to->ShowInLegend = from.ShowInLegend;
    FSeriesColours.push_back(from.LinePen.color());
    for (int k = 0; k < from.Count(); ++k)
      to->AddXY(from.XValue(k), from.YValue(k));
    FChart->AddSeries(std::move(to));
  }
}

void TFrm_ArcFlashFaultSummaryPrint::DrawSeriesMarks(QPainter &APainter) const {
  // Without colour the series after the curve are told apart by their titles at their second point.
  if (FColour)
    return;
  APainter.save();
  QFont font = APainter.font();
  font.setPointSize(7);
  APainter.setFont(font);
  for (int i = 1; i < FChart->SeriesCount(); ++i) {
    const TLineSeries &series = *FChart->Series(i);
    if (series.Count() < 2)
      continue;
    APainter.setPen(series.LinePen.color());
    const QString title = series.Title;
    const int width = APainter.fontMetrics().horizontalAdvance(title);
    APainter.drawText(series.CalcXPos(1) - width / 2, series.CalcYPos(1) - 3, title);
  }
  APainter.restore();
}

void TFrm_ArcFlashFaultSummaryPrint::PrintChart(QPainter &APainter, const QRectF &ABand) const {
  if (!FChartGiven)
    return;
  const double width = FEdition.WorkingDistances ? PrintChartNarrow : PrintChartWide;
  APainter.save();
  APainter.translate(ABand.topLeft() + PrintPx(PrintChartLeft, PrintChartTop, 0, 0).topLeft());
  APainter.scale(PrintPixelsToPoints, PrintPixelsToPoints);
  FChart->Draw(APainter, QRect(0, 0, int(width), int(PrintChartHeight)));
  APainter.restore();
}

void TFrm_ArcFlashFaultSummaryPrint::LoadReport(const QString &ATitle, const QString &ANetworkHeading,
                                                TFrm_ArcFlashFaultSummary &AWindow, const TChart *AChart,
                                                bool ACurrentLimiting,
                                                bool ASeveralDevices, const QString &ACredit, const QString &AStudyName,
                                                const QString &AStudyHeading, const QString &ADataStateName,
                                                const QString &ADataStateHeading, const QString &ANetworkName) {
  FReport->ReportTitle = QStringLiteral("Print Preview - ") + ATitle;
  Label(QStringLiteral("QR_ReportTitle"))->Caption = ATitle;
  Label(QStringLiteral("QRLabel_SoftwareCredit"))->Caption = ACredit;
  const std::pair<const char *, QString> heads[] = {
      {"QRLabel_NetworkHeading", ANetworkHeading},     {"QRLabel_NetworkName", ANetworkName},
      {"QRLabel_DataStateHeading", ADataStateHeading}, {"QRLabel_DataStateName", ADataStateName},
      {"QRLabel_StudyHeading", AStudyHeading},         {"QRLabel_StudyName", AStudyName}};
  for (const auto &[name, text] : heads)
    Label(QLatin1String(name))->Caption = text;
  for (const auto &[report, window] : PrintCopiedRows)
    for (const QString &suffix : {QString(), QStringLiteral("_val")}) {
      TQRLabel *target = Label(QStringLiteral("QRLabel_") + QLatin1String(report) + suffix);
      QLabel *source = AWindow.Label(QStringLiteral("Lab_") + QLatin1String(window) + suffix);
      if (target && source)
        target->Caption = source->text();
    }
  Label(QStringLiteral("QRMemo_ClothingDescription"))->Caption = AWindow.Mem_ClothingDescription->toPlainText();
  QStringList symbols;
  if (ASeveralDevices)
    symbols << QStringLiteral("* ") + GetMessageText(5, 8032, 60);
  if (ACurrentLimiting)
    symbols << QStringLiteral("# ") + GetMessageText(5, 8032, 61);
  if (AWindow.TimeCapped())
    symbols << QStringLiteral("^ ") + FillArcFlashMessage(PrintCommon(102), {AWindow.Fault().Owner().MaxClearanceTimeText()});
  FSymbolsShown = !symbols.isEmpty();
  Label(QStringLiteral("QRMemo_SymbolsExplanation"))->Caption = symbols.join(QLatin1Char('\n'));
  Band(QStringLiteral("WorkingDistanceIncidentEnergyDetail"))->Enabled = AWindow.Cleared();
  FChartGiven = AChart != nullptr;
  FCrossDistance = AWindow.CalculatorDistance();
  FCrossEnergy = AWindow.CalculatorEnergy();
  if (AChart)
    CopyChart(*AChart);
  else {
    FChart->RemoveAllSeries();
    FSeriesColours.clear();
  }
  const TArcFlashFault &f = AWindow.Fault();
  Label(QStringLiteral("QRLabel_CrossLineExplanation"))->Caption =
      CrossLinesShown() ? FillArcFlashMessage(PrintCommon(96), {AWindow.Ed_IncidentEnergy->text().trimmed(), PrintCommon(AWindow.SI() ? 14 : 15),
                                                                AWindow.Ed_WorkingDistance->text().trimmed(),
                                                                PrintCommon(AWindow.SI() ? 75 : 76), f.BusbarID()})
                        : QString();
  LoadWorkingDistances(AWindow);
  PlaceDiagram(AWindow);
  ApplyColours(PrinterSupportsColour());
}

void TFrm_ArcFlashFaultSummaryPrint::PlaceDiagram(TFrm_ArcFlashFaultSummary &AWindow) {
  const TArcFlashFault &f = AWindow.Fault();
  const QString texts[] = {f.DisplayArcFlashBoundary().TextUnit, f.DisplayLimited().TextUnit,
                           f.DisplayRestricted().TextUnit, f.DisplayProhibited().TextUnit};
  std::array<double, 4> mm = {f.ArcFlashBoundary().Mm, f.Limited().Mm, f.Restricted().Mm, f.Prohibited().Mm};
  if (!FEdition.Prohibited)
    mm[3] = 0;
  const TArcFlashBoundaryLayout layout = LayOutArcFlashBoundaries(mm);
  for (int k = 0; k < (FEdition.Prohibited ? 4 : 3); ++k) {
    TQRShape *line = Shape(QLatin1String(PrintVerticalLines[k]));
    TQRLabel *label = Label(QLatin1String(PrintDistanceLabels[k]));
    label->Caption = QLatin1Char(' ') + texts[k] + QLatin1Char(' ');
    const bool drawn = layout.Drawn(TArcFlashBoundaryLayout::TBoundary(k));
    line->Enabled = label->Enabled = drawn;
    if (!drawn)
      continue;
    const double x = (DiagramLineLeft + layout.X[size_t(k)]) * PrintPixelsToPoints;
    line->Geometry.moveLeft(x);
    label->Geometry.moveLeft(layout.LabelEndsAtLine[size_t(k)] ? x + line->Geometry.width() - label->Geometry.width() : x);
    if (TQRShape *back = Shape(QStringLiteral("Back_") + label->objectName()))
      back->Geometry = label->Geometry;
  }
}

void TFrm_ArcFlashFaultSummaryPrint::ApplyColours(bool AColour) {
  FColour = AColour;
  const int boundaries = FEdition.Prohibited ? 4 : 3;
  const QString suffixes[] = {QStringLiteral("(F) "), QStringLiteral("(L) "), QStringLiteral("(R) "), QStringLiteral("(P) ")};
  for (int k = 0; k < boundaries; ++k) {
    const QColor colour = AColour ? PrintBoundaryColours[size_t(k)] : PrintSilverGrey;
    Shape(QStringLiteral("QRShape_Key%1").arg(QLatin1String(PrintKeyLetters[k])))->Brush = QBrush(colour);
    TQRShape *line = Shape(QLatin1String(PrintVerticalLines[k]));
    line->Pen = AColour ? QPen(colour, 2) : QPen(Qt::black, 3);
    for (const char *name : {PrintDistanceLabels[k], PrintValueLabels[k]})
      PrintSetBackground(Shape(QStringLiteral("Back_") + QLatin1String(name)), colour);
    TQRLabel *distance = Label(QLatin1String(PrintDistanceLabels[k]));
    if (distance->Caption.endsWith(suffixes[k]))
      distance->Caption.chop(suffixes[k].size());
    if (!AColour)
      distance->Caption += suffixes[k];
    Label(QStringLiteral("QRLabel_KeyLetter%1").arg(QLatin1String(PrintKeyLetters[k])))->Enabled = !AColour;
  }
  // The chart's legend shows only in colour; without colour the series after the curve are silver,
  // in their own pen style and width, and the colour column of the table is left out.
  FChart->LegendVisible = AColour;
  for (int i = 1; i < FChart->SeriesCount(); ++i)
    FChart->Series(i)->LinePen.setColor(AColour ? FSeriesColours.at(size_t(i)) : PrintSilverGrey);
  if (FEdition.WorkingDistances) {
    Label(QStringLiteral("QRLabel_HRCHeadingColour"))->Enabled = AColour && FTableShown;
    for (int row = 1; row <= 5; ++row)
      Shape(QStringLiteral("QRShape_HRCColour%1").arg(row))->Enabled = AColour && FTableShown;
    for (size_t c = 1; c < 4; ++c) {
      const double left = (PrintTableColumns[c] - (AColour ? 0 : PrintTableMonoShift)) * PrintPixelsToPoints;
      const QString cell = QLatin1String(PrintTableCells[c]);
      Label(QStringLiteral("QRLabel_HRCHeading") + cell)->Geometry.moveLeft(left);
      for (int row = 1; row <= 5; ++row)
        Label(QStringLiteral("QRLabel_HRC%1%2").arg(cell).arg(row))->Geometry.moveLeft(left);
    }
  }
  // Warnings stand out only where the printer can show red.
  for (TQRLabel *label : FReport->findChildren<TQRLabel *>()) {
    const QString trimmed = label->Caption.trimmed();
    const bool notCleared = trimmed == PrintNotClearedShown;
    const bool categoryX = trimmed == QLatin1String("X") && label->objectName().endsWith(QLatin1String("_val"));
    if (!notCleared && !categoryX)
      continue;
    if (AColour) {
      label->Caption = notCleared ? QStringLiteral(" * Fault Not Cleared * ") : QStringLiteral(" X ");
      label->Color = Qt::white;
      label->Font.setBold(false);
      PrintSetBackground(Shape(QStringLiteral("Back_") + label->objectName()), Qt::red);
      if (categoryX) {
        TQRLabel *clothing = Label(QStringLiteral("QRMemo_ClothingDescription"));
        clothing->Color = Qt::white;
        PrintSetBackground(Shape(QStringLiteral("Back_QRMemo_ClothingDescription")), Qt::red);
      }
    } else {
      label->Color = Qt::black;
      PrintSetBackground(Shape(QStringLiteral("Back_") + label->objectName()), QColor());
    }
  }
}

void PrintArcFlashFaultSummary(TFrm_ArcFlashFaultSummary &AWindow, bool APreview) {
  const int edition = AWindow.Fault().Owner().Edition();
  std::unique_ptr<TFrm_ArcFlashFaultSummaryPrint> form =
      edition >= 2 ? std::make_unique<TFrm_ArcFlashFaultSummaryPrint_2015>() : std::make_unique<TFrm_ArcFlashFaultSummaryPrint>();
  form->LoadReport(AWindow.windowTitle(), QStringLiteral("Network Name:"), AWindow, AWindow.Cleared() ? AWindow.Chart() : nullptr,
                   AWindow.CurrentLimitingExplained(),
                   AWindow.SeveralDevicesExplained(), AWindow.CreditText(), AWindow.StudyName(), QStringLiteral("Study Name:"),
                   AWindow.DataStateName(), QStringLiteral("Data State Name:"), AWindow.NetworkName());
  SyncReportPrinterIndex(form->ArcFlashSummaryReport());
  if (APreview)
    form->ArcFlashSummaryReport().Preview();
  else
    form->ArcFlashSummaryReport().Print();
}
