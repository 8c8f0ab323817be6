#include "components/reports/FrmPageSetup.h"

#include "components/qvNumericUpDown.h"
#include "components/reports/DiagramPrinterService.h"
#include "components/reports/FrmPrinter.h"
#include "components/reports/qvPageSetup.h"
#include "components/reports/qvPreview.h"
#include "foundation/MessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int SampleSquare = 800;

numeric::TqvRealUpDown *BorderField(QWidget *AParent, const char *AName, const char *ALabel) {
  auto *field = new numeric::TqvRealUpDown(AParent, QLatin1String(AName), QStringLiteral("cm"), 40, 0,
                                           new QLabel(QLatin1String(ALabel), AParent));
  field->SetPrecision(1);
  return field;
}

numeric::TqvIntegerUpDown *SheetField(QWidget *AParent, const char *AName, const char *AUnits) {
  auto *field = new numeric::TqvIntegerUpDown(AParent, QLatin1String(AName), QLatin1String(AUnits), 31);
  field->SetMin(1);
  field->SetMax(5);
  return field;
}

} // namespace

double TFrm_PageSetup::RoundTo2(double AValue) { return std::round(AValue * 100) / 100; }

TFrm_PageSetup::TFrm_PageSetup(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_PageSetup"));
  setWindowTitle(QStringLiteral("Page Setup"));
  auto *left = new QVBoxLayout;
  auto *paper = new QGroupBox(QStringLiteral("Paper Size"), this);
  Cbo_PaperSize = new QComboBox(paper);
  Cbo_PaperSize->setObjectName(QStringLiteral("Cbo_PaperSize"));
  (new QVBoxLayout(paper))->addWidget(Cbo_PaperSize);
  left->addWidget(paper);

  auto *sheets = new QGroupBox(QStringLiteral("Sheets"), this);
  Rb_Single = new QRadioButton(QStringLiteral("Single"), sheets);
  Rb_Single->setObjectName(QStringLiteral("Rb_Single"));
  Rb_Multiple = new QRadioButton(QStringLiteral("Multiple"), sheets);
  Rb_Multiple->setObjectName(QStringLiteral("Rb_Multiple"));
  SheetAcross = SheetField(sheets, "SheetAcross", "Sheet(s) across");
  SheetDown = SheetField(sheets, "SheetDown", "Sheet(s) down");
  auto *sheetsLayout = new QGridLayout(sheets);
  sheetsLayout->addWidget(Rb_Single, 0, 0);
  sheetsLayout->addWidget(Rb_Multiple, 1, 0);
  sheetsLayout->addWidget(SheetAcross->Row(), 1, 1);
  sheetsLayout->addWidget(SheetDown->Row(), 2, 1);
  left->addWidget(sheets);

  auto *orientation = new QGroupBox(QStringLiteral("Orientation"), this);
  Rb_Portrait = new QRadioButton(QStringLiteral("Portrait"), orientation);
  Rb_Portrait->setObjectName(QStringLiteral("Rb_Portrait"));
  Rb_Landscape = new QRadioButton(QStringLiteral("Landscape"), orientation);
  Rb_Landscape->setObjectName(QStringLiteral("Rb_Landscape"));
  auto *orientationLayout = new QHBoxLayout(orientation);
  orientationLayout->addWidget(Rb_Portrait);
  orientationLayout->addWidget(Rb_Landscape);
  left->addWidget(orientation);

  auto *border = new QGroupBox(QStringLiteral("Border"), this);
  BorderTop = BorderField(border, "BorderTop", "Top:");
  BorderBottom = BorderField(border, "BorderBottom", "Bottom:");
  BorderLeft = BorderField(border, "BorderLeft", "Left:");
  BorderRight = BorderField(border, "BorderRight", "Right:");
  Chk_PrintBorder = new QCheckBox(QStringLiteral("Print Border"), border);
  Chk_PrintBorder->setObjectName(QStringLiteral("Chk_PrintBorder"));
  auto *borderLayout = new QGridLayout(border);
  borderLayout->addWidget(BorderTop->Row(), 0, 0);
  borderLayout->addWidget(BorderBottom->Row(), 0, 1);
  borderLayout->addWidget(BorderLeft->Row(), 1, 0);
  borderLayout->addWidget(BorderRight->Row(), 1, 1);
  borderLayout->addWidget(Chk_PrintBorder, 2, 0, 1, 2);
  left->addWidget(border);
  Chk_BlackAndWhite = new QCheckBox(QStringLiteral("Print in Black && White"), this);
  Chk_BlackAndWhite->setObjectName(QStringLiteral("Chk_BlackAndWhite"));
  Chk_PrintLegend = new QCheckBox(QStringLiteral("Print Legend"), this);
  Chk_PrintLegend->setObjectName(QStringLiteral("Chk_PrintLegend"));
  left->addWidget(Chk_BlackAndWhite);
  left->addWidget(Chk_PrintLegend);

  auto *sample = new QGroupBox(QStringLiteral("Preview"), this);
  Preview = new TqvPreview(sample);
  Preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Preview->setMinimumSize(260, 300);
  Chk_ShowPrintable = new QCheckBox(QStringLiteral("Show the page's printable area"), sample);
  Chk_ShowPrintable->setObjectName(QStringLiteral("Chk_ShowPrintable"));
  Chk_ShowPrintable->setChecked(true);
  Preview->SetShowPrintableBoundary(true);
  auto *sampleLayout = new QVBoxLayout(sample);
  sampleLayout->addWidget(Preview, 1);
  sampleLayout->addWidget(Chk_ShowPrintable);

  But_Printer = new QPushButton(QStringLiteral("&Printer..."), this);
  But_Printer->setObjectName(QStringLiteral("But_Printer"));
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_Printer);
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addWidget(sample, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);

  const auto edit = [this](auto AChange) {
    return [this, AChange](numeric::TqvUpDown *) {
      if (!FLoading)
        AChange();
    };
  };
  SheetAcross->SetOnChange(edit([this] { Copy().SetSheetsAcross(SheetAcross->Value()); }));
  SheetDown->SetOnChange(edit([this] { Copy().SetSheetsDown(SheetDown->Value()); }));
  for (numeric::TqvRealUpDown *b : {BorderTop, BorderBottom, BorderLeft, BorderRight})
    b->SetOnChange(edit([this] { BorderChanged(); }));
  connect(Rb_Single, &QRadioButton::clicked, this, [this] { SetSheetMode(false); });
  connect(Rb_Multiple, &QRadioButton::clicked, this, [this] { SetSheetMode(true); });
  connect(Rb_Portrait, &QRadioButton::clicked, this, [this] { SetOrientation(OrientationPortrait); });
  connect(Rb_Landscape, &QRadioButton::clicked, this, [this] { SetOrientation(OrientationLandscape); });
  connect(Chk_PrintBorder, &QCheckBox::clicked, this, [this](bool AOn) { Copy().SetPrintBorder(AOn); });
  connect(Chk_BlackAndWhite, &QCheckBox::clicked, this, [this](bool AOn) { Copy().SetBlackAndWhite(AOn); });
  connect(Chk_PrintLegend, &QCheckBox::clicked, this, [this](bool AOn) { Copy().SetPrintLegend(AOn); });
  connect(Chk_ShowPrintable, &QCheckBox::clicked, this, [this](bool AOn) { Preview->SetShowPrintableBoundary(AOn); });
  connect(Cbo_PaperSize, &QComboBox::activated, this, [this](int AIndex) {
    if (AIndex >= 0 && AIndex < FSettings.PaperCount())
      Copy().SetPaperSize(FSettings.GetPaper(AIndex).Code);
  });
  connect(But_Printer, &QPushButton::clicked, this, [this] { But_PrinterClick(); });
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_PageSetup::~TFrm_PageSetup() = default;

