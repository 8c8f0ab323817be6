#include "protection/studies/PGCurrentLine.h"

#include "components/FormStatePersist.h"
#include "components/qvGrid.h"
#include "foundation/MessageTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int LineCount = 5;
constexpr int CaretDelayMs = 80;

} // namespace

TFrm_PGCurrentLine::TFrm_PGCurrentLine(QWidget *owner)
    : QDialog(owner, Qt::Tool), FGrid(new TqvGrid(this)), OKButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)), Timer1(new QTimer(this)) {
  setObjectName(QStringLiteral("Frm_PGCurrentLine"));
  FGrid->setObjectName(QStringLiteral("Grid"));
  FGrid->SetColCount(2);
  FGrid->SetFixedCols(1);
  FGrid->SetColInputFilter(0, ifAll);
  FGrid->setTabKeyNavigation(true);
  FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(CaretDelayMs);
  Timer1->setSingleShot(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FGrid);
  layout->addLayout(buttons);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, &TFrm_PGCurrentLine::Timer1Timer);
  auto *persist = new TFormStatePersist(this);
  persist->AutoCenterInOwner = true;
  persist->Loaded();
}

void TFrm_PGCurrentLine::Setup(const std::array<double, 5> &currents, const QString &caption) {
  OKButton->setText(QStringLiteral("OK"));
  CancelButton->setText(QStringLiteral("Cancel"));
  setWindowTitle(caption);
  FGrid->SetRowCount(LineCount + 1);
  FGrid->SetColInputFilter(1, ifPosFloat);
  FGrid->SetCellText(0, 0, GetMessageText(5, 8025, 67));
  FGrid->SetCellText(1, 0, GetMessageText(5, 8025, 65));
  for (int row = 1; row <= LineCount; ++row) {
    FGrid->SetCellText(0, row, QString::number(row));
    FGrid->SetCellFloat(1, row, currents[size_t(row - 1)]);
  }
}

void TFrm_PGCurrentLine::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Timer1->start();
}

void TFrm_PGCurrentLine::Timer1Timer() {
  Timer1->stop();
  FGrid->setFocus();
  FGrid->MoveTo(1, 1);
}
