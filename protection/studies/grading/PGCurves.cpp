#include "protection/studies/grading/PGCurves.h"

#include "components/FormStatePersist.h"
#include "components/pictures/Image.h"
#include "components/pictures/ImageRoutines.h"
#include "components/qvGrid.h"
#include "components/qvUpDown.h"
#include "components/reports/GraphSaveAs.h"
#include "components/listings/DllInterfacePrinter.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultsInvalidation.h"
#include "foundation/BlobRoutines.h"
#include "foundation/FormRoutines.h"
#include "foundation/KavroDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/WorkingSet.h"
#include "network/core/HitCollection.h"
#include "network/core/SpecialLineDraw.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/Frm_MsControlPanel.h"
#include "protection/models/TracePanel.h"
#include "protection/models/core/GraphCursors.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/PgDiscriminationBox.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/models/GraphBoxDialogs.h"
#include "protection/studies/OpenPictureForm.h"
#include "protection/studies/PGBoxColl.h"
#include "protection/studies/PGCurrentLine.h"
#include "protection/studies/PGCurveFormState.h"
#include "protection/studies/PGCurvesRescale.h"
#include "protection/studies/PGStoredGraph.h"
#include "protection/studies/PGText.h"
#include "protection/studies/PDCurveTitle.h"
#include "protection/studies/RefVolt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr int GraphNameLength = 80;
constexpr int KeyLinesPerDevice = 11;
constexpr int tcProtectionDeviceCode = 11;
constexpr int LegendDesignedWidth = 200;

//                          mode hide  bar   text  sel   save  apply ask   okEnd popup edit  offset
const TpgWindowMode Modes[] = {{0, true, false, false, false, false, false, false, true, false, true, false},
                               {1, false, true, true, true, false, true, true, false, true, true, true},
                               {2, true, false, false, false, false, false, false, true, false, true, false},
                               {3, false, true, true, true, false, false, true, false, true, false, true},
                               {4, false, false, false, false, false, false, true, false, true, false, false},
                               {5, true, false, false, false, false, false, true, false, false, false, false},
                               {7, false, true, false, true, false, true, true, false, true, true, false}};

QString Msg(int context, int number) { return GetMessageText(5, context, number); }

bool IsRelaySubclass(int subclass) { return subclass == 4 || subclass == 400 || subclass == 4000; }

} // namespace

int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

const TpgWindowMode &GradingWindowMode(int mode) {
  for (const TpgWindowMode &row : Modes)
    if (row.Mode == mode)
      return row;
  throw Exception(QStringLiteral("TPGCurvesForm: window mode %1 does not exist").arg(mode));
}

// The value is cut by its decimal digits as written, so a value such as 0.29, whose binary
// double lies just below it, keeps its last digit.
double StepCurrent(bool down, double value) {
  const double lg = std::log10(value);
  const int e = int(std::trunc(lg));
  const int s = lg >= 0 ? e - 1 : e - 2;
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  const size_t point = text.find('.');
  if (point != std::string::npos) {
    const size_t keep = s < 0 ? point + 1 + size_t(-s) : point;
    if (keep < text.size())
      text.resize(keep);
  }
  const double cut = std::strtod(text.c_str(), nullptr);
  const double step = std::pow(10.0, s);
  const double result = down ? cut - step : cut + step;
  return s < 0 ? QString::number(result, 'f', -s).toDouble() : std::round(result);
}

void SortCurrentLines(std::array<double, 5> &lines) {
  std::stable_partition(lines.begin(), lines.end(), [](double v) { return v != 0; });
  const auto used = std::find(lines.begin(), lines.end(), 0.0);
  std::sort(lines.begin(), used);
}

int CurveTraceIndex(int curve, const std::vector<bool> &hasBoth) {
  if (curve <= 10)
    return curve - 1;
  const int device = curve - 10;
  if (device < 1 || device > int(hasBoth.size()) || !hasBoth[size_t(device - 1)])
    return device - 1;
  return int(hasBoth.size()) + int(std::count(hasBoth.begin(), hasBoth.begin() + device - 1, true));
}

// The graph's paint box: drawing and the mouse go to the window.
class TpgPaintBox : public QWidget {
public:
  explicit TpgPaintBox(TPGCurvesForm &form, QWidget *parent) : QWidget(parent), FForm(form) {
    setObjectName(QStringLiteral("PaintBox1"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 150);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter canvas(this);
    FForm.Paint(canvas, rect());
  }
  void mouseMoveEvent(QMouseEvent *event) override { FForm.MouseMoveAt(event->pos().x(), event->pos().y()); }
  void mousePressEvent(QMouseEvent *event) override {
    FForm.MouseDownAt(event->pos().x(), event->pos().y(), event->button(), event->globalPosition().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    FForm.MouseUpAt(event->pos().x(), event->pos().y(), event->button());
  }
  void mouseDoubleClickEvent(QMouseEvent *) override { FForm.DoubleClickAt(); }

private:
  TPGCurvesForm &FForm;
};

TPGCurvesForm::TPGCurvesForm(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("PGCurvesForm"));
  setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setMinimumSize(450, 350);
  LoadGraphCursors();
  FTexts = std::make_unique<TpgTextColl>();
  FDiscBoxes = std::make_unique<TpgDiscriminationBoxColl>();
  FSpareDiscBox = std::make_unique<TpgDiscriminationBox>(nullptr);
  BuildControls();
  pgEarthFaultGraphLoaded = pgPhaseGraphLoaded = false;
  actRefVoltage->setVisible(false);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &state) { RestoreLegend(state); };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &state) { SaveLegend(state); };
  FormStatePersist1->Loaded();
}

TPGCurvesForm::~TPGCurvesForm() {
  for (QPointer<QWidget> &window : FResultsWindows)
    delete window.data();
  // A row never saved is not kept.
  if (FSSTable && FRowPending)
    FSSTable->Cancel();
  FInfoBoxes.reset();
  FImageBoxes.reset();
  FDiscBoxes.reset();
  FTracePanel.reset();
  FGrid.reset();
}

void TPGCurvesForm::BuildControls() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout->setMenuBar(MainMenu1);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  layout->addWidget(ToolBar1);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Pan_Legend = new QWidget(Splitter1);
  Pan_Legend->setObjectName(QStringLiteral("Pan_Legend"));
  Pan_Legend->setMinimumWidth(100);
  Pan_Legend->setMaximumWidth(200);
  auto *legendLayout = new QVBoxLayout(Pan_Legend);
  legendLayout->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(Pan_Legend);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  auto *keyHolder = new QWidget;
  keyHolder->setAutoFillBackground(true);
  QPalette palette = keyHolder->palette();
  palette.setColor(QPalette::Window, ColourToQColor(ProgramSettings.GraphBgColour));
  keyHolder->setPalette(palette);
  keyHolder->setObjectName(QStringLiteral("KeyHolder"));
  keyHolder->setMouseTracking(true);
  keyHolder->installEventFilter(this);
  ScrollBox1->setWidget(keyHolder);
  ScrollBox1->setWidgetResizable(false);
  legendLayout->addWidget(ScrollBox1);
  for (int i = 0; i < TPGDeviceColl::MaxDevices * KeyLinesPerDevice; ++i) {
    auto *label = new QLabel(keyHolder);
    label->setTextFormat(Qt::PlainText);
    label->setCursor(Qt::ArrowCursor);
    label->hide();
    label->installEventFilter(this);
    FKeyLabels.push_back(label);
  }
  Panel2 = new QWidget(Splitter1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto *plotLayout = new QVBoxLayout(Panel2);
  plotLayout->setContentsMargins(0, 0, 0, 0);
  PaintBox1 = new TpgPaintBox(*this, Panel2);
  plotLayout->addWidget(PaintBox1, 1);
  BuildSettingPanel();
  Splitter1->addWidget(Pan_Setting);
  Splitter1->setStretchFactor(1, 1);
  // The key opens at its widest, so that its lines can be read.
  Splitter1->setSizes({LegendDesignedWidth, 700, 160});
  layout->addWidget(Splitter1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusPanel0 = new QLabel(StatusBar1);
  StatusPanel0->setMinimumWidth(200);
  StatusPanel0->setAlignment(Qt::AlignCenter);
  StatusPanel1 = new QLabel(StatusBar1);
  StatusPanel1->setMinimumWidth(50);
  StatusPanel1->setAlignment(Qt::AlignCenter);
  StatusBar1->addWidget(StatusPanel0);
  StatusBar1->addWidget(StatusPanel1, 1);
  layout->addWidget(StatusBar1);
  Tim_EditGraph = new QTimer(this);
  Tim_EditGraph->setObjectName(QStringLiteral("Tim_EditGraph"));
  Tim_EditGraph->setSingleShot(true);
  Tim_EditGraph->setInterval(50);
  connect(Tim_EditGraph, &QTimer::timeout, this, &TPGCurvesForm::Tim_EditGraphTimer);
  Tim_SetInfoBoxPositions = new QTimer(this);
  Tim_SetInfoBoxPositions->setSingleShot(true);
  Tim_SetInfoBoxPositions->setInterval(5);
  connect(Tim_SetInfoBoxPositions, &QTimer::timeout, this, &TPGCurvesForm::Tim_SetInfoBoxPositionsTimer);
  BuildMenus();
  FTracePanel = std::make_unique<TTracePanel>(Panel2, PaintBox1, PopupMenu1);
  FTracePanel->Xlabel = QStringLiteral("Current (A)");
  FTracePanel->Ylabel = QStringLiteral("Time (s)");
  FTracePanel->OnNeedData = [this](TTracePanel *, int curve, QRect &plot, TGraphPointColl &points) {
    TraceNeedData(curve, plot, points);
  };
}

void TPGCurvesForm::BuildSettingPanel() {
  Pan_Setting = new QWidget(this);
  Pan_Setting->setObjectName(QStringLiteral("Pan_Setting"));
  auto *layout = new QVBoxLayout(Pan_Setting);
  Pan_DiscBox = new QWidget(Pan_Setting);
  Pan_DiscBox->setObjectName(QStringLiteral("Pan_DiscBox"));
  auto *disc = new QVBoxLayout(Pan_DiscBox);
  Pan_DiscCol = new QWidget(Pan_DiscBox);
  Pan_DiscCol->setObjectName(QStringLiteral("Pan_DiscCol"));
  Pan_DiscCol->setFixedSize(40, 16);
  Pan_DiscCol->setAutoFillBackground(true);
  auto *colourRow = new QHBoxLayout;
  colourRow->addWidget(new QLabel(QStringLiteral("Colour:"), Pan_DiscBox));
  colourRow->addWidget(Pan_DiscCol);
  disc->addLayout(colourRow);
  Chk_ShowCurrent = new QCheckBox(QStringLiteral("Show Current Lines"), Pan_DiscBox);
  Chk_ShowCurrent->setObjectName(QStringLiteral("Chk_ShowCurrent"));
  Chk_UseSameCurrent = new QCheckBox(QStringLiteral("Curves use Same Current"), Pan_DiscBox);
  Chk_UseSameCurrent->setObjectName(QStringLiteral("Chk_UseSameCurrent"));
  disc->addWidget(Chk_ShowCurrent);
  disc->addWidget(Chk_UseSameCurrent);
  const auto curveGroup = [&](const QString &title, QComboBox *&combo, QLineEdit *&edit, const QString &suffix) {
    disc->addWidget(new QLabel(title, Pan_DiscBox));
    combo = new QComboBox(Pan_DiscBox);
    combo->setObjectName(QStringLiteral("Cbo_DiscG") + suffix);
    disc->addWidget(combo);
    disc->addWidget(new QLabel(QStringLiteral("Current (A):"), Pan_DiscBox));
    edit = new QLineEdit(Pan_DiscBox);
    edit->setObjectName(QStringLiteral("Ed_Curve%1Current").arg(suffix));
    disc->addWidget(edit);
  };
  curveGroup(QStringLiteral("Curve 1 "), Cbo_DiscG1, Ed_Curve1Current, QStringLiteral("1"));
  curveGroup(QStringLiteral("Curve 2 "), Cbo_DiscG2, Ed_Curve2Current, QStringLiteral("2"));
  layout->addWidget(Pan_DiscBox);
  Lab_Cs = new QLabel(Pan_Setting);
  Lab_Cs->setObjectName(QStringLiteral("Lab_Cs"));
  Ed_Horz = new QLineEdit(Pan_Setting);
  Ed_Horz->setObjectName(QStringLiteral("Ed_Horz"));
  HorzUpDown = new TqvUpDown(Qt::Vertical, Pan_Setting);
  HorzUpDown->setObjectName(QStringLiteral("HorzUpDown"));
  Lab_TM = new QLabel(QStringLiteral("TM:"), Pan_Setting);
  Lab_TM->setObjectName(QStringLiteral("Lab_TM"));
  Ed_Vert = new QLineEdit(Pan_Setting);
  Ed_Vert->setObjectName(QStringLiteral("Ed_Vert"));
  VertUpDown = new TqvUpDown(Qt::Vertical, Pan_Setting);
  VertUpDown->setObjectName(QStringLiteral("VertUpDown"));
  for (auto [label, edit, upDown] : {std::tuple{Lab_Cs, Ed_Horz, HorzUpDown}, std::tuple{Lab_TM, Ed_Vert, VertUpDown}}) {
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(upDown);
    upDown->setFixedWidth(16);
    layout->addLayout(row);
  }
  auto *ok = new QPushButton(QStringLiteral("OK"), Pan_Setting);
  ok->setObjectName(QStringLiteral("OKButton"));
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), Pan_Setting);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  OKButton = ok;
  CancelButton = cancel;
  layout->addWidget(ok);
  layout->addWidget(cancel);
  layout->addStretch();
  Pan_DiscBox->hide();
  Pan_Setting->hide();
  connect(ok, &QPushButton::clicked, this, &TPGCurvesForm::OKButtonClick);
  connect(cancel, &QPushButton::clicked, this, &TPGCurvesForm::CancelButtonClick);
  connect(HorzUpDown, &TqvUpDown::Click, this, [this](TUDBtnType button) { HorzUpDownClick(button == btPrev); });
  connect(VertUpDown, &TqvUpDown::Click, this, [this](TUDBtnType button) { VertUpDownClick(button == btPrev); });
  connect(Ed_Horz, &QLineEdit::editingFinished, this, &TPGCurvesForm::Ed_HorzExit);
  connect(Ed_Vert, &QLineEdit::editingFinished, this, &TPGCurvesForm::Ed_VertExit);
  connect(Ed_Curve1Current, &QLineEdit::editingFinished, this, &TPGCurvesForm::Ed_Curve1CurrentExit);
  connect(Ed_Curve2Current, &QLineEdit::editingFinished, this, &TPGCurvesForm::Ed_Curve2CurrentExit);
  const auto boxChanged = [this] {
    if (FPanelState == 5)
      SyncDiscBoxFromControls();
  };
  connect(Cbo_DiscG1, &QComboBox::currentIndexChanged, this, boxChanged);
  connect(Cbo_DiscG2, &QComboBox::currentIndexChanged, this, boxChanged);
  connect(Chk_ShowCurrent, &QCheckBox::clicked, this, boxChanged);
  connect(Chk_UseSameCurrent, &QCheckBox::clicked, this, [this, boxChanged] {
    if (Chk_UseSameCurrent->isChecked())
      Ed_Curve2Current->setText(Ed_Curve1Current->text());
    boxChanged();
  });
}