TqvPageSetup &TFrm_PageSetup::Copy() const { return Preview->PageSetup; }

void TFrm_PageSetup::ShowBorders() {
  const TPageBorders &b = Copy().Borders();
  const bool loading = std::exchange(FLoading, true);
  BorderTop->SetValue(RoundTo2(b.Top));
  BorderBottom->SetValue(RoundTo2(b.Bottom));
  BorderLeft->SetValue(RoundTo2(b.Left));
  BorderRight->SetValue(RoundTo2(b.Right));
  FLoading = loading;
}

void TFrm_PageSetup::LoadPageSetup(TqvPageSetup &APageSetup) {
  FCaller = &APageSetup;
  FLoading = true;
  Copy().OnChange = nullptr;
  Copy().Assign(APageSetup);
  ShowBorders();
  SheetAcross->SetValue(APageSetup.SheetsAcross());
  SheetDown->SetValue(APageSetup.SheetsDown());
  const bool multiple = APageSetup.SheetsAcross() != 1 || APageSetup.SheetsDown() != 1;
  (multiple ? Rb_Multiple : Rb_Single)->setChecked(true);
  SheetAcross->SetEnabled(multiple);
  SheetDown->SetEnabled(multiple);
  (APageSetup.Orientation() == OrientationLandscape ? Rb_Landscape : Rb_Portrait)->setChecked(true);
  Chk_PrintBorder->setChecked(APageSetup.PrintBorder());
  Chk_BlackAndWhite->setChecked(APageSetup.BlackAndWhite());
  Chk_PrintLegend->setChecked(APageSetup.PrintLegend());
  FillPaperSizes();
  FLoading = false;
  Copy().OnChange = [this] { DrawSample(); };
  DrawSample();
}

