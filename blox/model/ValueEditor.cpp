#include "blox/model/ValueEditor.h"

#include "blox/core/Rect.h"
#include "blox/model/LabelEditor.h"
#include "foundation/MessageTable.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace {

constexpr int GeneralDigits = 15;

} // namespace

QString GeneralValueText(double AValue) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(AValue, 'g', GeneralDigits);
}

double TValueTextHolder::GetValue() const {
  if (FText.isEmpty())
    return FEmptyValue;
  bool ok = false;
  const double value = QLocale().toDouble(FText, &ok);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(FText));
  return value;
}

bool TValueTextHolder::IsValid() const {
  try {
    GetValue();
    return true;
  } catch (const EConvertError &) {
    return false;
  }
}

void TValueTextHolder::ShowValue(double AX) { FText = GeneralValueText(AX); }

std::unique_ptr<TBlockValueEditor> CreateValueEditor(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex,
                                                     int AOffsetX, int AOffsetY) {
  if (AWindow)
    if (auto edit = AWindow->CreateValueEditor(AAlignment, ATabIndex, AOffsetX, AOffsetY))
      return edit;
  auto holder = std::make_unique<TValueTextHolder>();
  holder->SetBoxOffset({AOffsetX, AOffsetY});
  return holder;
}

std::unique_ptr<TBlockValueEditor> CreateTextEditor(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex,
                                                    int AOffsetX, int AOffsetY) {
  if (AWindow)
    if (auto edit = AWindow->CreateTextEditor(AAlignment, ATabIndex, AOffsetX, AOffsetY))
      return edit;
  auto holder = std::make_unique<TValueTextHolder>();
  holder->SetBoxOffset({AOffsetX, AOffsetY});
  return holder;
}

TParamBox::TParamBox(std::unique_ptr<TBlockValueEditor> AEdit, uint8_t AAlignment)
    : FEdit(std::move(AEdit)), FAlignment(AAlignment) {
  FEdit->SetEnabled(false);
  FEdit->SetVisible(false);
}

TParamBox::TParamBox(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY)
    : TParamBox(CreateValueEditor(AWindow, AAlignment, ATabIndex, AOffsetX, AOffsetY), AAlignment) {}

TParamBox TParamBox::TextBox(TDiagramWindowLink *AWindow, uint8_t AAlignment, int ATabIndex, int AOffsetX, int AOffsetY) {
  return TParamBox(CreateTextEditor(AWindow, AAlignment, ATabIndex, AOffsetX, AOffsetY), AAlignment);
}

void TParamBox::Open() {
  FEdit->SetEnabled(true);
  FEdit->SetVisible(true);
}

void TParamBox::Close() {
  FEdit->SetEnabled(false);
  FEdit->SetVisible(false);
}

void TParamBox::DrawText(QPainter &ACanvas, int AScreenX, int AScreenY, double AScale) const {
  const QPoint offset = FEdit->BoxOffset();
  const QRect box(BloxRound((AScreenX + offset.x()) * AScale), BloxRound((AScreenY + offset.y()) * AScale),
                  BloxRound(FEdit->BoxWidth() * AScale), BloxRound(FEdit->BoxHeight() * AScale));
  Qt::Alignment align = Qt::AlignLeft;
  if (FAlignment == vaRight)
    align = Qt::AlignRight;
  else if (FAlignment == vaCentre)
    align = Qt::AlignHCenter;
  ACanvas.drawText(box, align | Qt::AlignTop | Qt::TextDontClip, FEdit->Text());
}
