#include "harmonics/studies/G5_4_BaseForm.h"

#include "components/reports/FrmPrinter.h"
#include "harmonics/studies/G5_4_Print.h"

#include "diagram/DataChangeInfo.h"
#include "diagram/NetDiagStudyWindow.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "office/MSWord.h"
#include "components/viewers/FrmHelpMemo.h"
#include "harmonics/studies/G54LimitTables.h"
#include "harmonics/studies/ElementRating.h"
#include "harmonics/studies/G54ResultTable.h"
#include "harmonics/studies/InjectionControl.h"
#include "netdb/WorkingSet.h"
#include "network/StudyData.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"

#include <QAction>
#include <QStyle>
#include <QTextEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The results table's hidden state and heights, kept from window to window during the run.
struct TResultsPanelMemory {
  bool HiddenAtClose = false;
  int Height = 0;
  int SecondHeight = 0;
};
TResultsPanelMemory &PanelMemory() {
  static TResultsPanelMemory memory;
  return memory;
}

TNetDiagWin &DiagramOwner(QWidget *owner) {
  auto *window = dynamic_cast<TNetDiagWin *>(owner);
  if (!window)
    throw EG5_4_BaseForm(QStringLiteral("TG5_4_BaseForm.Create: AOwner must be a TNetDiagWin."));
  return *window;
}