void TPGCurvesForm::BuildMenus() {
  const auto action = [this](const char *name, const QString &caption, const QString &hint = {},
                             const QKeySequence &keys = {}) {
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setShortcut(keys);
    return a;
  };
  actFileSave = action("actFileSave", QStringLiteral("&Save"), QStringLiteral("Apply Settings to Diagram and Store Curve Selection"),
                       QKeySequence(Qt::CTRL | Qt::Key_S));
  actFilePrint = action("actFilePrint", QStringLiteral("Print"), {}, QKeySequence(Qt::CTRL | Qt::Key_P));
  actEditAddText = action("actEditAddText", QStringLiteral("Add Text..."));
  actEditCurveSelection = action("actEditCurveSelection", QStringLiteral("Select or Remove Device..."),
                                 QStringLiteral("Select / Remove Protection Device"));
  actEditFaultLine = action("actEditFaultLine", QStringLiteral("Fault Lines..."), QStringLiteral("Edit Fault Lines"));
  actEditLoadLine = action("actEditLoadLine", QStringLiteral("Load Lines..."), QStringLiteral("Edit Load Lines"));
  actFileClose = action("actFileClose", QStringLiteral("Close"), QStringLiteral("Close Device Characteristics Form"));
  actRefVoltage = action("actRefVoltage", QStringLiteral("Reference Voltage..."));
  actShowLegend = action("actShowLegend", QStringLiteral("Show Legend"));
  actShowLegend->setCheckable(true);
  actShowLegend->setChecked(true);
  actEditTitle = action("actEditTitle", QStringLiteral("Graph Title"));
  actEditAddDiscrimination = action("actEditAddDiscrimination", QStringLiteral("Add Discrimination..."),
                                    QStringLiteral("Add Discrimination Information"));
  actGraphRescale = action("actGraphRescale", QStringLiteral("Rescale..."), QStringLiteral("Rescale Graph"));
  actGraphTrace = action("actGraphTrace", QStringLiteral("Trace"), QStringLiteral("Trace a Graph Curve"));
  actGraphTrace->setCheckable(true);
  actFileApplySettings = action("actFileApplySettings", QStringLiteral("&Apply Settings to Diagram"), {},
                                QKeySequence(Qt::CTRL | Qt::Key_A));
  actFileSaveAsPdf = action("actFileSaveAsPdf", QStringLiteral("Save Graph as PDF..."),
                            QStringLiteral("Save Graph as PDF Document"));
  actEditAddImage = action("actEditAddImage", QStringLiteral("Add Image..."));
  actEditCopyWindowToClipboard = action("actEditCopyWindowToClipboard", QStringLiteral("&Copy Window to Clipboard"));
  actEditCopyGraph = action("actEditCopyGraph", QStringLiteral("Copy &Graph to..."));
  actEditCopyGraphToClipboard = action("actEditCopyGraphToClipboard", QStringLiteral("Copy Graph to Clipboard"));
  connect(actEditAddImage, &QAction::triggered, this, &TPGCurvesForm::actEditAddImageExecute);
  connect(actEditCopyWindowToClipboard, &QAction::triggered, this, [] { PressAltPrintScreen(); });
  connect(actEditCopyGraph, &QAction::triggered, this, [this] { CopyGraph(false); });
  connect(actEditCopyGraphToClipboard, &QAction::triggered, this, [this] { CopyGraph(true); });
  connect(actFileSave, &QAction::triggered, this, &TPGCurvesForm::actFileSaveExecute);
  connect(actFilePrint, &QAction::triggered, this, &TPGCurvesForm::actFilePrintExecute);
  connect(actEditAddText, &QAction::triggered, this, [this] {
    if (FGrid && FTexts->AddText(FTextPlot.get(), this))
      Repaint();
  });
  connect(actEditCurveSelection, &QAction::triggered, this, &TPGCurvesForm::actEditCurveSelectionExecute);
  connect(actEditFaultLine, &QAction::triggered, this, &TPGCurvesForm::actEditFaultLineExecute);
  connect(actEditLoadLine, &QAction::triggered, this, &TPGCurvesForm::actEditLoadLineExecute);
  connect(actFileClose, &QAction::triggered, this, &TPGCurvesForm::actFileCloseExecute);
  connect(actRefVoltage, &QAction::triggered, this, &TPGCurvesForm::actRefVoltageExecute);
  connect(actShowLegend, &QAction::triggered, this, &TPGCurvesForm::actShowLegendExecute);
  connect(actEditAddDiscrimination, &QAction::triggered, this, &TPGCurvesForm::actEditAddDiscriminationExecute);
  connect(actGraphRescale, &QAction::triggered, this, &TPGCurvesForm::actGraphRescaleExecute);
  connect(actFileApplySettings, &QAction::triggered, this, &TPGCurvesForm::actFileApplySettingsExecute);
  connect(actFileSaveAsPdf, &QAction::triggered, this, [this] { SaveAsPdf(LegendShown()); });
  connect(actGraphTrace, &QAction::triggered, this, [this](bool on) {
    if (on)
      FTracePanel->StartTrace();
    else
      FTracePanel->HideTrace();
    actGraphRescale->setEnabled(!on);
  });
  connect(actEditTitle, &QAction::triggered, this, [this] {
    if (!FGrid)
      return;
    TpgTextRec rec;
    rec.Text = FGrid->Title;
    if (EditGraphText(this, rec)) {
      FGrid->Title = rec.Text.left(GraphNameLength);
      Repaint();
    }
  });
  for (QAction *a : {actFileApplySettings, actFileSave, actFilePrint, actFileSaveAsPdf, actEditCopyWindowToClipboard,
                     actEditCopyGraphToClipboard, actEditCurveSelection, actEditAddText, actEditAddDiscrimination,
                     actEditAddImage, actEditFaultLine, actEditLoadLine, actGraphRescale, actGraphTrace, actFileClose})
    ToolBar1->addAction(a);

  FileMenu = MainMenu1->addMenu(QStringLiteral("&File"));
  FileMenu->setObjectName(QStringLiteral("FileMenu"));
  FileMenu->addAction(actFileApplySettings);
  FileMenu->addAction(actFileSave);
  FileSaveAs = FileMenu->addAction(QStringLiteral("Save As..."));
  FileSaveAs->setObjectName(QStringLiteral("FileSaveAs"));
  connect(FileSaveAs, &QAction::triggered, this, &TPGCurvesForm::FileSaveAsClick);
  FileMenu->addAction(actFileSaveAsPdf);
  FileSep1 = FileMenu->addSeparator();
  FilePrint = actFilePrint;
  FileMenu->addAction(actFilePrint);
  FileSep2 = FileMenu->addSeparator();
  FileMenu->addAction(actFileClose);
  AddMenu = MainMenu1->addMenu(QStringLiteral("&Add"));
  AddMenu->setObjectName(QStringLiteral("AddMenu"));
  for (QAction *a : {actRefVoltage, actEditFaultLine, actEditLoadLine, actEditAddText, actEditAddDiscrimination,
                     actEditAddImage, actEditCurveSelection, actEditTitle})
    AddMenu->addAction(a);
  miEditSettings = AddMenu->addMenu(QStringLiteral("Device Settings"));
  miEditSettings->setObjectName(QStringLiteral("miEditSettings"));
  for (QAction *a : {actEditCopyWindowToClipboard, actEditCopyGraphToClipboard, actEditCopyGraph})
    AddMenu->addAction(a);
  connect(AddMenu, &QMenu::aboutToShow, this, [this] {
    const bool idle = FPanelState == 0;
    for (QAction *a : {actEditFaultLine, actEditLoadLine, actEditAddText, actRefVoltage})
      a->setEnabled(idle);
    miEditSettings->menuAction()->setVisible(FMode == 1 && idle);
  });
  GraphMenu = MainMenu1->addMenu(QStringLiteral("&Graph"));
  GraphMenu->setObjectName(QStringLiteral("GraphMenu"));
  GraphMenu->addAction(actGraphRescale);
  auto *units = miGraphUnits = GraphMenu->addAction(QStringLiteral("Scientific &Units"));
  units->setObjectName(QStringLiteral("miGraphUnits"));
  units->setCheckable(true);
  connect(units, &QAction::triggered, this, [this] {
    if (FGrid) {
      FGrid->AxisUnits = FGrid->AxisUnits ? 0 : 1;
      Repaint();
    }
  });
  auto *enhanced = miGraphGrid = GraphMenu->addAction(QStringLiteral("&Enhanced Grid"));
  enhanced->setObjectName(QStringLiteral("miGraphGrid"));
  enhanced->setCheckable(true);
  connect(enhanced, &QAction::triggered, this, [this] {
    if (FGrid) {
      FGrid->GridStyle = FGrid->GridStyle ? 0 : 1;
      Repaint();
    }
  });
  GraphMenu->addAction(actGraphTrace);
  GraphSep1 = GraphMenu->addSeparator();
  GraphHidePhase = GraphMenu->addAction(QStringLiteral("Hide &Phase Curve(s)"));
  GraphHidePhase->setObjectName(QStringLiteral("GraphHidePhase"));
  GraphHidePhase->setCheckable(true);
  connect(GraphHidePhase, &QAction::triggered, this, [this] {
    GraphHidePhase->setChecked(!GraphHidePhase->isChecked());
    GraphHidePhaseClick();
  });
  GraphHideEarth = GraphMenu->addAction(QStringLiteral("Hide &Earth Curve(s)"));
  GraphHideEarth->setObjectName(QStringLiteral("GraphHideEarth"));
  GraphHideEarth->setCheckable(true);
  connect(GraphHideEarth, &QAction::triggered, this, [this] {
    GraphHideEarth->setChecked(!GraphHideEarth->isChecked());
    GraphHideEarthClick();
  });
  auto *showHidden = GraphMenu->addAction(QStringLiteral("&Show Hidden Curves"));
  showHidden->setObjectName(QStringLiteral("miGraphShowHiddenCurves"));
  const auto hiddenCurves = [this] {
    std::vector<int> hidden;
    for (int curve = 1; FGrid && curve <= 20; ++curve) {
      const int n = curve > 10 ? curve - 10 : curve;
      const bool exists = n <= FGrid->GetDeviceCount() &&
                          (FGrid->GetCurveKind(n) == pgdkSingleStage ? CurveGraph(curve) != nullptr : curve <= 10);
      if (exists && !CurveShown(curve))
        hidden.push_back(curve);
    }
    return hidden;
  };
  connect(showHidden, &QAction::triggered, this, [this, hiddenCurves] {
    for (int curve : hiddenCurves())
      SetCurveShown(curve, true);
    Repaint();
    RefreshGraphKey();
  });
  connect(GraphMenu, &QMenu::aboutToShow, this, [this, units, enhanced, showHidden, hiddenCurves] {
    units->setChecked(FGrid && FGrid->AxisUnits != 0);
    enhanced->setChecked(FGrid && FGrid->GridStyle != 0);
    showHidden->setVisible(!hiddenCurves().empty());
  });
  GraphMenu->addAction(actEditTitle);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  static const char *const names[] = {"PU1", "PU2", "PU3", "PU4", "PU5", "PU6", "PU7", "PU8", "puShowGraph",
                                      "puEnhancedGrid", "puPasteImage", "miCopyGraphToClipboard", "puShowLegend"};
  for (size_t i = 0; i < PU.size(); ++i) {
    if (i == 3) {
      // The add commands, as in the Add menu.
      QMenu *add = PopupMenu1->addMenu(QStringLiteral("PU4"));
      for (QAction *a : {actRefVoltage, actEditFaultLine, actEditLoadLine, actEditAddText, actEditAddDiscrimination,
                         actEditAddImage, actEditCurveSelection, actEditTitle})
        add->addAction(a);
      PU[i] = add->menuAction();
    } else {
      PU[i] = PopupMenu1->addAction(QString::fromLatin1(names[i]));
      connect(PU[i], &QAction::triggered, this, [this, i] { PopupItemClick(int(i) + 1); });
    }
    PU[i]->setObjectName(QString::fromLatin1(names[i]));
  }
  PU[8]->setText(QStringLiteral("Show Curve"));
  PU[10]->setText(QStringLiteral("Paste Image"));
  PU[12]->setText(QStringLiteral("Show Graph Key"));
}

void TPGCurvesForm::SetDiagramWindow(TNetDiagWin *window) { FDiagram = window; }

void TPGCurvesForm::SetGraphName(const QString &name) { FGraphName = name.left(GraphNameLength); }

QWidget *TPGCurvesForm::PaintBox() const { return PaintBox1; }

QString TPGCurvesForm::StatusText(int panel) const { return panel == 0 ? StatusPanel0->text() : StatusPanel1->text(); }

void TPGCurvesForm::SetCaptions() {
  const std::pair<QObject *, int> captions[] = {
      {FileMenu->menuAction(), 13}, {AddMenu->menuAction(), 14}, {GraphMenu->menuAction(), 15}, {actFileSave, 16},
      {FileSaveAs, 17}, {actFilePrint, 18}, {actFileClose, 21}, {actEditLoadLine, 78}, {actEditFaultLine, 22},
      {actEditAddText, 23}, {actGraphRescale, 24}};
  for (const auto &[item, number] : captions)
    static_cast<QAction *>(item)->setText(Msg(8025, number));
}

bool TPGCurvesForm::ReadNames(QString &networkName, QString &stateName) {
  TTable_NT table(FNetworkId);
  table.Open();
  if (table.FindKey({FNetworkId, 0, 1}))
    networkName = table.FieldByName(QStringLiteral("NAME")).AsString();
  if (table.FindKey({FNetworkId, FStateId, 2}))
    stateName = table.FieldByName(QStringLiteral("NAME")).AsString();
  return true;
}

bool TPGCurvesForm::LoadWindow(TTable *elementTable, TTable *library1, int networkId, int stateId, int mode,
                               TTable *library2) {
  try {
    FNetworkId = networkId;
    FStateId = stateId;
    FMode = GradingWindowMode(mode).Mode;
    FElementTable = elementTable;
    FLibrary1 = library1;
    FLibrary2 = library2;
    SetCaptions();
    HideSettingPanel();
    FPopupKind = 4;
    FGraphName.clear();
    FFaultLines = {};
    FLoadLines = {};
    FChangedLine = FHoveredLine = FHoveredLineKind = 0;
    FHoveredText = FHoveredInfoBox = FHoveredImageBox = -1;
    FHoveredCurve = 0;
    QString networkName, stateName;
    ReadNames(networkName, stateName);
    if (FMode == 7) {
      setWindowTitle(QStringLiteral("Edit Device Settings"));
    } else {
      int placed = 0;
      setWindowTitle(FormatMessageText(5, 8025, 27, {networkName, stateName}, placed));
    }
    return true;
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TPGCurvesForm.LoadWindow"), e.Message(), {});
    return false;
  }
}

