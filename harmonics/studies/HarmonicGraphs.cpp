#include "harmonics/studies/HarmonicGraphs.h"

#include "components/FormStatePersist.h"
#include "components/ToolIcons.h"
#include "components/foundation/ColourConversions.h"
#include "components/listings/StudyResultsHandOver.h"
#include "components/reports/GraphSaveAs.h"
#include "diagram/NetDiagWin.h"
#include "foundation/FormRoutines.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "harmonics/studies/HarmonicGraphLegend.h"
#include "harmonics/studies/HarmonicGraphWorkbook.h"
#include "harmonics/studies/zrHarmonicGraphBox.h"
#include "network/core/SpecialLineDraw.h"
#include "platform/base/Folders.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "studies/StudyTables.h"
#include "studies/reports/BusbarReportRows.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int TextContext = 8024;
constexpr int GroupGap = 3;
constexpr int TransferGroupExtra = 25;

QString Fixed2(double AValue) { return QString::number(AValue, 'f', 2); }

QAction *MakeAction(QWidget *AOwner, const char *AName, const char *ACaption, const char *AHint) {
  auto *action = new QAction(QString::fromUtf8(ACaption), AOwner);
  action->setObjectName(QLatin1String(AName));
  if (AHint) {
    action->setToolTip(QString::fromUtf8(AHint));
    action->setStatusTip(QString::fromUtf8(AHint));
  }
  return action;
}

QLabel *MakeLabel(QWidget *AParent, const char *AName, const QString &AText = {}) {
  auto *label = new QLabel(AText, AParent);
  label->setObjectName(QLatin1String(AName));
  label->setTextFormat(Qt::PlainText);
  return label;
}

QGroupBox *MakeGroup(QWidget *AParent, const char *AName) {
  auto *group = new QGroupBox(AParent);
  group->setObjectName(QLatin1String(AName));
  return group;
}

void SetLabelColour(QLabel &ALabel, const QColor &AColour) {
  QPalette palette = ALabel.palette();
  palette.setColor(QPalette::WindowText, AColour);
  ALabel.setPalette(palette);
}

void SetBackground(QWidget &AWidget, TColor AColour) {
  QPalette palette = AWidget.palette();
  palette.setColor(QPalette::Window, ColourToQColor(AColour));
  AWidget.setPalette(palette);
  AWidget.setAutoFillBackground(true);
}

} // namespace

