#include "components/reports/FrmPrint.h"

#include "components/ValidatedEdits.h"
#include "components/qvNumericUpDown.h"
#include "components/reports/DiagramPrinterService.h"
#include "components/reports/FrmPageSetup.h"
#include "components/reports/qvPageSetup.h"
#include "components/reports/qvPreview.h"
#include "components/reports/qvPrinterSettings.h"
#include "foundation/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The legend boxes: name, label (shown before the first of its kind) and most characters.
const struct {
  const char *Name;
  const char *Label;
  int MaxLength;
} LegendRows[] = {
    {"Ed_Title", "Print Title:", 50},  {"Ed_Project1", "Project Details:", 30}, {"Ed_Project2", "", 30},
    {"Ed_Project3", "", 30},           {"Ed_Drawn", "Drawn By:", 8},            {"Ed_Checked", "Checked By:", 8},
    {"Ed_Issued", "Issued By:", 8},    {"Ed_DrawingNumber", "Drawing Number:", 20},
};

// Sheets of paper, fanned, with the numbers their order gives.
QPixmap CopiesPicture(bool ACollated) {
  QPixmap picture(72, 40);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  const int order[2][3] = {{1, 2, 3}, {1, 1, 2}};
  for (int i = 0; i < 3; ++i) {
    const QRect sheet(4 + i * 22, 4 + (2 - i) * 2, 18, 26);
    painter.fillRect(sheet, Qt::white);
    painter.drawRect(sheet);
    painter.drawText(sheet, Qt::AlignCenter, QString::number(order[ACollated ? 0 : 1][i]));
  }
  return picture;
}

} // namespace

