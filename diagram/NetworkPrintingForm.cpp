#include "diagram/NetworkPrintingForm.h"

#include "components/FormStatePersist.h"
#include "components/reports/FrmPdfSave.h"
#include "diagram/DiagramExport.h"
#include "diagram/Frm_PrintLegendDetails.h"
#include "diagram/NetDiagWin.h"
#include "diagram/SummaryResultsPanel.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString InitialisationFailed = QStringLiteral(
    "An error occurred whilst initialising the diagram printing engine. Please ensure that you have a printer "
    "driver installed on this machine.");

// The captions that come from the catalogue by the controls' tags.
template <class T> void TagCaption(T *control, int tag) {
  control->setProperty("Tag", tag);
  control->setText(GetMessageText(5, 6000, tag));
}

} // namespace

TNetworkPrintingForm::TNetworkPrintingForm(QWidget *owner)
    : QDialog(owner), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("NetworkPrintingForm"));
  const auto named = [this](auto *control, const char *name) {
    control->setObjectName(QLatin1String(name));
    return control;
  };
  NetworkNameLabel = named(new QLabel(this), "NetworkNameLabel");
  PrinterTypeLabel = named(new QLabel(this), "PrinterTypeLabel");
  PrinterButton = named(new QPushButton(QStringLiteral("Printer Options..."), this), "PrinterButton");
  Chk_PrintToPdf = named(new QCheckBox(QStringLiteral("Print to a PDF file:"), this), "Chk_PrintToPdf");
  Ed_PdfFileName = named(new QLineEdit(this), "Ed_PdfFileName");
  PortraitButton = named(new QRadioButton(this), "PortraitButton");
  LandScapeButton = named(new QRadioButton(this), "LandScapeButton");
  PagesComboBox = named(new QComboBox(this), "PagesComboBox");
  MultiPCheckBox = named(new QCheckBox(this), "MultiPCheckBox");
  MonoCheckBox = named(new QCheckBox(this), "MonoCheckBox");
  Ed_NumCopies = named(new QSpinBox(this), "Ed_NumCopies");
  Ed_NumCopies->setRange(1, 999);
  Chk_IncludeBorder = named(new QCheckBox(this), "Chk_IncludeBorder");
  Chk_IncludeLegend = named(new QCheckBox(this), "Chk_IncludeLegend");
  Pan_LegendDetails = named(new QWidget(this), "Pan_LegendDetails");
  PageLabel = named(new QLabel(this), "PageLabel");
  ProgressBar = named(new QProgressBar(this), "ProgressBar");
  ProgressBar->setRange(0, 100);
  StartButton = named(new QPushButton(QStringLiteral("Print"), this), "StartButton");
  StartButton->setDefault(true);
  CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
  auto *copiesLabel = named(new QLabel(this), "CopiesLabel");
  auto *pagesLabel = named(new QLabel(this), "PagesLabel");
  auto *printerLabel = named(new QLabel(this), "PrinterLabel");
  TagCaption(PortraitButton, 1);
  TagCaption(LandScapeButton, 2);
  TagCaption(MultiPCheckBox, 3);
  TagCaption(MonoCheckBox, 4);
  TagCaption(Chk_IncludeBorder, 5);
  TagCaption(Chk_IncludeLegend, 6);
  TagCaption(copiesLabel, 7);
  TagCaption(pagesLabel, 8);
  TagCaption(printerLabel, 9);

  auto *printer = new QGridLayout;
  printer->addWidget(printerLabel, 0, 0);
  printer->addWidget(PrinterTypeLabel, 0, 1);
  printer->addWidget(PrinterButton, 0, 2);
  printer->addWidget(Chk_PrintToPdf, 1, 0);
  printer->addWidget(Ed_PdfFileName, 1, 1, 1, 2);
  auto *orientation = new QGroupBox(this);
  auto *orientationLayout = new QVBoxLayout(orientation);
  orientationLayout->addWidget(PortraitButton);
  orientationLayout->addWidget(LandScapeButton);
  auto *options = new QGridLayout;
  options->addWidget(pagesLabel, 0, 0);
  options->addWidget(PagesComboBox, 0, 1);
  options->addWidget(MultiPCheckBox, 1, 0, 1, 2);
  options->addWidget(MonoCheckBox, 2, 0, 1, 2);
  options->addWidget(copiesLabel, 3, 0);
  options->addWidget(Ed_NumCopies, 3, 1);
  options->addWidget(Chk_IncludeBorder, 4, 0, 1, 2);
  options->addWidget(Chk_IncludeLegend, 5, 0, 1, 2);
  auto *middle = new QHBoxLayout;
  middle->addWidget(orientation);
  middle->addLayout(options);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(PageLabel, 1);
  buttons->addWidget(StartButton);
  buttons->addWidget(CancelButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(NetworkNameLabel);
  layout->addLayout(printer);
  layout->addLayout(middle);
  layout->addWidget(Pan_LegendDetails, 1);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);

  connect(PrinterButton, &QPushButton::clicked, this, [this] { PrinterButtonClick(); });
  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  connect(PagesComboBox, &QComboBox::currentIndexChanged, this, [this] { PagesComboBoxChange(); });
  connect(Chk_IncludeBorder, &QCheckBox::clicked, this, [this] { Chk_IncludeBorderClick(); });
  connect(Chk_PrintToPdf, &QCheckBox::toggled, this, [this] { Chk_PrintToPdfClick(); });

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("PrintingSetup");
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &persist) {
    Chk_IncludeBorder->setChecked(persist.ReadValue(QStringLiteral("IncludeBorder"), true));
    Chk_IncludeLegend->setChecked(persist.ReadValue(QStringLiteral("IncludeLegend"), true));
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &persist) {
    persist.WriteValue(QStringLiteral("IncludeBorder"), Chk_IncludeBorder->isChecked());
    persist.WriteValue(QStringLiteral("IncludeLegend"), Chk_IncludeLegend->isChecked());
  };
  FormStatePersist1->Loaded();
}

