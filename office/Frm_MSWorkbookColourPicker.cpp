#include "office/Frm_MSWorkbookColourPicker.h"

#include "office/XlApp.h"
#include "platform/officefiles/Workbook.h"

#include <QButtonGroup>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <array>

namespace {

struct TColourPickerEntry {
  TColor Colour = 0;
  QPointer<QToolButton> Button;
};

std::array<TColourPickerEntry, TFrm_MSWorkbookColourPicker::PaletteCount> &ColourPickerPalette() {
  static std::array<TColourPickerEntry, TFrm_MSWorkbookColourPicker::PaletteCount> palette;
  return palette;
}

TColor ColourPickerColourOf(quint32 ARgb) {
  return static_cast<TColor>(((ARgb >> 16) & 0xFF) | (ARgb & 0xFF00) | ((ARgb & 0xFF) << 16));
}

} // namespace

TFrm_MSWorkbookColourPicker::TFrm_MSWorkbookColourPicker(QWidget *AOwner)
    : QDialog(AOwner, Qt::FramelessWindowHint | Qt::Tool), FGroup(new QButtonGroup(this)), FTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("Frm_MSWorkbookColourPicker"));
  auto *layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FGroup->setExclusive(true);
  for (int i = 1; i <= PaletteCount; ++i) {
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("SBut_%1").arg(i));
    button->setFixedSize(20, 20);
    button->setAutoRaise(true);
    button->setCheckable(true);
    FGroup->addButton(button, i);
    layout->addWidget(button, (i - 1) % 5, (i - 1) / 5);
  }
  connect(FGroup, &QButtonGroup::idClicked, this, &TFrm_MSWorkbookColourPicker::SBut_Click);
  FTimer->setInterval(50);
  connect(FTimer, &QTimer::timeout, this, &TFrm_MSWorkbookColourPicker::TimerTick);
  setFixedSize(layout->sizeHint());
}

TFrm_MSWorkbookColourPicker::~TFrm_MSWorkbookColourPicker() = default;

QToolButton *TFrm_MSWorkbookColourPicker::SpeedButton(int AIndex) const {
  return static_cast<QToolButton *>(FGroup->button(AIndex));
}

void TFrm_MSWorkbookColourPicker::LoadWindow(const TXLWorkBook &AWorkbook) {
  const auto &colours = AWorkbook.WorkBook()->Palette();
  for (int i = 1; i <= PaletteCount; ++i) {
    const TColor colour = ColourPickerColourOf(colours[i - 1]);
    QPixmap glyph(16, 16);
    glyph.fill(palette().color(QPalette::Button));
    QPainter painter(&glyph);
    painter.setPen(Qt::gray);
    painter.setBrush(ColourToQColor(colour));
    painter.drawRect(2, 2, 12, 12);
    painter.end();
    SpeedButton(i)->setIcon(glyph);
    ColourPickerPalette()[i - 1] = {colour, SpeedButton(i)};
  }
}

void TFrm_MSWorkbookColourPicker::SetColour(TColor AValue) {
  FColour = AValue;
  FColourIndex = 1;
  const auto &palette = ColourPickerPalette();
  for (int i = 0; i < PaletteCount; ++i)
    if (palette[i].Colour == AValue) {
      FColourIndex = i + 1;
      if (palette[i].Button)
        palette[i].Button->setChecked(true);
      return;
    }
}

void TFrm_MSWorkbookColourPicker::SetColourIndex(int AValue) {
  FColourIndex = AValue < 1 || AValue > PaletteCount ? 1 : AValue;
  const TColourPickerEntry &entry = ColourPickerPalette()[FColourIndex - 1];
  FColour = entry.Colour;
  if (entry.Button)
    entry.Button->setChecked(true);
}

TColor TFrm_MSWorkbookColourPicker::Colours(int AItemIndex) {
  if (AItemIndex < 1 || AItemIndex > PaletteCount)
    return 0;
  return ColourPickerPalette()[AItemIndex - 1].Colour;
}

int TFrm_MSWorkbookColourPicker::Popup(int X, int Y) {
  move(X, Y);
  return exec();
}

void TFrm_MSWorkbookColourPicker::SBut_Click(int AIndex) {
  SetColourIndex(AIndex);
  accept();
}

void TFrm_MSWorkbookColourPicker::TimerTick() {
  if ((QGuiApplication::mouseButtons() & Qt::LeftButton) && !frameGeometry().contains(QCursor::pos()))
    reject();
}

void TFrm_MSWorkbookColourPicker::showEvent(QShowEvent *AEvent) {
  QDialog::showEvent(AEvent);
  FTimer->start();
}

void TFrm_MSWorkbookColourPicker::hideEvent(QHideEvent *AEvent) {
  FTimer->stop();
  QDialog::hideEvent(AEvent);
}