THGForm::THGForm(TNetDiagWin &AWindow, QWidget *AOwner)
    : QWidget(AOwner, Qt::Window), FWindow(AWindow), FLineDraw(std::make_unique<TSpecialLineDraw>()) {
  setObjectName(QStringLiteral("HGForm"));
  setWindowTitle(QStringLiteral("HGForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(450, 250);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
  resize(900, 600);
  BuildControls();
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
}

THGForm::~THGForm() = default;

void THGForm::BuildControls() {
  BuildToolBar();
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  BuildLegend();
  Panel3 = new QWidget(Panel1);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setAutoFillBackground(true);
  auto *graphLayout = new QVBoxLayout(Panel3);
  graphLayout->setContentsMargins(2, 2, 2, 2);
  auto *client = new QHBoxLayout(Panel1);
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(ScrollBox1);
  client->addWidget(Panel3, 1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  ProgressBar1 = new QProgressBar(StatusBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->hide();
  StatusBar1->addWidget(ProgressBar1, 1);

  auto *frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  frame->addWidget(TBar);
  frame->addWidget(Panel1, 1);
  frame->addWidget(StatusBar1);

  const TColor background = ProgramSettings.GraphBgColour;
  for (QWidget *w : std::initializer_list<QWidget *>{Panel3, Panel4, ScrollBox1->viewport(), Gb_InjBus, Gb_TransBus,
                                                     Gb_HarmNo, Gb_ImpVal, Gb_HarmOff, Gb_Coords})
    SetBackground(*w, background);

  FGraphBox = std::make_unique<TzrHarmonicGraphBox>(Panel3);
  FGraphBox->SetBackgroundColour(background);
  puHideShowLegend = FGraphBox->AddMenuItem(
      QStringLiteral("Hide Legend Panel"), [this] { puHideShowLegendClick(); }, -1);
  puHideShowLegend->setObjectName(QStringLiteral("puHideShowLegend"));
  connect(FGraphBox->PopupMenu(), &QMenu::aboutToShow, this, &THGForm::zrHarmonicGraphBoxPopupMenuPopup);
  FGraphBox->OnMouseOverCurve = [this](TzrHarmonicGraphBox *, const QString &, const QString &, const QString &,
                                       double AHarmonic, double AImpedance) { MouseOverCurve(AHarmonic, AImpedance); };
  FGraphBox->LegendRoutine = [this](QPainter &ACanvas, int AOneColumn, int, bool ABlackAndWhite, double AScale,
                                    const QRect &ARect) {
    PrintLegend(ACanvas, AOneColumn != 0, ARect, AScale, ABlackAndWhite);
  };
}

void THGForm::BuildToolBar() {
  actViewListing = MakeAction(this, "actViewListing", "&View Listing", "View Listing File");
  actExportResults = MakeAction(this, "actExportResults", "&Export Results", "Open Results in Spreadsheet");
  actPrint = MakeAction(this, "actPrint", "&Print", "Print");
  actSaveAsPDF = MakeAction(this, "actSaveAsPDF", "Save as PDF...", "Save Graph as PDF Document");
  actCopyWindowToClipboard = MakeAction(this, "actCopyWindowToClipboard", "Copy Window to Clipboard", nullptr);
  actCopyGraphToClipboard = MakeAction(this, "actCopyGraphToClipboard", "Copy Graph to Clipboard", nullptr);
  actRescale = MakeAction(this, "actRescale", "&Rescale...", "Rescale Harmonic Graph");
  actTrace = MakeAction(this, "actTrace", "&Trace", "Trace a Graph Curve");
  actExit = MakeAction(this, "actExit", "E&xit", "Exit Harmonic Impedance Mode");
  actPrint->setIcon(ToolIcon(QStringLiteral("document-print")));

  TBar = new QToolBar(this);
  TBar->setObjectName(QStringLiteral("TBar"));
  TBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const auto button = [this](const char *AName, QAction *AAction) {
    auto *b = new QToolButton(TBar);
    b->setObjectName(QLatin1String(AName));
    b->setAutoRaise(true);
    if (AAction)
      b->setDefaultAction(AAction);
    TBar->addWidget(b);
    return b;
  };
  button("TBut_ViewListings", actViewListing);
  button("TBut_ExportResults", actExportResults);
  Tbut_ExportImpedance = button("Tbut_ExportImpedance", nullptr);
  Tbut_ExportImpedance->setText(QStringLiteral("Export Impedances"));
  Tbut_ExportImpedance->setToolTip(QStringLiteral("Export Impedances to csv file"));
  Tbut_OpenGraphInExcel = button("Tbut_OpenGraphInExcel", nullptr);
  Tbut_OpenGraphInExcel->setText(QStringLiteral("Open Graph in Excel"));
  Tbut_OpenGraphInExcel->setToolTip(QStringLiteral("Open Graph in Excel"));
  TBar->addSeparator();
  button("TBut_Print", actPrint);
  TBar->addSeparator();
  button("TBut_SaveAsPDF", actSaveAsPDF);
  TBar->addSeparator();
  button("TBut_CopyWindowToClipboard", actCopyWindowToClipboard);
  button("TBut_CopyGraphToClipboard", actCopyGraphToClipboard);
  TBar->addSeparator();
  button("ToolButton3", actRescale);
  button("ToolButton5", actTrace);
  TBar->addSeparator();
  TBut_ImpedanceStudy = button("TBut_ImpedanceStudy", nullptr);
  TBut_ImpedanceStudy->setText(QStringLiteral("Impedance Study"));
  // The button starts a new impedance study as the main window's button does.
  if (QAction *study = FWindow.MainWindow().Command(QStringLiteral("SBut_Impedance"))) {
    TBut_ImpedanceStudy->setToolTip(study->toolTip());
    connect(TBut_ImpedanceStudy, &QToolButton::clicked, study, &QAction::trigger);
  }
  TBar->addSeparator();
  button("TBut_Exit", actExit);

  PuMenu_ExportImpedance = MakeImpedanceExportMenu(this, miImpedanceAngle, miImpedanceMagnitude);
  PuMenu_ExportImpedance->addSeparator();
  miTransferCoefficient = PuMenu_ExportImpedance->addAction(QStringLiteral("Transfer Coeffcients..."));
  miTransferCoefficient->setObjectName(QStringLiteral("miTransferCoefficient"));

  const QString where = QStringLiteral("THGForm");
  connect(actViewListing, &QAction::triggered, this,
          [this, where] { RunCommand(where, [this] { FWindow.ShowStudyListingForm(1); }); });
  connect(actExportResults, &QAction::triggered, this, [this] {
    OpenCsvFile({FNetworkId, FDataStateId, stHarmonicImpedance, FStudySeq, 0}, 1);
  });
  connect(actPrint, &QAction::triggered, this,
          [this, where] { RunCommand(where, [this] { FGraphBox->Print(this); }); });
  connect(actSaveAsPDF, &QAction::triggered, this, [this, where] {
    RunCommand(where, [this] { SaveGraphAsPdf(*this, GraphKind, true, FGraphBox->StudyTitle()); });
  });
  connect(actCopyWindowToClipboard, &QAction::triggered, this, [] { PressAltPrintScreen(); });
  connect(actCopyGraphToClipboard, &QAction::triggered, this,
          [this, where] { RunCommand(where, [this] { CopyGraphToClipboard(*this, GraphKind, true); }); });
  connect(actRescale, &QAction::triggered, this, [this] { FGraphBox->Rescale(); });
  connect(actTrace, &QAction::triggered, this, [this] {
    FGraphBox->Item_Trace->toggle();
    FGraphBox->ToggleTrace();
  });
  connect(actExit, &QAction::triggered, this, &THGForm::actExitExecute);
  connect(Tbut_ExportImpedance, &QToolButton::clicked, this, &THGForm::Tbut_ExportImpedanceClick);
  connect(Tbut_OpenGraphInExcel, &QToolButton::clicked, this, &THGForm::Tbut_OpenGraphInExcelClick);
  connect(miImpedanceAngle, &QAction::triggered, this, &THGForm::miImpedanceAngleClick);
  connect(miImpedanceMagnitude, &QAction::triggered, this, &THGForm::miImpedanceMagnitudeClick);
  connect(miTransferCoefficient, &QAction::triggered, this, &THGForm::miTransferCoefficientClick);
}

void THGForm::BuildLegend() {
  ScrollBox1 = new QScrollArea(Panel1);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setFixedWidth(190);
  Panel4 = new QWidget;
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto *column = new QVBoxLayout(Panel4);
  column->setContentsMargins(3, 3, 3, GroupGap);
  column->setSpacing(GroupGap);

  Gb_InjBus = MakeGroup(Panel4, "Gb_InjBus");
  Label_InjBus_val = MakeLabel(Gb_InjBus, "Label_InjBus_val");
  (new QVBoxLayout(Gb_InjBus))->addWidget(Label_InjBus_val);
  SetLabelColour(*Label_InjBus_val, QColor(0x80, 0, 0));

  Gb_TransBus = MakeGroup(Panel4, "Gb_TransBus");
  // The group is sized by hand to its labels: one label height and a pixel each, and 25 for
  // its title and edges.
  auto *transfers = new QVBoxLayout(Gb_TransBus);
  transfers->setContentsMargins(9, 0, 9, 0);
  transfers->setSpacing(1);
  for (int k = 0; k < TransferLabels; ++k) {
    QLabel *label = MakeLabel(Gb_TransBus, "");
    label->setObjectName(QStringLiteral("Label_TransBus%1_val").arg(k + 1));
    SetLabelColour(*label, Qt::blue);
    transfers->addWidget(label);
    Label_TransBus_val[size_t(k)] = label;
  }
  transfers->addStretch(1);

  const auto pairGroup = [this](const char *AGroup, QLabel *&AMin, const char *AMinName, QLabel *&AMinVal,
                                const char *AMinValName, QLabel *&AMax, const char *AMaxName, QLabel *&AMaxVal,
                                const char *AMaxValName) {
    QGroupBox *group = MakeGroup(Panel4, AGroup);
    auto *grid = new QGridLayout(group);
    AMin = MakeLabel(group, AMinName);
    AMinVal = MakeLabel(group, AMinValName);
    AMax = MakeLabel(group, AMaxName);
    AMaxVal = MakeLabel(group, AMaxValName);
    grid->addWidget(AMin, 0, 0);
    grid->addWidget(AMinVal, 0, 1);
    grid->addWidget(AMax, 1, 0);
    grid->addWidget(AMaxVal, 1, 1);
    return group;
  };
  Gb_HarmNo = pairGroup("Gb_HarmNo", Label_MinHarm, "Label_MinHarm", Label_MinHarm_val, "Label_MinHarm_val",
                        Label_MaxHarm, "Label_MaxHarm", Label_MaxHarm_val, "Label_MaxHarm_val");
  Gb_ImpVal = pairGroup("Gb_ImpVal", Label_MinImp, "Label_MinImp", Label_MinImp_val, "Label_MinImp_val", Label_MaxImp,
                        "Label_MaxImp", Label_MaxImp_val, "Label_MaxImp_val");
  Gb_Coords = pairGroup("Gb_Coords", Label_X, "Label_X", Label_X_val, "Label_X_val", Label_Y, "Label_Y", Label_Y_val,
                        "Label_Y_val");
  Label_X->setText(QStringLiteral("X:"));
  Label_Y->setText(QStringLiteral("Y:"));
  Gb_HarmOff = MakeGroup(Panel4, "Gb_HarmOff");
  Label_HarmOff_val = MakeLabel(Gb_HarmOff, "Label_HarmOff_val");
  (new QVBoxLayout(Gb_HarmOff))->addWidget(Label_HarmOff_val);

  for (QWidget *group :
       std::initializer_list<QWidget *>{Gb_InjBus, Gb_TransBus, Gb_HarmNo, Gb_ImpVal, Gb_HarmOff, Gb_Coords})
    column->addWidget(group);
  column->addStretch(1);
  ScrollBox1->setWidget(Panel4);
}

void THGForm::LoadGraphs(TDataSet &ASummary, int AOutputUnits, double AHarmonicOffset) {
  const bool perUnit = AOutputUnits == 1;
  const QString heading = GetMessageText(5, TextContext, perUnit ? 18 : 20);
  FUnitText = perUnit ? QStringLiteral("pu") : QStringLiteral("ohms");
  Label_X_val->clear();
  Label_Y_val->clear();
  Label_X->setText(QStringLiteral("Harmonic:"));
  Label_Y->setText(QStringLiteral("Impedance:"));
  Gb_InjBus->setTitle(QStringLiteral("Injection Busbar"));
  Gb_TransBus->setTitle(QStringLiteral("Transfer Busbars"));
  Gb_HarmNo->setTitle(GetMessageText(5, TextContext, 17));
  Gb_ImpVal->setTitle(heading);
  Gb_HarmOff->setTitle(QStringLiteral("Harmonic Offset (%)"));
  for (QLabel *label : {Label_MinHarm, Label_MinImp})
    label->setText(QStringLiteral("Minimum:"));
  for (QLabel *label : {Label_MaxHarm, Label_MaxImp})
    label->setText(QStringLiteral("Maximum:"));

  ReadSummaryResults(ASummary);
  Label_MinHarm_val->setText(Fixed2(FHarmonicMin));
  Label_MaxHarm_val->setText(Fixed2(FHarmonicMax));
  Label_MinImp_val->setText(Fixed2(FImpedanceMin));
  Label_MaxImp_val->setText(Fixed2(FImpedanceMax));
  Label_HarmOff_val->setText(Fixed2(AHarmonicOffset));

  const int n = int(FCurves.Harmonics.size());
  FGraphBox->SetupGraph(FNetworkId, FDataStateId, FCurveCount, n, FCurves.Harmonics.data(), FWindow.LookupStudyTitle(),
                        heading);
  FGraphBox->AddImpedance(FCurves.Injection.Name, FCurves.Injection.Pairs.data());
  for (const THarmImpedanceCurve &curve : FCurves.Transfers)
    FGraphBox->AddImpedance(curve.Name, curve.Pairs.data());
  FGraphBox->FinishCurves();

  Label_InjBus_val->setText(FCurves.Injection.Name);
  SetLabelColour(*Label_InjBus_val, ColourToQColor(FGraphBox->CurveColour(1)));
  for (int k = 0; k < TransferLabels; ++k) {
    QLabel *label = Label_TransBus_val[size_t(k)];
    const bool used = k < int(FCurves.Transfers.size());
    label->setVisible(used);
    if (used) {
      label->setText(FCurves.Transfers[size_t(k)].Name);
      SetLabelColour(*label, ColourToQColor(FGraphBox->CurveColour(k + 2)));
    }
  }
  LayoutLegend();
}

void THGForm::ReadSummaryResults(TDataSet &ASummary) {
  FNetworkId = FWindow.NetworkID();
  FDataStateId = FWindow.DataStateID();
  FStudySeq = FWindow.ShownStudySeq();
  const int n = ASummary.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  FHarmonicMin = float(ASummary.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
  FHarmonicMax = float(ASummary.FieldByName(QStringLiteral("REALVAL2")).AsFloat());
  FImpedanceMin = float(ASummary.FieldByName(QStringLiteral("REALVAL3")).AsFloat());
  FImpedanceMax = float(ASummary.FieldByName(QStringLiteral("REALVAL4")).AsFloat());
  FCurves = ReadImpedanceCurvesFromBlob(ASummary.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), n);
  FCurveCount = int(FCurves.Transfers.size()) + 1;
}

void THGForm::LayoutLegend() {
  const int transfers = int(FCurves.Transfers.size());
  Gb_TransBus->setFixedHeight((Label_TransBus_val[0]->sizeHint().height() + 1) * transfers + TransferGroupExtra);
}

void THGForm::MouseOverCurve(double AHarmonic, double AImpedance) {
  const bool on = AHarmonic != -1 && AImpedance != -1;
  Label_X_val->setText(on ? FormatHashTwoDecimals(AHarmonic) : QString());
  Label_Y_val->setText(on ? FormatHashTwoDecimals(AImpedance) : QString());
}

void THGForm::zrHarmonicGraphBoxPopupMenuPopup() {
  puHideShowLegend->setText(ScrollBox1->isVisible() ? QStringLiteral("Hide Legend Panel")
                                                    : QStringLiteral("Show Legend Panel"));
}

void THGForm::puHideShowLegendClick() { ScrollBox1->setVisible(!ScrollBox1->isVisible()); }

void THGForm::actExitExecute() { FWindow.ClearDiagramResults(true); }

void THGForm::RunCommand(const QString &AWhere, const std::function<void()> &ACommand) {
  try {
    ACommand();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(AWhere, QString(), MessageOf(e));
  }
}

// --- Exports ---

bool THGForm::LoadBusbarImpedances() {
  if (!FBusbars) {
    auto busbars = std::make_unique<TBusHarmImpedanceColl>(int(FCurves.Harmonics.size()));
    busbars->Load(FNetworkId, FDataStateId, FStudySeq, ProgressBar1);
    FBusbars = std::move(busbars);
  }
  if (FBusbars->Count() > 0)
    return true;
  ShowInfoMessage(
      QStringLiteral("The busbar harmonic impedances are not available. Please rerun the impedance study."));
  return false;
}

std::optional<float> THGForm::TransferCoefficientValue(const TImpedancePair &APair, int APoint) const {
  const std::vector<TImpedancePair> &injection = FCurves.Injection.Pairs;
  if (APoint < 0 || APoint >= int(injection.size()) || injection[size_t(APoint)].Magnitude == 0)
    return std::nullopt;
  return float(APair.Magnitude / injection[size_t(APoint)].Magnitude);
}

void THGForm::ExportCsv(const QString &ADefaultFileName, const TBusHarmImpedanceColl::TPointValue &AValue) {
  RunCommand(QStringLiteral("THGForm.ExportCsv"), [&] {
    if (LoadBusbarImpedances())
      FBusbars->ExportCsv(ADefaultFileName, ProgressBar1, AValue);
  });
}

void THGForm::WriteCsv(const QString &AFileName, const TBusHarmImpedanceColl::TPointValue &AValue) {
  FBusbars->WriteCsv(AFileName, ProgressBar1, AValue);
}

void THGForm::Tbut_ExportImpedanceClick() { PopupMenuBelowControl(*PuMenu_ExportImpedance, *Tbut_ExportImpedance); }

void THGForm::miImpedanceAngleClick() { ExportCsv(QStringLiteral("ImpedanceAngle"), HarmonicCsvAngle); }

void THGForm::miImpedanceMagnitudeClick() { ExportCsv(QStringLiteral("ImpedanceMagnitude"), HarmonicCsvMagnitude); }

void THGForm::miTransferCoefficientClick() {
  ExportCsv(QStringLiteral("TransferCoefficient"),
            [this](const TImpedancePair &APair, int APoint) { return TransferCoefficientValue(APair, APoint); });
}

QStringList THGForm::ComsFileLines() const {
  const TKavroInfo &info = FWindow.MainWindow().GetKavroInfo();
  QStringList transfers;
  for (const THarmImpedanceCurve &curve : FCurves.Transfers)
    transfers << curve.Name.trimmed();
  return {
      QStringLiteral("Database Name:,") + ProgramSettings.NetworkDB.Text() + QStringLiteral(" (") +
          ProgramSettings.NetDBPath.Text() + QLatin1Char(')'),
      QStringLiteral("Version Information:,KAVRO Impedance Module by Quarnel. KAVRO Version: ") + info.VersionNumber() +
          QStringLiteral(" Impedance Version: ") + info.VersionNumbers().Cassomer,
      QStringLiteral("Date Information:,") + StudyReportHeaderLines(FWindow).value(0),
      QStringLiteral("Network Name:,") + FWindow.NetworkName(),
      QStringLiteral("Data State Name:,") + FWindow.DataStateName(),
      QStringLiteral("Study Name:,") + FWindow.StudyTitle(),
      QStringLiteral("Injection Busbar:,") + FCurves.Injection.Name,
      QStringLiteral("Transfer Busbars:,") + transfers.join(QLatin1Char(',')),
      QStringLiteral("Units:,") + FUnitText,
  };
}

void THGForm::Tbut_OpenGraphInExcelClick() {
  RunCommand(QStringLiteral("THGForm.OpenGraphInExcel"), [this] {
    if (!LoadBusbarImpedances())
      return;
    TMainAppWin &main = FWindow.MainWindow();
    bool goAhead = false, askAfterRun = false;
    CheckExcelReportRequirements(main.ExcelReportState, 12, goAhead, askAfterRun);
    if (!goAhead)
      return;
    const QString folder = main.GetWindowsInfo().TempFolder();
    Folders::EnsurePrivateFolder(folder);
    WriteCsv(folder + HarmonicGraphFiles[0], HarmonicCsvMagnitude);
    WriteCsv(folder + HarmonicGraphFiles[1], HarmonicCsvAngle);
    WriteCsv(folder + HarmonicGraphFiles[2],
             [this](const TImpedancePair &APair, int APoint) { return TransferCoefficientValue(APair, APoint); });
    WriteHarmonicGraphComsFile(folder + HarmonicGraphFiles[3], ComsFileLines());
    RunHarmonicGraphWorkbook(askAfterRun, main.ExcelReportState);
  });
}

// --- The printed legend ---

void THGForm::PrintLegend(QPainter &ACanvas, bool AOneColumn, const QRect &ARect, double AScale, bool ABlackAndWhite) {
  if (FCurveCount < 1 || !FGraphBox->GetCurve(1))
    return;
  THarmonicLegendPainter legend(ACanvas, ARect, AOneColumn, AScale, ABlackAndWhite, *FLineDraw);
  int y = ARect.top() + legend.L;
  legend.Text(legend.X, y, Gb_InjBus->title());
  legend.SampleLine(y + legend.L + legend.Hh / 2, legend.X + legend.M, ARect.left() + legend.M,
                    FGraphBox->CurveColour(1), GraphRound(2 * AScale));
  legend.Text(legend.ValueX(), y + legend.L, Label_InjBus_val->text());
  legend.Text(legend.X, y + 2 * legend.L, Gb_TransBus->title());
  int next = y + 3 * legend.L;
  for (int k = 2; k <= FCurveCount; ++k) {
    const ThgGraph *graph = FGraphBox->GetCurve(k);
    legend.SampleLine(next + legend.Hh / 2, legend.X + legend.M, ARect.left() + legend.M, FGraphBox->CurveColour(k),
                      GraphRound(k * AScale * 2));
    if (graph)
      legend.Text(legend.ValueX(), next, Label_TransBus_val[size_t(k - 2)]->text());
    next += legend.Hh;
  }
  legend.SecondBlock(next + legend.L, y);
  legend.Line(QStringLiteral("Minimum Harmonic Number:"), Label_MinHarm_val->text());
  legend.Line(QStringLiteral("Maximum Harmonic Number:"), Label_MaxHarm_val->text());
  legend.Line(QStringLiteral("Minimum Impedance Value:"), Label_MinImp_val->text());
  legend.Line(QStringLiteral("Maximum Impedance Value:"), Label_MaxImp_val->text());
  legend.Line(Gb_HarmOff->title(), Label_HarmOff_val->text());
}

// The close box only hides the window; the diagram window's close at the end of the
// results display frees it.
void THGForm::closeEvent(QCloseEvent *AEvent) {
  if (AEvent->spontaneous()) {
    AEvent->ignore();
    hide();
    return;
  }
  if (FWindow.isEnabled())
    FWindow.setFocus();
  QWidget::closeEvent(AEvent);
}

// --- The entry ---

QMenu *MakeImpedanceExportMenu(QWidget *AOwner, QAction *&AAngle, QAction *&AMagnitude) {
  auto *menu = new QMenu(AOwner);
  menu->setObjectName(QStringLiteral("PuMenu_ExportImpedance"));
  AAngle = menu->addAction(QStringLiteral("Impedance Angles..."));
  AAngle->setObjectName(QStringLiteral("miImpedanceAngle"));
  AMagnitude = menu->addAction(QStringLiteral("Impedance Magnitudes..."));
  AMagnitude->setObjectName(QStringLiteral("miImpedanceMagnitude"));
  return menu;
}

THGForm *ShowHarmonicImpedanceGraphs(TNetDiagWin &AWindow, int AOutputUnits, double AHarmonicOffset) {
  auto form = std::make_unique<THGForm>(AWindow, &AWindow);
  try {
    form->setWindowTitle(QStringLiteral("Harmonic Impedance Study: ") + AWindow.LookupStudyTitle());
    TTable summary(QString(WorkingDBAlias), AWindow.GetSRTableName());
    summary.SetReadOnly(true);
    summary.Open();
    if (!summary.FindKey(
            {AWindow.NetworkID(), AWindow.DataStateID(), stHarmonicImpedance, AWindow.ShownStudySeq(), 0, 0}))
      throw EHarmImpedanceBlob(QStringLiteral("The summary results of the harmonic impedance study cannot be found."));
    form->LoadGraphs(summary, AOutputUnits, AHarmonicOffset);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowHarmonicImpedanceGraphs"), QString(), MessageOf(e));
    return nullptr;
  }
  form->show();
  return form.release();
}