TNetworkPrintingForm::~TNetworkPrintingForm() = default;

bool TNetworkPrintingForm::Setup(TNetDiagWin &window, bool whole, const TEdges &rect) {
  try {
    FWindow = &window;
    FWhole = whole;
    FRect = rect;
    // Without a printer the diagram can still leave the program, as a PDF file.
    const bool printer = DiagramPrinterService().OpenPrinter(*FPrinter);
    if (!printer)
      FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FLegendDetails =
        new TFrm_PrintLegendDetails(Pan_LegendDetails, PrintLegendProfileNumber(), window.MainWindow().KavroProperty());
    PrinterTypeLabel->setText(printer ? FPrinter->printerName() : QStringLiteral("No printer is installed"));
    PrinterButton->setText(printer ? QStringLiteral("Printer Options...") : QStringLiteral("Page Options..."));
    Ed_PdfFileName->setText(TFrm_PdfSave::PdfFileName(window.NetworkName(), TFrm_PdfSave::DefaultFolder()));
    Chk_PrintToPdf->setChecked(!printer);
    Chk_PrintToPdf->setEnabled(printer);
    Chk_PrintToPdfClick();
    FollowPrinterOrientation();
    PagesComboBox->clear();
    for (int n = 30; n <= 38; ++n)
      PagesComboBox->addItem(GetMessageText(5, 6000, n));
    PagesComboBox->setCurrentIndex(0);
    NetworkNameLabel->setText(window.NetworkName());
    const QSize page = FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).size();
    const bool small = AreaFitsOnePage(page, PrintRect());
    PagesComboBox->setEnabled(!small);
    MonoCheckBox->setChecked(true);
    setWindowTitle(GetMessageText(5, 6000, whole ? 28 : 29));
    MultiPCheckBox->setEnabled(!small && PagesComboBox->currentIndex() > 0);
    return true;
  } catch (const std::exception &) {
    ShowErrorMessage(InitialisationFailed);
    return false;
  }
}

TEdges TNetworkPrintingForm::PrintRect() const {
  if (!FWhole || !FWindow)
    return FRect;
  // The whole diagram is what is drawn, with a little room round it.
  const QRect drawn = FWindow->GetDrawnExtent().adjusted(-30, -30, 30, 30);
  return {std::max(drawn.left(), 0), std::max(drawn.top(), 0), drawn.left() + drawn.width(),
          drawn.top() + drawn.height()};
}

void TNetworkPrintingForm::FollowPrinterOrientation() {
  const bool landscape = FPrinter->pageLayout().orientation() == QPageLayout::Landscape;
  LandScapeButton->setChecked(landscape);
  PortraitButton->setChecked(!landscape);
}

TPrintOrientation TNetworkPrintingForm::ChosenOrientation() const {
  return PortraitButton->isChecked() ? poPortrait : poLandscape;
}

QSize TNetworkPrintingForm::PortraitSheet() const {
  const QSize page = FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).size();
  return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? page.transposed() : page;
}

void TNetworkPrintingForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TNetworkPrintingForm::FormShow() {
  Chk_IncludeBorderClick();
  MonoCheckBox->setChecked(!DiagramPrinterService().PrintsInColour(*FPrinter));
}

void TNetworkPrintingForm::Chk_IncludeBorderClick() {
  const bool border = Chk_IncludeBorder->isChecked();
  Chk_IncludeLegend->setEnabled(border);
  Chk_IncludeLegend->setChecked(border);
}

void TNetworkPrintingForm::PrinterButtonClick() {
  FPrinter->setPageOrientation(PortraitButton->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape);
  DiagramPrinterService().SetupPrinter(*FPrinter, this);
  PrinterTypeLabel->setText(FPrinter->printerName());
  if (PagesComboBox->currentIndex() == 0)
    FollowPrinterOrientation();
  MonoCheckBox->setChecked(!DiagramPrinterService().PrintsInColour(*FPrinter));
  if (FLegendDetails)
    FLegendDetails->HidePropertyButton();
}

