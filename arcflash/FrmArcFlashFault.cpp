#include "arcflash/FrmArcFlashFault.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/FrmArcFlashFaultSummaryPrint.h"
#include "arcflash/FrmArcFlashResult.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "components/foundation/ColourConversions.h"
#include "components/foundation/qvPanels.h"
#include "components/reports/FrmPrinter.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/KavroLineChart.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int DetailElementContext = 8003;
constexpr int DetailFormContext = 8032;
const QString DetailNotApplicableText = QStringLiteral("N/A");
const QString DetailNotClearedText = QStringLiteral("FNC");
const QString DetailNotClearedShown = QStringLiteral("* Fault Not Cleared *");
const QString DetailNotApplicableHint = QStringLiteral("Not Applicable - ");
constexpr int DetailNotClearedWrap = 80;

QString DetailCommon(int number) { return GetArcFlashCommonMessage(1, number); }
QString DetailColon(const QString &text) { return text + QLatin1Char(':'); }
QString DetailBlanked(const QString &text) { return QLatin1Char(' ') + text + QLatin1Char(' '); }
// Catalogue captions of the element forms, without their accelerator marks.
QString DetailMessageText(int context, int number) { return StripAmpersands(GetMessageText(5, context, number)); }

QString DetailWrapped(const QString &text, int width) {
  QStringList lines;
  QString line;
  for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
      lines << line;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  if (!line.isEmpty())
    lines << line;
  return lines.join(QLatin1Char('\n'));
}

// The energy chart: the left axis's top in each unit system, the curve's points, and how far
// beyond the boundary energy's distance (or the working distance's energy, when smaller) it runs.
constexpr double DetailChartMaxJoules = 180;
constexpr double DetailChartMaxCalories = 50;
constexpr int DetailCurvePoints = 94;
constexpr double DetailCurveReach = 1.1;
constexpr double DetailCurveEnergyJoules = 5.0;
const QString DetailTableLegend = QStringLiteral("E = incident energy; D = working distance at which it occurs");

void DetailWhiteOnRed(QLabel *label) {
  label->setAutoFillBackground(true);
  label->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: red; font-weight: normal; }"));
}

} // namespace

TArcFlashEditionRows TArcFlashEditionRows::ForEdition(int AEdition) {
  if (AEdition >= 2)
    return {false, false, {17, 17, 40, 57}, 61};
  return {};
}

void DrawArcFlashCrossLines(QPainter &APainter, const TChart &AChart, double ADistance, double AEnergy,
                            const QColor &AColour) {
  if (!(ADistance > 0))
    return;
  const TChartAxis &bottom = AChart.BottomAxis();
  const TChartAxis &left = AChart.LeftAxis();
  APainter.save();
  APainter.setPen(QPen(AColour, 1, Qt::SolidLine));
  if (AEnergy <= left.Maximum()) {
    const int y = left.CalcPosPoint(AEnergy);
    APainter.drawLine(bottom.CalcPosPoint(bottom.Minimum()), y, bottom.CalcPosPoint(bottom.Maximum()), y);
  }
  if (ADistance <= bottom.Maximum()) {
    const int x = bottom.CalcPosPoint(ADistance);
    APainter.drawLine(x, left.CalcPosPoint(left.Minimum()), x, left.CalcPosPoint(left.Maximum()));
  }
  APainter.restore();
}

// --- The base ---

TFrm_ArcFlashFault::TFrm_ArcFlashFault(QWidget *AOwner) : QDialog(AOwner, Qt::Tool) {
  Pnl_Bottom = new QWidget(this);
  Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), Pnl_Bottom);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  But_OK = new QPushButton(QStringLiteral("&OK"), Pnl_Bottom);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  auto *buttons = new QHBoxLayout(Pnl_Bottom);
  buttons->addStretch(1);
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::close);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::close);
  new QVBoxLayout(this);
}

TFrm_ArcFlashFault::~TFrm_ArcFlashFault() { ReleaseCallingForm(); }

void TFrm_ArcFlashFault::SetCallingForm(QWidget *AForm) {
  FCallingForm = AForm;
  if (!AForm)
    return;
  AForm->setEnabled(false);
  // Disabling a form disables the windows it owns as well, this one among them.
  setEnabled(true);
}

void TFrm_ArcFlashFault::ReleaseCallingForm() {
  if (FCallingForm)
    FCallingForm->setEnabled(true);
  FCallingForm = nullptr;
}

void TFrm_ArcFlashFault::closeEvent(QCloseEvent *AEvent) {
  ReleaseCallingForm();
  QDialog::closeEvent(AEvent);
}

std::pair<QLabel *, QLabel *> TFrm_ArcFlashFault::AddRow(QWidget *AParent, const QString &AName, const QString &ACaption) {
  auto *grid = qobject_cast<QGridLayout *>(AParent->layout());
  auto *caption = new QLabel(ACaption, AParent);
  caption->setObjectName(QStringLiteral("Lab_") + AName);
  auto *value = new QLabel(AParent);
  value->setObjectName(QStringLiteral("Lab_") + AName + QStringLiteral("_val"));
  value->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
  const int row = grid->rowCount();
  grid->addWidget(caption, row, 0);
  grid->addWidget(value, row, 1);
  return {caption, value};
}

// --- The fault view ---

TFrm_ArcFlashFaultView::TFrm_ArcFlashFaultView(QWidget *AOwner) : TFrm_ArcFlashFault(AOwner) {
  setObjectName(QStringLiteral("Frm_ArcFlashFaultView"));
  setWindowTitle(QStringLiteral("View Fault Information"));
  auto *header = new QGroupBox(QStringLiteral("Fault Parameters"), this);
  new QGridLayout(header);
  AddRow(header, QStringLiteral("BusbarID"), QStringLiteral("Fault is applied to busbar with ID:"));
  AddRow(header, QStringLiteral("RatedkV"), DetailMessageText(DetailElementContext, 1));
  AddRow(header, QStringLiteral("EquipType"), DetailMessageText(DetailElementContext, 10));
  AddRow(header, QStringLiteral("WorkDist"), DetailMessageText(DetailElementContext, 11));
  AddRow(header, QStringLiteral("Grounding"), DetailColon(DetailCommon(13)));
  AddRow(header, QStringLiteral("Gap"), DetailCommon(59));
  But_OK->hide();
  But_Cancel->setText(QStringLiteral("&Close"));
  layout()->addWidget(header);
  layout()->addWidget(Pnl_Bottom);
}

