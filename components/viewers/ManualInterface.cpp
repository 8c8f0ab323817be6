#include "components/viewers/ManualInterface.h"

#include "components/viewers/AdobeApp.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool OpenManualByDefault = false;

namespace {

constexpr int ManualMessageType = 8;
constexpr int ManualTopicContext = 2;
constexpr int ManualFileContext = 1;

} // namespace

TManualInterface::TManualInterface(const QString &AProductName)
    : FRegistry(std::make_unique<TQelAppRegistry>(AProductName, false)) {
  try {
    FAdobeApp = std::make_unique<TAdobeApp>();
  } catch (const std::exception &) {
    FAdobeApp.reset();
  }
}

TManualInterface::~TManualInterface() = default;

bool TManualInterface::FindCatalogueText(int AContext, int AId, QString &AText) const {
  TTable messages(TDatabase{FRegistry->ConfigurationFolder()}, QStringLiteral("messages.db"));
  messages.Open();
  if (!messages.FindKey({ManualMessageType, AContext, AId}))
    return false;
  AText = messages.FieldByName(QStringLiteral("MESSAGE")).AsString();
  return true;
}

void TManualInterface::ShowManualPage(int AHelpTopic) {
  QString topic;
  if (!FindCatalogueText(ManualTopicContext, AHelpTopic, topic))
    return;
  const QStringList fields = topic.split(QLatin1Char(','));
  bool idOk = false;
  const int manualId = fields.value(0).trimmed().toInt(&idOk);
  QString manual;
  if (!idOk || !FindCatalogueText(ManualFileContext, manualId, manual))
    return;
  const QString page = fields.value(1).trimmed();
  const QString file = FRegistry->ManualsFolder() + manual + QStringLiteral(".pdf");
  if (FAdobeApp && FAdobeApp->IsInstalled() && FAdobeApp->CanShow(file))
    FAdobeApp->GoToPage(file, page.toInt());
  else if (OpenManualByDefault)
    OpenWithAssociatedApp(file);
  else
    OpenWithDefaultReader(file, page);
}

void TManualInterface::OpenWithDefaultReader(const QString &AFileName, const QString &APage) {
  TFrm_ManualInterface form(APage);
  if (form.exec() == QDialog::Accepted)
    OpenWithAssociatedApp(AFileName);
  OpenManualByDefault = form.DontShowAgain();
}

TFrm_ManualInterface::TFrm_ManualInterface(const QString &APage, QWidget *AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("Frm_ManualInterface"));
  setWindowTitle(QStringLiteral("Manual Interface"));
  auto *layout = new QVBoxLayout(this);
  const QString texts[] = {
      QStringLiteral("KAVRO uses one of Adobe's products to open the manual on the appropriate page."),
      QStringLiteral("Unfortunately, we are unable to detect an Adobe product and therefore cannot open the "
                     "manual at the correct page."),
      QStringLiteral("Would you like KAVRO to open the manual in your default PDF reader so that you can "
                     "navigate to page number xyz ")
          .replace(QStringLiteral("xyz"), APage + QLatin1Char('?')),
  };
  for (const QString &text : texts) {
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  FChk_DontShow = new QCheckBox(QStringLiteral("Don't show me this message next time. Instead, automatically "
                                               "open the manual in my default PDF reader."),
                                this);
  FChk_DontShow->setObjectName(QStringLiteral("Chk_DontShow"));
  layout->addWidget(FChk_DontShow);
  auto *buttons = new QHBoxLayout;
  auto *yes = new QPushButton(QStringLiteral("Yes"), this);
  yes->setObjectName(QStringLiteral("But_Yes"));
  yes->setDefault(true);
  auto *no = new QPushButton(QStringLiteral("No"), this);
  no->setObjectName(QStringLiteral("But_No"));
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(no);
  layout->addLayout(buttons);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrm_ManualInterface::DontShowAgain() const { return FChk_DontShow->isChecked(); }