void TNetworkPrintingForm::Chk_PrintToPdfClick() { Ed_PdfFileName->setEnabled(Chk_PrintToPdf->isChecked()); }

QString TNetworkPrintingForm::PdfFileName() const {
  if (!Chk_PrintToPdf->isChecked())
    return {};
  // A typed name without a folder stays in the user's documents folder.
  return TFrm_PdfSave::PdfFileName(Ed_PdfFileName->text(), TFrm_PdfSave::DefaultFolder());
}

void TNetworkPrintingForm::PagesComboBoxChange() { MultiPCheckBox->setEnabled(PagesComboBox->currentIndex() > 0); }

void TNetworkPrintingForm::CancelButtonClick() { reject(); }

void TNetworkPrintingForm::StartButtonClick() {
  const QString pdf = PdfFileName();
  if (!pdf.isEmpty()) {
    if (const QString refusal = TFrm_PdfSave::FolderRefusal(pdf); !refusal.isEmpty()) {
      ShowErrorMessage(refusal);
      Ed_PdfFileName->setFocus();
      return;
    }
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPrinter->setOutputFileName(pdf);
  }
  FPrinter->setDocName(QStringLiteral("KAVRO Print"));
  FPrinter->setCopyCount(Ed_NumCopies->value());
  if (FLegendDetails)
    FLegendDetails->SaveLegendDetails();
  if (!PrintDiagram())
    return;
  if (!pdf.isEmpty())
    ShowInfoMessage(QStringLiteral("The diagram was printed to the PDF file\n\n") + pdf);
  accept();
}

std::unique_ptr<TPrintedSummaryBox> TNetworkPrintingForm::PrepareSummaryBox(double scale) {
  return RenderSummaryBox(*FWindow, scale, MonoCheckBox->isChecked(), QStringLiteral("TNetworkPrintingForm.SetupSummaryPanel"));
}

bool TNetworkPrintingForm::PrintDiagram() {
  TWaitCursor hourglass;
  const bool labels = MultiPCheckBox->isChecked() && MultiPCheckBox->isEnabled();
  const int pagesIndex = PagesComboBox->isEnabled() ? PagesComboBox->currentIndex() : 0;
  FLayout = LayOutPrint(PortraitSheet(), ChosenOrientation(), pagesIndex, PrintRect());
  FPrinter->setPageOrientation(FLayout.Sheet == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  ProgressBar->setRange(0, FLayout.PageCount + 3);
  ProgressBar->setValue(0);
  const bool wasFlashing = FWindow->Flashing();
  if (wasFlashing)
    FWindow->StopFlashing();
  const std::unique_ptr<TPrintedSummaryBox> summary = PrepareSummaryBox(FLayout.Scale);
  TNetwork &network = *FWindow->Network();
  const TNetworkDrawing drawing{*network.DrawRecords, *network.ViewingOptions, network.VoltageLevelKey.get()};
  const TProtLinkColl noLinks;
  TNetworkPrintOptions options;
  options.Monochrome = MonoCheckBox->isChecked();
  options.ConnectorLabels = labels;
  options.Border = Chk_IncludeBorder->isChecked();
  options.Legend = Chk_IncludeLegend->isChecked() && options.Border;
  options.AreaMode = !FWhole;
  TNetworkPrintJob job(drawing, FWindow->Headers(), FWindow->ProtectionLinksShown() ? FWindow->ProtLinks() : noLinks,
                       FLayout, options);
  if (TKavroProperty *properties = FWindow->MainWindow().KavroProperty()) {
    properties->SetNetworkNames(FWindow->NetworkName(), FWindow->DataStateName());
    properties->SetStudyNames(FWindow->StudyTitle(), FWindow->ShownStudyType());
    job.Legend = LegendFromProfile(ProgramSettings, *properties);
  } else {
    job.Legend = LegendFromProfile(ProgramSettings, TKavroProperty());
  }
  job.SummaryBox = summary.get();
  job.OnPageStarted = [this](int page, int count) {
    PageLabel->setText(QStringLiteral("Page %1 of %2:").arg(page).arg(count));
  };
  job.OnStep = [this] { ProgressBar->setValue(ProgressBar->value() + 1); };
  ProgressBar->setValue(ProgressBar->value() + 1);
  bool printed = false;
  try {
    printed = job.Print(*FPrinter);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  ProgressBar->setValue(ProgressBar->value() + 1);
  FLabelCount = job.Labels().Count();
  if (wasFlashing)
    FWindow->StartFlashing();
  return printed;
}

void ShowNetworkPrinting(TNetDiagWin &window, const TEdges &rect, bool whole) {
  TNetworkPrintingForm form(&window);
  if (form.Setup(window, whole, rect))
    form.exec();
  window.GiveFocus();
}

void PrintWholeDiagram(TNetDiagWin &window) {
  const QPoint extent = window.Network()->Extent;
  ShowNetworkPrinting(window, {0, 0, extent.x(), extent.y()}, true);
}

void PrintDiagramArea(TNetDiagWin &window, const QRect &area) {
  ShowNetworkPrinting(window, {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
                      false);
}
