#include "blox/FrmBlockPallete.h"

#include "blox/DiagramWindow.h"
#include "blox/FormMode.h"
#include "blox/MainForm.h"
#include "blox/core/BloxSignal.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/Diagram.h"
#include "components/FormStatePersist.h"
#include "components/foundation/zrNavigationPane.h"
#include "foundation/MessageBoxes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int PaletteWidth = 604;
constexpr int PaletteHeight = 420;
constexpr int NavigationWidth = 160;
constexpr int ButtonColumns = 5;
constexpr uint16_t Bit(int ASimType) { return uint16_t(1u << ASimType); }

struct TPaletteNameRow {
  const char *Kind;
  const char *Button;
};
const TPaletteNameRow ButtonNames[] = {
    {"FourPieceLinear", "sp4PieceLinear"}, {"TenPieceLinear", "sp10PieceLinear"}, {"TwoDLookUp", "sp2DLookUp"}};

struct TPaletteHintRow {
  const char *Kind;
  const char *Hint;
};
const TPaletteHintRow ButtonHints[] = {{"Backlash", "Backlash / Non-Saturating Hysteresis Function"},
                                       {"Deadband", "Deadband"}};

} // namespace

const std::vector<TPalettePage> &PalettePages() {
  static const std::vector<TPalettePage> pages{
      {"Tab_IO", "Inputs and Outputs",
       {"InputSignal", "Output", "FixedSetPoint", "VariableSetPoint", "InitValue", "Time0", "ControlInput",
        "ExternalParameter"},
       TPalettePage::Always},
      {"Tab_Laplace", "Laplace",
       {"Integrator", "Differentiator", "LeadLag", "Lag", "Differential", "SecondOrderFilter", "PID", "SimpleLimiter",
        "RateLimiter"},
       TPalettePage::Always},
      {"Tab_Operators", "Operators", {"Multiplier", "Divider", "SmallSummer", "Least", "Greatest"}, TPalettePage::Always},
      {"Tab_Functions", "Functions",
       {"SignedSqrRoot", "SqrRoot", "Function3", "TenPieceLinear", "Function6", "LogBase10", "NaturalLog", "Absolute",
        "Gain", "Thevenin", "FourPieceLinear", "Function7", "Exponential"},
       TPalettePage::Always},
      {"Tab_TrigFunctions", "Trigometric Functions", {"Sine", "Cosine", "Tangent"}, TPalettePage::Always},
      {"Tab_Special", "Special", {"Delay", "Selector", "Backlash", "GainBreak", "TwoDLookUp", "Deadband"}, TPalettePage::Always},
      {"Tab_Formulae", "Formulae", {"BidirectionalFormula", "UnidirectionalFormula"}, 0},
      {"Tab_GasTurbine", "Gas Turbines", {"LM6000PA", "LM6000PC", "LM2500"}, Bit(1)},
      {"Tab_WindTurbines", "Wind Turbines", {"GeCurve", "GeTurbineSpeed"}, uint16_t(Bit(2) | Bit(5))},
      {"Tab_AVR", "AVR", {"IEEEType3", "Saturation", "SaturationCurve", "IEEEFexFunction"}, Bit(0)},
      {"Tab_Governor", "Governor", {"ComplexLimiter", "Exhaust"}, Bit(1)},
  };
  return pages;
}

bool PalettePageOffered(const TPalettePage &APage, uint8_t ASimType) {
  return APage.SimTypes == TPalettePage::Always || (ASimType < 16 && (APage.SimTypes & Bit(ASimType)));
}

bool PaletteButtonShown(const QString &AKind, uint8_t ASimType) {
  // The kinds whose button depends on the model type.
  static const struct {
    const char *Kind;
    bool (*Shown)(uint8_t ASimType);
  } rules[] = {
      {"ExternalParameter", [](uint8_t s) { return TargetSignals().CountForSimType(s) > 0; }},
      {"ControlInput", [](uint8_t s) { return ControlInputSignals().CountForSimType(s) > 0; }},
      {"TwoDLookUp", [](uint8_t s) { return s == 2 || s == 3 || s == 5; }},
  };
  for (const auto &rule : rules)
    if (AKind == QLatin1String(rule.Kind))
      return rule.Shown(ASimType);
  return true;
}

QString PaletteButtonName(const QString &AKind) {
  for (const TPaletteNameRow &row : ButtonNames)
    if (AKind == QLatin1String(row.Kind))
      return QLatin1String(row.Button);
  return QStringLiteral("sp") + AKind;
}

