#include "tools/notara/FrmKavroAboutNotara.h"

#include <QBoxLayout>
#include <QLabel>

TFrm_KavroAboutNotara::TFrm_KavroAboutNotara(QWidget *AOwner) : TFrm_KavroAbout(AOwner) {
  setObjectName(QStringLiteral("Frm_KavroAboutNotara"));
  setWindowTitle(QStringLiteral("About Notara"));
  Label2 = new QLabel(QStringLiteral("Notara"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  MakeTitle(*Label2);
  TitleRow()->addWidget(Label2, 1, Qt::AlignVCenter);
}
