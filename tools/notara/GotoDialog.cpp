#include "tools/notara/GotoDialog.h"

#include "foundation/MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmGoto::TFrmGoto(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("FrmGoto"));
  setWindowTitle(QStringLiteral("Goto Line"));
  setWindowFlag(Qt::Tool);
  Ed_LineNumber = new QLineEdit(this);
  Ed_LineNumber->setObjectName(QStringLiteral("Ed_LineNumber"));
  Ed_LineNumber->installEventFilter(this);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

  auto *fields = new QFormLayout;
  fields->addRow(QStringLiteral("Line Number:"), Ed_LineNumber);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmGoto::OKButtonClick() {
  bool ok = false;
  const int number = Ed_LineNumber->text().toInt(&ok);
  if (!ok) {
    ShowErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(Ed_LineNumber->text()));
    return;
  }
  LineNumber = number;
  accept();
}

void TFrmGoto::CancelButtonClick() {
  LineNumber = -1;
  reject();
}

// Only digits and Backspace are typed into the box; the keys that press the dialog's buttons
// or move the focus still work.
bool TFrmGoto::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == Ed_LineNumber && AEvent->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(AEvent);
    const QString text = key->text();
    const bool passes = text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
                        key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
                        (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'));
    if (!passes) {
      MessageBeep();
      return true;
    }
  }
  return QDialog::eventFilter(AWatched, AEvent);
}