QLabel *MessageLabel(QWidget *parent, const char *name) {
  auto *label = new QLabel(QStringLiteral("G5/4 does not specify limits..."), parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QString Fixed40(const QString &text) { return text.left(40).leftJustified(40, QLatin1Char(' ')); }

} // namespace

TG5_4_BaseForm::TG5_4_BaseForm(QWidget *AOwner)
    : QWidget(&DiagramOwner(AOwner), Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint),
      FWindow(*dynamic_cast<TNetDiagWin *>(AOwner)) {
  setObjectName(QStringLiteral("G5_4_BaseForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  BuildControls();
  FVersionText = TKavroInfo(true).VersionNumber();
  FNetworkId = FWindow.NetworkID();
  FStateId = FWindow.DataStateID();
  FStudySeq = FWindow.ShownStudySeq();
  FStudyTitle = FWindow.LookupStudyTitle();
  FListing = std::make_unique<TG54Listing>([this](int page) { return HeaderLines(page); });
  FControl = std::make_unique<TInjectionControl>(FWindow, [this] { HarmonicChanged(); });
  if (PanelMemory().HiddenAtClose)
    But_ToggleResultsClick();
}

TG5_4_BaseForm::~TG5_4_BaseForm() = default;

void TG5_4_BaseForm::BuildControls() {
  TBar_G5_4 = new QToolBar(this);
  TBar_G5_4->setObjectName(QStringLiteral("TBar_G5_4"));
  const auto action = [this](QAction *&a, const char *name, const char *hint) {
    a = TBar_G5_4->addAction(QLatin1String(hint));
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QLatin1String(hint));
  };
  action(TBut_First, "TBut_First", "Goto First Harmonic Order");
  action(TBut_Previous, "TBut_Previous", "Goto Previous Harmonic Order");
  action(TBut_Next, "TBut_Next", "Goto Next Harmonic Order");
  action(TBut_Last, "TBut_Last", "Goto Last Harmonic Order");
  Lab_HarmonicOrder = new QLabel(QStringLiteral(" Harmonic Order: %f of 50 "), TBar_G5_4);
  Lab_HarmonicOrder->setObjectName(QStringLiteral("Lab_HarmonicOrder"));
  TBar_G5_4->addWidget(Lab_HarmonicOrder);
  TBar_G5_4->addSeparator();
  action(TBut_ViewListings, "TBut_ViewListings", "View Listing");
  action(TBut_ExportResults, "TBut_ExportResults", "Open Result File in Spreadsheet");
  action(Tbut_Word, "Tbut_Word", "Publish all result tables in Microsoft Word");
  TBar_G5_4->addSeparator();
  action(TBut_Print, "TBut_Print", "Print Displayed Results Page");
  action(actPrintPreview, "actPrintPreview", "Print Preview Displayed Results Page");
  actPrintPreview->setText(QStringLiteral("Print Pre&view"));
  action(actSelectPrinter, "actSelectPrinter", "Select Printer");
  actSelectPrinter->setText(QStringLiteral("&Select Printer"));
  TBar_G5_4->addSeparator();
  action(Tbut_G54Study, "Tbut_G54Study", "G5/4");
  // It does what the main window's G5/4 button does, with its hint.
  QPointer<QAction> mainG54 = FWindow.window()->findChild<QAction *>(QStringLiteral("SBut_G54"));
  if (mainG54) {
    Tbut_G54Study->setToolTip(mainG54->toolTip());
    Tbut_G54Study->setIcon(mainG54->icon());
    connect(Tbut_G54Study, &QAction::triggered, this, [mainG54] {
      if (mainG54)
        mainG54->trigger();
    });
  } else
    Tbut_G54Study->setEnabled(false);
  TBar_G5_4->addSeparator();
  action(TBut_Exit_G5_4, "TBut_Exit_G5_4", "Exit G5/4 Calculation Mode");
  // Word publication is enabled by the stages that have a template, where the document writer
  // is there. The preview goes with the print: a stage without a table to print disables both.
  Tbut_Word->setEnabled(false);
  connect(TBut_Print, &QAction::enabledChanged, actPrintPreview, &QAction::setEnabled);

  Pnl_StageHeader = new QWidget(this);
  Pnl_StageHeader->setObjectName(QStringLiteral("Pnl_StageHeader"));
  Pnl_StageHeader->setAutoFillBackground(true);
  Pnl_StageHeader->setBackgroundRole(QPalette::Highlight);
  Lab_Title = new QLabel(QStringLiteral("G5/4 Stage %d Results"), Pnl_StageHeader);
  Lab_Title->setObjectName(QStringLiteral("Lab_Title"));
  Lab_Title->setAlignment(Qt::AlignCenter);
  Lab_PCCLocation = new QLabel(QStringLiteral(" PCC: %s (%skV)"), Pnl_StageHeader);
  Lab_PCCLocation->setObjectName(QStringLiteral("Lab_PCCLocation"));
  Img_Help = new QLabel(Pnl_StageHeader);
  Img_Help->setObjectName(QStringLiteral("Img_Help"));
  Img_Help->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(20, 20));
  Img_Help->setToolTip(QStringLiteral("Show G5/4 Help Window"));
  Img_Help->setCursor(Qt::PointingHandCursor);
  Img_Help->installEventFilter(this);
  auto *header = new QVBoxLayout(Pnl_StageHeader);
  auto *titleRow = new QHBoxLayout;
  titleRow->addWidget(Lab_Title, 1);
  titleRow->addWidget(Img_Help);
  header->addLayout(titleRow);
  header->addWidget(Lab_PCCLocation);

  // The notes the help picture shows.
  HelpWindow = new TFrm_HelpMemo(this);
  HelpWindow->Prepare(QStringLiteral("G5/4 Help"), QStringLiteral("General Notes"), true, 336, 100);
  HelpWindow->Re_Info()->append(QStringLiteral("A red font colour indicates a value which exceeds its limit."));
  HelpWindow->Re_Info()->append(QStringLiteral(
      "A bold font style indicates a value which exceeds its original limit, but falls within the revised limit. The "
      "revised limit is determined with respect to the actual fault level."));
  HelpWindow->SetTextStyle(QStringLiteral("bold"), TFrm_HelpMemo::fsBold);
  HelpWindow->SetTextColour(QStringLiteral("red"), Qt::red);

  Pnl_TableContainer = new QWidget(this);
  Pnl_TableContainer->setObjectName(QStringLiteral("Pnl_TableContainer"));
  PCtrl_TableContainer = new QTabWidget(Pnl_TableContainer);
  PCtrl_TableContainer->setObjectName(QStringLiteral("PCtrl_TableContainer"));
  auto *tables = new QVBoxLayout(Pnl_TableContainer);
  tables->setContentsMargins(0, 0, 0, 0);
  tables->addWidget(PCtrl_TableContainer);

  Pnl_Messages = new QWidget(this);
  Pnl_Messages->setObjectName(QStringLiteral("Pnl_Messages"));
  new QVBoxLayout(Pnl_Messages);
  Pnl_Messages->layout()->setContentsMargins(0, 0, 0, 0);
  Lab_CurrAssessVoltage = MessageLabel(this, "Lab_CurrAssessVoltage");
  Lab_MeasVoltage = MessageLabel(this, "Lab_MeasVoltage");
  Lab_VoltAssessVoltage = MessageLabel(this, "Lab_VoltAssessVoltage");
  for (QLabel *label : {Lab_CurrAssessVoltage, Lab_MeasVoltage, Lab_VoltAssessVoltage})
    label->hide();

  Pnl_Controls = new QWidget(this);
  Pnl_Controls->setObjectName(QStringLiteral("Pnl_Controls"));
  PBar = new QProgressBar(Pnl_Controls);
  PBar->setObjectName(QStringLiteral("PBar"));
  PBar->hide();
  But_ToggleResults = new QPushButton(QStringLiteral("Hide Results Table"), Pnl_Controls);
  But_ToggleResults->setObjectName(QStringLiteral("But_ToggleResults"));
  But_ToggleResults->setToolTip(QStringLiteral("Hide G5/4 Results Table"));
  But_Close = new QPushButton(QStringLiteral("Close"), Pnl_Controls);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  auto *controls = new QHBoxLayout(Pnl_Controls);
  controls->addWidget(PBar, 1);
  controls->addStretch(0);
  controls->addWidget(But_ToggleResults);
  controls->addWidget(But_Close);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(TBar_G5_4);
  layout->addWidget(Pnl_StageHeader);
  layout->addWidget(Pnl_TableContainer, 1);
  layout->addWidget(Pnl_Messages);
  layout->addWidget(Pnl_Controls);
  resize(560, 600);

  connect(TBut_First, &QAction::triggered, this, [this] { FControl->First(); });
  connect(TBut_Previous, &QAction::triggered, this, [this] { FControl->Previous(); });
  connect(TBut_Next, &QAction::triggered, this, [this] { FControl->Next(); });
  connect(TBut_Last, &QAction::triggered, this, [this] { FControl->Last(); });
  connect(TBut_ViewListings, &QAction::triggered, this, &TG5_4_BaseForm::TBut_ViewListingsClick);
  connect(TBut_ExportResults, &QAction::triggered, this, &TG5_4_BaseForm::TBut_ExportResultsClick);
  connect(TBut_Exit_G5_4, &QAction::triggered, this, &TG5_4_BaseForm::TBut_Exit_G5_4Click);
  connect(Tbut_Word, &QAction::triggered, this, &TG5_4_BaseForm::Tbut_WordClick);
  connect(TBut_Print, &QAction::triggered, this, &TG5_4_BaseForm::TBut_PrintClick);
  connect(actPrintPreview, &QAction::triggered, this, &TG5_4_BaseForm::actPrintPreviewExecute);
  connect(actSelectPrinter, &QAction::triggered, this, &TG5_4_BaseForm::actSelectPrinterExecute);
  connect(But_ToggleResults, &QPushButton::clicked, this, &TG5_4_BaseForm::But_ToggleResultsClick);
  connect(But_Close, &QPushButton::clicked, this, &QWidget::close);
}

QWidget *TG5_4_BaseForm::AddPage(const QString &caption) {
  auto *page = new QWidget(PCtrl_TableContainer);
  new QVBoxLayout(page);
  PCtrl_TableContainer->addTab(page, caption);
  return page;
}

void TG5_4_BaseForm::ShowMessageOnPage(QLabel &label, QWidget &page, const QString &text) {
  label.setParent(&page);
  label.setText(text);
  page.layout()->addWidget(&label);
  label.show();
}

void TG5_4_BaseForm::LoadWindow() { LoadPCCDetails(); }

void TG5_4_BaseForm::SetStageTitle(int stage) {
  const QString title = QStringLiteral("G5/4 Stage %1 Results").arg(stage);
  Lab_Title->setText(title);
  setWindowTitle(title);
}

void TG5_4_BaseForm::FinishLoading() {
  Tbut_Word->setEnabled(WordIsInstalled() && !WordTemplateName().isEmpty());
  WriteListing();
  WriteResultFile();
  FControl->First();
  FControl->Next();
  FControl->Previous();
}

void TG5_4_BaseForm::HarmonicChanged() {
  Lab_HarmonicOrder->setText(QStringLiteral(" Harmonic Order: %1 of 50 ").arg(FloatToGeneral5(FControl->GetHarmonicOrder())));
}

void TG5_4_BaseForm::LoadPCCDetails() {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (!ss.FindKey({FNetworkId, FStateId, stG54, FStudySeq}))
    throw EG5_4_BaseForm(QStringLiteral("LoadPCCDetails: Unable to locate SS record."));
  const TG54Settings s = ReadG54Settings(ss);
  FPccTypeCode = s.PccTypeCode;
  FPccSeqNo = s.PccSeqNo;
  FPccBusbar = s.PccBusbar;
}

void TG5_4_BaseForm::LoadTotalRating() {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (ss.FindKey({FNetworkId, FStateId, stG54, FStudySeq}))
    FTotalRating = ReadG54Settings(ss).TotalRating;
}

QString TG5_4_BaseForm::LoadPCCConnectionKind() {
  if (BaseTypecode(FPccTypeCode, true) == tcSynchronousMachine) {
    TQuery_ED query(FNetworkId, FStateId, false);
    query.LocateElement(tcSynchronousMachine, FPccSeqNo);
    if (query.ElementFound())
      return query.TypecodeAsString();
  }
  return ElementTypeName(BaseTypecode(FPccTypeCode, true), 0);
}

float TG5_4_BaseForm::LoadPCCFaultLevel() {
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, FNetworkId, FStateId));
  er.SetReadOnly(true);
  er.Open();
  if (!er.FindKey({FNetworkId, FStateId, stLoadflow, 0, 0, tcBusbar, FPccBusbar, 0, 0}))
    throw EG5_4_BaseForm(QStringLiteral("Unable to locate ER table record for PCC Busbar"));
  return ReadBusbarFaultLevel(er);
}

