#include "components/reports/FrmPdfSaveWithOptions.h"

#include "components/FormStatePersist.h"
#include "foundation/MessageBoxes.h"
#include "platform/reports/QRPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPicture>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace {

// ISO 216, portrait width by height in millimetres, after "User Defined".
constexpr std::array<std::pair<const char *, QSize>, 5> PdfPaperSizes{{
    {"A0", QSize(841, 1189)}, {"A1", QSize(594, 841)}, {"A2", QSize(420, 594)}, {"A3", QSize(297, 420)},
    {"A4", QSize(210, 297)},
}};

} // namespace

TFrm_PdfSaveWithOptions::TFrm_PdfSaveWithOptions(QWidget *AOwner) : TFrm_PdfSave(AOwner) {
  setObjectName(QStringLiteral("Frm_PdfSaveWithOptions"));
  Cbo_PaperSize = new QComboBox(this);
  Cbo_PaperSize->setObjectName(QStringLiteral("Cbo_PaperSize"));
  Cbo_PaperSize->addItem(QStringLiteral("User Defined"));
  for (const auto &[name, size] : PdfPaperSizes)
    Cbo_PaperSize->addItem(QString::fromLatin1(name));
  auto spin = [this](const char *name) {
    auto *edit = new QSpinBox(this);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(1, 5000);
    return edit;
  };
  Ed_PaperWidth = spin("Ed_PaperWidth");
  Ed_PaperHeight = spin("Ed_PaperHeight");
  Lab_By = new QLabel(QStringLiteral("by"), this);
  Lab_mm = new QLabel(QStringLiteral("mm"), this);
  RB_Portrait = new QRadioButton(QStringLiteral("Portrait"), this);
  RB_Portrait->setObjectName(QStringLiteral("RB_Portrait"));
  RB_Landscape = new QRadioButton(QStringLiteral("Landscape"), this);
  RB_Landscape->setObjectName(QStringLiteral("RB_Landscape"));
  RB_Portrait->setChecked(true);
  auto check = [this](const char *name, const char *caption) {
    auto *box = new QCheckBox(QString::fromLatin1(caption), this);
    box->setObjectName(QLatin1String(name));
    return box;
  };
  ChkB_BlackWhite = check("ChkB_BlackWhite", "Black && White");
  ChkB_IncludeBorder = check("ChkB_IncludeBorder", "Include Border");
  ChkB_IncludeLegend = check("ChkB_IncludeLegend", "Include Legend");
  ChkB_IncludeBorder->setChecked(true);
  But_LegendDetails = new QPushButton(QStringLiteral("Legend Details..."), this);
  But_LegendDetails->setObjectName(QStringLiteral("But_LegendDetails"));

  auto *paper = new QGroupBox(QStringLiteral("Paper Size"), this);
  auto *paperRow = new QHBoxLayout;
  for (QWidget *w : std::initializer_list<QWidget *>{Ed_PaperWidth, Lab_By, Ed_PaperHeight, Lab_mm})
    paperRow->addWidget(w);
  auto *paperLayout = new QVBoxLayout(paper);
  paperLayout->addWidget(Cbo_PaperSize);
  paperLayout->addLayout(paperRow);
  auto *orientation = new QGroupBox(QStringLiteral("Orientation"), this);
  auto *orientationLayout = new QVBoxLayout(orientation);
  orientationLayout->addWidget(RB_Portrait);
  orientationLayout->addWidget(RB_Landscape);
  auto *options = new QGroupBox(QStringLiteral("Options"), this);
  auto *optionsLayout = new QVBoxLayout(options);
  for (QWidget *w : std::initializer_list<QWidget *>{ChkB_BlackWhite, ChkB_IncludeBorder, ChkB_IncludeLegend, But_LegendDetails})
    optionsLayout->addWidget(w);
  auto *groups = new QHBoxLayout;
  groups->addWidget(paper);
  groups->addWidget(orientation);
  groups->addWidget(options);
  static_cast<QVBoxLayout *>(layout())->insertLayout(1, groups);

  connect(Cbo_PaperSize, &QComboBox::currentIndexChanged, this, &TFrm_PdfSaveWithOptions::Cbo_PaperSizeChange);
  connect(ChkB_IncludeBorder, &QCheckBox::clicked, this, &TFrm_PdfSaveWithOptions::ChkB_IncludeBorderClick);
  connect(ChkB_IncludeLegend, &QCheckBox::clicked, this, &TFrm_PdfSaveWithOptions::ChkB_IncludeLegendClick);
  connect(But_LegendDetails, &QPushButton::clicked, this, &TFrm_PdfSaveWithOptions::But_LegendDetailsClick);

  FormStatePersist1->OnRestoreExtraData = [this, inherited = FormStatePersist1->OnRestoreExtraData](TFormStatePersist &persist) {
    inherited(persist);
    ChkB_IncludeLegend->setChecked(persist.ReadValue(QStringLiteral("IncludeLegend"), false));
  };
  FormStatePersist1->OnSaveExtraData = [this, inherited = FormStatePersist1->OnSaveExtraData](TFormStatePersist &persist) {
    inherited(persist);
    persist.WriteValue(QStringLiteral("IncludeLegend"), ChkB_IncludeLegend->isChecked());
  };
  FormStatePersist1->Restore();
  Cbo_PaperSize->setCurrentIndex(static_cast<int>(PdfPaperSizes.size())); // A4
  Cbo_PaperSizeChange();
  ChkB_IncludeLegendClick();
}

