#include "arcflash/FrmArcFlashLabelPagePosition.h"

#include "components/FormStatePersist.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A landscape page of four places with the position's place filled: 0 and 1 in the left
// column, top then bottom; 2 and 3 in the right.
QIcon PlacePicture(int APosition) {
  QPixmap page(72, 52);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setPen(QPen(Qt::darkGray, 1));
  painter.drawRect(0, 0, 71, 51);
  const int column = APosition / 2, row = APosition % 2;
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 2; ++r) {
      const QRect place(5 + 33 * c, 4 + 23 * r, 29, 20);
      painter.setBrush(c == column && r == row ? QBrush(QColor(200, 30, 30)) : QBrush(Qt::NoBrush));
      painter.drawRect(place);
    }
  return QIcon(page);
}

} // namespace

TFrm_ArcFlashLabelPagePosition::TFrm_ArcFlashLabelPagePosition(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_ArcFlashLabelPagePosition"));
  setWindowTitle(QStringLiteral("Page Position for Label"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  auto *layout = new QVBoxLayout(this);
  auto *prompt = new QLabel(QStringLiteral("Please select an area of the page in which to position the label"), this);
  prompt->setObjectName(QStringLiteral("Lab_Prompt"));
  prompt->setStyleSheet(QStringLiteral("QLabel { color: maroon; }"));
  layout->addWidget(prompt);
  FPositions = new QButtonGroup(this);
  FPositions->setExclusive(true);
  auto *places = new QGridLayout;
  SBut_TopLeft = AddPosition("SBut_TopLeft", QStringLiteral("Position 1"), 0);
  SBut_BottomLeft = AddPosition("SBut_BottomLeft", QStringLiteral("Position 2"), 1);
  SBut_TopRight = AddPosition("SBut_TopRight", QStringLiteral("Position 3"), 2);
  SBut_BottomRight = AddPosition("SBut_BottomRight", QStringLiteral("Position 4"), 3);
  for (QAbstractButton *button : FPositions->buttons()) {
    const int position = FPositions->id(button);
    places->addWidget(button, position % 2, position / 2);
  }
  layout->addLayout(places);
  SBut_TopLeft->setChecked(true);
  connect(FPositions, &QButtonGroup::idClicked, this, [this](int position) { FLabelPosition = position; });
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  But_OK = new QPushButton(QStringLiteral("OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *persist = new TFormStatePersist(this);
  persist->Resize = false;
  persist->AutoCenterInOwner = true;
  persist->Loaded();
}

QToolButton *TFrm_ArcFlashLabelPagePosition::AddPosition(const char *AName, const QString &ACaption, int APosition) {
  auto *button = new QToolButton(this);
  button->setObjectName(QLatin1String(AName));
  button->setText(ACaption);
  button->setIcon(PlacePicture(APosition));
  button->setIconSize(QSize(72, 52));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setCheckable(true);
  button->setAutoRaise(true);
  FPositions->addButton(button, APosition);
  return button;
}

void TFrm_ArcFlashLabelPagePosition::done(int AResult) {
  if (AResult != Accepted)
    FLabelPosition = Cancelled;
  QDialog::done(AResult);
}

int AskArcFlashLabelPosition(QWidget *AOwner) {
  TFrm_ArcFlashLabelPagePosition dialog(AOwner);
  dialog.exec();
  return dialog.LabelPosition();
}
