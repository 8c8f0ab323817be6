#include "protection/models/charts/RescaleForm.h"

#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct TRescaleAxisNames {
  const char *Page;
  const char *Axis;
  const char *Prefix;
};
constexpr TRescaleAxisNames RescaleAxes[3] = {
    {"X-Axis", "X", "X"}, {"Left Y-Axis", "Left Y", "LeftY"}, {"Right Y-Axis", "Right Y", "RightY"}};
constexpr const char *RescaleFieldCaptions[3] = {"Minimum Value:", "Maximum Value:", "Increment:"};
constexpr const char *RescaleFieldNames[3] = {"Min", "Max", "Inc"};
constexpr int RescaleBlankValue = -290662;

double &ScaleField(TScaleRecord &scale, int field) {
  return field == 0 ? scale.Minimum : (field == 1 ? scale.Maximum : scale.Increment);
}

} // namespace

TRescaleForm::TRescaleForm(QWidget *parent) : QDialog(parent, Qt::Tool) {
  setWindowTitle(QStringLiteral("Rescale Graph"));
  setObjectName(QStringLiteral("RescaleForm"));
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("PageControl"));
  for (int a = 0; a < 3; ++a) {
    TAxisPage &page = FAxes[a];
    page.Page = new QWidget;
    page.Group = new QGroupBox(page.Page);
    auto *form = new QFormLayout(page.Group);
    for (int f = 0; f < 3; ++f) {
      auto *edit = new TqvFloatEdit(page.Group);
      edit->setObjectName(QStringLiteral("Edit_%1%2").arg(QLatin1String(RescaleAxes[a].Prefix),
                                                         QLatin1String(RescaleFieldNames[f])));
      edit->SetHasBlankValue(true);
      edit->SetBlankValue(RescaleBlankValue);
      edit->SetAllowNegative(f < 2);
      connect(edit, &QLineEdit::editingFinished, this, [this, a, f] { StoreEdit(a, f); });
      form->addRow(QString::fromLatin1(RescaleFieldCaptions[f]), edit);
      page.Edits[f] = edit;
    }
    (new QVBoxLayout(page.Page))->addWidget(page.Group);
    FPages->addTab(page.Page, QString::fromLatin1(RescaleAxes[a].Page));
  }
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("But_OK"));
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("But_Cancel"));
  connect(ok, &QPushButton::clicked, this, &TRescaleForm::But_OKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FPages);
  layout->addLayout(buttons);
}

void TRescaleForm::SetAxisTitles(const QString &xTitle, const QString &leftTitle, const QString &rightTitle) {
  FAxes[0].Group->setTitle(xTitle);
  FAxes[1].Group->setTitle(leftTitle);
  FAxes[2].Group->setTitle(rightTitle);
  FPages->setTabVisible(2, !rightTitle.trimmed().isEmpty());
}

void TRescaleForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TRescaleForm::FormShow() {
  FPages->setCurrentIndex(0);
  for (int a = 0; a < 3; ++a)
    for (int f = 0; f < 3; ++f)
      FAxes[a].Edits[f]->SetValue(ScaleField(FScales[a], f));
}

void TRescaleForm::StoreEdit(int axis, int field) { ScaleField(FScales[axis], field) = FAxes[axis].Edits[field]->Value(); }

void TRescaleForm::But_OKClick() {
  for (int a = 0; a < 3; ++a)
    for (int f = 0; f < 3; ++f)
      StoreEdit(a, f);
  for (int a = 0; a < 3; ++a) {
    if (FScales[a].Minimum <= FScales[a].Maximum)
      continue;
    FPages->setCurrentIndex(a);
    FAxes[a].Edits[0]->setFocus();
    FAxes[a].Edits[0]->selectAll();
    const QString name = QString::fromLatin1(RescaleAxes[a].Axis);
    ShowInfoMessage(name + QStringLiteral(" Minimum must be less than (or equal to) ") + name + QStringLiteral(" Maximum"));
    return;
  }
  accept();
}
