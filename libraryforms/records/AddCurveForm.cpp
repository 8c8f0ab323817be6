/*
 * Asks for the value that identifies a new multi-point curve and accepts it only if it is positive
 * and not yet taken. AskNewCurveValue runs the dialog, Button_OKClick checks the entry against the
 * existing curves, and the accepted number travels back through Value().
 */
#include "libraryforms/records/AddCurveForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "libraryforms/records/LibraryForm.h"
#include "protection/models/core/CurveRecords.h"

#include <QDoubleValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// The curves are kept by reference and read when OK is pressed, so the collection must outlive the
// dialog.
TAddCurveForm::TAddCurveForm(QWidget *owner, const QString &prompt, const TprCurveRecordColl &curves)
    : QDialog(owner), FCurves(curves) {
  setObjectName(QStringLiteral("AddCurveForm"));
  setWindowTitle(QStringLiteral("New Multi-Point Curve"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *group = new QGroupBox(QStringLiteral("Enter Data for New Curve:"), this);
  auto *row = new QHBoxLayout(group);
  Label_Val1 = new QLabel(prompt, group);
  Label_Val1->setObjectName(QStringLiteral("Label_Val1"));
  Edit_Val1 = new QLineEdit(group);
  Edit_Val1->setObjectName(QStringLiteral("Edit_Val1"));
  auto *validator = new QDoubleValidator(Edit_Val1);
  // The C locale makes the point the decimal separator whatever the system setting. It has to
  // match the locale that Button_OKClick parses with.
  validator->setLocale(QLocale::c());
  Edit_Val1->setValidator(validator);
  Label_Val1->setBuddy(Edit_Val1);
  row->addWidget(Label_Val1);
  row->addWidget(Edit_Val1);
  Button_OK = new QPushButton(QStringLiteral("&OK"), this);
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_OK->setDefault(true);
  Button_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  connect(Button_OK, &QPushButton::clicked, this, &TAddCurveForm::Button_OKClick);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddCurveForm::Button_OKClick() {
  // The validator still lets unfinished text such as "-" stand. Text that is empty or can't be
  // parsed becomes 0 here and is then refused by the test for a value above 0.
  const double value = QLocale::c().toDouble(Edit_Val1->text().trimmed());
  QString refusal;
  // A duplicate is reported first. The second test is written as a negation so that a value that
  // is not a number fails it as well.
  if (FCurves.KeyExists(value))
    refusal = QStringLiteral("Value already exists. Please enter a unique value.");
  else if (!(value > 0))
    refusal = LibraryCheckMessage(17, {LabelCaption(Label_Val1), FloatToGeneral5(0)});
  if (!refusal.isEmpty()) {
    Edit_Val1->setFocus();
    ShowInfoMessage(refusal);
    return;
  }
  // Stored only once both checks have passed, so Value() remains 0 until the dialog is accepted.
  FValue = value;
  accept();
}

bool AskNewCurveValue(QWidget *owner, const QString &prompt, const TprCurveRecordColl &curves, double &value) {
  TAddCurveForm form(owner, prompt, curves);
  // On cancel the caller's value is left as it was.
  if (form.exec() != QDialog::Accepted)
    return false;
  value = form.Value();
  return true;
}
