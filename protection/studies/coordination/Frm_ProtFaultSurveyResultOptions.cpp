#include "protection/studies/coordination/Frm_ProtFaultSurveyResultOptions.h"

#include "components/FormStatePersist.h"
#include "foundation/MessageTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char *TemplateIndexValue = "TemplateIndex";

QString FormatText(int AFormat) { return GetMessageText(5, 8031, 30 + AFormat); }

QDialogButtonBox *OkCancel(QDialog *ADialog) {
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, ADialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("But_OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("But_Cancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, ADialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, ADialog, &QDialog::reject);
  return buttons;
}

} // namespace

int ValidProtSurveyWordFormat(int AFormat) { return AFormat >= wfStandard && AFormat <= wfAsk ? AFormat : wfAsk; }

QString ProtSurveyWordTemplate(int AFormat) {
  return AFormat == wfWithUserComment ? QStringLiteral("ProtFaultSurvey_WithUserComment.dotx")
                                      : QStringLiteral("ProtFaultSurvey.dotx");
}

TFrm_ProtFaultSurveyResultOptions::TFrm_ProtFaultSurveyResultOptions(QWidget *AOwner, int AFormat) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtFaultSurveyResultOptions"));
  setWindowTitle(QStringLiteral("Protection Analyser Results Options"));
  Cbo_WordTableFormat = new QComboBox(this);
  Cbo_WordTableFormat->setObjectName(QStringLiteral("Cbo_WordTableFormat"));
  for (int format = wfStandard; format <= wfAsk; ++format)
    Cbo_WordTableFormat->addItem(FormatText(format));
  Cbo_WordTableFormat->setCurrentIndex(ValidProtSurveyWordFormat(AFormat));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Word table format:"), Cbo_WordTableFormat);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
}

int TFrm_ProtFaultSurveyResultOptions::Format() const { return Cbo_WordTableFormat->currentIndex(); }

TFrm_ProtFaultSurveyResultPublishInWord::TFrm_ProtFaultSurveyResultPublishInWord(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtFaultSurveyResultPublishInWord"));
  setWindowTitle(QStringLiteral("Publish Results Table in Microsoft Word"));
  auto *box = new QGroupBox(QStringLiteral("Word table format"), this);
  auto *boxLayout = new QVBoxLayout(box);
  Rg_Template = new QButtonGroup(box);
  for (int format : {wfStandard, wfWithUserComment}) {
    auto *button = new QRadioButton(FormatText(format), box);
    button->setObjectName(QStringLiteral("Rg_Template_Item%1").arg(format));
    Rg_Template->addButton(button, format);
    boxLayout->addWidget(button);
  }
  Chk_UseNextTime = new QCheckBox(
      QStringLiteral("I would like to use this selection next time and do not wish to see this form."), this);
  Chk_UseNextTime->setObjectName(QStringLiteral("Chk_UseNextTime"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(Chk_UseNextTime);
  layout->addWidget(OkCancel(this));
  FState = new TFormStatePersist(this);
  FState->Resize = false;
  FState->OnRestoreExtraData = [this](TFormStatePersist &AState) {
    SetTemplateIndex(AState.ReadValue(QLatin1String(TemplateIndexValue), 0));
  };
  SetTemplateIndex(0);
  FState->Loaded();
}

int TFrm_ProtFaultSurveyResultPublishInWord::TemplateIndex() const { return std::max(0, Rg_Template->checkedId()); }

void TFrm_ProtFaultSurveyResultPublishInWord::SetTemplateIndex(int AIndex) {
  Rg_Template->button(AIndex == wfWithUserComment ? wfWithUserComment : wfStandard)->setChecked(true);
}

bool TFrm_ProtFaultSurveyResultPublishInWord::UseNextTime() const { return Chk_UseNextTime->isChecked(); }

// Only an accepted choice is remembered.
void TFrm_ProtFaultSurveyResultPublishInWord::accept() {
  FState->WriteValue(QLatin1String(TemplateIndexValue), TemplateIndex());
  QDialog::accept();
}