void TPGCurvesForm::OpenSSTable() {
  FSSTable = std::make_unique<TTable_SS>(FNetworkId, FStateId);
  FSSTable->Open();
}

int TPGCurvesForm::FirstFreeGraphSeq() {
  TTable_SS probe(FNetworkId, FStateId);
  probe.Open();
  int seq = 1;
  while (probe.FindKey({FNetworkId, FStateId, pgStoredGraphStudyType, seq, 1}))
    ++seq;
  return seq;
}

void TPGCurvesForm::AppendGraphRow(int seq) {
  FSSTable->Append();
  FSSTable->FieldByName(QStringLiteral("NETID")).SetAsInteger(FNetworkId);
  FSSTable->FieldByName(QStringLiteral("STATEID")).SetAsInteger(FStateId);
  FSSTable->FieldByName(QStringLiteral("STUDYTYPE")).SetAsInteger(pgStoredGraphStudyType);
  FSSTable->FieldByName(QStringLiteral("STUDYSEQ")).SetAsInteger(seq);
  FSSTable->FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(1);
  FGraphSeq = seq;
  FRowPending = true;
  FRowStored = false;
}

bool TPGCurvesForm::Init(const TpgSettingsBlock &settings, const TPGDeviceColl &graphDevices,
                         TWithstandCurveColl *withstand, TMsNetDeviceColl *multiStage, const THitCollection *chosen,
                         double referencekV) {
  try {
    FSettings = settings;
    TakeDevices(chosen, multiStage, withstand);
    AppendGraphRow(FirstFreeGraphSeq());
    BuildGrid(graphDevices, referencekV);
    FGrid->CalculateScales(FFaultLines[0]);
    FGrid->CopyGeometryToGraphs();
    CollectInfoBoxes();
    RefreshGraphKey();
    FCurveToChange = -1;
    if (FMode == 0 || FMode == 2)
      FCurveToChange = FirstCurveOfDevice(1);
    else if (FMode == 7)
      for (int n = 1; n <= FGrid->GetDeviceCount() && FCurveToChange < 0; ++n)
        FCurveToChange = FirstCurveOfDevice(n);
    if (FMode == 1 || FMode == 7) {
      UpdateRefVoltageAction();
      BuildDeviceSettingsMenu();
    }
    return true;
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TPGCurvesForm.Init"), e.Message(), {});
    return false;
  }
}

void TPGCurvesForm::TakeDevices(const THitCollection *chosen, TMsNetDeviceColl *multiStage,
                                TWithstandCurveColl *withstand) {
  FChosen.clear();
  for (int i = 0; chosen && i < chosen->Count(); ++i)
    FChosen.emplace_back(chosen->GetItem(i)->Typecode, chosen->GetItem(i)->SeqNo);
  FMultiStage = multiStage;
  FWithstand = withstand;
  ApplyModeToControls();
  OpenSSTable();
}

// The grid with the devices at the reference voltage, and the box lists over it; the hide
// commands only when the graph holds both relay phase and relay earth curves.
void TPGCurvesForm::BuildGrid(const TPGDeviceColl &graphDevices, double referencekV) {
  FGrid = std::make_unique<TpgGrid>(PaintBox1);
  FTextPlot = std::make_unique<TpgGridTextPlot>(*FGrid);
  pgEarthFaultGraphLoaded = pgPhaseGraphLoaded = false;
  ShowSkippedDevices(
      FGrid->LoadDevices(FElementTable, FLibrary1, FLibrary2, graphDevices, FChosen, FMultiStage, FWithstand, referencekV));
  const bool both = pgEarthFaultGraphLoaded && pgPhaseGraphLoaded;
  for (QAction *a : {GraphSep1, GraphHideEarth, GraphHidePhase})
    a->setVisible(both);
  FInfoBoxes = std::make_unique<TpgInfoBoxColl>(FGrid.get());
  FImageBoxes = std::make_unique<TpgImageBoxColl>(FGrid.get());
}

// Devices whose library record is missing are left off the graph; the user is told which.
void TPGCurvesForm::ShowSkippedDevices(const QStringList &names) {
  if (!names.isEmpty())
    ShowInfoMessage(QStringLiteral("The library data of these devices could not be found; they are not shown:\n") +
                    names.join(QStringLiteral(", ")));
}

// The curve a device's setting change starts with: its phase curve, or its earth curve when it
// has only that; a multi-stage device's own; none for a withstand characteristic.
int TPGCurvesForm::FirstCurveOfDevice(int n) const {
  switch (FGrid->GetCurveKind(n)) {
  case pgdkSingleStage:
    return CurveGraph(n) ? n : (CurveGraph(n + 10) ? n + 10 : -1);
  case pgdkMultiStage:
    return n;
  default:
    return -1;
  }
}

TpgGraph *TPGCurvesForm::CurveGraph(int curve) const {
  if (!FGrid || FGrid->GetCurveKind(curve) != pgdkSingleStage)
    return nullptr;
  return FGrid->Graph(FGrid->GetCurveListIndex(curve));
}

void TPGCurvesForm::ApplyModeToControls() {
  const TpgWindowMode &mode = GradingWindowMode(FMode);
  if (mode.HideMenus)
    for (QAction *a : {AddMenu->menuAction(), GraphMenu->menuAction(), FilePrint, FileSaveAs, FileSep1, FileSep2,
                       FileMenu->menuAction()})
      a->setVisible(false);
  if (FMode == 3)
    for (QAction *a : {FileSep1, FileSaveAs, actFileSave, actEditFaultLine, actFileApplySettings})
      a->setVisible(false);
}

void TPGCurvesForm::FormShow() {
  const TpgWindowMode &mode = GradingWindowMode(FMode);
  if (FCurveToChange > 0)
    Tim_EditGraph->start();
  ToolBar1->setVisible(mode.ShowToolBar);
  actEditAddText->setVisible(mode.AddText);
  actEditCurveSelection->setVisible(FMaySelectDevices && mode.SelectDevices);
  actEditAddDiscrimination->setVisible(FGrid && FGrid->GetDeviceCount() >= 2 && mode.ShowToolBar);
  actFileSave->setVisible(FMode == 1);
  FileSaveAs->setVisible(FMode == 1);
  actFileApplySettings->setVisible(mode.Apply);
  actShowLegend->setChecked(LegendShown());
  FillDiscCombos();
  Tim_SetInfoBoxPositions->start();
}

void TPGCurvesForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The splitter spreads sizes given before it is laid out; the key's width is given once it is.
  if (FLegendWidth > 0) {
    QList<int> sizes = Splitter1->sizes();
    sizes[1] += sizes[0] - FLegendWidth;
    sizes[0] = FLegendWidth;
    Splitter1->setSizes(sizes);
    FLegendWidth = 0;
  }
  FormShow();
}

std::vector<bool> TPGCurvesForm::DevicesWithBothCurves() const {
  std::vector<bool> both;
  for (int n = 1; FGrid && n <= FGrid->GetDeviceCount(); ++n)
    both.push_back(FGrid->GetCurveKind(n) == pgdkSingleStage && CurveGraph(n) && CurveGraph(n + 10));
  return both;
}

// One combo item per curve, and the curves registered with the trace panel in its index order.
void TPGCurvesForm::FillDiscCombos() {
  Cbo_DiscG1->clear();
  Cbo_DiscG2->clear();
  FTracePanel->ClearCurves();
  if (!FGrid)
    return;
  std::vector<int> laterEarth;
  const auto add = [this](int curve, const QString &suffix) {
    for (QComboBox *combo : {Cbo_DiscG1, Cbo_DiscG2})
      combo->addItem(FGrid->GetCurveId(curve) + suffix, curve);
  };
  for (int n = 1; n <= FGrid->GetDeviceCount(); ++n) {
    if (FGrid->GetCurveKind(n) == pgdkSingleStage) {
      const bool phase = CurveGraph(n), earth = CurveGraph(n + 10);
      if (phase) {
        add(n, earth ? QStringLiteral(" (P)") : QString());
        FTracePanel->AddCurve(FGrid->GetCurveId(n), FGrid->GetCurveColour(n));
      }
      if (earth) {
        add(n + 10, phase ? QStringLiteral(" (E)") : QString());
        if (phase)
          laterEarth.push_back(n + 10);
        else
          FTracePanel->AddCurve(FGrid->GetCurveId(n + 10), FGrid->GetCurveColour(n + 10));
      }
    } else {
      add(n, {});
      FTracePanel->AddCurve(FGrid->GetCurveId(n), FGrid->GetCurveColour(n));
    }
  }
  for (int curve : laterEarth)
    FTracePanel->AddCurve(FGrid->GetCurveId(curve), FGrid->GetCurveColour(curve));
}

void TPGCurvesForm::TraceNeedData(int index, QRect &plot, TGraphPointColl &points) {
  if (!FGrid)
    return;
  plot = FGrid->PlotRect();
  const std::vector<bool> both = DevicesWithBothCurves();
  int curve = index + 1;
  if (index >= int(both.size())) {
    int k = index - int(both.size());
    curve = 0;
    for (size_t n = 0; n < both.size() && !curve; ++n)
      if (both[n] && k-- == 0)
        curve = int(n) + 11;
  } else if (FGrid->GetCurveKind(curve) == pgdkSingleStage && !CurveGraph(curve))
    curve += 10;
  if (TpgGraph *graph = CurveGraph(curve))
    points.Assign(graph->Points());
}

void TPGCurvesForm::Tim_EditGraphTimer() {
  FHoveredCurve = FCurveToChange;
  StartSettingChange();
}

void TPGCurvesForm::Tim_SetInfoBoxPositionsTimer() {
  if (!FGrid)
    return;
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter canvas(&scratch);
  FInfoBoxes->ArrangeInfoBoxes(canvas);
  PaintBox1->update();
}

// Closing offers changed settings for the diagram, except when the window goes back to the
// curve selection or ends a single device's change.
void TPGCurvesForm::done(int result) {
  if (FMode != 0 && FMode != 2 && result != pgCloseRetry && FGrid && FGrid->AnySettingsChanged() &&
      GradingWindowMode(FMode).AskOnClose &&
      ConfirmYesNo(QStringLiteral("Settings have been changed. Would you like to apply them to the diagram?")))
    actFileApplySettingsExecute();
  // The form's state is kept however the window ends, not only through its close button.
  FormStatePersist1->Save();
  QDialog::done(result);
}

void TPGCurvesForm::FillSettingsFromGrid() {
  FSettings = {};
  for (int i = 1; FGrid && i <= FGrid->SingleStageCount && i <= 10; ++i) {
    const size_t at = size_t(i - 1) * 4;
    const TpgGraph *phase = FGrid->Graph(i), *earth = FGrid->Graph(i + 10);
    const TpgGraph *any = phase ? phase : earth;
    if (!any)
      continue;
    if (!any->IsRelay()) {
      FSettings[at] = any->Rating;
      continue;
    }
    if (phase) {
      FSettings[at] = phase->CurrentSetting;
      FSettings[at + 1] = phase->TimeMultiplier;
    }
    if (earth) {
      FSettings[at + 2] = earth->CurrentSetting;
      FSettings[at + 3] = earth->TimeMultiplier;
    }
  }
}

void TPGCurvesForm::actFileApplySettingsExecute() {
  FillSettingsFromGrid();
  ApplySettingsToDiagram();
}

void TPGCurvesForm::actFileCloseExecute() {
  FillSettingsFromGrid();
  done(pgCloseOK);
}

void TPGCurvesForm::actEditCurveSelectionExecute() { done(pgCloseRetry); }

void TPGCurvesForm::MarkElementRowChanged(TTable &row) {
  row.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  if (FDiagram)
    FDiagram->SetChangeFlag(FDiagram->ChangeFlags() | 4);
}

// Differences are exact: a setting stepped back to its old value writes nothing.
bool TPGCurvesForm::SaveSingleStageSettings() {
  bool changed = false;
  TTable &rows = *FElementTable;
  const auto writePair = [&rows](int first, double setting, double multiplier) {
    const QString a = QStringLiteral("REALVAL%1").arg(first), b = QStringLiteral("REALVAL%1").arg(first + 1);
    if (rows.FieldByName(a).AsFloat() == setting && rows.FieldByName(b).AsFloat() == multiplier)
      return false;
    rows.FieldByName(a).SetAsFloat(setting);
    rows.FieldByName(b).SetAsFloat(multiplier);
    return true;
  };
  for (size_t k = 0; k < FChosen.size() && k < 10; ++k) {
    if (!rows.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcProtectionDeviceCode, FChosen[k].second}))
      continue;
    rows.Edit();
    bool rowChanged = false;
    const double *slot = &FSettings[k * 4];
    if (IsRelaySubclass(rows.FieldByName(QStringLiteral("INTVAL1")).AsInteger())) {
      const int fitted = rows.FieldByName(QStringLiteral("INTVAL5")).AsInteger();
      if (fitted != 8)
        rowChanged = writePair(5, slot[0], slot[1]);
      if (fitted & 8)
        rowChanged = writePair(7, slot[2], slot[3]) || rowChanged;
    } else if (rows.FieldByName(QStringLiteral("REALVAL1")).AsFloat() != slot[0]) {
      rows.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(slot[0]);
      rowChanged = true;
    }
    if (rowChanged)
      MarkElementRowChanged(rows);
    rows.Post();
    changed = changed || rowChanged;
  }
  return changed;
}

bool TPGCurvesForm::SaveMultiStageSettings(const std::vector<TMsNetDevice *> &devices) {
  TTable &rows = *FElementTable;
  bool changed = false;
  for (TMsNetDevice *device : devices) {
    if (!rows.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcProtectionDeviceCode, device->SeqNo})) {
      ShowInfoMessage(QStringLiteral("SaveMultiStageSettings: Unable to locate device No. %1 with name %2")
                          .arg(device->SeqNo)
                          .arg(device->ElementName));
      continue;
    }
    rows.Edit();
    device->WriteElementData(rows);
    MarkElementRowChanged(rows);
    rows.Post();
    changed = true;
  }
  return changed;
}

void TPGCurvesForm::ApplySettingsToDiagram() {
  if (!FElementTable)
    return;
  // Storing the settings takes the multi-stage devices' snapshots: their changes are known first.
  std::vector<TMsNetDevice *> multiStage;
  for (int j = 0; FMultiStage && j < FMultiStage->Count(); ++j)
    if (FMultiStage->GetDevice(j)->SettingsChanged())
      multiStage.push_back(FMultiStage->GetDevice(j));
  bool changed = SaveSingleStageSettings();
  if (FGrid)
    FGrid->StoreAllSettings();
  changed = SaveMultiStageSettings(multiStage) || changed;
  if (changed && FDiagram)
    InvalidateProtectionResults(*FDiagram);
}

// Graph key.

QLabel *TPGCurvesForm::KeyLabel(int device, int line) const {
  return FKeyLabels[size_t((device - 1) * KeyLinesPerDevice + line - 1)];
}

QStringList TPGCurvesForm::GraphKeyLines() const {
  QStringList lines;
  for (const QLabel *label : FKeyLabels)
    if (!label->isHidden())
      lines << label->text();
  return lines;
}