void TFrm_PdfSaveWithOptions::Setup(const QString &AProposedName, TDrawingCallback ADrawing) {
  SetFileName(AProposedName);
  FDrawing = std::move(ADrawing);
}

TDiagramPdfOptions TFrm_PdfSaveWithOptions::Options() const {
  TDiagramPdfOptions options;
  options.PaperMM = QSizeF(Ed_PaperWidth->value(), Ed_PaperHeight->value());
  options.Landscape = RB_Landscape->isChecked();
  options.IncludeBorder = ChkB_IncludeBorder->isChecked();
  options.IncludeLegend = options.IncludeBorder && ChkB_IncludeLegend->isChecked();
  return options;
}

bool TFrm_PdfSaveWithOptions::Execute() {
  if (!TFrm_PdfSave::Execute())
    return false;
  WritePdf();
  return true;
}

void TFrm_PdfSaveWithOptions::WritePdf() {
  if (!FDrawing)
    throw EQRPrinter(QStringLiteral("No drawing was given for the PDF"));
  const std::unique_ptr<QPicture> drawing = FDrawing(ChkB_BlackWhite->isChecked());
  TPdfDocument document;
  WriteDiagramPage(document, Options(), *drawing, Legend);
  document.SaveToFile(GetFileName());
}

void TFrm_PdfSaveWithOptions::Cbo_PaperSizeChange() {
  const int index = Cbo_PaperSize->currentIndex();
  const bool userDefined = index <= 0;
  if (!userDefined) {
    const QSize size = PdfPaperSizes[index - 1].second;
    Ed_PaperWidth->setValue(size.width());
    Ed_PaperHeight->setValue(size.height());
  }
  for (QWidget *w : std::initializer_list<QWidget *>{Ed_PaperWidth, Ed_PaperHeight, Lab_By, Lab_mm})
    w->setEnabled(userDefined);
}

void TFrm_PdfSaveWithOptions::ChkB_IncludeBorderClick() {
  const bool border = ChkB_IncludeBorder->isChecked();
  ChkB_IncludeLegend->setChecked(false);
  ChkB_IncludeLegend->setEnabled(border);
  ChkB_IncludeLegendClick();
}

void TFrm_PdfSaveWithOptions::ChkB_IncludeLegendClick() {
  But_LegendDetails->setEnabled(ChkB_IncludeLegend->isChecked());
}

TLegendDetailsEditor &LegendDetailsEditor() {
  static TLegendDetailsEditor editor;
  return editor;
}

void TFrm_PdfSaveWithOptions::But_LegendDetailsClick() {
  const TLegendDetailsEditor &editor = LegendDetailsEditor();
  if (!editor) {
    ShowErrorMessage(QStringLiteral("The legend details are not available in this program."));
    return;
  }
  editor(this, Properties, Legend);
}

void TFrm_PdfSaveWithOptions::showEvent(QShowEvent *event) {
  TFrm_PdfSave::showEvent(event);
  Cbo_PaperSizeChange();
}
