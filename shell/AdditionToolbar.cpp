#include "shell/AdditionToolbar.h"

#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "network/core/NewElementDefaults.h"
#include "shell/MainAppWin.h"
#include "components/ToolIcons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace {

TAdditionToolbar *OpenToolbar = nullptr;
TAdditionToolbar2 *OpenVariant = nullptr;

// Kind 9 is kind 7 cut down to its plain relay, fuse and combined-device buttons; it shows
// kind 7's pictures and hints of those buttons.
constexpr int ShortProtectionTags[] = {101, 102, 107};

bool LegacyProtectionBar() { return HasCommandLineSwitch(QStringLiteral("legacyPD")); }

void DecorateAdditionButton(QToolButton *button, int symbolRow, int hintContext, int hintNumber) {
  const QImage picture = SymbolTablePicture(symbolRow);
  const QIcon icon = picture.isNull() ? AdditionButtonIcon(symbolRow) : QIcon(QPixmap::fromImage(picture));
  if (!icon.isNull()) {
    button->setText(QString());
    button->setIcon(icon);
    button->setIconSize(picture.isNull() ? QSize(22, 22) : picture.size().boundedTo(QSize(24, 24)));
  }
  button->setToolTip(GetMessageText(4, hintContext, hintNumber));
}

} // namespace

const std::vector<TAdditionButtonDef> &AdditionButtonDefs() {
  static const std::vector<TAdditionButtonDef> defs = {
      {"BusbarButton", "BB", 101, 1, 1, 0, 8},        {"SpeedButton1", "BS", 102, 29, 10, 1, 0},
      {"LineButton", "line", 103, 57, 2, 0, 0},       {"CableButton", "cable", 104, 85, 3, 0, 0},
      {"SeriesButton", "Ser", 105, 113, 14, 0, 1},    {"TransButton", "Tr", 106, 141, 4, 0, 2},
      {"TapButton", "Tap", 107, 169, 5, 0, 0},        {"MotorButton", "IM", 108, 197, 7, 0, 3},
      {"GenButton", "GS", 109, 225, 8, 0, 4},         {"WindTurbineButton", "WT", 115, 253, 15, 0, 0},
      {"InfGenButton", "IG", 110, 281, 8, 10, 0},     {"ShuntButton", "SH", 111, 309, 9, 5, 0},
      {"SwitchButton", "sw", 112, 337, 6, 0, 6},      {"ProtButton", "PD", 113, 365, 11, 0, 7},
      {"TextButton", "Txt", 114, 393, 128, 0, 0},
  };
  return defs;
}

const TVariantBarDef *VariantBarDef(int kind, bool legacyProtectionBar) {
  static const std::vector<TVariantBarDef> defs = {
      {1, 14, {0, 1, 2}, 101},
      {2, 4, {2, 3, 4}, 132},
      {3, 7, {1, 2}, 194},
      {4, 8, {1, 2}, 225},
      {6, 6, {0, 1, 2, 3, 4, 5, 6}, 318},
      {7, 11, {0, 1, 2, 3, 4, 5, 7}, 253},
      {8, 1, {1, 2, 3}, 0},
      {9, 11, {0, 1, 7}, 338},
  };
  if (kind == 7 && !legacyProtectionBar)
    kind = 9;
  for (const TVariantBarDef &def : defs)
    if (def.Kind == kind)
      return &def;
  return nullptr;
}

QRect VariantBarPlace(const QRect &toolbar, int kind, const QSize &barSize, int desktopWidth, const QRect &workArea,
                      bool legacyProtectionBar) {
  const TVariantBarDef *def = VariantBarDef(kind, legacyProtectionBar);
  QRect place(QPoint(toolbar.left() + toolbar.width(), toolbar.top() + (def ? def->TopOffset : 0)), barSize);
  if (place.left() + place.width() > desktopWidth)
    place.moveLeft(toolbar.left() - toolbar.width());
  if (place.top() + place.height() > workArea.top() + workArea.height())
    place.moveTop(workArea.top() + workArea.height() - place.height());
  return place;
}

TAdditionToolbar::TAdditionToolbar(TMainAppWin &mainWindow, bool variantBar)
    : QWidget(&mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      FMainWindow(mainWindow) {
  setObjectName(QStringLiteral("AdditionToolbar"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString());
  const auto &defs = AdditionButtonDefs();
  for (const TAdditionButtonDef &def : defs) {
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(def.Name));
    button->setText(QLatin1String(def.Caption));
    button->setProperty("Tag", def.Tag);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setGeometry(1, def.Top, ButtonSize, ButtonSize);
    button->installEventFilter(this);
    FButtons.push_back(button);
  }
  const TAdditionButtonDef &text = defs.back();
  setFixedSize(1 + ButtonSize + 1, text.Top + ButtonSize + 1);
  if (variantBar)
    return;
  OpenToolbar = this;
  for (QToolButton *b : FButtons) {
    const int tag = b->property("Tag").toInt();
    DecorateAdditionButton(b, tag, 100, tag - 100);
  }
}

TAdditionToolbar::~TAdditionToolbar() {
  if (OpenToolbar == this)
    OpenToolbar = nullptr;
}

TAdditionToolbar *TAdditionToolbar::Open() { return OpenToolbar; }
TAdditionToolbar2 *TAdditionToolbar::OpenVariantBar() { return OpenVariant; }

QToolButton *TAdditionToolbar::Button(int tag) const {
  for (QToolButton *b : FButtons)
    if (b->property("Tag").toInt() == tag)
      return b;
  return nullptr;
}

namespace {

const TAdditionButtonDef *AdditionDefOf(const QToolButton *button) {
  const int tag = button->property("Tag").toInt();
  for (const TAdditionButtonDef &def : AdditionButtonDefs())
    if (def.Tag == tag)
      return &def;
  return nullptr;
}

} // namespace

bool TAdditionToolbar::HasReleaseHandler(const QToolButton *button) const {
  const TAdditionButtonDef *def = AdditionDefOf(button);
  return def && (def->VariantBar == 0 || def->Tag == 101);
}

void TAdditionToolbar::ButtonPressed(QToolButton *button) {
  const TAdditionButtonDef *def = AdditionDefOf(button);
  if (!def)
    return;
  if (def->VariantBar != 0) {
    ShowVariantBar(def->VariantBar);
    return;
  }
  // Another family's element: the variants shown are no longer the ones wanted.
  if (OpenVariant)
    OpenVariant->close();
  button->setChecked(true);
  FMainWindow.StartAdd(def->TypeCode, def->Variant);
}

void TAdditionToolbar::ButtonReleased() {
  ReleaseButtons();
  FMainWindow.FinishAdd();
  unsetCursor();
}

bool TAdditionToolbar::eventFilter(QObject *watched, QEvent *event) {
  auto *button = qobject_cast<QToolButton *>(watched);
  if (!button)
    return QWidget::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
    // Only the left button starts anything; the press is kept from the button, whose down
    // state the toolbar sets itself.
    if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
      ButtonPressed(button);
    return true;
  case QEvent::MouseButtonRelease:
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
      return true;
    if (HasReleaseHandler(button))
      ButtonReleased();
    return true;
  default:
    return QWidget::eventFilter(watched, event);
  }
}

