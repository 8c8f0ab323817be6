// The library key usage library: one entry, which shows the summary window modally for a
// network database and returns when the window closes.

#include "companions/common/CompanionExport.h"
#include "companions/tallyon/FrmTallyon.h"

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT int32_t Setup(int32_t AShowDelete, const char *ANetDBFolder, const char *ANetDBName,
                               int32_t ANetworkId) {
  return CompanionGuard([&] {
    TFrm_Tallyon window;
    // Only the low byte of the flag counts.
    window.SetShowDelete((AShowDelete & 0xFF) != 0);
    window.SetDatabase(QString::fromUtf8(ANetDBFolder ? ANetDBFolder : ""),
                       QString::fromUtf8(ANetDBName ? ANetDBName : ""));
    window.SetNetwork(ANetworkId);
    window.exec();
  });
}