void TPGCurvesForm::ClearGraphKey() {
  for (QLabel *label : FKeyLabels) {
    label->clear();
    label->hide();
  }
}

// The lines of device n's key with the curve number each carries.
void TPGCurvesForm::DeviceKeyLines(int n, std::vector<std::pair<QString, int>> &lines) const {
  const QString hidden = QStringLiteral(" [Hidden]");
  const int index = FGrid->GetCurveListIndex(n);
  int placed = 0;
  const QString idLine = FormatMessageText(5, 8025, 30, {FGrid->GetDeviceId(n)}, placed);
  switch (FGrid->GetCurveKind(n)) {
  case pgdkSingleStage: {
    TpgGraph *phase = CurveGraph(n), *earth = CurveGraph(n + 10);
    TpgGraph *key = phase ? phase : earth;
    if (!key)
      return;
    const int curve = phase ? n : n + 10;
    lines.push_back({QStringLiteral("Device: ") + key->NumberText + (key->Shown ? QString() : hidden), curve});
    lines.push_back({idLine, curve});
    lines.push_back({QStringLiteral("Type: ") + key->TypeText, curve});
    if (key->IsRelay()) {
      lines.push_back({QStringLiteral("CT Rating (A): ") + FormatRealTrimmed(3, key->CTRating), curve});
      for (auto [graph, number, c] : {std::tuple{phase, 74, n}, std::tuple{earth, 75, n + 10}})
        if (graph) {
          lines.push_back({Msg(8017, number) + QLatin1Char(' ') + Msg(8017, 145) + QStringLiteral(": ") +
                               FormatRealTrimmed(3, graph->CurrentSetting),
                           c});
          lines.push_back({Msg(8017, number) + QLatin1Char(' ') + Msg(8017, 146) + QStringLiteral(": ") +
                               FloatToGeneral5(graph->TimeMultiplier),
                           c});
        }
    } else
      lines.push_back({Msg(8017, 132) + QLatin1Char(' ') + FormatRealTrimmed(3, key->Rating), curve});
    if (GradingWindowMode(FMode).OffsetInKey)
      lines.push_back({QStringLiteral("Offset: ") + FormatRealTrimmed(3, (earth ? earth : phase)->CurrentFactor),
                       lines.back().second});
    return;
  }
  case pgdkMultiStage: {
    TMsNetDevice *device = FMultiStage->GetDevice(index);
    lines.push_back({QStringLiteral("Device: %1").arg(n) + (device->Visible() ? QString() : hidden), n});
    lines.push_back({idLine, n});
    lines.push_back({QStringLiteral("Type: ") + device->TypeCaption(), n});
    lines.push_back({device->GetRatingCaption() + QLatin1Char(' ') + FormatRealTrimmed(3, device->Rating()), n});
    for (int s = 0; s < device->StageCount() && s < 5; ++s)
      if (device->GetStage(s)->On())
        lines.push_back({device->GetStage(s)->GetSettingsSummary(), n});
    if (GradingWindowMode(FMode).OffsetInKey)
      lines.push_back({QStringLiteral("Offset: ") + FormatRealTrimmed(3, device->InfoBox().CurrentFactor), n});
    return;
  }
  case pgdkWithstand: {
    TWithstandCurve *curve = FWithstand->GetItem(index);
    lines.push_back({QStringLiteral("Withstand: ") + curve->Name + (curve->Shown ? QString() : hidden), n});
    lines.push_back({idLine, n});
    lines.push_back({QStringLiteral("Type: ") + curve->GetTypeName(), n});
    lines.push_back({curve->GetDescription(), n});
    lines.push_back({QStringLiteral("Rating: ") + curve->GetRatingText(), n});
    if (GradingWindowMode(FMode).OffsetInKey)
      lines.push_back({QStringLiteral("Offset: ") + FormatRealTrimmed(3, curve->CurrentFactor), n});
    return;
  }
  default:
    return;
  }
}

void TPGCurvesForm::RefreshGraphKey() {
  const int scroll = ScrollBox1->verticalScrollBar() ? ScrollBox1->verticalScrollBar()->value() : 0;
  ClearGraphKey();
  if (!FGrid)
    return;
  int top = 0;
  for (int n = 1; n <= FGrid->GetDeviceCount(); ++n) {
    std::vector<std::pair<QString, int>> lines;
    DeviceKeyLines(n, lines);
    const QColor colour = ColourToQColor(FGrid->GetCurveColour(FirstCurveOfDevice(n) > 0 ? FirstCurveOfDevice(n) : n));
    for (size_t k = 0; k < lines.size() && k < size_t(KeyLinesPerDevice); ++k) {
      QLabel *label = KeyLabel(n, int(k) + 1);
      label->setText(lines[k].first);
      label->setProperty("curve", lines[k].second);
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, colour);
      label->setPalette(palette);
      label->adjustSize();
      label->move(k == 0 ? 0 : 8, top);
      label->show();
      top += 16;
    }
    top += 8;
  }
  QWidget *holder = ScrollBox1->widget();
  int width = 0;
  for (const QLabel *label : FKeyLabels)
    if (!label->isHidden())
      width = std::max(width, label->x() + label->width());
  holder->resize(std::max(width, 1), std::max(top, 1));
  if (ScrollBox1->verticalScrollBar())
    ScrollBox1->verticalScrollBar()->setValue(scroll);
}

bool TPGCurvesForm::eventFilter(QObject *watched, QEvent *event) {
  // The key's background: moving over it leaves no curve hovered; its right button offers the
  // key's own menu.
  if (watched == ScrollBox1->widget()) {
    if (event->type() == QEvent::MouseMove) {
      FHoveredCurve = 0;
      StatusPanel0->clear();
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
      const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
      ShowPopupMenu(6, at.x(), at.y());
    }
    return QDialog::eventFilter(watched, event);
  }
  auto *label = qobject_cast<QLabel *>(watched);
  if (!label || !FGrid)
    return QDialog::eventFilter(watched, event);
  const int curve = label->property("curve").toInt();
  switch (event->type()) {
  case QEvent::MouseButtonPress:
    if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      FHoveredCurve = curve;
      StartSettingChange();
    }
    return true;
  case QEvent::Enter:
    FHoveredCurve = curve;
    StatusPanel0->setText(FGrid->GetCurveDescription(curve));
    return false;
  case QEvent::MouseButtonRelease:
    if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
      FHoveredCurve = curve;
      const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
      ShowPopupMenu(1, at.x(), at.y());
    }
    return true;
  default:
    return QDialog::eventFilter(watched, event);
  }
}

void TPGCurvesForm::CollectInfoBoxes() {
  if (!FGrid || !FInfoBoxes)
    return;
  for (int n = 1; n <= FGrid->GetDeviceCount(); ++n)
    for (int curve : {n, n + 10})
      if (curve <= 10 || FGrid->GetCurveKind(n) == pgdkSingleStage)
        if (TpgInfoBox *box = curve > 10 ? (CurveGraph(curve) ? &CurveGraph(curve)->InfoBox() : nullptr)
                                         : FGrid->GetCurveInfoBox(curve))
          FInfoBoxes->AddBox(box);
}

void TPGCurvesForm::CollectDiscriminationInfoBoxes() {
  for (int i = 0; FInfoBoxes && i < FDiscBoxes->Count(); ++i)
    FInfoBoxes->AddBox(&FDiscBoxes->GetBox(i)->InfoBox());
}

void TPGCurvesForm::UpdateRefVoltageAction() { actRefVoltage->setVisible(FGrid && FGrid->AnyCurrentFactorNotOne()); }

void TPGCurvesForm::BuildDeviceSettingsMenu() {
  miEditSettings->clear();
  if (FMode != 1 || !FGrid)
    return;
  for (int n = 1; n <= FGrid->GetDeviceCount(); ++n) {
    const int kind = FGrid->GetCurveKind(n);
    if (kind != pgdkSingleStage && kind != pgdkMultiStage)
      continue;
    const QString caption = QStringLiteral("Graph %1: %2").arg(n).arg(DoubleAmpersands(FGrid->GetDeviceId(n)));
    const auto start = [this](int curve) {
      FHoveredCurve = curve;
      StartSettingChange();
    };
    if (kind == pgdkSingleStage && CurveGraph(n) && CurveGraph(n + 10)) {
      QMenu *sub = miEditSettings->addMenu(caption);
      sub->addAction(QStringLiteral("Phase Settings"), this, [start, n] { start(n); });
      sub->addAction(QStringLiteral("Earth Settings"), this, [start, n] { start(n + 10); });
    } else {
      const int curve = FirstCurveOfDevice(n);
      miEditSettings->addAction(caption, this, [start, curve] { start(curve); });
    }
  }
}

void TPGCurvesForm::actShowLegendExecute() {
  Pan_Legend->setVisible(actShowLegend->isChecked());
}

// Drawing and output.

void TPGCurvesForm::Repaint() { PaintBox1->update(); }

// Escape drops a drag where it began; Delete removes the picture under the mouse; Ctrl+V pastes
// a picture from the clipboard.
void TPGCurvesForm::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && FPanelState >= 6) {
    if (FPanelState == 6 && FHoveredText >= 0)
      FTexts->GetText(FHoveredText)->CancelDrag();
    else if (TpgBox *box = FPanelState == 7 ? static_cast<TpgBox *>(FInfoBoxes->GetBox(FHoveredInfoBox))
                                            : FImageBoxes->GetBox(FHoveredImageBox))
      box->CancelMove();
    FHoveredText = FHoveredInfoBox = FHoveredImageBox = -1;
    FPanelState = 0;
    Repaint();
  } else if (event->key() == Qt::Key_Delete && FHoveredImageBox >= 0 && FImageBoxes) {
    FImageBoxes->RemoveBox(FImageBoxes->GetBox(FHoveredImageBox));
    FHoveredImageBox = -1;
    Repaint();
  }
  QDialog::keyReleaseEvent(event);
}

void TPGCurvesForm::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier)) {
    puPasteImageClick();
    return;
  }
  // Escape ends a drag, not the window.
  if (event->key() == Qt::Key_Escape && FPanelState >= 6)
    return;
  QDialog::keyPressEvent(event);
}

void TPGCurvesForm::puPasteImageClick() {
  if (!FImageBoxes || !ClipboardHasPicture())
    return;
  auto box = std::make_unique<TpgImageBox>();
  box->PasteFromClipboard();
  if (box->Picture().Empty())
    return;
  FImageBoxes->AddBox(std::move(box));
  Repaint();
}

void TPGCurvesForm::actEditAddImageExecute() {
  if (!FImageBoxes)
    return;
  TFrm_OpenPicture picture(this);
  picture.SetCaption(QStringLiteral("Add Image"));
  if (!picture.Execute({}) || picture.Files().isEmpty())
    return;
  auto box = std::make_unique<TpgImageBox>();
  box->LoadFromFile(picture.Files().first());
  if (box->Picture().Empty())
    return;
  FImageBoxes->AddBox(std::move(box));
  Repaint();
}

void TPGCurvesForm::CopyGraph(bool toClipboard) {
  ClearBoxSelection();
  if (toClipboard)
    CopyGraphToClipboard(*this, pgStoredGraphStudyType, LegendShown());
  else
    SaveGraphToBitmap(*this, pgStoredGraphStudyType, LegendShown());
  Repaint();
}

bool TPGCurvesForm::CurveShown(int curve) const {
  if (!FGrid)
    return false;
  const int index = FGrid->GetCurveListIndex(curve);
  switch (FGrid->GetCurveKind(curve)) {
  case pgdkSingleStage: return CurveGraph(curve) && CurveGraph(curve)->Shown;
  case pgdkMultiStage: return FMultiStage && FMultiStage->GetDevice(index)->Visible();
  case pgdkWithstand: return FWithstand && FWithstand->GetItem(index)->Shown;
  default: return false;
  }
}

void TPGCurvesForm::SetCurveShown(int curve, bool shown) {
  if (!FGrid)
    return;
  const int index = FGrid->GetCurveListIndex(curve);
  switch (FGrid->GetCurveKind(curve)) {
  case pgdkSingleStage:
    if (CurveGraph(curve))
      CurveGraph(curve)->SetBoxFlag(shown);
    break;
  case pgdkMultiStage:
    if (FMultiStage)
      FMultiStage->GetDevice(index)->SetVisible(shown);
    break;
  case pgdkWithstand:
    if (FWithstand)
      FWithstand->GetItem(index)->SetShown(shown);
    break;
  default:
    break;
  }
}

bool TPGCurvesForm::LegendShown() const { return !Pan_Legend->isHidden(); }

// The graph key's place is kept between openings: whether it is shown, and its width.
void TPGCurvesForm::RestoreLegend(TFormStatePersist &state) {
  const bool shown = state.ReadValue(QStringLiteral("LegendVisible"), true);
  const int width = std::clamp(state.ReadValue(QStringLiteral("LegendWidth"), LegendDesignedWidth),
                               Pan_Legend->minimumWidth(), Pan_Legend->maximumWidth());
  Pan_Legend->setVisible(shown);
  actShowLegend->setChecked(shown);
  FLegendWidth = width;
}

void TPGCurvesForm::SaveLegend(TFormStatePersist &state) {
  state.WriteValue(QStringLiteral("LegendVisible"), LegendShown());
  if (LegendShown())
    state.WriteValue(QStringLiteral("LegendWidth"), Splitter1->sizes().value(0, LegendDesignedWidth));
}

void TPGCurvesForm::Paint(QPainter &canvas, const QRect &rect) {
  if (!FGrid) {
    canvas.fillRect(rect, Qt::white);
    return;
  }
  FGrid->CalculateMargins(rect, canvas, 1);
  FGrid->CopyGeometryToGraphs();
  FGrid->FillBackground(rect, canvas);
  FDiscBoxes->DrawBoxes(canvas, false);
  FGrid->DrawAxesAndGrid(canvas, false, 1);
  FGrid->DrawCurves(canvas, false, 1);
  FGrid->DrawLabels(rect.width(), canvas, false, 1);
  for (size_t k = 0; k < 5; ++k) {
    if (FFaultLines[k] != 0)
      FGrid->DrawFaultCurrentMarker(canvas, false, FFaultLines[k], 1);
    if (FLoadLines[k] != 0)
      FGrid->DrawLoadCurrentMarker(canvas, false, FLoadLines[k], 1);
  }
  if (FPanelState == 3 && FLineValue > 0) {
    if (FChangedLineKind == 1)
      FGrid->DrawFaultCurrentMarker(canvas, true, FLineValue, 1);
    else
      FGrid->DrawLoadCurrentMarker(canvas, true, FLineValue, 1);
  }
  FDiscBoxes->DrawCurrentLines(canvas, false, 1);
  FTexts->Draw(canvas, false, 1);
  FInfoBoxes->Draw(canvas, false, 1);
  FImageBoxes->Draw(canvas, false, 1);
}

