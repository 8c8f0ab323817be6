#pragma once

#include <QString>

class QProgressBar;

// Verifies a table file and rebuilds it in place, the way the health checks go through every
// table of a database: missing and read-only files are refused with a message, a table whose
// description cannot be read is left alone.
class TBDEUtil {
public:
  explicit TBDEUtil(QProgressBar *progressBar);

  // True when the table was rebuilt; the message says the outcome in words.
  bool VerifyAndRebuild(const QString &tableFile, QString &message);

private:
  void SetProgress(int percent);
  QProgressBar *FProgressBar;
};
