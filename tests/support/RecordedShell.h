#pragma once

#include "foundation/Utils.h"

#include <QStringList>
#include <QUrl>

#include <vector>

// Records what would have been opened or started instead of doing it; installs itself
// while it lives.
class TRecordedShell : public TShellService {
public:
  TRecordedShell() : FPrevious(SetShellService(this)) {}
  ~TRecordedShell() override { SetShellService(FPrevious); }
  TRecordedShell(const TRecordedShell &) = delete;
  TRecordedShell &operator=(const TRecordedShell &) = delete;

  bool StartProgram(const QString &program, const QStringList &arguments, const QString &) override {
    Started << (QStringList{program} + arguments).join(QLatin1Char(' '));
    Commands.push_back(QStringList{program} + arguments);
    return Succeeds;
  }
  bool OpenUrl(const QUrl &url) override {
    Opened << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return Succeeds;
  }

  bool Succeeds = true;
  QStringList Opened;
  QStringList Started;
  // Each program started with its arguments as they were given, the program first.
  std::vector<QStringList> Commands;

private:
  TShellService *FPrevious;
};
