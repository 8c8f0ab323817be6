#include "blox/FrmEULA.h"

#include "components/viewers/PrintRichText.h"
#include "platform/officefiles/ZipPackage.h"
#include "platform/richtext/RichText.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFrm_EULA::TFrm_EULA(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_EULA"));
  setWindowTitle(QStringLiteral("Software Licence Agreement"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                   Qt::WindowContextHelpButtonHint));
  setMinimumSize(420, 320);
  resize(560, 480);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette palette = RichEdit1->palette();
  palette.setColor(QPalette::Base, QColor(228, 225, 220));
  RichEdit1->setPalette(palette);
  But_Print = new QPushButton(QStringLiteral("&Print"), this);
  But_Print->setObjectName(QStringLiteral("But_Print"));
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_Print);
  buttons->addWidget(But_OK);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(RichEdit1);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Print, &QPushButton::clicked, this, [this] { But_PrintClick(); });
}

void TFrm_EULA::ShowFailure(const QString &AText) {
  But_Print->setEnabled(false);
  RichEdit1->setPlainText(AText);
}

void TFrm_EULA::LoadAgreement(const QString &AFolder) {
  RichEdit1->clear();
  But_Print->setEnabled(true);
  const QString archive = QDir(AFolder).filePath(QStringLiteral("EULA.zip"));
  if (!QFileInfo(archive).isFile())
    return ShowFailure(QStringLiteral("EULA: Could not locate ") + archive);
  try {
    const TZipPackage package = TZipPackage::Read(archive);
    const QStringList items = package.PartNames();
    if (items.size() != 1)
      return ShowFailure(QStringLiteral("EULA: Incorrect file count: %1").arg(items.size()));
    if (QFileInfo(items.first()).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) != 0)
      return ShowFailure(QStringLiteral("EULA: Incorrect file type."));
    ReadRtf(package.Part(items.first()), *RichEdit1->document());
  } catch (const Exception &e) {
    ShowFailure(QStringLiteral("EULA: ") + e.Message());
  }
}

void TFrm_EULA::But_PrintClick() { PrintRichText(*RichEdit1, windowTitle(), TRichTextMargins(), this); }

void ShowLicenceAgreement(QWidget *AOwner, const QString &AFolder) {
  TFrm_EULA form(AOwner);
  form.LoadAgreement(AFolder);
  form.exec();
}
