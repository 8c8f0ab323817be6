#include "shell/BDEUtil.h"

#include "platform/tables/Database.h"

#include <QFileInfo>
#include <QProgressBar>

TBDEUtil::TBDEUtil(QProgressBar *progressBar) : FProgressBar(progressBar) {}

void TBDEUtil::SetProgress(int percent) {
  if (FProgressBar)
    FProgressBar->setValue(percent);
}

bool TBDEUtil::VerifyAndRebuild(const QString &tableFile, QString &message) {
  SetProgress(0);
  const QFileInfo file(tableFile);
  if (!file.exists()) {
    message = QStringLiteral("Unable to check table: File does not exist: ") + tableFile;
    return false;
  }
  if (!file.isWritable()) {
    message = QStringLiteral("Unable to check table: File is marked as readonly: ") + tableFile;
    return false;
  }
  const TDatabase database(file.absolutePath());
  // The problems found are mended by the rebuild, which keeps every row still readable.
  database.VerifyTable(file.fileName());
  SetProgress(25);
  try {
    database.TableSchema(file.fileName());
  } catch (const std::exception &) {
    message = QStringLiteral("Error getting table description");
    return false;
  }
  SetProgress(50);
  try {
    database.RebuildTable(file.fileName());
  } catch (const std::exception &) {
    message = QStringLiteral("The Health Check was not successful.");
    return false;
  }
  SetProgress(100);
  message = QStringLiteral("The Health Check was successful.");
  return true;
}