void TFrm_ArcFlashFaultView::ShowFault(QWidget *ACallingForm, const TArcFlashFault &AFault) {
  SetCallingForm(ACallingForm);
  const std::pair<const char *, QString> values[] = {{"Lab_BusbarID_val", AFault.BusbarID()},
                                                     {"Lab_RatedkV_val", AFault.RatedKVText()},
                                                     {"Lab_EquipType_val", AFault.EquipmentTypeLVText()},
                                                     {"Lab_WorkDist_val", AFault.DisplayWorkingDistance().TextUnit},
                                                     {"Lab_Grounding_val", AFault.GroundingText()},
                                                     {"Lab_Gap_val", AFault.DisplayGap().TextUnit}};
  for (const auto &[name, text] : values)
    findChild<QLabel *>(QLatin1String(name))->setText(text);
}

void ShowArcFlashFaultView(QWidget *ACallingForm, const TArcFlashFault &AFault) {
  auto *view = new TFrm_ArcFlashFaultView(ACallingForm ? ACallingForm->window() : nullptr);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->ShowFault(ACallingForm, AFault);
  view->show();
}

// --- The boundary distance diagram ---

TArcFlashBoundaryDiagramPanel::TArcFlashBoundaryDiagramPanel(QWidget *AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("Pnl_BoundaryDiagram"));
  setMinimumSize(LineStart + ArcFlashDiagramLength + 40 + LegendWidth, 110);
}

void TArcFlashBoundaryDiagramPanel::SetLegend(const std::array<QString, 4> &ACaptions, int AHeight) {
  FCaptions = ACaptions;
  FLegendHeight = AHeight;
  update();
}

QRect TArcFlashBoundaryDiagramPanel::LegendRect() const {
  int longest = 0;
  for (int k = 0; k < 4; ++k)
    if (FShown[size_t(k)])
      longest = std::max(longest, fontMetrics().horizontalAdvance(FCaptions[size_t(k)]));
  // A key, its name and the caption beside it.
  const int needed = 8 + 44 + 6 + longest + 8;
  const int width = std::max(LegendWidth, needed);
  return {this->width() - 4 - width, 4, width, FLegendHeight};
}

void TArcFlashBoundaryDiagramPanel::SetBoundaries(const std::array<double, 4> &AMm, const std::array<QString, 4> &ATexts,
                                                  const std::array<bool, 4> &AShown) {
  std::array<double, 4> shownMm = AMm;
  for (int k = 0; k < 4; ++k)
    if (!AShown[k])
      shownMm[k] = 0;
  FLayout = LayOutArcFlashBoundaries(shownMm);
  FTexts = ATexts;
  FShown = AShown;
  update();
}