void TPGCurvesForm::PrintGraph(QPainter &canvas, bool monochrome, double scale, const QRect &rect) {
  if (!FGrid)
    return;
  canvas.save();
  FGrid->CalculateMargins(rect, canvas, scale);
  FGrid->CopyGeometryToGraphs();
  FDiscBoxes->DrawBoxes(canvas, monochrome);
  FGrid->DrawAxesAndGrid(canvas, monochrome, scale);
  canvas.setClipRect(rect);
  for (size_t k = 0; k < 5; ++k) {
    if (FFaultLines[k] != 0)
      FGrid->DrawFaultCurrentMarker(canvas, monochrome, FFaultLines[k], scale);
    if (FLoadLines[k] != 0)
      FGrid->DrawLoadCurrentMarker(canvas, monochrome, FLoadLines[k], scale);
  }
  FDiscBoxes->DrawCurrentLines(canvas, monochrome, scale);
  // The working copy of a device being changed is not printed.
  std::unique_ptr<TpgGraph> extra;
  FGrid->DrawCurves(canvas, monochrome, scale);
  canvas.setClipping(false);
  FGrid->DrawLabels(rect.width(), canvas, monochrome, scale);
  FInfoBoxes->Draw(canvas, monochrome, scale);
  FTexts->Draw(canvas, monochrome, scale);
  FImageBoxes->Draw(canvas, monochrome, scale);
  canvas.restore();
  Repaint();
}

// The legend for output: each device's key line 1 with a sample of its line, then its other
// lines; two devices a column (five stacked), the columns side by side.
void TPGCurvesForm::PrintLegend(QPainter &canvas, bool stacked, bool monochrome, double scale, const QRect &rect) {
  if (!FGrid)
    return;
  // A page prepared from the diagram prints the first device's study results instead.
  if (FMode == 4) {
    PrintResultsTable(canvas, stacked, scale, rect);
    return;
  }
  canvas.save();
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(std::max(1, RoundHalfEven(8 * scale)));
  canvas.setFont(font);
  const QFontMetrics metrics(font, canvas.device());
  const int h = metrics.height();
  const int g = RoundHalfEven(0.6 * h);
  const int devices = FGrid->GetDeviceCount();
  const TpgLegendLayout layout = LegendLayout(devices, stacked, scale, rect);
  const int perColumn = layout.PerColumn, W = layout.ColumnWidth;
  int labelX = rect.left() + layout.Indent;
  int valueX = labelX + metrics.horizontalAdvance(QStringLiteral("10: "));
  int y = RoundHalfEven(rect.top() - 0.5 * g);
  TSpecialLineDraw dashes;
  for (int i = 1; i <= devices; ++i) {
    const int first = FirstCurveOfDevice(i) > 0 ? FirstCurveOfDevice(i) : i;
    const QColor colour = monochrome ? Qt::black : ColourToQColor(FGrid->GetCurveColour(first));
    std::vector<std::pair<QString, int>> lines;
    DeviceKeyLines(i, lines);
    lines.resize(KeyLinesPerDevice);
    canvas.setPen(colour);
    y += h;
    canvas.drawText(labelX, y, lines[0].first);
    const int sampleY = y - metrics.ascent() + h / 2;
    const int x1 = RoundHalfEven(10 * scale) + labelX + metrics.horizontalAdvance(lines[0].first);
    const int x2 = labelX + RoundHalfEven(0.75 * W);
    const TColor curveColour = FGrid->GetCurveColour(first);
    QPen pen(ColourToQColor(curveColour));
    pen.setWidth(std::max(1, RoundHalfEven(scale * ProgramSettings.GraphLineWidth)));
    if (!monochrome || ProgramSettings.MonoLineStyle == 1) {
      if (monochrome)
        pen.setColor(ColourToQColor(ColourToGrey(curveColour)));
      canvas.setPen(pen);
      canvas.drawLine(x1, sampleY, x2, sampleY);
    } else {
      dashes.BeginDashedLine(&canvas, FGrid->GetCurveDashLength(first), Qt::black);
      dashes.DrawDashedLine(x1, sampleY, x2, sampleY);
    }
    canvas.setPen(colour);
    for (int k = 1; k < KeyLinesPerDevice; ++k) {
      y += h;
      if (!lines[size_t(k)].first.isEmpty())
        canvas.drawText(valueX, y, lines[size_t(k)].first);
    }
    if (i % perColumn != 0)
      y += RoundHalfEven(0.5 * g);
    else {
      y = rect.top() - RoundHalfEven(0.5 * g);
      labelX += W;
      valueX += W;
    }
  }
  canvas.restore();
}

TpgLegendLayout LegendLayout(int devices, bool stacked, double scale, const QRect &rect) {
  TpgLegendLayout layout;
  layout.PerColumn = stacked ? 5 : 2;
  layout.Indent = RoundHalfEven((stacked ? 3 : 10) * scale);
  layout.Columns = std::max(1, (devices + layout.PerColumn - 1) / layout.PerColumn);
  layout.ColumnWidth = RoundHalfEven(double(rect.width()) / layout.Columns);
  return layout;
}

void TPGCurvesForm::ClearBoxSelection() {
  if (FInfoBoxes)
    FInfoBoxes->ClearSelection();
  if (FImageBoxes)
    FImageBoxes->ClearSelection();
}

void TPGCurvesForm::SaveAsPdf(bool withLegend) {
  ClearBoxSelection();
  SaveGraphAsPdf(*this, pgStoredGraphStudyType, withLegend, FGraphName);
}

void TPGCurvesForm::actFilePrintExecute() {
  ClearBoxSelection();
  TGraphPrintRequest request;
  request.GraphForm = this;
  request.NetworkID = FNetworkId;
  request.DataStateID = FStateId;
  request.Legend = LegendShown();
  request.Title = FGraphName;
  request.Value = 5;
  request.GraphRoutine = [this](QPainter &canvas, int, int, bool monochrome, double scale, const QRect &rect) {
    PrintGraph(canvas, monochrome, scale, rect);
  };
  request.LegendRoutine = [this](QPainter &canvas, int, int, bool monochrome, double scale, const QRect &rect) {
    PrintLegend(canvas, false, monochrome, scale, rect);
  };
  PrintThroughDllPrinter(request);
  Repaint();
}

// Stored graphs.

QByteArray TPGCurvesForm::MakeGraphBlob() const {
  TpgStoredGraphParts parts;
  parts.Texts = FTexts.get();
  parts.Title = FGrid ? FGrid->Title : QString();
  parts.Items = {FHidePhase, FHideEarth, FLoadLines, FGrid ? FGrid->AxisUnits : 0, FGrid ? FGrid->GridStyle : 0};
  parts.DiscriminationBoxes = FDiscBoxes.get();
  parts.InfoBoxes = FInfoBoxes.get();
  parts.ImageBoxes = FImageBoxes.get();
  return WriteStoredGraphBlob(parts);
}

// A blob from a shared archive may say more than it holds: what cannot be read is left out
// and the user told, and the graph opens with its devices.
void TPGCurvesForm::ReadGraphBlob(const QByteArray &blob, double version) {
  TpgStoredGraphParts parts;
  parts.Texts = FTexts.get();
  parts.Plot = FTextPlot.get();
  parts.Items = {FHidePhase, FHideEarth, FLoadLines, FGrid->AxisUnits, FGrid->GridStyle};
  parts.DiscriminationBoxes = FDiscBoxes.get();
  parts.Grid = FGrid.get();
  parts.InfoBoxes = FInfoBoxes.get();
  parts.ImageBoxes = FImageBoxes.get();
  try {
    ReadStoredGraphBlob(blob, version, parts);
    FGrid->Title = parts.Title.left(GraphNameLength);
    FHidePhase = parts.Items.HidePhase;
    FHideEarth = parts.Items.HideEarth;
    FLoadLines = parts.Items.LoadLines;
    FGrid->AxisUnits = parts.Items.ScientificUnits;
    FGrid->GridStyle = parts.Items.EnhancedGrid;
    CollectDiscriminationInfoBoxes();
  } catch (const Exception &e) {
    FTexts->Clear();
    FInfoBoxes->Clear();
    FImageBoxes->Clear();
    FDiscBoxes->Clear();
    CollectInfoBoxes();
    ShowInfoMessage(QStringLiteral("The stored graph's texts and boxes could not be read; the graph opens without "
                                   "them.\n") +
                    e.Message());
  }
}

void TPGCurvesForm::WriteGraphRow() {
  TTable &row = *FSSTable;
  const int devices = FGrid->GetDeviceCount();
  row.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
  row.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
  if (!FRowStored)
    row.FieldByName(QStringLiteral("STUDY_ID")).SetAsString(CurrentUserId());
  row.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(FGraphName);
  row.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(-67);
  row.FieldByName(QStringLiteral("EXTRADATA2")).SetAsBytes(FGrid->Devices().SaveToBlob());
  for (int n = devices + 1; n <= 10; ++n)
    row.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetAsInteger(0);
  for (int k = 0; k < 5; ++k)
    row.FieldByName(QStringLiteral("REALVAL%1").arg(k + 1)).SetAsFloat(FFaultLines[size_t(k)]);
  row.FieldByName(QStringLiteral("REALVAL6")).SetAsFloat(FGrid->CurrentDecadeLow);
  row.FieldByName(QStringLiteral("REALVAL7")).SetAsFloat(FGrid->CurrentDecadeHigh);
  row.FieldByName(QStringLiteral("REALVAL8")).SetAsFloat(FGrid->TimeDecadeLow);
  row.FieldByName(QStringLiteral("REALVAL9")).SetAsFloat(FGrid->TimeDecadeHigh);
  row.FieldByName(QStringLiteral("REALVAL10")).SetAsFloat(FGrid->ReferencekV);
  row.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(MakeGraphBlob());
  row.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  row.Post();
  FRowPending = false;
  FRowStored = true;
}

void TPGCurvesForm::actFileSaveExecute() {
  if (FGraphName.isEmpty()) {
    FileSaveAsClick();
    return;
  }
  actFileApplySettingsExecute();
  if (FRowStored) {
    if (!FSSTable->FindKey({FNetworkId, FStateId, pgStoredGraphStudyType, FGraphSeq, 1}))
      throw Exception(QStringLiteral("TPGCurvesForm.actFileSaveExecute: stored graph %1 is missing").arg(FGraphSeq));
    FSSTable->Edit();
  }
  WriteGraphRow();
  if (FDiagram)
    FDiagram->SetChangeFlag(FDiagram->ChangeFlags() | 4);
  StatusPanel1->setText(QStringLiteral("Graph Saved"));
}

void TPGCurvesForm::FileSaveAsClick() {
  if (FMode == 0 || FMode == 2 || FMode == 5) {
    done(pgCloseCancel);
    return;
  }
  QString name;
  if (!AskGraphTitle(FNetworkId, FStateId, name))
    return;
  FGraphName = name.left(GraphNameLength);
  if (FRowStored)
    AppendGraphRow(FirstFreeGraphSeq());
  actFileSaveExecute();
}

bool TPGCurvesForm::LoadStoredGraph(int graphSeq, const TPGDeviceColl &graphDevices, TWithstandCurveColl *withstand,
                                    TMsNetDeviceColl *multiStage, const THitCollection *chosen) {
  try {
    FGraphSeq = graphSeq;
    TakeDevices(chosen, multiStage, withstand);
    if (!FSSTable->FindKey({FNetworkId, FStateId, pgStoredGraphStudyType, graphSeq, 1}))
      return false;
    FRowStored = true;
    TTable &row = *FSSTable;
    const auto real = [&row](int n) { return row.FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat(); };
    BuildGrid(graphDevices, real(10));
    FGrid->CalculateScales(0);
    FGrid->SetAxisLimits(int(std::lround(real(6))), int(std::lround(real(7))), int(std::lround(real(8))),
                         int(std::lround(real(9))));
    FGrid->CopyGeometryToGraphs();
    CollectInfoBoxes();
    FGraphName = row.FieldByName(QStringLiteral("STUDY_TITLE")).AsString().left(GraphNameLength);
    for (int k = 0; k < 5; ++k)
      FFaultLines[size_t(k)] = real(k + 1);
    FRowVersion = row.FieldByName(QStringLiteral("VERSION")).AsFloat();
    ReadGraphBlob(row.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), FRowVersion);
    RefreshGraphKey();
    ApplyHideFlags();
    UpdateRefVoltageAction();
    BuildDeviceSettingsMenu();
    return true;
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TPGCurvesForm.LoadStoredGraph"), e.Message(), {});
    return false;
  }
}

bool TPGCurvesForm::PrepareForOutput(int networkId, int stateId, double faultCurrent, double referencekV,
                                     TTable *library1, TTable *library2, TTable *elementTable,
                                     TWithstandCurveColl *withstand, TMsNetDeviceColl *multiStage,
                                     const THitCollection *chosen, const TPGDeviceColl &graphDevices) {
  if (!LoadWindow(elementTable, library1, networkId, stateId, 4, library2))
    return false;
  FFaultLines[0] = faultCurrent;
  return Init({}, graphDevices, withstand, multiStage, chosen, referencekV);
}

void TPGCurvesForm::ReferToFaultCurrent(double faultCurrent) {
  QByteArray table(320, '\0');
  std::memcpy(table.data(), FSettings.data(), 320);
  FGrid->SetCurrentFactors(table, faultCurrent);
  FGrid->CalculateScales(faultCurrent);
  FGrid->CopyGeometryToGraphs();
  RefreshGraphKey();
}

void TPGCurvesForm::SaveState(TpgCurveFormState &state) {
  FillSettingsFromGrid();
  state.Store(*FDiscBoxes, *FTexts, FGraphName, FGraphSeq, *FGrid, *FInfoBoxes, FLoadLines, FFaultLines);
}

void TPGCurvesForm::RestoreState(const TpgCurveFormState &state) {
  if (!state.Held || !FGrid)
    return;
  FGraphName = state.GraphName;
  FFaultLines = state.FaultLines;
  FLoadLines = state.LoadLines;
  FGrid->AxisUnits = state.ScientificUnits;
  FGrid->GridStyle = state.EnhancedGrid;
  FGrid->SetAxisLimits(state.LowestCurrentDecade, state.HighestCurrentDecade, state.LowestTimeDecade,
                       state.HighestTimeDecade);
  FGrid->CopyGeometryToGraphs();
  if (state.Texts)
    FTexts->Assign(*state.Texts, FTextPlot.get());
  if (state.DeviceSettings)
    FGrid->ApplyStandardSettings(*state.DeviceSettings);
  if (state.MultiStageDevices)
    FGrid->ApplyMultiStageSettings(*state.MultiStageDevices);
  if (state.DiscriminationBoxes) {
    FDiscBoxes->Assign(*state.DiscriminationBoxes, FGrid.get());
    CollectDiscriminationInfoBoxes();
  }
  if (state.InfoBoxes)
    FInfoBoxes->ApplyStates(*state.InfoBoxes);
  RefreshGraphKey();
}

// Interaction.