TFrm_Print::TFrm_Print(QWidget *AOwner) : TFrm_Printer(AOwner) {
  setObjectName(QStringLiteral("Frm_Print"));
  setWindowTitle(QStringLiteral("Print"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  auto *printerGroup = qobject_cast<QGroupBox *>(Cbo_PrinterName->parentWidget());
  But_Properties = new QPushButton(QStringLiteral("&Properties..."), this);
  But_Properties->setObjectName(QStringLiteral("But_Properties"));
  if (auto *rows = printerGroup ? qobject_cast<QFormLayout *>(printerGroup->layout()) : nullptr)
    rows->addRow(QString(), But_Properties);

  auto *range = new QGroupBox(QStringLiteral("Page Range"), this);
  Rb_All = new QRadioButton(QStringLiteral("All"), range);
  Rb_All->setObjectName(QStringLiteral("Rb_All"));
  Rb_Pages = new QRadioButton(QStringLiteral("Pages:"), range);
  Rb_Pages->setObjectName(QStringLiteral("Rb_Pages"));
  Ed_PagesFrom = new TqvIntegerEdit(range);
  Ed_PagesFrom->setObjectName(QStringLiteral("Ed_PagesFrom"));
  Ed_PagesTo = new TqvIntegerEdit(range);
  Ed_PagesTo->setObjectName(QStringLiteral("Ed_PagesTo"));
  Lab_From = new QLabel(QStringLiteral("from"), range);
  Lab_To = new QLabel(QStringLiteral("to"), range);
  auto *rangeLayout = new QGridLayout(range);
  rangeLayout->addWidget(Rb_All, 0, 0, 1, 5);
  rangeLayout->addWidget(Rb_Pages, 1, 0);
  rangeLayout->addWidget(Lab_From, 1, 1);
  rangeLayout->addWidget(Ed_PagesFrom, 1, 2);
  rangeLayout->addWidget(Lab_To, 1, 3);
  rangeLayout->addWidget(Ed_PagesTo, 1, 4);

  auto *copies = new QGroupBox(QStringLiteral("Copies"), this);
  NumCopies = new numeric::TqvIntegerUpDown(copies, QStringLiteral("NumCopies"), QString(), 31);
  Img_Collated = new QLabel(copies);
  Img_Collated->setObjectName(QStringLiteral("Img_Collated"));
  Img_Collated->setPixmap(CopiesPicture(true));
  Img_Uncollated = new QLabel(copies);
  Img_Uncollated->setObjectName(QStringLiteral("Img_Uncollated"));
  Img_Uncollated->setPixmap(CopiesPicture(false));
  Chk_Collated = new QCheckBox(QStringLiteral("Collated"), copies);
  Chk_Collated->setObjectName(QStringLiteral("Chk_Collated"));
  Chk_Collated->setChecked(true);
  auto *copiesLayout = new QGridLayout(copies);
  copiesLayout->addWidget(new QLabel(QStringLiteral("Number of Copies:"), copies), 0, 0);
  copiesLayout->addWidget(NumCopies->Row(), 0, 1);
  copiesLayout->addWidget(Img_Collated, 1, 0);
  copiesLayout->addWidget(Img_Uncollated, 1, 0);
  copiesLayout->addWidget(Chk_Collated, 1, 1);

  Grp_Legend = new QGroupBox(QStringLiteral("Legend Details"), this);
  auto *legend = new QFormLayout(Grp_Legend);
  for (size_t i = 0; i < LegendBoxes.size(); ++i) {
    auto *box = new QLineEdit(Grp_Legend);
    box->setObjectName(QLatin1String(LegendRows[i].Name));
    box->setMaxLength(LegendRows[i].MaxLength);
    legend->addRow(QLatin1String(LegendRows[i].Label), box);
    LegendBoxes[i] = box;
  }
  Chk_PrintLegend = new QCheckBox(QStringLiteral("Print Legend"), Grp_Legend);
  Chk_PrintLegend->setObjectName(QStringLiteral("Chk_PrintLegend"));
  legend->addRow(Chk_PrintLegend);

  But_Preview = new QPushButton(QStringLiteral("Previe&w..."), this);
  But_Preview->setObjectName(QStringLiteral("But_Preview"));
  But_PageSetup = new QPushButton(QStringLiteral("Page &Setup..."), this);
  But_PageSetup->setObjectName(QStringLiteral("But_PageSetup"));
  auto *main = qobject_cast<QVBoxLayout *>(layout());
  auto *middle = new QHBoxLayout;
  middle->addWidget(range);
  middle->addWidget(copies);
  main->insertLayout(1, middle);
  main->insertWidget(2, Grp_Legend);
  if (auto *buttons = qobject_cast<QHBoxLayout *>(main->itemAt(main->count() - 1)->layout())) {
    buttons->insertWidget(0, But_Preview);
    buttons->insertWidget(1, But_PageSetup);
  }

  // The printer choice and OK are this dialog's own: OK prints and closes only when done.
  disconnect(Cbo_PrinterName, nullptr, this, nullptr);
  disconnect(But_OK, nullptr, this, nullptr);
  connect(Cbo_PrinterName, &QComboBox::currentIndexChanged, this, [this] { Cbo_PrinterNameChange(); });
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Properties, &QPushButton::clicked, this, [this] { But_PropertiesClick(); });
  connect(But_PageSetup, &QPushButton::clicked, this, [this] { But_PageSetupClick(); });
  connect(But_Preview, &QPushButton::clicked, this, [this] { But_PreviewClick(); });
  NumCopies->SetOnChange([this](numeric::TqvUpDown *) { UpdateCollate(); });
  connect(Chk_Collated, &QCheckBox::toggled, this, [this](bool AOn) {
    if (Chk_Collated->isEnabled())
      FCollatedChoice = AOn;
    Img_Collated->setVisible(AOn);
    Img_Uncollated->setVisible(!AOn);
  });
  connect(Rb_All, &QRadioButton::clicked, this, [this] {
    Ed_PagesFrom->SetValue(1);
    Ed_PagesTo->SetValue(FPageSetup ? FPageSetup->PageCount() : 1);
  });
  for (TqvIntegerEdit *box : {Ed_PagesFrom, Ed_PagesTo})
    connect(box, &QLineEdit::textEdited, this, [this] {
      if (Rb_All->isChecked())
        Rb_Pages->setChecked(true);
    });
  connect(Chk_PrintLegend, &QCheckBox::toggled, this, [this](bool AOn) {
    if (FPageSetup)
      FPageSetup->SetPrintLegend(AOn);
  });
  NumCopies->SetValue(1);
  Img_Uncollated->hide();
}

TFrm_Print::~TFrm_Print() = default;

void TFrm_Print::LoadWindow(TqvPageSetup &APageSetup) {
  FPageSetup = &APageSetup;
  ReadDevMode();
  UpdatePageRange();
  Rb_All->setChecked(true);
}

void TFrm_Print::showEvent(QShowEvent *AEvent) {
  TFrm_Printer::showEvent(AEvent);
  FormShow();
}

void TFrm_Print::FormShow() {
  if (PrintMethod)
    return;
  But_Preview->setEnabled(false);
  But_OK->setEnabled(false);
  ShowInfoMessage(QStringLiteral("TFrm_Print.FormShow: PrintMethod must be assigned."));
}

void TFrm_Print::ReadDevMode() {
  const QPrinter &printer = ServicePrinter();
  FDevMode.Copies = std::max(1, printer.copyCount());
  FDevMode.Collate = printer.collateCopies();
  FDevMode.PaperSize = QPageSize::windowsId(printer.pageLayout().pageSize().id());
  FDevMode.Orientation =
      printer.pageLayout().orientation() == QPageLayout::Landscape ? OrientationLandscape : OrientationPortrait;
  ShowDevMode();
}

void TFrm_Print::ShowDevMode() {
  NumCopies->SetValue(FDevMode.Copies);
  FCollatedChoice = FDevMode.Collate;
  Chk_Collated->setChecked(FDevMode.Collate || FDevMode.Copies == 1);
  UpdateCollate();
}

void TFrm_Print::WriteDevMode(TPrintDevMode &ADevMode) const {
  ADevMode.Copies = NumCopies->Value();
  ADevMode.Collate = Chk_Collated->isChecked();
  if (FPageSetup) {
    ADevMode.PaperSize = FPageSetup->PaperSize();
    ADevMode.Orientation = FPageSetup->Orientation();
  }
}

void TFrm_Print::ApplyToPrinter() {
  WriteDevMode(FDevMode);
  QPrinter &printer = ServicePrinter();
  printer.setCopyCount(FDevMode.Copies);
  printer.setCollateCopies(FDevMode.Collate);
  if (FPageSetup)
    FPageSetup->ApplyToPrinter(printer);
}

void TFrm_Print::TakePaperFromDevMode() {
  if (!FPageSetup)
    return;
  FPageSetup->SetPaperSize(FDevMode.PaperSize);
  FPageSetup->SetOrientation(FDevMode.Orientation);
}

void TFrm_Print::UpdateCollate() {
  const bool several = NumCopies->Value() > 1;
  Chk_Collated->setEnabled(several);
  Chk_Collated->setChecked(several ? FCollatedChoice : true);
}

void TFrm_Print::UpdatePageRange() {
  const int pages = FPageSetup ? FPageSetup->PageCount() : 1;
  const bool several = pages >= 2;
  Rb_Pages->setEnabled(several);
  for (QWidget *w : std::initializer_list<QWidget *>{Ed_PagesFrom, Ed_PagesTo, Lab_From, Lab_To})
    w->setEnabled(several);
  for (TqvIntegerEdit *box : {Ed_PagesFrom, Ed_PagesTo}) {
    box->SetMinValue(1);
    box->SetMaxValue(pages);
  }
  Ed_PagesFrom->SetValue(1);
  Ed_PagesTo->SetValue(pages);
  if (FPageSetup)
    Chk_PrintLegend->setChecked(FPageSetup->PrintLegend());
}

void TFrm_Print::Cbo_PrinterNameChange() {
  ShowPrinterState();
  ApplyPrinterChoice();
  ReadDevMode();
  But_Cancel->setText(QStringLiteral("&Close"));
  if (!FPageSetup)
    return;
  QPrinter &printer = ServicePrinter();
  FPageSetup->SetPaperSize(TqvPrinterSettings(printer).GetCurrentPaperSize());
  FPageSetup->SetBlackAndWhite(!DiagramPrinterService().PrintsInColour(printer));
}

void TFrm_Print::But_PropertiesClick() {
  ApplyToPrinter();
  QPrinter &printer = ServicePrinter();
  if (!DiagramPrinterService().SetupPrinter(printer, this))
    return;
  ReadDevMode();
  TakePaperFromDevMode();
}

void TFrm_Print::But_PageSetupClick() {
  if (!FPageSetup)
    return;
  {
    TFrm_PageSetup form(this);
    form.LoadPageSetup(*FPageSetup);
    form.exec();
  }
  UpdatePageRange();
  // Selecting the current printer again is no change of printer.
  const QSignalBlocker quiet(Cbo_PrinterName);
  FillPrinterList();
}

void TFrm_Print::But_PreviewClick() {
  if (!FPageSetup || !PrintMethod)
    return;
  TFrm_Preview form(nullptr);
  form.ShowDrawing(*FPageSetup, PrintMethod);
  form.exec();
}

bool TFrm_Print::But_OKClick() {
  if (!FPageSetup || !PrintMethod)
    return false;
  const int from = Ed_PagesFrom->Value(), to = Ed_PagesTo->Value();
  if (Rb_Pages->isChecked() && to < from) {
    ShowInfoMessage(QStringLiteral("Please ensure that Pages:from is less than or equal to Pages:to"));
    return false;
  }
  ApplyToPrinter();
  bool printed = false;
  {
    TFrm_Preview hidden(nullptr);
    TqvPreview &preview = *hidden.Preview;
    preview.Title = QStringLiteral("KAVRO Print Job");
    if (!ServicePrinter().supportsMultipleCopies()) {
      preview.Copies = FDevMode.Copies;
      preview.Collate = FDevMode.Collate;
    }
    hidden.ShowDrawing(*FPageSetup, PrintMethod);
    printed = Rb_All->isChecked() ? preview.PrintAll() : preview.PrintRange(from, to);
    printed = printed && !preview.Cancelled;
  }
  if (printed)
    accept();
  return printed;
}
