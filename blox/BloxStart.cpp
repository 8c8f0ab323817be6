#include "blox/BloxStart.h"

#include "blox/UserOptions.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/Folders.h"

#include <QDir>
#include <QFile>

#include <set>

namespace {

// The pictures and the licence agreement shipped beside the program that the installation data
// folder lacks are copied into it, so Blox started on its own finds them as after Kavro's first
// start.
void InstallMissingBlockPictures() {
  const QDir shipped(QDir::cleanPath(Folders::ProgramFolder() + QStringLiteral("/../data/Configuration/Blox")));
  if (!shipped.exists())
    return;
  const QString installed = BlockBitmapFolder();
  QDir().mkpath(installed);
  for (const QString &name : shipped.entryList({QStringLiteral("*.bmp")}, QDir::Files))
    if (!QFile::exists(installed + name))
      QFile::copy(shipped.filePath(name), installed + name);
  // The licence agreement the about box shows, beside the pictures' folder.
  const QString agreement = QDir::cleanPath(shipped.filePath(QStringLiteral("../EULA.zip")));
  const QString installedAgreement = QDir::cleanPath(installed + QStringLiteral("../EULA.zip"));
  if (QFile::exists(agreement) && !QFile::exists(installedAgreement))
    QFile::copy(agreement, installedAgreement);
}

} // namespace

TBloxStart::~TBloxStart() {
  if (UserOptions() == Options.get())
    SetUserOptions(nullptr);
  if (::UserRecord() == UserRecord.get())
    SetUserRecord(nullptr);
}

bool BlockRegistryHasDuplicates() {
  std::set<uint8_t> codes;
  for (const TBlockKindRow &row : BlockKindRows())
    if (!codes.insert(row.bCode).second)
      return true;
  return false;
}

bool BloxStartUp(TBloxStart &AStart, bool ALoadBitmaps) {
  if (BlockRegistryHasDuplicates()) {
    ShowErrorMessage(QStringLiteral("Duplicates found in type code array !"));
    return false;
  }
  try {
    AStart.UserRecord = std::make_unique<TUserRecord>();
    AStart.Options = std::make_unique<TUserOptions>();
  } catch (const ERegistryException &) {
    ShowErrorMessage(QStringLiteral("Error creating Registry keys. Please make sure you have the correct permissions."));
    return false;
  }
  SetUserOptions(AStart.Options.get());
  SetUserRecord(AStart.UserRecord.get());
  AStart.Options->ApplyToDrawing();
  try {
    if (ALoadBitmaps)
      InstallMissingBlockPictures();
    InitBlockRegistry(ALoadBitmaps);
  } catch (const std::exception &e) {
    // The palette shows the pictures; the diagrams draw without them.
    ShowErrorMessage(MessageOf(e));
    InitBlockRegistry(false);
  }
  return true;
}
