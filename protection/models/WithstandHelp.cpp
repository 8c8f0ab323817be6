#include "protection/models/WithstandHelp.h"

#include "components/viewers/Frm_HTMLViewer.h"
#include "foundation/Utils.h"

void ShowCableWithstandHelp(QWidget *form) {
  ShowHtmlViewer(GetConfigurationFolder() + QStringLiteral("WithstandInfo/Cable Withstand Characteristic.htm"),
                 QStringLiteral("Cable Withstand Characteristic"), form);
}

void ShowCableWithstandStatusHelp(QWidget *form) {
  ShowHtmlViewer(GetConfigurationFolder() + QStringLiteral("WithstandInfo/Cable Withstand Status.htm"),
                 QStringLiteral("Cable Withstand Status"), form);
}
