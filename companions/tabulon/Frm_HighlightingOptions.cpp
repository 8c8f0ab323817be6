#include "companions/tabulon/Frm_HighlightingOptions.h"

#include "companions/tabulon/ResultDefinition.h"
#include "companions/tabulon/Threshold.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "foundation/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *const ConditionItems[] = {"Greater Than", "Less Than", "Equal", "Not equal"};

// The item whose text is the text, letter case aside, is chosen; none when there is none.
void ChooseItem(QComboBox &combo, const QString &text) {
  combo.setCurrentIndex(combo.findText(text, Qt::MatchFixedString));
}

} // namespace

TFrm_HighlightingOptions::TFrm_HighlightingOptions(QWidget *AOwner, const QString &ACalcPrefix,
                                                   TResultDefinition &ADefinition)
    : QDialog(AOwner, Qt::Tool), FDefinition(ADefinition), FPrefix(ACalcPrefix) {
  setObjectName(QStringLiteral("Frm_HighlightingOptions"));
  setWindowTitle(QStringLiteral("Loadflow Highlighting Options..."));
  setMinimumSize(300, 100);
  setMaximumSize(500, 700);
  for (const auto &[key, description] : FDefinition.KeyDescLookup())
    FResultItems << description;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FGroupLayout = new QVBoxLayout;
  FGroupLayout->setContentsMargins(0, 0, 0, 0);
  FGroupLayout->setSpacing(0);
  layout->addLayout(FGroupLayout);
  layout->addStretch(1);
  auto *buttons = new QWidget(this);
  buttons->setObjectName(QStringLiteral("Panel1"));
  buttons->setFixedHeight(ButtonPanelHeight);
  auto *row = new QHBoxLayout(buttons);
  const auto button = [&](QPushButton *&target, const char *name, const QString &caption) {
    target = new QPushButton(caption, buttons);
    target->setObjectName(QLatin1String(name));
    row->addWidget(target);
  };
  button(But_Ok, "But_Ok", QStringLiteral("OK"));
  button(But_Add, "But_Add", QStringLiteral("Add"));
  button(But_Remove, "But_Remove", QStringLiteral("Remove"));
  button(But_Clear, "But_Clear", QStringLiteral("Clear All"));
  button(But_Cancel, "But_Cancel", QStringLiteral("Cancel"));
  layout->addWidget(buttons);
  connect(But_Ok, &QPushButton::clicked, this, &TFrm_HighlightingOptions::But_OkClick);
  connect(But_Add, &QPushButton::clicked, this, &TFrm_HighlightingOptions::But_AddClick);
  connect(But_Remove, &QPushButton::clicked, this, &TFrm_HighlightingOptions::But_RemoveClick);
  connect(But_Clear, &QPushButton::clicked, this, &TFrm_HighlightingOptions::But_ClearClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  AdjustHeight();
}

TFrm_HighlightingOptions::~TFrm_HighlightingOptions() = default;

void TFrm_HighlightingOptions::showEvent(QShowEvent *event) {
  if (!FShown) {
    FShown = true;
    ShowRules();
    if (parentWidget())
      move(parentWidget()->geometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

void TFrm_HighlightingOptions::ShowRules() {
  const std::vector<TThreshold *> rules = FDefinition.Thresholds();
  for (size_t i = 0; i < rules.size(); ++i) {
    if (FGroups.size() < i + 1)
      But_AddClick();
    const TRuleGroup &group = FGroups[i];
    ChooseItem(*group.Combo_Result, rules[i]->Description());
    ChooseItem(*group.Combo_Condition, rules[i]->Condition());
    group.Colsel->SetColour(rules[i]->Color());
    group.Edit_Thres->SetValue(rules[i]->ThresValue());
  }
  AdjustHeight();
}

void TFrm_HighlightingOptions::But_AddClick() {
  auto *box = new QGroupBox(this);
  box->setObjectName(QStringLiteral("GroupBox%1").arg(FGroups.size() + 1));
  box->setFixedSize(GroupWidth, GroupHeight);
  auto *row = new QHBoxLayout(box);
  TRuleGroup group{box, new TzrSelectColourPanel(box), new QComboBox(box), new QComboBox(box), new TqvFloatEdit(box),
                   new QCheckBox(box)};
  group.Colsel->setObjectName(QStringLiteral("Colsel"));
  group.Colsel->SetColour(clLime);
  group.Combo_Result->setObjectName(QStringLiteral("Combo_Result"));
  group.Combo_Result->addItems(FResultItems);
  group.Combo_Result->setCurrentIndex(FResultItems.isEmpty() ? -1 : 0);
  group.Combo_Condition->setObjectName(QStringLiteral("Combo_Condition"));
  for (const char *condition : ConditionItems)
    group.Combo_Condition->addItem(QLatin1String(condition));
  group.Edit_Thres->setObjectName(QStringLiteral("Edit_Thres"));
  // A rule may ask for a value below nought (an angle, a power drawn).
  group.Edit_Thres->SetAllowNegative(true);
  group.CheckBox->setObjectName(QStringLiteral("CheckBox"));
  auto *is = new QLabel(QStringLiteral("is"), box);
  is->setObjectName(QStringLiteral("Lab_Is"));
  row->addWidget(group.Colsel);
  row->addWidget(group.Combo_Result, 1);
  row->addWidget(is);
  row->addWidget(group.Combo_Condition);
  row->addWidget(group.Edit_Thres);
  row->addWidget(group.CheckBox);
  FGroupLayout->addWidget(box);
  // A group added to the dialog on screen shows only when told to.
  box->show();
  FGroups.push_back(group);
  AdjustHeight();
}

void TFrm_HighlightingOptions::But_RemoveClick() {
  // The marked groups are set apart before their boxes go: a group's check box dies with its box.
  const auto removed = std::stable_partition(FGroups.begin(), FGroups.end(),
                                             [](const TRuleGroup &group) { return !group.CheckBox->isChecked(); });
  for (auto group = removed; group != FGroups.end(); ++group)
    delete group->Box;
  FGroups.erase(removed, FGroups.end());
  AdjustHeight();
}

void TFrm_HighlightingOptions::But_ClearClick() {
  if (ConfirmYesNo(QStringLiteral("Are you sure you want to remove all current highlighting?")))
    FDefinition.ClearThresholds();
  done(RetryResult);
}

void TFrm_HighlightingOptions::But_OkClick() {
  FDefinition.ClearThresholds();
  for (size_t i = 0; i < FGroups.size(); ++i) {
    const TRuleGroup &group = FGroups[i];
    TThreshold *threshold = nullptr;
    FDefinition.GetThreshold(int(i), threshold, true);
    FDefinition.UpdateThreshold(threshold, group.Combo_Result->currentText(), group.Colsel->Colour(),
                                group.Edit_Thres->Value(), group.Combo_Condition->currentText());
  }
  accept();
}

void TFrm_HighlightingOptions::done(int result) {
  QDialog::done(result);
  FDefinition.RefreshColours();
}

void TFrm_HighlightingOptions::AdjustHeight() {
  int height = ButtonPanelHeight + 30;
  for (const TRuleGroup &group : FGroups)
    height += group.Box->height();
  resize(std::max(width(), GroupWidth), std::clamp(height, minimumHeight(), maximumHeight()));
}

void ShowHighlightingOptions(QWidget *AOwner, const QString &ACalcPrefix, TResultDefinition &ADefinition) {
  int result = QDialog::Rejected;
  do {
    TFrm_HighlightingOptions dialog(AOwner, ACalcPrefix, ADefinition);
    result = dialog.exec();
  } while (result == TFrm_HighlightingOptions::RetryResult);
}