// Every device is tested and the last one hit wins.
bool TPGCurvesForm::PointOnCurve(int x, int y, int &curve, QString &description) const {
  curve = 0;
  for (int n = 1; n <= FGrid->GetDeviceCount(); ++n) {
    const int index = FGrid->GetCurveListIndex(n);
    switch (FGrid->GetCurveKind(n)) {
    case pgdkSingleStage:
      if (CurveGraph(n) && CurveGraph(n)->HitTest(x, y))
        curve = n;
      else if (CurveGraph(n + 10) && CurveGraph(n + 10)->HitTest(x, y))
        curve = n + 10;
      break;
    case pgdkMultiStage: {
      float current = 0, time = 0;
      QString label;
      if (FMultiStage->GetDevice(index)->HitTest(x, y, current, time, label)) {
        curve = n;
        description = FGrid->GetCurveDescription(n) + QStringLiteral(", Stage: ") + label;
      }
      break;
    }
    case pgdkWithstand: {
      float current = 0, time = 0;
      QString text;
      if (FWithstand->GetItem(index)->Shown && FWithstand->GetItem(index)->GetCurvePoint(x, y, current, time, text))
        curve = n;
      break;
    }
    default:
      break;
    }
  }
  if (curve && FGrid->GetCurveKind(curve) != pgdkMultiStage)
    description = FGrid->GetCurveDescription(curve);
  if (!curve && FGrid->Labels())
    for (int i = 0; i < FGrid->Labels()->Count() && !curve; ++i)
      if (TpgCurveLabelColl::HitTest(*FGrid->Labels()->GetLabel(i), x, y)) {
        curve = FGrid->Labels()->GetLabel(i)->CurveNumber;
        description = FGrid->GetCurveDescription(curve);
      }
  return curve != 0;
}

void TPGCurvesForm::MouseMoveAt(int x, int y) {
  if (!FGrid)
    return;
  QString hint;
  if (FPanelState >= 6) {
    ShowHint({});
    if (FPanelState == 6 && FHoveredText >= 0) {
      FTexts->GetText(FHoveredText)->DragTo(x, y);
      PaintBox1->setCursor(GraphCursor(FTexts->GetText(FHoveredText)->GetDragCursor()));
    } else if (TpgBox *box = FPanelState == 7 ? static_cast<TpgBox *>(FInfoBoxes->GetBox(FHoveredInfoBox))
                                                : FImageBoxes->GetBox(FHoveredImageBox)) {
      box->MoveTo(x, y);
      PaintBox1->setCursor(GraphCursor(box->GetCursor(x, y)));
    }
    Repaint();
    return;
  }
  PaintBox1->setCursor(Qt::CrossCursor);
  StatusPanel0->clear();
  FHoveredCurve = FHoveredLine = FHoveredLineKind = 0;
  FHoveredDiscBox = FHoveredInfoBox = FHoveredImageBox = FHoveredText = -1;
  FTitleHovered = false;
  bool found = false;
  const auto boxHit = [&](TpgBoxColl &boxes, int &hovered, int dragState) {
    for (int i = boxes.Count() - 1; i >= 0 && !found; --i) {
      TpgBox *box = boxes.GetBox(i);
      if (!box->HitTest(x, y))
        continue;
      found = true;
      hovered = i;
      if (FLeftButtonDown) {
        FLeftButtonDown = false;
        if (box->StartMove(x, y))
          FPanelState = dragState;
      }
      PaintBox1->setCursor(GraphCursor(box->GetCursor(x, y)));
    }
  };
  boxHit(*FImageBoxes, FHoveredImageBox, 8);
  if (!found)
    boxHit(*FInfoBoxes, FHoveredInfoBox, 7);
  for (int i = FDiscBoxes->Count() - 1; i >= 0 && !found; --i) {
    TpgDiscriminationBox *box = FDiscBoxes->GetBox(i);
    if (box->Rect.contains(x, y)) {
      found = true;
      FHoveredDiscBox = i;
      hint = QStringLiteral("Discrimination Box.\r  ") + box->InfoText().join(QStringLiteral("\r  "));
      PaintBox1->setCursor(GraphCursor(crGraphDefault));
    } else if (std::abs(x - FGrid->CurrentToX(box->GetCurrent1())) <= 2 ||
               (!box->SameCurrent && std::abs(x - FGrid->CurrentToX(box->GetCurrent2())) <= 2)) {
      found = true;
      FHoveredLine = i + 1;
      FHoveredLineKind = 3;
    }
  }
  QString description;
  if (!found && PointOnCurve(x, y, FHoveredCurve, description)) {
    found = true;
    StatusPanel0->setText(description);
    PaintBox1->setCursor(GraphCursor(crGraphDefault));
  }
  if (FGrid->PointInPlot(x, y)) {
    const double current = FGrid->XToCurrent(x), time = FGrid->YToTime(y);
    const QString i = current >= 1000 ? FormatRealTrimmed(3, current / 1000) + QStringLiteral(" kA")
                                      : FormatRealTrimmed(3, current) + QStringLiteral(" A");
    const int decimals = time < 0.001 ? 5 : time < 0.01 ? 4 : 3;
    StatusPanel1->setText(QStringLiteral("I: ") + i + QStringLiteral(",  T: ") + FormatRealTrimmed(decimals, time) +
                          QStringLiteral(" s"));
    if (FHoveredCurve)
      hint = description + QStringLiteral("\r") + StatusPanel1->text();
  } else {
    StatusPanel1->clear();
    if (FHoveredCurve)
      hint = description;
  }
  if (!found && y >= FGrid->PlotTop && y <= FGrid->PlotTop + FGrid->PlotHeight)
    for (auto [lines, kind] : {std::pair{&FFaultLines, 1}, std::pair{&FLoadLines, 2}})
      for (size_t k = 0; k < 5 && !found; ++k)
        if ((*lines)[k] != 0 && std::abs(FGrid->CurrentToX((*lines)[k]) - x) <= 2) {
          found = true;
          FHoveredLine = int(k) + 1;
          FHoveredLineKind = kind;
        }
  if (FHoveredLineKind) {
    static const QString names[] = {QStringLiteral("Fault Line"), QStringLiteral("Load Line"),
                                    QStringLiteral("Discrimination Line")};
    const QString name = names[FHoveredLineKind - 1];
    const double value = FHoveredLineKind == 1   ? FFaultLines[size_t(FHoveredLine - 1)]
                         : FHoveredLineKind == 2 ? FLoadLines[size_t(FHoveredLine - 1)]
                                                 : FDiscBoxes->GetBox(FHoveredLine - 1)->GetCurrent1();
    StatusPanel0->setText(name);
    hint = name + QStringLiteral(": ") + FloatToGeneral5(value) + QStringLiteral(" A");
    PaintBox1->setCursor(GraphCursor(crGraphDefault));
  }
  for (int i = 0; i < FTexts->Count() && !found; ++i)
    if (FTexts->GetText(i)->HitTest(x, y)) {
      found = true;
      FHoveredText = i;
      StatusPanel0->setText(QStringLiteral("Text"));
      if (FLeftButtonDown) {
        FLeftButtonDown = false;
        FTexts->GetText(i)->StartDrag(x, y);
        FPanelState = 6;
        PaintBox1->setCursor(GraphCursor(crGraphMoveGroup));
      } else
        PaintBox1->setCursor(GraphCursor(crGraphMove));
    }
  if (!found && !FGrid->Title.isEmpty() && FGrid->TitleRect.contains(x, y)) {
    FTitleHovered = true;
    StatusPanel0->setText(QStringLiteral("Title"));
    PaintBox1->setCursor(GraphCursor(crGraphDefault));
    hint.clear();
  }
  ShowHint(hint);
}

// The hint is shown at once where the mouse is, without the usual wait; lines are separated
// by carriage returns.
void TPGCurvesForm::ShowHint(const QString &text) {
  setToolTip(text);
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), PaintBox1);
}

// The pop-up kind for the point under the mouse; 0 where no menu opens.
int TPGCurvesForm::PopupKindAt() const {
  if (FHoveredCurve && FMode != 5)
    return 1;
  if (FHoveredDiscBox >= 0)
    return 7;
  if (FHoveredInfoBox >= 0)
    return 8;
  if (FHoveredImageBox >= 0)
    return 9;
  if (FHoveredText >= 0)
    return 3;
  if (FTitleHovered)
    return 5;
  if (FHoveredLineKind && (FMode == 1 || FMode == 7 || (FMode == 3 && FHoveredLineKind != 1)))
    return 2;
  return GradingWindowMode(FMode).Popups ? 4 : 0;
}

void TPGCurvesForm::MouseDownAt(int x, int y, Qt::MouseButton button, QPoint global) {
  Q_UNUSED(x);
  Q_UNUSED(y);
  if (FDoubleClick) {
    FDoubleClick = false;
    return;
  }
  ClearBoxSelection();
  if (FHoveredInfoBox >= 0)
    FInfoBoxes->GetBox(FHoveredInfoBox)->Selected = true;
  if (FHoveredImageBox >= 0)
    FImageBoxes->GetBox(FHoveredImageBox)->Selected = true;
  Repaint();
  FLeftButtonDown = button == Qt::LeftButton;
  if (button == Qt::RightButton)
    if (const int kind = PopupKindAt())
      ShowPopupMenu(kind, global.x(), global.y());
}

void TPGCurvesForm::MouseUpAt(int x, int y, Qt::MouseButton button) {
  FLeftButtonDown = false;
  if (FPanelState >= 6) {
    if (FPanelState == 6 && FHoveredText >= 0)
      FTexts->GetText(FHoveredText)->EndDrag();
    else if (TpgBox *box = FPanelState == 7 ? static_cast<TpgBox *>(FInfoBoxes->GetBox(FHoveredInfoBox))
                                            : FImageBoxes->GetBox(FHoveredImageBox))
      box->EndMove();
    FHoveredText = FHoveredInfoBox = FHoveredImageBox = -1;
    FPanelState = 0;
    PaintBox1->setCursor(GraphCursor(crGraphMove));
    Repaint();
  } else if (button == Qt::LeftButton && FInfoBoxes && FInfoBoxes->SelectAt(x, y))
    Repaint();
}

void TPGCurvesForm::DoubleClickAt() {
  FDoubleClick = true;
  if (Pan_Setting->isVisible()) {
    if (FMode == 0 && FHoveredCurve)
      StartSettingChange();
    return;
  }
  if (FHoveredLineKind == 3) {
    FHoveredDiscBox = FHoveredLine - 1;
    ShowSettingPanel(5);
  } else if ((FHoveredLineKind && (FMode == 1 || FMode == 7)) || (FHoveredLineKind == 2 && FMode == 3))
    StartCurrentLineChange();
  else if (FHoveredDiscBox >= 0)
    ShowSettingPanel(5);
  else if (FHoveredInfoBox >= 0) {
    TpgInfoBox *box = FInfoBoxes->GetInfoBox(FHoveredInfoBox);
    if (box->Kind == TpgInfoBox::KindCurve) {
      FHoveredCurve = InfoBoxCurve(*box);
      StartSettingChange();
    } else if (box->Kind == TpgInfoBox::KindDiscrimination) {
      for (int i = 0; i < FDiscBoxes->Count(); ++i)
        if (&FDiscBoxes->GetBox(i)->InfoBox() == box)
          FHoveredDiscBox = i;
      FHoveredInfoBox = -1;
      if (FHoveredDiscBox >= 0)
        ShowSettingPanel(5);
    }
  } else if (FHoveredImageBox >= 0)
    EditBoxProperties(*FImageBoxes, FHoveredImageBox);
  else if (FHoveredText >= 0)
    EditTextAt();
  else if (FTitleHovered)
    actEditTitle->trigger();
  else if (FHoveredCurve)
    StartSettingChange();
}

// The curve whose information box it is; 0 for none.
int TPGCurvesForm::InfoBoxCurve(const TpgInfoBox &box) const {
  for (int curve = 1; FGrid && curve <= 20; ++curve)
    if (FGrid->GetCurveKind(curve) != 0 && FGrid->GetCurveInfoBox(curve) == &box)
      return curve;
  return 0;
}

void TPGCurvesForm::EditTextAt() {
  if (FHoveredText >= 0 && FTexts->GetText(FHoveredText)->Edit(this))
    Repaint();
  FPanelState = 0;
}

void TPGCurvesForm::EditBoxProperties(TpgBoxColl &boxes, int index) {
  if (index < 0 || index >= boxes.Count())
    return;
  if (&boxes == FImageBoxes.get())
    FImageBoxes->GetImageBox(index)->EditProperties(this);
  else
    ::EditBoxProperties(*boxes.GetBox(index), this);
  Repaint();
  FPanelState = 0;
}

void TPGCurvesForm::StartSettingChange() {
  if (!FHoveredCurve || !FGrid || !GradingWindowMode(FMode).EditSettings)
    return;
  if (FMode == 0) {
    if (FHoveredCurve != FCurveBeingChanged) {
      StartDeviceSettingChange();
      Repaint();
    }
    return;
  }
  if (Pan_Setting->isVisible())
    return;
  switch (FGrid->GetCurveKind(FHoveredCurve)) {
  case pgdkSingleStage:
    StartDeviceSettingChange();
    Repaint();
    return;
  case pgdkMultiStage: {
    TMsNetDevice *device = FMultiStage->GetDevice(FGrid->GetCurveListIndex(FHoveredCurve));
    FCurveBeingChanged = FHoveredCurve;
    FGrid->SetMultiStageChangeGraph(device);
    ShowSettingPanel(2);
    ShowSettingsPanel(*device, Pan_Setting, true, [this] { EndMultiStageChange(); }, [this] { Repaint(); });
    Repaint();
    return;
  }
  default:
    return;
  }
}

// A fuchsia copy keeps the settings from before the change while the device's graph takes the
// new ones.
void TPGCurvesForm::StartDeviceSettingChange() {
  TpgGraph *graph = CurveGraph(FHoveredCurve);
  if (!graph)
    return;
  if (FMode == 0 && FCurveBeingChanged > 0)
    FGrid->SetExtraGraph(nullptr);
  FCurveBeingChanged = FHoveredCurve;
  FSettingBefore = std::make_unique<TpgStandardDeviceSetting>(graph->GetSetting());
  if (FMode != 0 && FElementTable &&
      FElementTable->Locate(QStringLiteral("TYPECODE;SEQNO"), {tcProtectionDeviceCode, graph->SeqNo})) {
    const int keyCode = FElementTable->FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
    TTable *library = FElementTable->FieldByName(QStringLiteral("KEY1LIB")).AsInteger() == 2 ? FLibrary2 : FLibrary1;
    if (library && library->Locate(QStringLiteral("KEYID;KEYVERSION;RECNUMBER"),
                                   {int(uint32_t(keyCode) >> 16), keyCode & 0xFFFF, 0})) {
      auto copy = std::make_unique<TpgGraph>();
      copy->EarthFault = FCurveBeingChanged > 10;
      copy->Load(graph->GraphNumber, *FElementTable, *library, FGrid->ReferencekV);
      copy->ApplySetting(graph->GetSetting());
      copy->SetCurrentFactor(graph->CurrentFactor);
      copy->SetColour(TpgGrid::ChangeColour);
      copy->Plot = graph->Plot;
      copy->BuildPoints();
      FGrid->SetExtraGraph(std::move(copy));
    }
  }
  ShowSettingPanel(1);
  ShowSettingValues();
}