void TG5_4_BaseForm::LoadLimitTable(int tableId, TG54ResultTable &table, float kv) {
  if (tableId == 7 && !Stage1LimitsApply(kv))
    return;
  const std::vector<TG54LimitRow> rows = ReadG54LimitTable(GetConfigurationFolder(), tableId);
  const int column = LimitColumn(tableId, kv);
  const int first = table.HeadingRows();
  for (size_t r = 0; r < rows.size() && first + int(r) < table.rowCount(); ++r) {
    table.SetCellText(0, first + int(r), rows[r].OrderMagnitude);
    table.SetCellText(1, first + int(r), QString::number(column == 2 ? rows[r].Limit2 : rows[r].Limit1, 'f', 1));
  }
}

int TG5_4_BaseForm::FindOrderRow(const TG54ResultTable &table, double order) { return table.FindOrderRow(order); }

QStringList TG5_4_BaseForm::HeaderLines(std::optional<int> page) const {
  QString first = QStringLiteral("KAVRO G5/4 Module by Quarnel. KAVRO Version: %1. G5/4 Version: %2.")
                      .arg(FVersionText, QLatin1String(G54Version));
  first += page ? QString(31, QLatin1Char(' ')) + QStringLiteral("Page %1").arg(*page) : QString(30, QLatin1Char(' '));
  return {first,
          QStringLiteral("Listing produced on ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
              QStringLiteral(" by ") + FUserId + QStringLiteral(" from data set up on ") + FChangeDate +
              QStringLiteral(" by ") + FChangeUser,
          QString(),
          QStringLiteral("Network Name    : ") + FNetworkName,
          QStringLiteral("Data State Name : ") + FDataStateName,
          QStringLiteral("Study Name      : ") + FStudyTitle};
}

void TG5_4_BaseForm::AddListingPageHeader() { FListing->AddPageHeader(); }

void TG5_4_BaseForm::AddListingLine(const QString &line, const QStringList &sectionHead) {
  if (FListing->Add(line))
    for (const QString &head : sectionHead)
      FListing->Add(head);
}

int TG5_4_BaseForm::PadListingPage() { return FListing->PadPage(); }

void TG5_4_BaseForm::WriteListing() {
  FListing = std::make_unique<TG54Listing>([this](int page) { return HeaderLines(page); });
  FUserId = CurrentUserId().left(12).trimmed();
  if (const TDataChangeInfo *info = FWindow.DataChangeInfo()) {
    FChangeUser = info->ChangeId();
    FChangeDate = info->ChangeDateText();
  }
  FNetworkName = Fixed40(FWindow.NetworkName());
  FDataStateName = Fixed40(FWindow.DataStateName());
}

void TG5_4_BaseForm::WriteSources() {
  const QString heading = QStringLiteral("No. Device                                    ID            Scaling      Base  "
                                         "Description                               Rating (A)");
  const QString second = QString(60, QLatin1Char(' ')) + QStringLiteral("Factor");
  for (const QString &line : {QString(), G54Hyphens(38), QStringLiteral("HARMONIC CURRENTS FOR NON-LINEAR LOADS"), G54Hyphens(131),
                              heading, second.leftJustified(131, QLatin1Char(' ')), G54Hyphens(131)})
    AddListingLine(line);
  TNetDiagStudyWindow studyWindow(FWindow);
  TInjSrcColl sources(studyWindow);
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  ss.SetReadOnly(true);
  ss.Open();
  if (ss.FindKey({FNetworkId, FStateId, stG54, FStudySeq}))
    sources.LoadFromRecord(ss, false);
  TElementRating rating(FNetworkId, FStateId);
  const auto text = [](int n) { return GetMessageText(5, 8026, n); };
  for (int i = 0; i < sources.Count(); ++i) {
    const TInjSourceRec &s = sources.GetItem(i);
    QString factor = QStringLiteral("Unknown scaling factor"), base = QStringLiteral("Unknown base");
    if (s.FormFlag == 0) {
      factor = FloatToGeneral5(s.Value) + QLatin1Char(' ') + text(4);
      base = text(5);
    } else if (s.FormFlag == 1) {
      factor = FloatToGeneral5(s.Setting) + QLatin1Char(' ') + text(5);
      base = text(4);
    }
    QString amperes;
    try {
      amperes = FloatToGeneral5(rating.GetRating(s.TypeCode, s.SeqNo));
    } catch (const std::exception &e) {
      amperes = MessageOf(e);
    }
    AddListingLine(QStringLiteral("%1  %2  %3  %4  %5    %6  %7")
                       .arg(i + 1, 2)
                       .arg(s.ElementKind.left(40), -40)
                       .arg(s.Name.left(12), -12)
                       .arg(factor, -11)
                       .arg(base, -2)
                       .arg(s.Description.left(40), -40)
                       .arg(amperes));
  }
  for (const QString &line : {G54Hyphens(131),
                              QStringLiteral("Total Rating of the Selected Non-linear Loads (A) = ") + FloatToGeneral5(FTotalRating),
                              G54Hyphens(131)})
    AddListingLine(line);
}

void TG5_4_BaseForm::WriteStudyParameters(int stage, const QString &connectionName, const TAdditionalMVDDataArray *busbars,
                                          const QString &keyDescription, const QString &keySource,
                                          const QString &keyName, double faultLevel, float pccKV) {
  AddListingPageHeader();
  const QStringList general{QString(),
                            G54Hyphens(24),
                            QStringLiteral("GENERAL STUDY PARAMETERS"),
                            G54Hyphens(70),
                            QStringLiteral("Assessment Level             = Stage %1").arg(stage),
                            QStringLiteral("PCC Connection Element       = ") + FPccKindText + QStringLiteral(", ID: ") +
                                connectionName,
                            QStringLiteral("PCC Busbar Element           = ") + FPccBusbarName,
                            QStringLiteral("PCC Busbar Rating (kV)       = ") + FloatToGeneral5(pccKV),
                            QStringLiteral("PCC Busbar Fault Level (MVA) = ") +
                                (faultLevel > 0 ? FloatToGeneral5(faultLevel) : QStringLiteral("no fault level")),
                            G54Hyphens(70)};
  for (const QString &line : general)
    AddListingLine(line);
  WriteSources();
  if (!keyName.isEmpty())
    for (const QString &line : {QString(), G54Hyphens(34), QStringLiteral("MEASURED VOLTAGE DISTORTION AT PCC"), G54Hyphens(70),
                                QStringLiteral("Key Name    = ") + keyName, QStringLiteral("Source      = ") + keySource,
                                QStringLiteral("Description = ") + keyDescription, G54Hyphens(70)})
      AddListingLine(line);
  if (busbars && !busbars->empty()) {
    for (const QString &line : {QString(), G54Hyphens(39), QStringLiteral("ADDITIONAL MEASURED VOLTAGE DISTORTIONS"),
                                G54Hyphens(89), QStringLiteral("No. Busbar ID     Key Name      Key Description                         "),
                                G54Hyphens(89)})
      AddListingLine(line);
    int n = 0;
    for (const TAdditionalMVDData &b : *busbars)
      AddListingLine(QStringLiteral("%1  %2  %3  %4")
                         .arg(++n, 2)
                         .arg(b.BusbarId.left(12), -12)
                         .arg(b.KeyName.left(12), -12)
                         .arg(b.KeyDescription.left(40), -40));
    AddListingLine(G54Hyphens(89));
  }
}

QString TG5_4_BaseForm::ListingPath() { return Folders::UserWorkFolder() + QLatin1Char('/') + QLatin1String(ListingFile); }

QString TG5_4_BaseForm::ResultPath() { return Folders::UserWorkFolder() + QLatin1Char('/') + QLatin1String(ResultFile); }

void TG5_4_BaseForm::SaveListing() {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QSaveFile file(ListingPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw EG5_4_BaseForm(QStringLiteral("Unable to produce the listing: ") + file.errorString());
  QTextStream out(&file);
  for (const QString &line : FListing->Lines())
    out << line << '\n';
  out.flush();
  if (!file.commit())
    throw EG5_4_BaseForm(QStringLiteral("Unable to produce the listing: ") + file.errorString());
}

void TG5_4_BaseForm::SaveResultFile(const QStringList &lines) {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QSaveFile file(ResultPath());
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
  if (ok) {
    QTextStream out(&file);
    for (const QString &line : lines)
      out << line << '\n';
    out.flush();
    ok = file.commit();
  }
  if (!ok)
    throw EG5_4_BaseForm(QStringLiteral("Unable to produce result file.\nPlease ensure it is not currently open."));
}

void TG5_4_BaseForm::TBut_ViewListingsClick() { FWindow.ShowStudyListingForm(1); }

void TG5_4_BaseForm::TBut_ExportResultsClick() {
  try {
    if (!QFileInfo::exists(ResultPath()))
      throw EG5_4_BaseForm(QStringLiteral("Result file does not exist."));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ResultPath())))
      throw EG5_4_BaseForm(QStringLiteral("Unable to open results in spreadsheet."));
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TG5_4_BaseForm::TBut_Exit_G5_4Click() { FWindow.ClearDiagramResults(true); }

QString TG5_4_BaseForm::WordTemplateFolder() { return Folders::InstallDataFolder() + QStringLiteral("/Template/"); }

void TG5_4_BaseForm::FillWordDocument(TMSWordDoc &) {}

void TG5_4_BaseForm::Img_HelpClick() { HelpWindow->exec(); }

TFrm_G5_4_Print &TG5_4_BaseForm::PrintForm() {
  if (!FPrintForm)
    FPrintForm = new TFrm_G5_4_Print(this);
  return *FPrintForm;
}

void TG5_4_BaseForm::TBut_PrintClick() {
  PrintForm();
  PrintPage(false);
}

void TG5_4_BaseForm::actPrintPreviewExecute() {
  PrintForm();
  // The preview would open behind this window while it stays on top.
  const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  const bool shown = isVisible();
  const auto restore = qScopeGuard([this, onTop, shown] {
    if (onTop) {
      setWindowFlag(Qt::WindowStaysOnTopHint, true);
      if (shown)
        show();
    }
  });
  if (onTop) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown)
      show();
  }
  PrintPage(true);
}