void TArcFlashBoundaryDiagramPanel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const int axis = height() / 2;
  painter.fillRect(QRect(4, 10, LineStart - 8, height() - 20), Qt::darkGray);
  painter.drawText(QRect(4, 10, LineStart - 8, height() - 20), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Live Equipment"));
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawLine(LineStart, axis, LineStart + ArcFlashDiagramLength, axis);
  for (int k = 0; k < 4; ++k) {
    if (!FLayout.Drawn(TArcFlashBoundaryLayout::TBoundary(k)))
      continue;
    const QColor colour = ColourToQColor(TFrm_ArcFlashFaultSummary::BoundaryColours[size_t(k)]);
    const int x = LineStart + FLayout.X[size_t(k)];
    painter.setPen(QPen(colour, 2));
    painter.drawLine(x, 8, x, height() - 8);
    const QString text = FTexts[size_t(k)];
    const int width = painter.fontMetrics().horizontalAdvance(text);
    const int labelX = FLayout.LabelEndsAtLine[size_t(k)] ? x - width : x;
    const QRect box(labelX, 8 + 16 * k, width, 16);
    painter.fillRect(box, colour);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
  }
  // The legend: the key's name on its colour, and the caption.
  static const char *const keys[] = {"AFPB", "LAB", "RAB", "PAB"};
  const QRect legend = LegendRect();
  painter.setPen(QPen(Qt::gray, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(legend.adjusted(0, 0, -1, -1));
  int y = legend.top() + 4;
  for (int k = 0; k < 4; ++k) {
    if (!FShown[size_t(k)])
      continue;
    const QColor colour = ColourToQColor(TFrm_ArcFlashFaultSummary::BoundaryColours[size_t(k)]);
    const QRect key(legend.left() + 8, y, 44, 15);
    painter.fillRect(key, colour);
    painter.setPen(Qt::black);
    painter.drawText(key, Qt::AlignCenter, QLatin1String(keys[k]));
    painter.drawText(QRect(key.right() + 6, y, legend.right() - key.right() - 10, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     FCaptions[size_t(k)]);
    y += 19;
  }
}

// --- The detail window ---

TFrm_ArcFlashFaultSummary::TFrm_ArcFlashFaultSummary(QWidget *AOwner) : TFrm_ArcFlashFault(AOwner) {
  setObjectName(QStringLiteral("Frm_ArcFlashFaultSummary"));
  setWindowTitle(QStringLiteral("Arc Flash Hazard Detail"));
  BuildToolBar();
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  BuildParametersPage();
  BuildDetailPage();
  Lab_Hint = new QLabel(this);
  Lab_Hint->setObjectName(QStringLiteral("Lab_Hint"));
  Lab_Hint->setFrameShape(QFrame::StyledPanel);
  Lab_Hint->setMinimumHeight(Lab_Hint->fontMetrics().height() + 6);
  layout()->addWidget(ToolBar1);
  layout()->addWidget(PageControl1);
  layout()->addWidget(Pnl_Bottom);
  layout()->addWidget(Lab_Hint);
  // Every control's hint shows in the status label while the mouse is over it.
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
}

bool TFrm_ArcFlashFaultSummary::event(QEvent *AEvent) {
  if (AEvent->type() == QEvent::StatusTip) {
    Lab_Hint->setText(static_cast<QStatusTipEvent *>(AEvent)->tip());
    return true;
  }
  return TFrm_ArcFlashFault::event(AEvent);
}

bool TFrm_ArcFlashFaultSummary::eventFilter(QObject *AWatched, QEvent *AEvent) {
  auto *widget = qobject_cast<QWidget *>(AWatched);
  if (widget && AEvent->type() == QEvent::Enter)
    Lab_Hint->setText(widget->toolTip());
  else if (widget && AEvent->type() == QEvent::Leave)
    Lab_Hint->clear();
  return TFrm_ArcFlashFault::eventFilter(AWatched, AEvent);
}

TFrm_ArcFlashFaultSummary::~TFrm_ArcFlashFaultSummary() = default;

bool TFrm_ArcFlashFaultSummary::CalculatorShown() const { return !Gb_Calculator->isHidden(); }

QLabel *TFrm_ArcFlashFaultSummary::Label(const QString &AName) const { return findChild<QLabel *>(AName); }

void TFrm_ArcFlashFaultSummary::BuildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  const auto popup = [this](const char *name, const QString &caption, bool preview) {
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    QAction *detail = menu->addAction(preview ? QStringLiteral("Print Preview Detail Form") : QStringLiteral("Print Detail Form"));
    detail->setObjectName(preview ? QStringLiteral("mnu_PreviewDetailForm") : QStringLiteral("mnu_PrintDetailForm"));
    connect(detail, &QAction::triggered, this, [this, preview] { PrintDetailForm(preview); });
    QAction *label = menu->addAction(preview ? QStringLiteral("Print Preview Warning Label") : QStringLiteral("Print Warning Label"));
    label->setObjectName(preview ? QStringLiteral("mnu_PreviewWarningLabel") : QStringLiteral("mnu_PrintWarningLabel"));
    // The warning label is the results window's: it prints with the label options there.
    const QString command = preview ? QStringLiteral("actPrintPreviewLabel") : QStringLiteral("actPrintLabel");
    connect(label, &QAction::triggered, this, [this, command] {
      if (QAction *results = ResultsCommand(command))
        results->trigger();
    });
    button->setMenu(menu);
    ToolBar1->addWidget(button);
  };
  // The results window's own commands come first; the window adds them once it knows its caller.
  auto *options = ToolBar1->addAction(QStringLiteral("Configure Study Options"));
  options->setObjectName(QStringLiteral("actConfigureOptions"));
  connect(options, &QAction::triggered, this, [this] { ConfigureStudyOptions(); });
  ToolBar1->addSeparator();
  popup("TBut_Print", QStringLiteral("Print..."), false);
  popup("TBut_PrintPreview", QStringLiteral("Print Preview..."), true);
  auto *printer = ToolBar1->addAction(QStringLiteral("Select Printer"));
  printer->setObjectName(QStringLiteral("TBut_SelectPrinter"));
  connect(printer, &QAction::triggered, this, [] { ShowSelectPrinter(); });
  ToolBar1->addSeparator();
  auto *help = ToolBar1->addAction(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("TBut_Help"));
  connect(help, &QAction::triggered, this, [this] {
    if (QAction *results = ResultsCommand(QStringLiteral("TBut_Help")))
      results->trigger();
  });
}

QAction *TFrm_ArcFlashFaultSummary::ResultsCommand(const QString &AName) const {
  auto *results = qobject_cast<TFrm_ArcFlashResult *>(parentWidget());
  return results ? results->findChild<QAction *>(AName) : nullptr;
}

void TFrm_ArcFlashFaultSummary::ConfigureStudyOptions() {
  if (QAction *results = ResultsCommand(QStringLiteral("actConfigureOptions")))
    results->trigger();
  Refresh();
}

void TFrm_ArcFlashFaultSummary::BuildParametersPage() {
  Tab_Parameters = new QWidget(PageControl1);
  Tab_Parameters->setObjectName(QStringLiteral("Tab_Parameters"));
  PageControl1->addTab(Tab_Parameters, QStringLiteral("Arc Flash Hazard Parameters && Results"));
  const auto group = [this](const QString &title) {
    auto *box = new QGroupBox(title, Tab_Parameters);
    new QGridLayout(box);
    return box;
  };
  QGroupBox *parameters = group(QStringLiteral("Fault Parameters"));
  AddRow(parameters, QStringLiteral("BusbarID"), QStringLiteral("Fault is applied to busbar with ID:"));
  AddRow(parameters, QStringLiteral("EquipDesc"), DetailColon(DetailCommon(121)));
  AddRow(parameters, QStringLiteral("RatedkV"), DetailMessageText(DetailElementContext, 1));
  AddRow(parameters, QStringLiteral("EquipType"), DetailMessageText(DetailElementContext, 10));
  AddRow(parameters, QStringLiteral("WorkDist"), DetailMessageText(DetailElementContext, 11));
  AddRow(parameters, QStringLiteral("Grounding"), DetailColon(DetailCommon(13)));
  AddRow(parameters, QStringLiteral("Gap"), DetailCommon(59));
  QGroupBox *bolted = group(QStringLiteral("Bolted Fault"));
  AddRow(bolted, QStringLiteral("CurrentBF"), DetailColon(DetailCommon(55)));
  AddRow(bolted, QStringLiteral("ClearanceTimeBF"), DetailColon(DetailCommon(56)));
  QGroupBox *ieee = group(QStringLiteral("IEEE 1584 Results"));
  AddRow(ieee, QStringLiteral("CurrentA"), DetailColon(DetailCommon(18)));
  AddRow(ieee, QStringLiteral("ClearanceTimeA"), DetailColon(DetailCommon(19)));
  AddRow(ieee, QStringLiteral("CurrentRA"), DetailColon(DetailCommon(20)));
  AddRow(ieee, QStringLiteral("ClearanceTimeRA"), DetailColon(DetailCommon(21)));
  AddRow(ieee, QStringLiteral("IncidentEnergy"), QString());
  AddRow(ieee, QStringLiteral("FlashProtectionBoundary"), QString());
  AddRow(ieee, QStringLiteral("LeeMethodUsed"), DetailColon(DetailCommon(51)))
      .first->setToolTip(FillArcFlashMessage(DetailCommon(62), {QStringLiteral("Has "), QStringLiteral("been "), QStringLiteral("?")}));
  QGroupBox *nfpa = group(QStringLiteral("NFPA 70E Results"));
  AddRow(nfpa, QStringLiteral("LimitedApproachBoundary"), DetailColon(DetailMessageText(DetailElementContext, 13)));
  auto *moveable = new QLabel(nfpa);
  moveable->setObjectName(QStringLiteral("Lab_MoveableOrFixed"));
  auto *nfpaGrid = static_cast<QGridLayout *>(nfpa->layout());
  nfpaGrid->addWidget(moveable, nfpaGrid->rowCount(), 1);
  AddRow(nfpa, QStringLiteral("RestrictedApproachBoundary"), DetailColon(DetailMessageText(DetailElementContext, 16)));
  AddRow(nfpa, QStringLiteral("ProhibitedApproachBoundary"), DetailColon(DetailMessageText(DetailElementContext, 17)));
  AddRow(nfpa, QStringLiteral("HazardRiskCategory"), DetailColon(DetailCommon(38)));
  // The arc rating and clothing rows move up when the category row is not shown.
  Pnl_ArcRating = new QWidget(nfpa);
  Pnl_ArcRating->setObjectName(QStringLiteral("Pnl_ArcRating"));
  Pnl_ArcRating->setMinimumHeight(140);
  const auto placed = [this](QWidget *w, const char *name) {
    w->setParent(Pnl_ArcRating);
    w->setObjectName(QLatin1String(name));
    return w;
  };
  placed(new QLabel(Pnl_ArcRating), "Lab_MinimumArcRating");
  placed(new QLabel(Pnl_ArcRating), "Lab_MinimumArcRating_val")->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
  placed(new QLabel(DetailColon(DetailCommon(49)), Pnl_ArcRating), "Lab_ClothingDescription");
  Mem_ClothingDescription = new QPlainTextEdit(Pnl_ArcRating);
  placed(Mem_ClothingDescription, "Mem_ClothingDescription");
  Mem_ClothingDescription->setReadOnly(true);
  nfpaGrid->addWidget(Pnl_ArcRating, nfpaGrid->rowCount(), 0, 1, 2);
  auto *diagram = new QGroupBox(QStringLiteral("Boundary Distance Diagram"), Tab_Parameters);
  Pnl_BoundaryDiagram = new TArcFlashBoundaryDiagramPanel(diagram);
  (new QVBoxLayout(diagram))->addWidget(Pnl_BoundaryDiagram);

  auto *page = new QGridLayout(Tab_Parameters);
  page->addWidget(parameters, 0, 0);
  page->addWidget(bolted, 1, 0);
  page->addWidget(ieee, 2, 0);
  page->addWidget(nfpa, 0, 1, 3, 1);
  auto *nfpaRows = static_cast<QGridLayout *>(nfpa->layout());
  nfpaRows->setRowStretch(nfpaRows->rowCount(), 1);
  page->addWidget(diagram, 3, 0, 1, 2);
}

void TFrm_ArcFlashFaultSummary::BuildDetailPage() {
  Tab_Detail = new QWidget(PageControl1);
  Tab_Detail->setObjectName(QStringLiteral("Tab_Detail"));
  PageControl1->addTab(Tab_Detail, QStringLiteral("Working Distance / Incident Energy Detail"));
  Pnl_Chart = new QWidget(Tab_Detail);
  Pnl_Chart->setObjectName(QStringLiteral("Pnl_Chart"));
  Pnl_Chart->setMinimumSize(480, 300);
  Gb_HRCWorkingDistances = new QGroupBox(QStringLiteral("Working Distances"), Tab_Detail);
  Gb_HRCWorkingDistances->setObjectName(QStringLiteral("Gb_HRCWorkingDistances"));
  auto *table = new QVBoxLayout(Gb_HRCWorkingDistances);
  Lab_TableExplanation = new QLabel(
      QStringLiteral("The following is a list of Hazard / Risk Category (HRC) levels as defined by NFPA 70E. Each HRC "
                     "represents a certain level of Incident Energy. Alongside each HRC is the Working Distance at which "
                     "one would experience the corresponding Incident Energy."),
      Gb_HRCWorkingDistances);
  Lab_TableExplanation->setObjectName(QStringLiteral("Lab_TableExplanation"));
  Lab_TableExplanation->setWordWrap(true);
  Grid_HRCWorkingDistances = new QTableWidget(6, 4, Gb_HRCWorkingDistances);
  Grid_HRCWorkingDistances->setObjectName(QStringLiteral("Grid_HRCWorkingDistances"));
  Grid_HRCWorkingDistances->horizontalHeader()->hide();
  Grid_HRCWorkingDistances->verticalHeader()->hide();
  Grid_HRCWorkingDistances->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_HRCWorkingDistances->setSelectionMode(QAbstractItemView::NoSelection);
  Grid_HRCWorkingDistances->setFocusPolicy(Qt::NoFocus);
  Grid_HRCWorkingDistances->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid_HRCWorkingDistances->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c)
      Grid_HRCWorkingDistances->setItem(r, c, new QTableWidgetItem);
  Grid_HRCWorkingDistances->verticalHeader()->setDefaultSectionSize(22);
  Grid_HRCWorkingDistances->setFixedSize(46 + 90 + 86 + 86 + 4, 6 * 22 + 4);
  Lab_TableLegend = new QLabel(DetailTableLegend, Gb_HRCWorkingDistances);
  Lab_TableLegend->setObjectName(QStringLiteral("Lab_TableLegend"));
  Lab_TableLegend->setWordWrap(true);
  table->addWidget(Lab_TableExplanation);
  table->addWidget(Grid_HRCWorkingDistances);
  table->addWidget(Lab_TableLegend);
  table->addStretch(1);
  Gb_HRCWorkingDistances->setFixedWidth(340);

  Gb_Calculator = new QGroupBox(QStringLiteral("Calculate Working Distance / Incident Energy"), Tab_Detail);
  Gb_Calculator->setObjectName(QStringLiteral("Gb_Calculator"));
  auto *grid = new QGridLayout(Gb_Calculator);
  auto *distance = new QLabel(Gb_Calculator);
  distance->setObjectName(QStringLiteral("Lab_CalcWorkingDistance"));
  Ed_WorkingDistance = new QLineEdit(Gb_Calculator);
  Ed_WorkingDistance->setObjectName(QStringLiteral("Ed_WorkingDistance"));
  auto *energy = new QLabel(Gb_Calculator);
  energy->setObjectName(QStringLiteral("Lab_CalcIncidentEnergy"));
  Ed_IncidentEnergy = new QLineEdit(Gb_Calculator);
  Ed_IncidentEnergy->setObjectName(QStringLiteral("Ed_IncidentEnergy"));
  Lab_CaseDescription = new QLabel(Gb_Calculator);
  Lab_CaseDescription->setObjectName(QStringLiteral("Lab_CaseDescription"));
  Lab_CaseDescription->setWordWrap(true);
  auto *explanation = new QLabel(Gb_Calculator);
  explanation->setObjectName(QStringLiteral("Lab_CalcExplanation"));
  explanation->setWordWrap(true);
  grid->addWidget(distance, 0, 0);
  grid->addWidget(Ed_WorkingDistance, 0, 1);
  grid->addWidget(energy, 1, 0);
  grid->addWidget(Ed_IncidentEnergy, 1, 1);
  grid->addWidget(Lab_CaseDescription, 0, 2, 2, 1);
  grid->addWidget(explanation, 2, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  Lab_NotCleared = new QLabel(Tab_Detail);
  Lab_NotCleared->setObjectName(QStringLiteral("Lab_NotCleared"));
  Lab_NotCleared->setAlignment(Qt::AlignCenter);
  auto *page = new QGridLayout(Tab_Detail);
  page->addWidget(Pnl_Chart, 0, 0);
  page->addWidget(Gb_HRCWorkingDistances, 0, 1);
  page->addWidget(Gb_Calculator, 1, 0, 1, 2);
  page->addWidget(Lab_NotCleared, 0, 0, 2, 2);
  page->setRowStretch(0, 1);
  page->setColumnStretch(0, 1);
  Fader = new TqvFader(this);
  Fader->StartColour = ColourToRGBValue(clBtnFace);
  Fader->EndColour = clRed;
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
  connect(Ed_WorkingDistance, &QLineEdit::textEdited, this, &TFrm_ArcFlashFaultSummary::Ed_WorkingDistanceChange);
  connect(Ed_IncidentEnergy, &QLineEdit::textEdited, this, &TFrm_ArcFlashFaultSummary::Ed_IncidentEnergyChange);
}

void TFrm_ArcFlashFaultSummary::PageChanged() {
  Fader->SetControl(nullptr);
  Lab_NotCleared->setAutoFillBackground(false);
  Lab_NotCleared->setPalette(QPalette());
  if (PageControl1->currentWidget() == Tab_Detail && !FCleared) {
    Fader->SetControl(Lab_NotCleared);
    Fader->Start();
  }
}

void TFrm_ArcFlashFaultSummary::ShowFault(TArcFlashFault &AFault, const QString &ANetworkName, const QString &AStudyName,
                                          const QString &ADataStateName) {
  FFault = &AFault;
  FNetworkName = ANetworkName;
  FStudyName = AStudyName;
  FDataStateName = ADataStateName;
  FCleared = AFault.DisplayIncidentEnergy().Text != DetailNotClearedText;
  // The results window's two commands lead the tool bar.
  QAction *first = ToolBar1->actions().value(0);
  for (const char *name : {"actShowPPETable", "actPublishWarningLabelInWord"})
    if (QAction *command = ResultsCommand(QLatin1String(name)); command && !ToolBar1->actions().contains(command))
      ToolBar1->insertAction(first, command);
  const QString quotedID = DoubleQuoteStr(AFault.BusbarID());
  if (FCleared) {
    SetUpChart();
    Label(QStringLiteral("Lab_CalcExplanation"))
        ->setText(FillArcFlashMessage(DetailCommon(93), {AFault.BusbarID()}) + QLatin1Char(' ') + FillArcFlashMessage(DetailCommon(94), {AFault.BusbarID()}));
    Gb_HRCWorkingDistances->setTitle(QStringLiteral("Working Distances (for ") + quotedID + QLatin1Char(')'));
    Gb_Calculator->setTitle(QStringLiteral("Calculate Working Distance / Incident Energy (for ") + quotedID +
                            QLatin1Char(')'));
  } else {
    Lab_NotCleared->setText(DetailWrapped(DetailCommon(97), DetailNotClearedWrap));
  }
  Pnl_Chart->setVisible(FCleared);
  Gb_HRCWorkingDistances->setVisible(FCleared && AFault.Owner().Edition() <= 1);
  Gb_Calculator->setVisible(FCleared);
  Lab_NotCleared->setVisible(!FCleared);
  Refresh();
  ApplyEditionRows();
  PageControl1->setCurrentWidget(Tab_Parameters);
}

bool TFrm_ArcFlashFaultSummary::CategoryTableShown() const { return !Gb_HRCWorkingDistances->isHidden(); }

double TFrm_ArcFlashFaultSummary::CalculatorDistance() const {
  bool ok = false;
  const double value = Ed_WorkingDistance->text().trimmed().toDouble(&ok);
  return ok ? value : 0;
}

double TFrm_ArcFlashFaultSummary::CalculatorEnergy() const {
  bool ok = false;
  const double value = Ed_IncidentEnergy->text().trimmed().toDouble(&ok);
  return ok ? value : 0;
}

void TFrm_ArcFlashFaultSummary::SetUpChart() {
  if (!FChart) {
    FChart = CreateChart(Pnl_Chart);
    FChart->setObjectName(QStringLiteral("HRCChart"));
    FChart->LegendVisible = true;
    FChart->LegendAtBottom = true;
    FChart->LegendSymbolWidth = 50;
    FChart->LegendFrameVisible = false;
    FChart->FrameVisible = false;
    FChart->LeftAxis().GridVisible = false;
    FChart->BottomAxis().GridVisible = false;
    FChart->BottomAxis().Automatic = true;
    FChart->LeftAxis().Automatic = false;
    // The calculator's cross lines go over whatever the chart draws after its series.
    const std::function<void(QPainter &)> drawn = FChart->OnAfterDraw;
    FChart->OnAfterDraw = [this, drawn](QPainter &painter) {
      if (drawn)
        drawn(painter);
      DrawArcFlashCrossLines(painter, *FChart, CalculatorDistance(), CalculatorEnergy(), ColourToQColor(clSilver));
    };
  }
  FChart->Title = DetailCommon(74) + QStringLiteral(" (for ") + DoubleQuoteStr(FFault->BusbarID()) + QLatin1Char(')');
}

void TFrm_ArcFlashFaultSummary::DrawCurve() {
  if (!FChart)
    return;
  TArcFlashFault &f = *FFault;
  FChart->RemoveAllSeries();
  FChart->BottomAxis().Title = DetailCommon(FSI ? 71 : 77);
  FChart->LeftAxis().Title = DetailCommon(FSI ? 72 : 73);
  FChart->LeftAxis().SetMinMax(0, FSI ? DetailChartMaxJoules : DetailChartMaxCalories);
  const double distanceScale = FSI ? 1.0 : MmToInches;
  const double energyScale = FSI ? 1.0 : JoulesToCalories;
  const double reachMm = DetailCurveReach * f.DistanceForEnergy(std::min(f.IncidentEnergy().Joules, DetailCurveEnergyJoules));
  // The curve passes through the working distance's energy and the categories' distances.
  std::vector<QPointF> points;
  for (int i = 1; i <= DetailCurvePoints; ++i) {
    const double mm = reachMm * i / DetailCurvePoints;
    points.emplace_back(mm * distanceScale, f.IncidentEnergyAt(mm) * energyScale);
  }
  points.emplace_back(f.DisplayWorkingDistance().Value, f.DisplayIncidentEnergy().Value);
  for (int k = 0; k < 5; ++k) {
    const TArcFlashHRCWorkingDistance &level = f.Levels().GetItem(k);
    if (level.DisplayDistance.Value > 0)
      points.emplace_back(level.DisplayDistance.Value, level.DisplayEnergy.Value);
  }
  std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
  auto curve = std::make_unique<TLineSeries>(FChart);
  curve->Title = DetailCommon(98);
  curve->LinePen = QPen(Qt::black, 1, Qt::SolidLine);
  curve->ShowInLegend = false;
  for (const QPointF &p : points)
    if (p.x() > 0 && p.y() >= 0)
      curve->AddXY(p.x(), p.y());
  FChart->AddSeries(std::move(curve));
  if (f.Owner().Edition() <= 1) {
    const double reach = reachMm * distanceScale;
    for (int k = 0; k < 5; ++k) {
      const TArcFlashHRCWorkingDistance &level = f.Levels().GetItem(k);
      auto line = std::make_unique<TLineSeries>(FChart);
      line->Title = level.Label;
      line->LinePen = QPen(ColourToQColor(ArcFlashLevelColours[size_t(k)]), 1, Qt::DashLine);
      for (const double x : {0.0, 0.9 * reach, reach})
        line->AddXY(x, level.DisplayEnergy.Value);
      FChart->AddSeries(std::move(line));
    }
  }
  FChart->update();
}

void TFrm_ArcFlashFaultSummary::FillCategoryTable() {
  const QString energyUnit = DetailCommon(FSI ? 14 : 15);
  const QString distanceUnit = DetailCommon(FSI ? 75 : 76);
  const QString headings[] = {QStringLiteral("Colour"), QStringLiteral("Level"), QStringLiteral("E (") + energyUnit + QLatin1Char(')'),
                              QStringLiteral("D (") + distanceUnit + QLatin1Char(')')};
  for (int c = 0; c < 4; ++c) {
    QTableWidgetItem *heading = Grid_HRCWorkingDistances->item(0, c);
    heading->setText(headings[c]);
    heading->setBackground(Grid_HRCWorkingDistances->palette().button());
  }
  for (int k = 0; k < 5; ++k) {
    const TArcFlashHRCWorkingDistance &level = FFault->Levels().GetItem(k);
    Grid_HRCWorkingDistances->item(k + 1, 0)->setBackground(ColourToQColor(ArcFlashLevelColours[size_t(k)]));
    Grid_HRCWorkingDistances->item(k + 1, 1)->setText(level.Label);
    Grid_HRCWorkingDistances->item(k + 1, 2)->setText(level.DisplayEnergy.Text);
    Grid_HRCWorkingDistances->item(k + 1, 3)->setText(level.DisplayDistance.Text);
    for (int c = 2; c < 4; ++c)
      Grid_HRCWorkingDistances->item(k + 1, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  Grid_HRCWorkingDistances->setColumnWidth(0, 46);
  Grid_HRCWorkingDistances->setColumnWidth(1, 90);
  Grid_HRCWorkingDistances->setColumnWidth(2, 86);
  Grid_HRCWorkingDistances->setColumnWidth(3, 86);
}

void TFrm_ArcFlashFaultSummary::ApplyEditionRows() {
  const TArcFlashEditionRows rows = TArcFlashEditionRows::ForEdition(FFault->Owner().Edition());
  for (const char *name : {"Lab_HazardRiskCategory", "Lab_HazardRiskCategory_val"})
    Label(QLatin1String(name))->setVisible(rows.ShowCategory);
  for (const char *name : {"Lab_ProhibitedApproachBoundary", "Lab_ProhibitedApproachBoundary_val"})
    Label(QLatin1String(name))->setVisible(rows.ShowProhibited);
  const char *moved[] = {"Lab_MinimumArcRating", "Lab_MinimumArcRating_val", "Lab_ClothingDescription",
                         "Mem_ClothingDescription"};
  const int lefts[] = {0, 260, 0, 0};
  for (size_t k = 0; k < 4; ++k) {
    QWidget *w = Pnl_ArcRating->findChild<QWidget *>(QLatin1String(moved[k]));
    w->move(lefts[k], rows.RowTops[k]);
    if (k == 3)
      w->resize(380, 60);
    else
      w->adjustSize();
  }
}

void TFrm_ArcFlashFaultSummary::Refresh() {
  FSI = !FFault->Owner().Imperial();
  SetUnitCaptions();
  SetValues();
  if (FCleared) {
    Ed_WorkingDistance->setText(FFault->DisplayWorkingDistance().Text);
    Ed_WorkingDistanceChange();
    FillCategoryTable();
    DrawCurve();
  }
  SetHints();
}

void TFrm_ArcFlashFaultSummary::SetUnitCaptions() {
  const QString energyUnit = DetailCommon(FSI ? 14 : 15);
  Label(QStringLiteral("Lab_CalcWorkingDistance"))->setText(DetailColon(DetailCommon(FSI ? 71 : 77)));
  Label(QStringLiteral("Lab_CalcIncidentEnergy"))->setText(DetailColon(DetailCommon(FSI ? 72 : 73)));
  Label(QStringLiteral("Lab_FlashProtectionBoundary"))
      ->setText(DetailCommon(33) + QStringLiteral(" (at ") + FFault->Owner().DisplayBoundaryEnergy().TextUnit + QStringLiteral("):"));
  Label(QStringLiteral("Lab_IncidentEnergy"))->setText(FillArcFlashMessage(DetailColon(DetailCommon(22)), {energyUnit}));
  Label(QStringLiteral("Lab_MinimumArcRating"))->setText(FillArcFlashMessage(DetailColon(DetailCommon(48)), {energyUnit}));
}

void TFrm_ArcFlashFaultSummary::SetValues() {
  TArcFlashFault &f = *FFault;
  const std::pair<const char *, QString> values[] = {
      {"Lab_BusbarID_val", f.BusbarID()},
      {"Lab_EquipDesc_val", f.Description()},
      {"Lab_RatedkV_val", f.RatedKVText()},
      {"Lab_EquipType_val", f.EquipmentTypeLVText()},
      {"Lab_WorkDist_val", f.DisplayWorkingDistance().TextUnit},
      {"Lab_Grounding_val", f.GroundingText()},
      {"Lab_Gap_val", f.DisplayGap().TextUnit},
      {"Lab_CurrentBF_val", f.BoltedResult().FaultCurrentText},
      {"Lab_ClearanceTimeBF_val", f.BoltedResult().ClearanceTimeUsedText},
      {"Lab_CurrentA_val", f.ArcingResult().FaultCurrentText},
      {"Lab_ClearanceTimeA_val", f.ArcingResult().ClearanceTimeUsedText},
      {"Lab_CurrentRA_val", f.ReducedArcingResult().FaultCurrentText},
      {"Lab_ClearanceTimeRA_val", f.ReducedArcingResult().ClearanceTimeUsedText},
      {"Lab_LeeMethodUsed_val", f.LeeMethodText()},
      {"Lab_IncidentEnergy_val", f.DisplayIncidentEnergy().Text},
      {"Lab_FlashProtectionBoundary_val", DetailBlanked(f.DisplayArcFlashBoundary().TextUnit)},
      {"Lab_LimitedApproachBoundary_val", DetailBlanked(f.DisplayLimited().TextUnit)},
      {"Lab_RestrictedApproachBoundary_val", DetailBlanked(f.DisplayRestricted().TextUnit)},
      {"Lab_ProhibitedApproachBoundary_val", DetailBlanked(f.DisplayProhibited().TextUnit)},
      {"Lab_MinimumArcRating_val", f.DisplayCategoryEnergyText()},
      {"Lab_HazardRiskCategory_val", QString(f.Category())}};
  for (const auto &[name, text] : values) {
    QLabel *label = Label(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    label->setText(text);
  }
  Label(QStringLiteral("Lab_MoveableOrFixed"))
      ->setText(f.LimitedApproachOption() == 0 ? QStringLiteral("- exposed moveable conductor")
                                               : QStringLiteral("- exposed fixed circuit part"));
  Mem_ClothingDescription->setPlainText(QString(f.PPEDescription()).remove(QLatin1Char('\r')));
  Mem_ClothingDescription->setStyleSheet(QString());
  const std::array<double, 4> mm = {f.ArcFlashBoundary().Mm, f.Limited().Mm, f.Restricted().Mm, f.Prohibited().Mm};
  const std::array<QString, 4> texts = {DetailBlanked(f.DisplayArcFlashBoundary().TextUnit), DetailBlanked(f.DisplayLimited().TextUnit),
                                        DetailBlanked(f.DisplayRestricted().TextUnit), DetailBlanked(f.DisplayProhibited().TextUnit)};
  const TArcFlashEditionRows rows = TArcFlashEditionRows::ForEdition(f.Owner().Edition());
  Pnl_BoundaryDiagram->SetBoundaries(mm, texts, {true, true, true, rows.ShowProhibited});
  Pnl_BoundaryDiagram->SetLegend({DetailCommon(33), DetailCommon(34), DetailCommon(35), DetailCommon(36)}, rows.LegendHeight);
  for (const char *name : {"Lab_ClearanceTimeBF_val", "Lab_ClearanceTimeA_val", "Lab_ClearanceTimeRA_val",
                           "Lab_IncidentEnergy_val", "Lab_FlashProtectionBoundary_val"})
    MarkNotCleared(Label(QLatin1String(name)));
  if (f.Category() == QLatin1Char('X')) {
    QLabel *category = Label(QStringLiteral("Lab_HazardRiskCategory_val"));
    category->setText(QStringLiteral(" X "));
    DetailWhiteOnRed(category);
    category->setToolTip(DetailCommon(45));
    Mem_ClothingDescription->setStyleSheet(QStringLiteral("QPlainTextEdit { color: white; background-color: red; }"));
  }
}

void TFrm_ArcFlashFaultSummary::MarkNotCleared(QLabel *AValue) {
  if (AValue->text().trimmed() != DetailNotClearedText)
    return;
  AValue->setText(DetailNotClearedShown);
  DetailWhiteOnRed(AValue);
}

void TFrm_ArcFlashFaultSummary::SetCurrentHint(const QString &AName, const QString &AText) {
  QStringList lines;
  if (AText.contains(QLatin1Char('*'))) {
    lines << QStringLiteral("* ") + DetailMessageText(DetailFormContext, 66);
    FMarks[0] = true;
  }
  if (AText.contains(QLatin1Char('#'))) {
    lines << QStringLiteral("# ") + DetailMessageText(DetailFormContext, 67);
    FMarks[1] = true;
  }
  if (!lines.isEmpty())
    Label(AName)->setToolTip(lines.join(QLatin1Char('\n')) + QStringLiteral("\n(") + DetailCommon(68) + QLatin1Char(')'));
}

void TFrm_ArcFlashFaultSummary::SetHints() {
  TArcFlashFault &f = *FFault;
  const QString t1 = DetailCommon(63), t2 = DetailCommon(65);
  SetCurrentHint(QStringLiteral("Lab_CurrentBF_val"), f.BoltedResult().FaultCurrentText);
  SetCurrentHint(QStringLiteral("Lab_CurrentA_val"), f.ArcingResult().FaultCurrentText);
  SetCurrentHint(QStringLiteral("Lab_CurrentRA_val"), f.ReducedArcingResult().FaultCurrentText);
  FTimeCapped = false;
  for (const char *name : {"Lab_ClearanceTimeBF_val", "Lab_ClearanceTimeA_val", "Lab_ClearanceTimeRA_val"}) {
    QLabel *time = Label(QLatin1String(name));
    if (!time->text().contains(QLatin1Char('^')))
      continue;
    time->setToolTip(QStringLiteral("^ ") + FillArcFlashMessage(DetailCommon(102), {f.Owner().MaxClearanceTimeText()}) +
                     QStringLiteral("\n(") + DetailCommon(68) + QLatin1Char(')'));
    FTimeCapped = true;
  }
  const auto notApplicable = [this](const char *name, const QString &why) {
    QLabel *label = Label(QLatin1String(name));
    if (label->text().contains(DetailNotApplicableText))
      label->setToolTip(DetailNotApplicableHint + why);
  };
  notApplicable("Lab_CurrentA_val", t1);
  notApplicable("Lab_ClearanceTimeA_val", t1);
  const QString reducedWhy = f.RatedKV() >= 1 ? DetailCommon(64) : t1;
  notApplicable("Lab_CurrentRA_val", reducedWhy);
  notApplicable("Lab_ClearanceTimeRA_val", reducedWhy);
  notApplicable("Lab_Gap_val", t1);
  QLabel *lee = Label(QStringLiteral("Lab_LeeMethodUsed_val"));
  if (lee->text() == DetailNotApplicableText)
    lee->setToolTip(DetailNotApplicableHint + t2);
  else if (f.LeeMethod())
    lee->setToolTip(FillArcFlashMessage(DetailCommon(62), {QString(), QStringLiteral("was "), QString()}));
  else
    lee->setToolTip(QString());
  if (FCleared) {
    QLabel *energy = Label(QStringLiteral("Lab_IncidentEnergy_val"));
    QLabel *boundary = Label(QStringLiteral("Lab_FlashProtectionBoundary_val"));
    if (f.LeeMethod()) {
      energy->setToolTip(DetailCommon(87));
      boundary->setToolTip(DetailCommon(87));
    } else {
      energy->setToolTip(DetailCommon(f.FullArcingGoverns() ? 88 : 89));
      boundary->setToolTip(DetailCommon(91));
    }
  }
  Label(QStringLiteral("Lab_FlashProtectionBoundary"))
      ->setToolTip(FillArcFlashMessage(DetailCommon(95), {f.Owner().DisplayBoundaryEnergy().TextUnit}));
  QLabel *rating = Label(QStringLiteral("Lab_MinimumArcRating_val"));
  if (rating->text() == DetailNotApplicableText)
    rating->setToolTip(DetailNotApplicableHint + (f.DisplayIncidentEnergy().Text != DetailNotClearedText ? DetailCommon(69) : t2));
}

void TFrm_ArcFlashFaultSummary::Ed_WorkingDistanceChange() {
  if (FCalculating || !FCleared)
    return;
  bool ok = false;
  const double distance = Ed_WorkingDistance->text().trimmed().toDouble(&ok);
  if (!ok)
    return;
  bool fullArcing = true;
  const double joules = FFault->IncidentEnergyAt(FSI ? distance : distance * InchesToMm, fullArcing);
  Lab_CaseDescription->setText(DetailCommon(FFault->LeeMethod() ? 87 : fullArcing ? 88 : 89));
  FCalculating = true;
  Ed_IncidentEnergy->setText(QString::number(FSI ? joules : joules * JoulesToCalories, 'f', 2));
  FCalculating = false;
  if (FChart)
    FChart->update();
}

void TFrm_ArcFlashFaultSummary::Ed_IncidentEnergyChange() {
  if (FCalculating || !FCleared)
    return;
  bool ok = false;
  const double energy = Ed_IncidentEnergy->text().trimmed().toDouble(&ok);
  if (!ok)
    return;
  const double mm = FFault->DistanceForEnergy(FSI ? energy : energy * CaloriesToJoules);
  FCalculating = true;
  Ed_WorkingDistance->setText(FSI ? QString::number(mm, 'f', 1) : QString::number(mm * MmToInches, 'f', 2));
  FCalculating = false;
  if (FChart)
    FChart->update();
}

// --- The results window's detail window ---

TFrm_ArcFlashFaultSummary_Main::TFrm_ArcFlashFaultSummary_Main(QWidget *AOwner) : TFrm_ArcFlashFaultSummary(AOwner) {}

QString TFrm_ArcFlashFaultSummary_Main::CreditText() const {
  return QStringLiteral("Produced on ") + QStringLiteral("KAVRO") + QStringLiteral(" software from");
}

void TFrm_ArcFlashFaultSummary_Main::PrintDetailForm(bool APreview) { PrintArcFlashFaultSummary(*this, APreview); }

TChart *TFrm_ArcFlashFaultSummary_Main::CreateChart(QWidget *APanel) { return new TKavroLineChart(APanel); }

void ShowArcFlashFaultSummary(QWidget *ACallingForm, TArcFlashFault &AFault, const QString &ANetworkName,
                              const QString &AStudyName, const QString &ADataStateName) {
  if (!qobject_cast<TFrm_ArcFlashResult *>(ACallingForm))
    throw EFrm_ArcFlashFaultSummary(QStringLiteral("ShowArcFlashFaultSummary: ACallingForm must be TFrm_ArcFlashResult"));
  TFrm_ArcFlashFaultSummary_Main window(ACallingForm);
  window.SetCallingForm(ACallingForm);
  window.ShowFault(AFault, ANetworkName, AStudyName, ADataStateName);
  window.exec();
}