void TPGCurvesForm::ShowSettingPanel(int state) {
  FPanelState = state;
  Pan_Setting->setVisible(state != 0);
  const bool idle = state == 0;
  ToolBar1->setEnabled(idle);
  MainMenu1->setEnabled(idle);
  HorzUpDown->show();
  OKButton->show();
  CancelButton->show();
  for (QWidget *w : std::initializer_list<QWidget *>{VertUpDown, Ed_Vert, Lab_TM, Pan_DiscBox})
    w->hide();
  Lab_Cs->show();
  Ed_Horz->show();
  switch (state) {
  case 1: {
    const TpgGraph *graph = CurveGraph(FCurveBeingChanged);
    if (graph && graph->IsRelay()) {
      Lab_Cs->setText(QStringLiteral("CS:"));
      for (QWidget *w : std::initializer_list<QWidget *>{VertUpDown, Ed_Vert, Lab_TM})
        w->show();
    } else
      Lab_Cs->setText(QStringLiteral("Rating (A):"));
    break;
  }
  case 2:
    // The device's own control panel takes the place of the edits.
    for (QWidget *w : std::initializer_list<QWidget *>{Lab_Cs, Ed_Horz, HorzUpDown, OKButton, CancelButton})
      w->hide();
    break;
  case 3:
    Lab_Cs->setText(QStringLiteral("Current (A):"));
    break;
  case 4: {
    Pan_DiscBox->show();
    HorzUpDown->hide();
    Lab_Cs->hide();
    Ed_Horz->hide();
    const QSignalBlocker b1(Cbo_DiscG1), b2(Cbo_DiscG2);
    Cbo_DiscG1->setCurrentIndex(0);
    Cbo_DiscG2->setCurrentIndex(Cbo_DiscG2->count() > 1 ? 1 : 0);
    FDiscColour = 12639424;
    Chk_UseSameCurrent->setChecked(true);
    const bool post = FMode == 3;
    Chk_ShowCurrent->setChecked(!post);
    const QString current = FloatToGeneral5(post ? FFaultLines[0] : 250.0);
    Ed_Curve1Current->setText(current);
    Ed_Curve2Current->setText(current);
    break;
  }
  case 5: {
    Pan_DiscBox->show();
    HorzUpDown->hide();
    Lab_Cs->hide();
    Ed_Horz->hide();
    FChangedDiscBox = FDiscBoxes->GetBox(FHoveredDiscBox);
    FSpareDiscBox->Assign(*FChangedDiscBox);
    const QSignalBlocker b1(Cbo_DiscG1), b2(Cbo_DiscG2);
    Cbo_DiscG1->setCurrentIndex(Cbo_DiscG1->findData(FChangedDiscBox->GetCurve1()));
    Cbo_DiscG2->setCurrentIndex(Cbo_DiscG2->findData(FChangedDiscBox->GetCurve2()));
    Ed_Curve1Current->setText(FloatToGeneral5(FChangedDiscBox->GetCurrent1()));
    Ed_Curve2Current->setText(FloatToGeneral5(FChangedDiscBox->GetCurrent2()));
    FDiscColour = FChangedDiscBox->Colour;
    Chk_ShowCurrent->setChecked(FChangedDiscBox->ShowCurrentLines);
    Chk_UseSameCurrent->setChecked(FChangedDiscBox->SameCurrent);
    break;
  }
  default:
    break;
  }
  QPalette palette = Pan_DiscCol->palette();
  palette.setColor(QPalette::Window, ColourToQColor(FDiscColour));
  Pan_DiscCol->setPalette(palette);
}

void TPGCurvesForm::HideSettingPanel() {
  Ed_Vert->clear();
  Ed_Horz->clear();
  ShowSettingPanel(0);
  StatusPanel1->clear();
}

void TPGCurvesForm::ShowSettingValues() {
  const auto real = [](double v) { return FormatRealTrimmed(3, v); };
  if (FPanelState == 3) {
    StatusPanel1->setText(real(FLineValue) + QStringLiteral("A"));
    Ed_Horz->setText(real(FLineValue));
    return;
  }
  const TpgGraph *graph = CurveGraph(FCurveBeingChanged);
  if (!graph)
    return;
  if (graph->IsRelay()) {
    const bool curves = graph->Subclass == 4000 && !graph->SingleTimeMultiplier;
    const int position = curves ? graph->SelectedRecord + 1 : graph->TmPosition;
    const int positions = curves ? const_cast<TpgGraph *>(graph)->CurveRecords().GetCount() : graph->TmPositions;
    StatusPanel1->setText(QStringLiteral("Plug Setting: %1 (%2 of %3), Time Multiplier: %4 ( %5 of %6)")
                              .arg(real(graph->CurrentSetting))
                              .arg(graph->CsPosition)
                              .arg(graph->CsPositions)
                              .arg(real(graph->TimeMultiplier))
                              .arg(position)
                              .arg(positions));
    Ed_Vert->setText(real(graph->TimeMultiplier));
    Ed_Horz->setText(real(graph->CurrentSetting));
  } else {
    StatusPanel1->setText(QStringLiteral("Rating: %1A (%2 of %3)")
                              .arg(real(graph->Rating))
                              .arg(graph->SelectedRecord + 1)
                              .arg(const_cast<TpgGraph *>(graph)->CurveRecords().GetCount()));
    Ed_Horz->setText(real(graph->Rating));
  }
}

// A step beyond a limit is ignored; a limit reached within the tolerance is allowed.
void TPGCurvesForm::HorzUpDownClick(bool down) {
  if (FPanelState == 3) {
    FLineValue = StepCurrent(down, FLineValue);
    Repaint();
  } else if (FPanelState == 1) {
    TpgGraph *graph = CurveGraph(FCurveBeingChanged);
    if (!graph)
      return;
    if (graph->IsRelay()) {
      const double next = graph->CurrentSetting + (down ? -graph->CsStep : graph->CsStep);
      const bool allowed = down ? next > graph->CsMin || FloatsEqual(next, graph->CsMin, 1e-9)
                                : next < graph->CsMax || FloatsEqual(next, graph->CsMax, 1e-9);
      if (allowed) {
        graph->SetCurrentSetting(next);
        graph->CsPosition += down ? -1 : 1;
      }
    } else if (!down && graph->SelectedRecord + 1 < graph->CurveRecords().GetCount())
      graph->SelectCurveRecord(graph->SelectedRecord + 1);
    else if (down && graph->SelectedRecord >= 1)
      graph->SelectCurveRecord(graph->SelectedRecord - 1);
    Repaint();
  }
  ShowSettingValues();
}

void TPGCurvesForm::VertUpDownClick(bool down) {
  TpgGraph *graph = FPanelState == 1 ? CurveGraph(FCurveBeingChanged) : nullptr;
  if (!graph || !graph->IsRelay())
    return;
  if (graph->Subclass == 4000 && !graph->SingleTimeMultiplier) {
    const int next = graph->SelectedRecord + (down ? -1 : 1);
    if (next >= 0 && next < graph->CurveRecords().GetCount())
      graph->SelectCurveRecord(next);
  } else {
    const double next = graph->TimeMultiplier + (down ? -graph->TmStep : graph->TmStep);
    const bool allowed = down ? next > graph->TmMin || FloatsEqual(next, graph->TmMin, 1e-9)
                              : next < graph->TmMax || FloatsEqual(next, graph->TmMax, 1e-9);
    if (allowed) {
      graph->SetTimeMultiplier(next);
      graph->TmPosition += down ? -1 : 1;
      if (graph->Subclass == 400)
        graph->BuildCharacteristic();
    }
  }
  Repaint();
  ShowSettingValues();
}

void TPGCurvesForm::Ed_HorzExit() {
  bool ok = false;
  const double value = Ed_Horz->text().toDouble(&ok);
  if (FPanelState == 3) {
    if (ok && value > 0)
      FLineValue = value;
  } else if (TpgGraph *graph = FPanelState == 1 ? CurveGraph(FCurveBeingChanged) : nullptr; graph && ok)
    graph->ChangeCurrentSetting(value);
  Repaint();
  ShowSettingValues();
}

void TPGCurvesForm::Ed_VertExit() {
  bool ok = false;
  const double value = Ed_Vert->text().toDouble(&ok);
  if (TpgGraph *graph = FPanelState == 1 ? CurveGraph(FCurveBeingChanged) : nullptr; graph && ok)
    graph->ChangeTimeMultiplier(value);
  Repaint();
  ShowSettingValues();
}

// A discrimination current of zero or less would reach the logarithm of the plot: the edit
// takes back its previous value, as the current-line edit does.
static bool ReadDiscCurrent(QLineEdit *edit, double previous, double &value) {
  bool ok = false;
  value = edit->text().toDouble(&ok);
  if (ok && value > 0)
    return true;
  value = previous;
  edit->setText(FloatToGeneral5(previous));
  return false;
}

// With one current for both curves the other edit follows.
void TPGCurvesForm::DiscCurrentExit(QLineEdit *edit, QLineEdit *other, double previous) {
  double value = 0;
  ReadDiscCurrent(edit, previous, value);
  if (Chk_UseSameCurrent->isChecked())
    other->setText(edit->text());
  if (FPanelState == 5)
    SyncDiscBoxFromControls();
}

void TPGCurvesForm::Ed_Curve1CurrentExit() {
  DiscCurrentExit(Ed_Curve1Current, Ed_Curve2Current,
                  FChangedDiscBox && FPanelState == 5 ? FChangedDiscBox->GetCurrent1() : 250.0);
}

void TPGCurvesForm::Ed_Curve2CurrentExit() {
  DiscCurrentExit(Ed_Curve2Current, Ed_Curve1Current,
                  FChangedDiscBox && FPanelState == 5 ? FChangedDiscBox->GetCurrent2() : 250.0);
}

void TPGCurvesForm::SyncDiscBoxFromControls() {
  if (!FChangedDiscBox)
    return;
  FChangedDiscBox->SetCurve1(Cbo_DiscG1->currentData().toInt());
  FChangedDiscBox->SetCurve2(Cbo_DiscG2->currentData().toInt());
  double c1 = 0, c2 = 0;
  if (ReadDiscCurrent(Ed_Curve1Current, FChangedDiscBox->GetCurrent1(), c1))
    FChangedDiscBox->SetCurrent1(c1);
  if (ReadDiscCurrent(Ed_Curve2Current, FChangedDiscBox->GetCurrent2(), c2))
    FChangedDiscBox->SetCurrent2(c2);
  FChangedDiscBox->SetShowCurrentLines(Chk_ShowCurrent->isChecked());
  FChangedDiscBox->SetSameCurrent(Chk_UseSameCurrent->isChecked());
  Repaint();
}

void TPGCurvesForm::OKButtonClick() {
  switch (FPanelState) {
  case 1:
    FGrid->SetExtraGraph(nullptr);
    break;
  case 2:
    FGrid->SetMultiStageChangeGraph(nullptr);
    break;
  case 3:
    (FChangedLineKind == 1 ? FFaultLines : FLoadLines)[size_t(FChangedLine - 1)] = FLineValue;
    SortCurrentLines(FChangedLineKind == 1 ? FFaultLines : FLoadLines);
    FChangedLine = FChangedLineKind = 0;
    break;
  case 4:
  case 5: {
    if (Cbo_DiscG1->currentIndex() == Cbo_DiscG2->currentIndex()) {
      ShowInfoMessage(QStringLiteral("Please ensure that \"Curve 1\" and \"Curve 2\" are different."));
      Cbo_DiscG1->setFocus();
      return;
    }
    double c1 = 0, c2 = 0;
    ReadDiscCurrent(Ed_Curve1Current, 250, c1);
    ReadDiscCurrent(Ed_Curve2Current, 250, c2);
    if (!Chk_UseSameCurrent->isChecked() && FloatsEqual(c1, c2, 1e-9)) {
      ShowInfoMessage(QStringLiteral("Please ensure that the current for \"Curve 1\" is not the same as that for "
                                     "\"Curve 2\"."));
      Ed_Curve1Current->setFocus();
      return;
    }
    if (FPanelState == 4) {
      TpgDiscriminationBox *box =
          FDiscBoxes->Add(FGrid.get(), FDiscColour, Cbo_DiscG1->currentData().toInt(), Cbo_DiscG2->currentData().toInt(),
                          c1, c2, Chk_UseSameCurrent->isChecked(), Chk_ShowCurrent->isChecked());
      FInfoBoxes->AddBox(&box->InfoBox());
      QImage scratch(1, 1, QImage::Format_RGB32);
      QPainter canvas(&scratch);
      FInfoBoxes->ArrangeInfoBoxes(canvas);
    } else
      SyncDiscBoxFromControls();
    FChangedDiscBox = nullptr;
    break;
  }
  default:
    break;
  }
  FCurveBeingChanged = 0;
  HideSettingPanel();
  RefreshGraphKey();
  Repaint();
  if (GradingWindowMode(FMode).SettingOkCloses)
    actFileCloseExecute();
}

void TPGCurvesForm::CancelButtonClick() {
  switch (FPanelState) {
  case 1:
    if (TpgGraph *graph = CurveGraph(FCurveBeingChanged); graph && FSettingBefore)
      graph->ApplySetting(*FSettingBefore);
    FGrid->SetExtraGraph(nullptr);
    break;
  case 2:
    FGrid->SetMultiStageChangeGraph(nullptr);
    break;
  case 3:
    FChangedLine = FChangedLineKind = 0;
    break;
  case 5:
    if (FChangedDiscBox)
      FChangedDiscBox->Assign(*FSpareDiscBox);
    FChangedDiscBox = nullptr;
    break;
  default:
    break;
  }
  FCurveBeingChanged = 0;
  HideSettingPanel();
  Repaint();
  if (GradingWindowMode(FMode).SettingOkCloses)
    done(pgCloseCancel);
}

// The multi-stage device's control panel has closed.
void TPGCurvesForm::EndMultiStageChange() {
  TMsNetDevice *device = FCurveBeingChanged > 0 && FMultiStage
                             ? FMultiStage->GetDevice(FGrid->GetCurveListIndex(FCurveBeingChanged))
                             : nullptr;
  FGrid->SetMultiStageChangeGraph(nullptr);
  FCurveBeingChanged = 0;
  if (FMode == 2) {
    done(device && device->SettingsChanged() ? pgCloseOK : pgCloseCancel);
    return;
  }
  HideSettingPanel();
  RefreshGraphKey();
  Repaint();
}

void TPGCurvesForm::StartCurrentLineChange() {
  if (FHoveredLineKind != 1 && FHoveredLineKind != 2)
    return;
  FChangedLine = FHoveredLine;
  FChangedLineKind = FHoveredLineKind;
  FLineValue = (FChangedLineKind == 1 ? FFaultLines : FLoadLines)[size_t(FChangedLine - 1)];
  ShowSettingPanel(3);
  Repaint();
  ShowSettingValues();
}

void TPGCurvesForm::DeleteCurrentLine() {
  if (FHoveredLineKind != 1 && FHoveredLineKind != 2)
    return;
  auto &lines = FHoveredLineKind == 1 ? FFaultLines : FLoadLines;
  lines[size_t(FHoveredLine - 1)] = 0;
  SortCurrentLines(lines);
  FHoveredLine = FHoveredLineKind = FChangedLine = FChangedLineKind = 0;
  Repaint();
}