void TG5_4_BaseForm::actSelectPrinterExecute() { ShowSelectPrinter(); }

bool TG5_4_BaseForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Img_Help && event->type() == QEvent::MouseButtonRelease) {
    Img_HelpClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TG5_4_BaseForm::Tbut_WordClick() {
  try {
    actPublishInWordExecute();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("actPublishInWordExecute"), QString(), MessageOf(e));
  }
}

QString TG5_4_BaseForm::actPublishInWordExecute() {
  if (WordTemplateName().isEmpty())
    return {};
  // The cursor and the bar come back however the publication ends.
  const TWaitCursor hourglass;
  struct TBarShown {
    QProgressBar &Bar;
    explicit TBarShown(QProgressBar &bar) : Bar(bar) {
      Bar.setValue(0);
      Bar.show();
    }
    ~TBarShown() { Bar.hide(); }
  } bar(*PBar);
  TMSWord::TakeHandedOverFiles();
  {
    TMSWord word;
    if (!word.OpenDoc(WordTemplateFolder() + WordTemplateName()))
      return {};
    TMSWordDoc &document = word.ActiveDoc();
    const std::pair<const char *, QString> bookmarks[] = {{"NetworkName", FNetworkName.trimmed()},
                                                           {"DataStateName", FDataStateName.trimmed()},
                                                           {"StudyName", FStudyTitle},
                                                           {"ProductName", QStringLiteral("KAVRO")},
                                                           {"CompanyName", QStringLiteral("Quarnel")}};
    for (const auto &[bookmark, text] : bookmarks)
      if (document.BookmarkExists(QLatin1String(bookmark)))
        document.FillBookmark(QLatin1String(bookmark), text, false);
    word.CloseHeaderFooterPane();
    FillWordDocument(document);
    document.GoToStart();
    // The document is left to the user: written to the work folder and opened as the writer goes.
    word.SetShowOnDestroy(true);
    word.SetVisible(true);
  }
  const QStringList written = TMSWord::TakeHandedOverFiles();
  return written.isEmpty() ? QString() : written.last();
}