void TFrm_PageSetup::FillPaperSizes() {
  FSettings.ReadDeviceCaps(ServicePrinter());
  Cbo_PaperSize->clear();
  int selected = -1;
  for (int i = 0; i < FSettings.PaperCount(); ++i) {
    const TPaperInfo paper = FSettings.GetPaper(i);
    Cbo_PaperSize->addItem(paper.Name, int(paper.Code));
    if (paper.Code == Copy().PaperSize())
      selected = i;
  }
  Cbo_PaperSize->setCurrentIndex(selected >= 0 ? selected : FSettings.CurrentPaperIndex());
}

void TFrm_PageSetup::SetSheetMode(bool AMultiple) {
  SheetAcross->SetEnabled(AMultiple);
  SheetDown->SetEnabled(AMultiple);
  if (AMultiple)
    return;
  SheetAcross->SetValue(1);
  SheetDown->SetValue(1);
}

void TFrm_PageSetup::SetOrientation(int AOrientation) {
  TqvPageSetup &copy = Copy();
  if (copy.Orientation() == AOrientation)
    return;
  const std::function<void()> onChange = std::exchange(copy.OnChange, nullptr);
  copy.SetOrientation(AOrientation);
  const TPageBorders old = copy.Borders();
  // The borders turn with the page.
  const TPageBorders turned = AOrientation == OrientationLandscape
                                  ? TPageBorders{old.Top, old.Right, old.Bottom, old.Left}
                                  : TPageBorders{old.Bottom, old.Left, old.Top, old.Right};
  copy.OnChange = onChange;
  copy.SetBorders({RoundTo2(turned.Left), RoundTo2(turned.Top), RoundTo2(turned.Right), RoundTo2(turned.Bottom)});
  ShowBorders();
}

void TFrm_PageSetup::BorderChanged() {
  Copy().SetBorders({BorderLeft->Value(), BorderTop->Value(), BorderRight->Value(), BorderBottom->Value()});
}