void TPGCurvesForm::EditCurrentLines(std::array<double, 5> &lines, const QString &caption) {
  TFrm_PGCurrentLine dialog(this);
  dialog.Setup(lines, caption);
  if (dialog.exec() == QDialog::Accepted)
    for (int r = 1; r <= 5; ++r)
      lines[size_t(r - 1)] = std::max(0.0, dialog.Grid()->GetCellFloat(1, r));
  SortCurrentLines(lines);
  Repaint();
}

void TPGCurvesForm::actEditFaultLineExecute() { EditCurrentLines(FFaultLines, Msg(8025, 66)); }

void TPGCurvesForm::actEditLoadLineExecute() { EditCurrentLines(FLoadLines, Msg(8025, 79)); }

void TPGCurvesForm::actEditAddDiscriminationExecute() { ShowSettingPanel(4); }

void TPGCurvesForm::actGraphRescaleExecute() {
  if (!FGrid)
    return;
  TFrm_PGCurvesRescale dialog(this);
  dialog.Setup(FGrid->TimeDecadeLow, FGrid->TimeDecadeHigh, FGrid->CurrentDecadeLow, FGrid->CurrentDecadeHigh);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const int oldLowI = FGrid->CurrentDecadeLow, oldHighI = FGrid->CurrentDecadeHigh,
            oldHighT = FGrid->TimeDecadeHigh, oldLowT = FGrid->TimeDecadeLow;
  FGrid->SetAxisLimits(dialog.MinCurrent(), dialog.MaxCurrent(), dialog.MinTime(), dialog.MaxTime());
  FGrid->CopyGeometryToGraphs();
  FTexts->Rescale(oldLowI, oldHighI, oldHighT, oldLowT);
  FInfoBoxes->RecalcPositions();
  FImageBoxes->RecalcPositions();
  Repaint();
}

void TPGCurvesForm::actRefVoltageExecute() {
  if (!FGrid)
    return;
  const double kV = ShowRefVoltageForm(float(FGrid->ReferencekV));
  if (FloatsEqual(kV, FGrid->ReferencekV, 1e-6))
    return;
  for (int slot = 1; slot <= TpgGrid::Slots; ++slot)
    if (TpgGraph *graph = FGrid->Graph(slot))
      graph->SetReferenceVoltage(kV);
  for (int j = 0; FMultiStage && j < FMultiStage->Count(); ++j)
    FMultiStage->GetDevice(j)->SetOffset(float(FMultiStage->GetDevice(j)->BusbarVoltage / kV));
  for (int j = 0; FWithstand && j < FWithstand->Count(); ++j)
    FWithstand->GetItem(j)->SetCurrentFactor(float(FWithstand->GetItem(j)->Voltage / kV));
  FGrid->SetReferenceVoltage(kV);
  Repaint();
  RefreshGraphKey();
}

void TPGCurvesForm::ApplyHideFlags() {
  GraphHidePhase->setChecked(FHidePhase);
  GraphHideEarth->setChecked(FHideEarth);
  GraphHideEarth->setEnabled(!FHidePhase);
  GraphHidePhase->setEnabled(!FHideEarth);
  for (int slot = 1; FGrid && slot <= TpgGrid::Slots; ++slot)
    if (TpgGraph *graph = FGrid->Graph(slot))
      graph->SetBoxFlag(slot <= 10 ? !FHidePhase : !FHideEarth);
  Repaint();
  RefreshGraphKey();
}

void TPGCurvesForm::GraphHidePhaseClick() {
  FHidePhase = !GraphHidePhase->isChecked();
  ApplyHideFlags();
}

void TPGCurvesForm::GraphHideEarthClick() {
  FHideEarth = !GraphHideEarth->isChecked();
  ApplyHideFlags();
}

// Pop-up menus: what each kind offers, item by item, and what the items do.

namespace {

struct TpgPopupItem {
  int Kind;
  int Item; // 1 to 8
  const char *Caption; // empty: a catalogue message or the state's own caption
  int Message;         // 5/8025 message, 0 none
  int Modes;           // bit per mode in which the item shows; 0 all
};

constexpr int ModeBit(int m) { return 1 << m; }

const TpgPopupItem PopupItems[] = {
    {1, 1, "", 0, 0},
    {1, 2, "", 75, ModeBit(1) | ModeBit(7)},
    {1, 3, "Trace", 0, 0},
    {1, 5, "&Hide Information Box", 0, ModeBit(1) | ModeBit(3)},
    {1, 6, "", 76, ModeBit(3)},
    {1, 7, "Highlight Device in Single-line", 0, ModeBit(1) | ModeBit(3)},
    {1, 8, "", 77, ModeBit(1) | ModeBit(7)},
    {1, 9, "Show Curve", 0, ModeBit(1) | ModeBit(7)},
    {2, 1, "", 71, 0},
    {2, 2, "", 72, 0},
    {3, 1, "", 73, 0},
    {3, 2, "", 74, 0},
    {4, 1, "", 24, 0},
    {4, 2, "Scientific &Units", 0, 0},
    {4, 3, "Trace", 0, 0},
    {4, 4, "", 14, 0},
    {4, 5, "&Copy Window to Clipboard", 0, 0},
    {4, 6, "", 18, 0},
    {4, 7, "Copy &Graph to...", 0, 0},
    {4, 10, "&Enhanced Grid", 0, 0},
    {4, 11, "Paste Image", 0, 0},
    {4, 12, "Copy Graph to Clipboard", 0, 0},
    {4, 13, "Show Graph Key", 0, 0},
    {5, 1, "Edit Title", 0, 0},
    {6, 13, "Show Graph Key", 0, 0},
    {7, 1, "Discrimination Box", 0, 0},
    {7, 2, "&Edit Details", 0, 0},
    {7, 3, "&Remove", 0, 0},
    {7, 5, "Send to &Back", 0, 0},
    {7, 6, "&Hide Information Box", 0, 0},
    {7, 7, "Bring to &Front", 0, 0},
    {8, 1, "Information Box", 0, 0},
    {8, 3, "&Remove Discrimination Box", 0, 0},
    {8, 5, "Send to &Back", 0, 0},
    {8, 6, "&Hide", 0, 0},
    {8, 7, "Bring to &Front", 0, 0},
    {8, 8, "&Properties...", 0, 0},
    {9, 1, "Image Box", 0, 0},
    {9, 5, "&Copy Image to Clipboard", 0, 0},
    {9, 6, "&Remove", 0, 0},
    {9, 7, "&Save Image to File...", 0, 0},
    {9, 8, "&Properties...", 0, 0},
};

} // namespace

// The items whose showing depends on what is under the mouse, beyond the kind and the mode.
bool TPGCurvesForm::PopupItemApplies(int kind, int item) const {
  // Send to back and bring to front, among two or more boxes, unless the box is already there.
  const auto ordered = [item](int index, int count) {
    return count >= 2 && (item == 5 ? index > 0 : index < count - 1);
  };
  switch (kind * 100 + item) {
  case 102: return FGrid->GetCurveKind(FHoveredCurve) != pgdkWithstand;
  case 411: return ClipboardHasPicture();
  case 705:
  case 707: return ordered(FHoveredDiscBox, FDiscBoxes->Count());
  case 803: return FHoveredInfoBox >= 0 && FInfoBoxes->GetInfoBox(FHoveredInfoBox)->Kind == TpgInfoBox::KindDiscrimination;
  case 805:
  case 807: return ordered(FHoveredInfoBox, FInfoBoxes->Count());
  default: return true;
  }
}

void TPGCurvesForm::ShowPopupMenu(int kind, int screenX, int screenY) {
  if (Pan_Setting->isVisible())
    return;
  if (kind == 2 && FHoveredLineKind == 3) {
    FHoveredDiscBox = FHoveredLine - 1;
    FHoveredLine = FHoveredLineKind = 0;
    kind = 7;
  }
  FPopupKind = kind;
  for (QAction *item : PU) {
    item->setVisible(false);
    item->setEnabled(false);
    item->setCheckable(false);
  }
  const bool idle = FPanelState == 0;
  for (const TpgPopupItem &row : PopupItems) {
    if (row.Kind != kind || (row.Modes && !(row.Modes & ModeBit(FMode))) || !PopupItemApplies(kind, row.Item))
      continue;
    QAction *item = PU[size_t(row.Item - 1)];
    item->setText(row.Message ? Msg(8025, row.Message) : QString::fromUtf8(row.Caption));
    if (kind == 1 && row.Item == 1)
      item->setText(StatusPanel0->text());
    if (kind == 1 && row.Item == 5)
      if (TpgInfoBox *box = FGrid->GetCurveInfoBox(FHoveredCurve); box && !box->Shown)
        item->setText(QStringLiteral("&Show Information Box"));
    if (kind == 7 && row.Item == 6 && !FDiscBoxes->GetBox(FHoveredDiscBox)->InfoBox().Shown)
      item->setText(QStringLiteral("&Show Information Box"));
    item->setVisible(true);
    // The background's rescale, add and print wait while a line or a device is changed.
    item->setEnabled(kind != 4 || idle || (row.Item != 1 && row.Item != 4 && row.Item != 6));
  }
  const auto check = [this](int item, bool on) {
    PU[size_t(item - 1)]->setCheckable(true);
    PU[size_t(item - 1)]->setChecked(on);
  };
  if (kind == 1 || kind == 4)
    check(3, actGraphTrace->isChecked());
  if (kind == 1)
    check(9, CurveShown(FHoveredCurve));
  if (kind == 4) {
    check(2, FGrid->AxisUnits != 0);
    check(10, FGrid->GridStyle != 0);
  }
  check(13, LegendShown());
  // Over a curve or a box the first item, naming it, is the default.
  PopupMenu1->setDefaultAction(kind == 1 || kind >= 7 ? PU[0] : nullptr);
  if (screenX >= 0)
    PopupMenu1->popup(QPoint(screenX, screenY));
}

void TPGCurvesForm::PopupItemClick(int item) {
  const int kind = FPopupKind;
  const auto refresh = [this] { Repaint(); };
  // The discrimination box of the box under the mouse, or of the information box under it.
  const auto discBox = [this, kind]() -> int {
    if (kind == 7)
      return FHoveredDiscBox;
    for (int i = 0; FHoveredInfoBox >= 0 && i < FDiscBoxes->Count(); ++i)
      if (&FDiscBoxes->GetBox(i)->InfoBox() == FInfoBoxes->GetBox(FHoveredInfoBox))
        return i;
    return -1;
  };
  switch (item * 10 + kind) {
  case 12: DeleteCurrentLine(); break;
  case 13: EditTextAt(); break;
  case 14: actGraphRescaleExecute(); break;
  case 15: actEditTitle->trigger(); break;
  case 21: StartSettingChange(); break;
  case 22: StartCurrentLineChange(); break;
  case 23:
    if (FHoveredText >= 0) {
      FTexts->Remove(FHoveredText);
      FHoveredText = -1;
      refresh();
    }
    break;
  case 24: miGraphUnits->trigger(); break;
  case 27: ShowSettingPanel(5); break;
  case 31:
    actGraphTrace->setChecked(true);
    FTracePanel->StartTraceOfCurve(CurveTraceIndex(FHoveredCurve, DevicesWithBothCurves()));
    break;
  case 34: actGraphTrace->trigger(); break;
  case 37:
  case 38:
    if (const int index = discBox(); index >= 0) {
      FInfoBoxes->RemoveBox(&FDiscBoxes->GetBox(index)->InfoBox());
      FDiscBoxes->Delete(index);
      FHoveredDiscBox = FHoveredInfoBox = -1;
      refresh();
    }
    break;
  case 51:
    if (TpgInfoBox *box = FGrid->GetCurveInfoBox(FHoveredCurve)) {
      box->Shown = !box->Shown;
      Tim_SetInfoBoxPositionsTimer();
    }
    break;
  case 54: actEditCopyWindowToClipboard->trigger(); break;
  case 57:
    if (FHoveredDiscBox >= 0) {
      FDiscBoxes->MoveToFirst(FHoveredDiscBox);
      refresh();
    }
    break;
  case 58:
    FInfoBoxes->MoveToFirst(FHoveredInfoBox);
    refresh();
    break;
  case 59:
    if (FHoveredImageBox >= 0)
      FImageBoxes->CopyImageToClipboard(FHoveredImageBox);
    break;
  case 61: ShowDeviceResults(); break;
  case 64: actFilePrintExecute(); break;
  case 67:
    if (FHoveredDiscBox >= 0) {
      TpgInfoBox &box = FDiscBoxes->GetBox(FHoveredDiscBox)->InfoBox();
      box.Shown = !box.Shown;
      refresh();
    }
    break;
  case 68:
    if (FHoveredInfoBox >= 0) {
      FInfoBoxes->GetInfoBox(FHoveredInfoBox)->Shown = false;
      refresh();
    }
    break;
  case 69:
    if (FHoveredImageBox >= 0) {
      FImageBoxes->RemoveBox(FImageBoxes->GetBox(FHoveredImageBox));
      FHoveredImageBox = -1;
      refresh();
    }
    break;
  case 71:
    if (FDiagram && FHoveredCurve) {
      const int index = FGrid->GetCurveListIndex(FHoveredCurve);
      if (TpgGraph *graph = CurveGraph(FHoveredCurve))
        FDiagram->FocusElement(tcProtectionDeviceCode, graph->SeqNo, this, true, true);
      else if (FGrid->GetCurveKind(FHoveredCurve) == pgdkMultiStage && FMultiStage)
        FDiagram->FocusElement(tcProtectionDeviceCode, FMultiStage->GetDevice(index)->SeqNo, this, true, true);
      else if (FGrid->GetCurveKind(FHoveredCurve) == pgdkWithstand && FWithstand)
        FDiagram->FocusElement(FWithstand->GetItem(index)->Typecode, FWithstand->GetItem(index)->SeqNo, this, true,
                               true);
    }
    break;
  case 74: actEditCopyGraph->trigger(); break;
  case 77:
    if (FHoveredDiscBox >= 0) {
      FDiscBoxes->MoveToLast(FHoveredDiscBox);
      refresh();
    }
    break;
  case 78:
    FInfoBoxes->MoveToLast(FHoveredInfoBox);
    refresh();
    break;
  case 79:
    if (FHoveredImageBox >= 0)
      FImageBoxes->SaveImageToFile(FHoveredImageBox);
    break;
  case 81: ShowCurveProperties(); break;
  case 88: EditBoxProperties(*FInfoBoxes, FHoveredInfoBox); break;
  case 89: EditBoxProperties(*FImageBoxes, FHoveredImageBox); break;
  case 91:
    SetCurveShown(FHoveredCurve, !CurveShown(FHoveredCurve));
    refresh();
    RefreshGraphKey();
    break;
  case 104: miGraphGrid->trigger(); break;
  case 114: puPasteImageClick(); break;
  case 124: actEditCopyGraphToClipboard->trigger(); break;
  case 134:
  case 136: actShowLegend->trigger(); break;
  default:
    break;
  }
}
