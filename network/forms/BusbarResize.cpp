#include "network/forms/BusbarResize.h"

#include "components/qvUpDown.h"

#include <QLabel>
#include <QPainter>
#include <QPolygon>

namespace {

constexpr int UpDownWidth = 22;
constexpr int UpDownHeight = 16;

// The paint box of the preview: draws through its panel.
class TBusbarPreviewBox : public QWidget {
public:
  explicit TBusbarPreviewBox(TBusbarResize *panel) : QWidget(panel), FPanel(panel) {
    setObjectName(QStringLiteral("PaintBox_Preview"));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    FPanel->DrawPreview(painter);
  }

private:
  TBusbarResize *FPanel;
};

} // namespace

// --- TBusbarResize ---

TBusbarResize::TBusbarResize(QWidget *AParent)
    : QFrame(AParent), FThickness(new TqvUpDown(Qt::Vertical, this)), FLength(new TqvUpDown(Qt::Horizontal, this)),
      FPreview(new TBusbarPreviewBox(this)) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setFixedHeight(32);
  setMinimumWidth(100);
  FThickness->setObjectName(QStringLiteral("UpDown_Thickness"));
  FThickness->setFixedSize(UpDownWidth, UpDownHeight);
  FThickness->SetMin(2);
  FThickness->SetMax(22);
  FThickness->SetIncrement(2);
  FThickness->SetPosition(4);
  FThickness->OnChangingEx = [this](TqvUpDown *, bool &allow, int value, TUpDownDirection) {
    allow = value <= GetLength();
  };
  FLength->setObjectName(QStringLiteral("UpDown_Length"));
  FLength->setFixedSize(UpDownWidth, UpDownHeight);
  FLength->SetMin(2);
  FLength->SetPosition(100);
  FLength->OnChangingEx = [this](TqvUpDown *, bool &allow, int value, TUpDownDirection) {
    allow = value >= GetThickness();
  };
  connect(FThickness, &TqvUpDown::Click, this, [this] { UpDownClick(); });
  connect(FLength, &TqvUpDown::Click, this, [this] {
    // Held down, the length steps faster and faster: the step doubles each time the
    // clicks reach a multiple of it.
    ++FClickCount;
    if (FClickCount % FLength->Increment() == 0)
      FLength->SetIncrement(FLength->Increment() * 2);
    UpDownClick();
  });
  connect(FLength, &TqvUpDown::MouseDown, this, [this] {
    FLength->SetIncrement(1);
    FClickCount = 0;
  });
  connect(FLength, &TqvUpDown::MouseUp, this, [this] { FLength->SetIncrement(1); });
  resize(160, 32);
  Layout();
}

void TBusbarResize::SetBackgroundColour(TColor AColour) {
  FBackgroundColour = AColour;
  FPreview->update();
}

void TBusbarResize::SetBusbarColour(TColor AColour) {
  FBusbarColour = AColour;
  FPreview->update();
}

int TBusbarResize::GetThickness() const { return FThickness->Position(); }
int TBusbarResize::GetLength() const { return FLength->Position(); }

void TBusbarResize::SetThickness(int AValue) {
  if (AValue == GetThickness() || AValue < FThickness->Min() || AValue > FThickness->Max())
    return;
  FThickness->SetPosition(AValue);
  UpdateSizeLabel();
  FPreview->update();
}

void TBusbarResize::SetLength(int AValue) {
  if (AValue == GetLength() || AValue < FLength->Min() || AValue > FLength->Max())
    return;
  FLength->SetPosition(AValue);
  UpdateSizeLabel();
  FPreview->update();
}

void TBusbarResize::SetResizeOption(TBusbarResizeOption AOption) {
  FResizeOption = AOption;
  Layout();
}

void TBusbarResize::SetSizeLabel(QLabel *ALabel) {
  FSizeLabel = ALabel;
  UpdateSizeLabel();
}

void TBusbarResize::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  Layout();
}

void TBusbarResize::Layout() {
  const int bevel = BevelWidth();
  const int clientWidth = width();
  const int previewHeight = height() - 2 * bevel;
  const int upDownTop = (height() - UpDownHeight) / 2;
  const int rightEdge = clientWidth - UpDownWidth - bevel - 2;
  int previewLeft = bevel;
  int previewRight = rightEdge;
  FThickness->setVisible(FResizeOption != broLength);
  FLength->setVisible(FResizeOption != broThickness);
  switch (FResizeOption) {
  case broLength:
    FLength->SetMax(clientWidth - UpDownWidth - 4);
    FLength->move(rightEdge, upDownTop);
    break;
  case broLengthThickness:
    FThickness->move(bevel + 2, upDownTop);
    FLength->move(rightEdge, upDownTop);
    previewLeft = bevel + 2 + UpDownWidth + 2;
    break;
  case broThickness:
    FLength->SetPosition(FLength->Max());
    FThickness->move(rightEdge, upDownTop);
    break;
  }
  FPreview->setGeometry(previewLeft, bevel, std::max(0, previewRight - previewLeft), std::max(0, previewHeight));
  UpdateSizeLabel();
  FPreview->update();
}

void TBusbarResize::DrawPreview(QPainter &APainter) {
  const QRect r(0, 0, FPreview->width(), FPreview->height());
  APainter.fillRect(r, ColourToQColor(FBackgroundColour));
  APainter.setPen(QPen(Qt::black, 1));
  APainter.setBrush(Qt::NoBrush);
  APainter.drawRect(r.adjusted(0, 0, -1, -1));
  QPen bar(ColourToQColor(FBusbarColour), GetThickness(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  APainter.setPen(bar);
  const int middle = r.height() / 2;
  const int start = (r.width() - GetLength()) / 2;
  APainter.drawLine(start, middle, start + GetLength(), middle);
  UpdateSizeLabel();
}

void TBusbarResize::UpdateSizeLabel() {
  if (!FSizeLabel)
    return;
  QString text;
  switch (FResizeOption) {
  case broLength:
    text = QString::number(GetLength());
    break;
  case broThickness:
    text = QString::number(GetThickness());
    break;
  case broLengthThickness:
    text = QString::number(GetLength()) + QStringLiteral(" x ") + QString::number(GetThickness());
    break;
  }
  FSizeLabel->setText(QStringLiteral("(") + text + QStringLiteral(" pixels)"));
}

void TBusbarResize::UpDownClick() {
  UpdateSizeLabel();
  FPreview->update();
  emit Change();
}
