/*
 * Draws labels that keep their tool tip in step with their caption or link, and a check box that
 * paints its own caption. The label setters and the repaints or resizes of the shortening label
 * lead to the virtual AdjustHint, which changes the tool tip only under hsAuto. The check box
 * hands its caption area to a child widget, which calls back PaintCaption to draw and CaptionClick
 * to toggle; state that affects the caption therefore has to be followed by an update of that
 * child.
 */
#include "components/qvLabels.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

// Indexed by TLinkType, so the order must match that enum.
const char *const LinkPrefixes[] = {"http://", "https://", "mailto:", "file:", "ftp://"};

bool DesktopThemesActive() {
  // Asked once and kept for the rest of the run.
  static const bool active = TWindowsInfo().ThemesActive();
  return active;
}

// The caption area of a check box: paints and clicks through its box.
class TqvCheckBoxCaption : public QWidget {
public:
  explicit TqvCheckBoxCaption(TqvCheckBox *box) : QWidget(box), FBox(box) {
    setObjectName(QStringLiteral("PaintBox"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    FBox->PaintCaption(painter);
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      FBox->CaptionClick();
  }

private:
  // Borrowed: the box is also the parent and deletes this widget as its child.
  TqvCheckBox *FBox;
};

} // namespace

// --- TqvLabel ---

TqvLabel::TqvLabel(QWidget *AParent) : QLabel(AParent) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, ColourToQColor(clBlue));
  setPalette(p);
}

void TqvLabel::SetHintStyle(THintStyle AStyle) {
  // Under hsNormal this changes nothing, so the last automatic tool tip stays.
  FHintStyle = AStyle;
  AdjustHint();
}

void TqvLabel::SetCaption(const QString &ACaption) {
  setText(ACaption);
  AdjustHint();
}

// --- TqvEllipsisLabel ---

TqvEllipsisLabel::TqvEllipsisLabel(QWidget *AParent) : TqvLabel(AParent) {}

void TqvEllipsisLabel::SetEllipsisStyle(TEllipsisStyle AStyle) {
  FEllipsisStyle = AStyle;
  update();
}

QString TqvEllipsisLabel::ShownText() const {
  // Indexed by TEllipsisStyle: esNone, esPath, esEnd.
  static const Qt::TextElideMode Modes[] = {Qt::ElideNone, Qt::ElideMiddle, Qt::ElideRight};
  return fontMetrics().elidedText(text(), Modes[FEllipsisStyle], contentsRect().width());
}

// A zero minimum width lets a layout make the label narrower than its text, which is when
// shortening applies.
QSize TqvEllipsisLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void TqvEllipsisLabel::AdjustHint() {
  if (HintStyle() != hsAuto)
    return;
  const bool tooWide = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
  setToolTip(tooWide ? text() : QString());
}

void TqvEllipsisLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, ShownText());
  // Catches changes that bypass SetCaption, such as a new font or a direct setText.
  AdjustHint();
}

void TqvEllipsisLabel::resizeEvent(QResizeEvent *event) {
  TqvLabel::resizeEvent(event);
  AdjustHint();
}

// --- TqvHyperlinkLabel ---

TqvHyperlinkLabel::TqvHyperlinkLabel(QWidget *AParent) : TqvLabel(AParent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
}

QString TqvHyperlinkLabel::LinkPrefix(TLinkType AType) { return QLatin1String(LinkPrefixes[AType]); }

QString TqvHyperlinkLabel::FullLink() const { return LinkPrefix(FLinkType) + FLink; }

void TqvHyperlinkLabel::SetLinkType(TLinkType AType) {
  FLinkType = AType;
  AdjustHint();
}

void TqvHyperlinkLabel::SetCaptionSameAsLink(bool AValue) {
  FCaptionSameAsLink = AValue;
  if (AValue && text() != FLink)
    setText(FLink);
}

void TqvHyperlinkLabel::SetLink(const QString &ALink) {
  if (ALink == FLink)
    return;
  // The prefix is cut whatever its case: with ltFile, "FILE:notes.txt" is stored as "notes.txt"
  // and FullLink gives "file:notes.txt". A prefix of another link type stays in the link.
  const QString prefix = LinkPrefix(FLinkType);
  FLink = ALink.startsWith(prefix, Qt::CaseInsensitive) ? ALink.mid(prefix.length()) : ALink;
  if (FCaptionSameAsLink)
    setText(ALink);
  AdjustHint();
}

void TqvHyperlinkLabel::AdjustHint() {
  if (HintStyle() == hsAuto)
    setToolTip(FullLink());
}

