#include "tools/mensor/MensorFolders.h"

#include "platform/base/Folders.h"

#include <QDir>

QString MensorInstallationFolder() {
  return QDir::cleanPath(Folders::ProgramFolder() + QStringLiteral("/../data/Mensor")) + QLatin1Char('/');
}

QString MensorUserFolder() { return Folders::UserConfigFolder() + QStringLiteral("/Mensor/"); }