TFrm_BlockPallete::TFrm_BlockPallete(TfrmMainForm &AMain)
    : QDialog(&AMain, Qt::Tool), FMain(AMain), PageControl1(new QTabWidget(this)),
      zrNavigationPane1(new TzrNavigationPane(this)), zrHeaderPanel1(new TzrHeaderPanel(this)) {
  setObjectName(QStringLiteral("Frm_BlockPallete"));
  setWindowTitle(QStringLiteral("Block Pallete"));
  resize(PaletteWidth, PaletteHeight);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->tabBar()->hide();
  zrNavigationPane1->setObjectName(QStringLiteral("zrNavigationPane1"));
  zrNavigationPane1->SetTitleCaption(QStringLiteral("Blocks"));
  zrNavigationPane1->SetButtonHeight(25);
  zrNavigationPane1->setFixedWidth(NavigationWidth);
  zrHeaderPanel1->setObjectName(QStringLiteral("zrHeaderPanel1"));
  auto *close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("But_Close"));
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto *right = new QVBoxLayout;
  right->addWidget(zrHeaderPanel1);
  right->addWidget(PageControl1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  right->addLayout(buttons);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(zrNavigationPane1);
  layout->addLayout(right, 1);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->AutoPosition = false;
  FormStatePersist1->Resize = false;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &APersist) {
    FLastButtonSelected = APersist.ReadValue(QStringLiteral("LastButtonSelected"), 0);
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &APersist) {
    APersist.WriteValue(QStringLiteral("LastButtonSelected"), zrNavigationPane1->SelectedIndex());
  };
  FormCreate();
  FormStatePersist1->Loaded();
}

TFrm_BlockPallete::~TFrm_BlockPallete() = default;

void TFrm_BlockPallete::FormCreate() {
  if (const TfrmDiagramWindow *window = FMain.ActiveWindow(); window && window->Diagram())
    FSimType = window->Diagram()->SimType;
  for (const TPalettePage &page : PalettePages())
    AddPage(page);
}

QWidget *TFrm_BlockPallete::AddPage(const TPalettePage &APage) {
  auto *page = new QWidget;
  page->setObjectName(QLatin1String(APage.Name));
  auto *grid = new QGridLayout(page);
  int at = 0;
  for (const char *kind : APage.Kinds) {
    const QString name = QLatin1String(kind);
    auto *button = new QToolButton(page);
    button->setObjectName(PaletteButtonName(name));
    button->setAutoRaise(true);
    const int index = FindIndexOfName(name);
    const QImage &glyph = index >= 0 ? BlockBitmap(index) : QImage();
    if (glyph.isNull()) {
      button->setText(name);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      button->setIcon(QPixmap::fromImage(glyph));
      button->setIconSize(glyph.size());
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setToolTip(name);
    for (const TPaletteHintRow &row : ButtonHints)
      if (name == QLatin1String(row.Kind))
        button->setToolTip(QLatin1String(row.Hint));
    button->setProperty("Tag", index >= 0 ? int(BlockKindRows()[size_t(index)].bCode) : 0);
    button->setVisible(PaletteButtonShown(name, FSimType));
    connect(button, &QToolButton::clicked, this, [this, button] { sp_AddBlockClick(button); });
    grid->addWidget(button, at / ButtonColumns, at % ButtonColumns);
    ++at;
  }
  grid->setRowStretch(grid->rowCount(), 1);
  grid->setColumnStretch(ButtonColumns, 1);
  page->setProperty("Tag", PalettePageOffered(APage, FSimType) ? 0 : 1);
  PageControl1->addTab(page, QLatin1String(APage.Caption));
  return page;
}

void TFrm_BlockPallete::showEvent(QShowEvent *AEvent) {
  QDialog::showEvent(AEvent);
  FormShow();
}

void TFrm_BlockPallete::FormShow() {
  zrNavigationPane1->SetHeaderPanel(zrHeaderPanel1);
  zrNavigationPane1->SetPageControl(PageControl1);
  zrNavigationPane1->SelectButton(zrNavigationPane1->GetButton(FLastButtonSelected));
}

void TFrm_BlockPallete::done(int AResult) {
  FormStatePersist1->Save();
  QDialog::done(AResult);
}

void TFrm_BlockPallete::sp_AddBlockClick(QToolButton *ASender) {
  try {
    if (FMain.FormMode() == FrmMode_Conn) {
      ShowInfoMessage(QStringLiteral("In Connect Mode : Cannot Add a block in this mode"));
      return;
    }
    TfrmDiagramWindow *window = FMain.ActiveWindow();
    if (!window)
      return;
    FMain.SetFormMode(FrmMode_Add);
    window->AddBlock(uint8_t(ASender->property("Tag").toInt()));
    accept();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Error in sp_AddBlockClick: ") + MessageOf(e));
  }
}
