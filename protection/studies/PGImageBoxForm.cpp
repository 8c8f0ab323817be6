#include "protection/studies/PGImageBoxForm.h"

#include "components/qvUpDown.h"
#include "foundation/MessageBoxes.h"
#include "protection/studies/PGBoxColl.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrm_PGImageBox::TFrm_PGImageBox(QWidget *owner) : TFrm_PGBoxProperties(owner) {
  setObjectName(QStringLiteral("Frm_PGImageBox"));
  setWindowTitle(QStringLiteral("Image Box Properties"));
  Gb_Image = new QGroupBox(QStringLiteral("Image Properties"), this);
  Gb_Image->setObjectName(QStringLiteral("Gb_Image"));
  Ed_Scale = new QLineEdit(Gb_Image);
  Ed_Scale->setObjectName(QStringLiteral("Ed_Scale"));
  Ed_Scale->setValidator(new QIntValidator(0, 999, Ed_Scale));
  Ud_Scale = new TqvUpDown(Qt::Vertical, Gb_Image);
  Ud_Scale->setObjectName(QStringLiteral("Ud_Scale"));
  Ud_Scale->SetMin(1);
  Ud_Scale->SetMax(500);
  Ud_Scale->SetAssociate(Ed_Scale);
  Ed_OriginalHeight = new QLineEdit(Gb_Image);
  Ed_OriginalHeight->setObjectName(QStringLiteral("Ed_OriginalHeight"));
  Ed_OriginalWidth = new QLineEdit(Gb_Image);
  Ed_OriginalWidth->setObjectName(QStringLiteral("Ed_OriginalWidth"));
  auto *grid = new QGridLayout(Gb_Image);
  grid->addWidget(new QLabel(QStringLiteral("Scale Relative to Original Image Size:"), Gb_Image), 0, 0);
  auto *scale = new QHBoxLayout;
  scale->setSpacing(0);
  scale->addWidget(Ed_Scale);
  scale->addWidget(Ud_Scale);
  grid->addLayout(scale, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("%"), Gb_Image), 0, 2);
  const std::pair<const char *, QLineEdit *> sizes[] = {{"Original Height:", Ed_OriginalHeight},
                                                        {"Original Width:", Ed_OriginalWidth}};
  int row = 1;
  for (const auto &[caption, edit] : sizes) {
    edit->setReadOnly(true);
    grid->addWidget(new QLabel(QString::fromLatin1(caption), Gb_Image), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("pixels"), Gb_Image), row, 2);
    ++row;
  }
  static_cast<QVBoxLayout *>(layout())->insertWidget(0, Gb_Image);
}

void TFrm_PGImageBox::SetBox(TpgBox *box) {
  auto *image = dynamic_cast<TpgImageBox *>(box);
  if (!image)
    throw Exception(QStringLiteral("TpgImageBox.Assign: ApgBox type incorrect"));
  TFrm_PGBoxProperties::SetBox(box);
  Ed_OriginalHeight->setText(QString::number(image->GetOriginalHeight()));
  Ed_OriginalWidth->setText(QString::number(image->GetOriginalWidth()));
  Ud_Scale->SetPosition(image->ScalePercent());
}

int TFrm_PGImageBox::Scale() const { return Ed_Scale->text().trimmed().toInt(); }

void TFrm_PGImageBox::But_OKClick() {
  if (Scale() <= 0) {
    ShowInfoMessage(QStringLiteral("Please ensure that the scale factor is greater than zero."));
    Ed_Scale->setFocus();
    FKeepOpen = true;
    return;
  }
  TFrm_PGBoxProperties::But_OKClick();
  static_cast<TpgImageBox *>(FBox)->SetScalePercent(std::min(Scale(), Ud_Scale->Max()));
}