// An open variant bar is closed, never deleted at once: the event being handled may be a
// press or release on one of its own buttons, which the toolkit still delivers after the
// handlers have run.
void TAdditionToolbar::ShowVariantBar(int kind) {
  if (OpenVariant)
    OpenVariant->close();
  auto *bar = new TAdditionToolbar2(FMainWindow, *this);
  bar->SetUp(kind);
  bar->show();
}

void TAdditionToolbar::ReleaseButtons() {
  if (OpenVariant && OpenVariant->IsActiveForm())
    return;
  if (OpenVariant)
    OpenVariant->close();
  for (QToolButton *b : FButtons)
    b->setChecked(false);
}

void TAdditionToolbar::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !FMainWindow.Adding())
    ReleaseButtons();
}

void TAdditionToolbar::closeEvent(QCloseEvent *event) {
  QWidget::closeEvent(event);
  if (OpenVariant)
    OpenVariant->close();
  if (OpenToolbar == this)
    OpenToolbar = nullptr;
  FMainWindow.AdditionToolbarClosed();
}

TAdditionToolbar2::TAdditionToolbar2(TMainAppWin &mainWindow, TAdditionToolbar &toolbar)
    : TAdditionToolbar(mainWindow, true), FToolbar(toolbar) {
  setObjectName(QStringLiteral("AdditionToolbar2"));
  OpenVariant = this;
  for (QToolButton *b : FButtons)
    b->hide();
}

TAdditionToolbar2::~TAdditionToolbar2() {
  if (OpenVariant == this)
    OpenVariant = nullptr;
}

void TAdditionToolbar2::SetUp(int kind) {
  const bool legacy = LegacyProtectionBar();
  FKind = kind;
  FDef = VariantBarDef(kind, legacy);
  if (!FDef)
    return;
  const int shown = int(FDef->Variants.size());
  for (int i = 0; i < shown && i < int(FButtons.size()); ++i) {
    QToolButton *b = FButtons[size_t(i)];
    const int tag = b->property("Tag").toInt();
    if (FDef->Kind == 9) {
      const int as = ShortProtectionTags[i];
      DecorateAdditionButton(b, as + 100 * 7, 107, as - 100);
    } else {
      DecorateAdditionButton(b, tag + 100 * FDef->Kind, 100 + FDef->Kind, tag - 100);
    }
    b->show();
  }
  const int height = shown * FButtons.front()->height() + 2;
  resize(width(), height);
  setFixedSize(width(), height);
  QScreen *screen = FToolbar.screen() ? FToolbar.screen() : QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
  const QRect workArea = screen ? screen->availableGeometry() : desktop;
  const QRect place =
      VariantBarPlace(FToolbar.frameGeometry(), kind, QSize(width(), height), desktop.width(), workArea, legacy);
  move(place.topLeft());
}

void TAdditionToolbar2::ButtonPressed(QToolButton *button) {
  if (!FDef)
    return;
  const auto it = std::find(FButtons.begin(), FButtons.end(), button);
  const int index = int(it - FButtons.begin());
  if (index >= int(FDef->Variants.size()))
    return;
  FAwaitingActivation = false;
  button->setChecked(true);
  QApplication::processEvents();
  if (FDef->TypeCode == 4)
    RememberedTransformerOrientation() = 0;
  FMainWindow.StartAdd(FDef->TypeCode, FDef->Variants[size_t(index)]);
}

bool TAdditionToolbar2::IsActiveForm() const {
  const QWidget *active = QApplication::activeWindow();
  return FAwaitingActivation || active == this || active == &FToolbar;
}

void TAdditionToolbar2::ReleaseButtons() {
  if (IsActiveForm())
    return;
  close();
}

void TAdditionToolbar2::closeEvent(QCloseEvent *event) {
  QWidget::closeEvent(event);
  if (OpenVariant == this)
    OpenVariant = nullptr;
}

void TAdditionToolbar2::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange)
    return;
  FAwaitingActivation = false;
  if (!isActiveWindow() && !FMainWindow.Adding()) {
    FToolbar.setFocus();
    FToolbar.ReleaseButtons();
  }
}
