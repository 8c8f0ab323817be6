#include "tools/mensor/FrmKavroAboutMensor.h"

#include <QBoxLayout>
#include <QLabel>

TFrm_KavroAboutMensor::TFrm_KavroAboutMensor(QWidget *AOwner) : TFrm_KavroAbout(AOwner) {
  setObjectName(QStringLiteral("Frm_KavroAboutMensor"));
  setWindowTitle(QStringLiteral("About Mensor"));
  Label2 = new QLabel(QStringLiteral("Mensor"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  MakeTitle(*Label2);
  TitleRow()->addWidget(Label2, 1, Qt::AlignVCenter);
}