void TqvHyperlinkLabel::mouseReleaseEvent(QMouseEvent *event) {
  TqvLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
    return;
  // Emitted before FullLink is read, so a connected slot can still change the link that opens.
  emit clicked();
  if (!text().isEmpty())
    ShellService().OpenUrl(QUrl(FullLink()));
}

// --- TqvCheckBox ---

TqvCheckBox::TqvCheckBox(QWidget *AParent) : QCheckBox(AParent), FPaintBox(new TqvCheckBoxCaption(this)) {
  resize(width(), 21);
  FPaintBox->move(FPaintBox->x(), 3);
  // Qt holds back resize events until a widget is shown, so the first layout is done here.
  LayoutCaption();
}

void TqvCheckBox::LayoutCaption() {
  const bool markOnLeft = layoutDirection() == Qt::LeftToRight;
  // Leaves 17 pixels for the mark and 3 at the other end. A box 120 by 21 gives a caption 100 by
  // 15, starting at x 17, or at x 3 when the mark is on the right.
  FPaintBox->setGeometry(markOnLeft ? 17 : 3, 3, std::max(0, width() - 20), std::max(0, height() - 6));
}

void TqvCheckBox::resizeEvent(QResizeEvent *event) {
  QCheckBox::resizeEvent(event);
  LayoutCaption();
}

void TqvCheckBox::SetText(const QString &AText) {
  // The base class gets no text, so it draws the mark alone and the caption is not painted twice.
  setText(QString());
  FText = AText;
  FPaintBox->update();
}

void TqvCheckBox::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  // A box that was already disabled is not flagged, so its caption stays embossed.
  if (AValue && isEnabled()) {
    setEnabled(false);
    FDisabledByReadOnly = true;
    FPaintBox->update();
  }
}

void TqvCheckBox::SetEnabled(bool AValue) {
  setEnabled(AValue);
  FDisabledByReadOnly = AValue;
  FPaintBox->update();
}

bool TqvCheckBox::CaptionEmbossed() const { return !isEnabled() && !FDisabledByReadOnly; }

void TqvCheckBox::focusInEvent(QFocusEvent *event) {
  QCheckBox::focusInEvent(event);
  // The dotted rectangle is for the unthemed desktop only.
  FShowFocusRect = !DesktopThemesActive();
  FPaintBox->update();
}

void TqvCheckBox::focusOutEvent(QFocusEvent *event) {
  QCheckBox::focusOutEvent(event);
  FShowFocusRect = false;
  FPaintBox->update();
}

void TqvCheckBox::PaintCaption(QPainter &APainter) {
  const QRect box = FPaintBox->rect();
  if (FShowFocusRect) {
    APainter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, hence the
    // -1.
    APainter.drawRect(box.adjusted(0, 0, -1, -1));
  }
  QRect textRect = box.adjusted(1, 1, -1, -1);
  APainter.setFont(font());
  const int flags = Qt::TextWordWrap | Qt::AlignLeft;
  const QRect measured = APainter.boundingRect(textRect, flags, FText);
  // Centres a short caption vertically: 16 pixels of text in a height of 40 moves the top down by
  // 12.
  if (measured.height() < textRect.height())
    textRect.setTop(textRect.top() + (textRect.height() - measured.height()) / 2);
  // A caption that does not fit ends with an ellipsis on its last whole line.
  const QFontMetrics metrics(font());
  // The width budget is the rectangle's width times its whole lines: 100 wide and 34 high with a
  // line spacing of 15 gives 2 lines and 200 pixels. At least one line is assumed, so a very low
  // box still gets text.
  const int lines = std::max(1, textRect.height() / metrics.lineSpacing());
  const QString shown = measured.height() > textRect.height()
                            ? metrics.elidedText(FText, Qt::ElideRight, textRect.width() * lines)
                            : FText;
  if (CaptionEmbossed()) {
    // The light copy, one pixel down and right, goes first so that the shadow-coloured text lies
    // over it.
    APainter.setPen(ColourToQColor(clBtnHighlight));
    APainter.drawText(textRect.translated(1, 1), flags, shown);
    APainter.setPen(ColourToQColor(clBtnShadow));
  } else {
    // The Active group is named outright because a read-only box is disabled and would otherwise
    // get the greyed colour.
    APainter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
  }
  APainter.drawText(textRect, flags, shown);
}

void TqvCheckBox::CaptionClick() {
  setFocus(Qt::MouseFocusReason);
  // setChecked does not emit clicked, so the signal is sent by hand, after the state has changed.
  setChecked(!isChecked());
  emit clicked(isChecked());
}