void TG5_4_BaseForm::closeEvent(QCloseEvent *event) {
  TResultsPanelMemory &memory = PanelMemory();
  memory.HiddenAtClose = Pnl_TableContainer->isHidden();
  if (!memory.HiddenAtClose)
    memory.Height = Pnl_TableContainer->height() + Pnl_Messages->height();
  QWidget::closeEvent(event);
}

void TG5_4_BaseForm::But_ToggleResultsClick() {
  TResultsPanelMemory &memory = PanelMemory();
  if (!Pnl_TableContainer->isHidden()) {
    const int height = Pnl_TableContainer->height() + Pnl_Messages->height();
    memory.Height = height;
    if (!memory.HiddenAtClose)
      memory.SecondHeight = height;
    setMinimumHeight(0);
    Pnl_TableContainer->hide();
    Pnl_Messages->hide();
    But_ToggleResults->setText(QStringLiteral("Show Results Table"));
    But_ToggleResults->setToolTip(QStringLiteral("Show G5/4 Results Table"));
    resize(width(), std::max(0, this->height() - height));
    return;
  }
  Pnl_TableContainer->show();
  Pnl_Messages->show();
  But_ToggleResults->setText(QStringLiteral("Hide Results Table"));
  But_ToggleResults->setToolTip(QStringLiteral("Hide G5/4 Results Table"));
  resize(width(), height() + (memory.HiddenAtClose ? memory.SecondHeight : memory.Height));
  setMinimumHeight(330);
  memory.HiddenAtClose = false;
}

void TG5_4_BaseForm::ReportLoadError(const QString &routine, const std::exception &e) {
  ShowAdviseIssueError(routine, MessageOf(e), QString());
}
