#include "studies/reports/GridHighlightOptions.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <vector>

std::unique_ptr<TGridHighlightOptions> CreateFilterOptions(const TGridHighlightOptionsClass &AClass) {
  if (!AClass)
    return nullptr;
  std::unique_ptr<TGridHighlightOptions> options = AClass();
  options->SetDefaults();
  return options;
}

TFrm_GridHighlightingOptions::TFrm_GridHighlightingOptions(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_GridHighlightingOptions"));
  setWindowTitle(QStringLiteral("Highlighting Options..."));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Pnl_Criteria = new QWidget(this);
  Pnl_Criteria->setObjectName(QStringLiteral("Pnl_Criteria"));
  Gb_Criteria = new QGroupBox(Pnl_Criteria);
  Gb_Criteria->setObjectName(QStringLiteral("Gb_Criteria"));
  (new QVBoxLayout(Pnl_Criteria))->addWidget(Gb_Criteria);
  Pnl_Buttons = new QWidget(this);
  Pnl_Buttons->setObjectName(QStringLiteral("Pnl_Buttons"));
  const auto button = [this](QPushButton *&AButton, const char *AName, const char *AText) {
    AButton = new QPushButton(QLatin1String(AText), Pnl_Buttons);
    AButton->setObjectName(QLatin1String(AName));
    AButton->setAutoDefault(false);
  };
  button(But_Defaults, "But_Defaults", "Defaults");
  button(But_OK, "But_OK", "OK");
  button(But_Cancel, "But_Cancel", "Cancel");
  button(But_Apply, "But_Apply", "Apply");
  auto *buttons = new QHBoxLayout(Pnl_Buttons);
  buttons->addWidget(But_Defaults);
  buttons->addStretch(1);
  for (QPushButton *b : {But_OK, But_Cancel, But_Apply})
    buttons->addWidget(b);
  auto *frame = new QVBoxLayout(this);
  frame->addWidget(Pnl_Criteria, 1);
  frame->addWidget(Pnl_Buttons);
  connect(But_Defaults, &QPushButton::clicked, this, &TFrm_GridHighlightingOptions::But_DefaultsClick);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_GridHighlightingOptions::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &TFrm_GridHighlightingOptions::But_CancelClick);
  connect(But_Apply, &QPushButton::clicked, this, &TFrm_GridHighlightingOptions::But_ApplyClick);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Resize = false;
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Loaded();
}

TFrm_GridHighlightingOptions::~TFrm_GridHighlightingOptions() = default;

void TFrm_GridHighlightingOptions::CreateOptions() { FOptions = CreateFilterOptions(GetOptionsClass()); }

void TFrm_GridHighlightingOptions::Assign(const TGridHighlightOptions &AOptions, TApplyHighlightOptions ACallback) {
  if (!FOptions)
    CreateOptions();
  FOptions->Assign(AOptions);
  FCallback = std::move(ACallback);
}

void TFrm_GridHighlightingOptions::showEvent(QShowEvent *AEvent) {
  QDialog::showEvent(AEvent);
  FormShow();
}

void TFrm_GridHighlightingOptions::FormShow() {
  RefreshControls();
  But_Apply->setEnabled(false);
}

void TFrm_GridHighlightingOptions::HookChangeEvents(bool AHook) {
  for (QCheckBox *box : Gb_Criteria->findChildren<QCheckBox *>()) {
    disconnect(box, &QCheckBox::toggled, this, nullptr);
    if (AHook)
      connect(box, &QCheckBox::toggled, this, &TFrm_GridHighlightingOptions::ControlChanged);
  }
  for (TzrSelectColourPanel *panel : Gb_Criteria->findChildren<TzrSelectColourPanel *>()) {
    disconnect(panel, &TzrSelectColourPanel::NewColourConfirm, this, nullptr);
    if (AHook)
      connect(panel, &TzrSelectColourPanel::NewColourConfirm, this, &TFrm_GridHighlightingOptions::ControlChanged);
  }
  for (TqvNumericEdit *edit : Gb_Criteria->findChildren<TqvNumericEdit *>()) {
    disconnect(edit, &QLineEdit::textChanged, this, nullptr);
    if (AHook)
      connect(edit, &QLineEdit::textChanged, this, &TFrm_GridHighlightingOptions::ControlChanged);
  }
}

void TFrm_GridHighlightingOptions::RefreshControls() {
  HookChangeEvents(false);
  {
    // Qt tells of a change made by the program as of one made by the user: the controls stay
    // silent while they are filled.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QWidget *control : Gb_Criteria->findChildren<QWidget *>())
      quiet.push_back(std::make_unique<QSignalBlocker>(control));
    OptionsToControls();
  }
  HookChangeEvents(true);
  But_Defaults->setEnabled(!FOptions->IsDefault());
}

void TFrm_GridHighlightingOptions::ControlChanged() {
  ControlsToOptions();
  But_Apply->setEnabled(true);
  But_Defaults->setEnabled(!FOptions->IsDefault());
}

bool TFrm_GridHighlightingOptions::ApplyOptions() {
  ControlsToOptions();
  if (!ValidateOptions())
    return false;
  if (FCallback)
    FCallback(*this);
  return true;
}

void TFrm_GridHighlightingOptions::But_ApplyClick() { But_Apply->setEnabled(!ApplyOptions()); }

void TFrm_GridHighlightingOptions::But_OKClick() {
  if (ApplyOptions())
    accept();
}

void TFrm_GridHighlightingOptions::But_CancelClick() { reject(); }

void TFrm_GridHighlightingOptions::But_DefaultsClick() {
  FOptions->SetDefaults();
  RefreshControls();
  But_Apply->setEnabled(true);
  But_Defaults->setEnabled(false);
}

void TFrm_GridHighlightingOptions::AddCriterion(TzrSelectColourPanel *&APanel, const char *APanelName,
                                                QCheckBox *&ACheck, const char *ACheckName, const QString &ACaption,
                                                QWidget *AEdit, const QString &AUnit) {
  auto *grid = qobject_cast<QGridLayout *>(Gb_Criteria->layout());
  if (!grid)
    grid = new QGridLayout(Gb_Criteria);
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  APanel = new TzrSelectColourPanel(Gb_Criteria);
  APanel->setObjectName(QLatin1String(APanelName));
  ACheck = new QCheckBox(ACaption, Gb_Criteria);
  ACheck->setObjectName(QLatin1String(ACheckName));
  grid->addWidget(APanel, row, 0);
  grid->addWidget(ACheck, row, 1);
  // A criterion without a threshold has no edit.
  if (AEdit) {
    AEdit->setParent(Gb_Criteria);
    grid->addWidget(AEdit, row, 2);
  }
  if (!AUnit.isEmpty())
    grid->addWidget(new QLabel(AUnit, Gb_Criteria), row, 3);
}