void TFrm_PageSetup::DrawSample() {
  Preview->BeginDrawing();
  QPainter *canvas = Preview->DrawingCanvas();
  if (canvas) {
    const int w = Preview->DrawingWidth(), h = Preview->DrawingHeight();
    const bool mono = Copy().BlackAndWhite();
    // Pens of one pixel of the printer, and at least one of the screen in the sample.
    const auto pen = [mono](Qt::GlobalColor AColour) {
      QPen p(mono ? Qt::black : AColour, 1);
      p.setCosmetic(true);
      return p;
    };
    canvas->setPen(pen(Qt::blue));
    canvas->setBrush(Qt::NoBrush);
    const int s = SampleSquare;
    for (const QRect &r : {QRect(QPoint(0, 0), QPoint(s, s)), QRect(QPoint(w - s, 0), QPoint(w - 1, s)),
                           QRect(QPoint(0, h - s), QPoint(s, h - 1)), QRect(QPoint(w - s, h - s), QPoint(w - 1, h - 1))})
      canvas->drawRect(r);
    if (Copy().PrintLegend()) {
      const int left = w - w / std::max(1, Copy().SheetsAcross());
      canvas->drawRect(QRect(QPoint(left, h - s), QPoint(w - 1, h - 1)));
      for (const int y : {h - 600, h - 400, h - 200})
        canvas->drawLine(left, y, w - 799, y);
    }
    canvas->setPen(pen(Qt::red));
    canvas->drawLine(0, 0, w - 1, h - 1);
    canvas->drawLine(w - 1, 0, 0, h - 1);
  }
  Preview->EndDrawing();
}

void TFrm_PageSetup::But_PrinterClick() {
  TFrm_Printer form(this);
  if (form.exec() != QDialog::Accepted)
    return;
  QPrinter &printer = ServicePrinter();
  Chk_BlackAndWhite->setChecked(!DiagramPrinterService().PrintsInColour(printer));
  Copy().SetBlackAndWhite(Chk_BlackAndWhite->isChecked());
  FillPaperSizes();
  Copy().ApplyToPrinter();
  if (const int i = Cbo_PaperSize->currentIndex(); i >= 0)
    Copy().SetPaperSize(Cbo_PaperSize->itemData(i).toInt());
  DrawSample();
}

bool TFrm_PageSetup::But_OKClick() {
  FSettings.ReadDeviceCaps(ServicePrinter());
  const TPageBorders b = Copy().Borders();
  const struct {
    double Border;
    int Margin;
  } sides[] = {{b.Left, FSettings.MarginLeft()},
               {b.Top, FSettings.MarginTop()},
               {b.Right, FSettings.MarginRight()},
               {b.Bottom, FSettings.MarginBottom()}};
  const bool inside = std::all_of(std::begin(sides), std::end(sides),
                                  [this](const auto &s) { return FSettings.CmToPixels(s.Border) >= s.Margin; });
  if (inside) {
    FCaller->Assign(Copy());
    accept();
    return true;
  }
  if (!ConfirmYesNo(QStringLiteral("One or more of your borders is set outside the printable area of the page. "
                                   "Would you like the appropriate borders increased?")))
    return false;
  const auto raised = [this](double ABorder, int AMargin) {
    return FSettings.CmToPixels(ABorder) >= AMargin ? ABorder : RoundTo2(FSettings.PixelsToCm(AMargin) + 0.01);
  };
  const std::function<void()> onChange = std::exchange(Copy().OnChange, nullptr);
  Copy().SetBorders({raised(b.Left, FSettings.MarginLeft()), raised(b.Top, FSettings.MarginTop()),
                     raised(b.Right, FSettings.MarginRight()), raised(b.Bottom, FSettings.MarginBottom())});
  Copy().OnChange = onChange;
  ShowBorders();
  DrawSample();
  return false;
}

void TFrm_PageSetup::reject() {
  if (FCaller)
    FCaller->ApplyToPrinter();
  QDialog::reject();
}
