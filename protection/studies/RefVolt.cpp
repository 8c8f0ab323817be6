#include "protection/studies/RefVolt.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRVForm::TRVForm(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Label1(new QLabel(this)),
      Ed(new TqvFloatEdit(this)), But_OK(new QPushButton(QStringLiteral("OK"), this)) {
  setObjectName(QStringLiteral("RVForm"));
  setWindowTitle(GetMessageText(5, 8025, 63));
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Ed->setObjectName(QStringLiteral("Ed"));
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_OK->setEnabled(false);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Ed);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  layout->addLayout(buttons);
  connect(Ed, &QLineEdit::textChanged, this, &TRVForm::Ed_FieldChange);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void TRVForm::Setup(float voltage) {
  Ed->SetValue(voltage);
  Label1->setText(GetMessageText(5, 8025, 64));
  Ed_FieldChange();
}

float TRVForm::Voltage() const { return float(Ed->Value()); }

void TRVForm::Ed_FieldChange() { But_OK->setEnabled(Ed->Value() > 0); }

void TRVForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Ed->setFocus();
}

float ShowRefVoltageForm(float voltage) {
  TRVForm form;
  form.Setup(voltage);
  form.exec();
  return form.Voltage();
}
