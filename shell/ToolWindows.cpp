#include "shell/ToolWindows.h"

#include "foundation/ToolChannel.h"
#include "platform/ipc/LocalChannel.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

namespace {

std::optional<QByteArray> AskWindow(const QString &AWindow, TToolRequest ARequest,
                                    const QByteArray &AData = QByteArray()) {
  if (AWindow.isEmpty())
    return std::nullopt;
  return LocalChannel::Request(ToolChannelTitle(AWindow), ARequest, AData, ToolChannelAnswerMs);
}

// Fields of /proc/<pid>/stat after the command name in brackets: the state is the first, the
// start time the twentieth.
constexpr int ProcStatStartTimeField = 19;

struct TProcStat {
  char State = 0;
  quint64 StartTime = 0;
};

std::optional<TProcStat> ReadProcStat(qint64 APid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(APid));
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray text = file.readAll();
  // The command name may hold blanks and brackets: the fields start after the last ')'.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0)
    return std::nullopt;
  const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
  if (fields.size() <= ProcStatStartTimeField)
    return std::nullopt;
  return TProcStat{fields[0].isEmpty() ? char(0) : fields[0][0], fields[ProcStatStartTimeField].toULongLong()};
}

} // namespace

QString FindWindowByClassOrTitle(const QString &AClass, const QString &ATitle) {
  if (AClass.isEmpty())
    return {};
  const std::optional<QByteArray> caption = AskWindow(AClass, trStatus);
  if (!caption || (!ATitle.isEmpty() && QString::fromUtf8(*caption) != ATitle))
    return {};
  return AClass;
}

void BringOwnerWindowToFront(const QString &AWindow) { AskWindow(AWindow, trActivate); }

QString GetWindowCaption(const QString &AWindow) {
  const std::optional<QByteArray> caption = AskWindow(AWindow, trStatus);
  return caption ? QString::fromUtf8(*caption) : QString();
}

bool AskWindowToClose(const QString &AWindow) { return AskWindow(AWindow, trClose).has_value(); }

bool StartDetachedProgram(const QString &AProgram, const QStringList &AArguments,
                          const std::vector<std::pair<QString, QString>> &AEnvironment, TProcessSlot &ASlot) {
  ASlot.Clear();
  QProcess process;
  process.setProgram(AProgram);
  process.setArguments(AArguments);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto &[name, value] : AEnvironment)
    environment.insert(name, value);
  process.setProcessEnvironment(environment);
  qint64 pid = 0;
  if (!process.startDetached(&pid) || pid <= 0)
    return false;
  const std::optional<TProcStat> stat = ReadProcStat(pid);
  ASlot.Pid = pid;
  ASlot.StartTime = stat ? stat->StartTime : 0;
  return true;
}

bool ProgramStillRunning(const TProcessSlot &ASlot) {
  if (ASlot.Empty())
    return false;
  const std::optional<TProcStat> stat = ReadProcStat(ASlot.Pid);
  // A process that has ended but is not yet reaped shows as a zombie ('Z') or dead ('X').
  return stat && stat->State != 'Z' && stat->State != 'X' && (ASlot.StartTime == 0 || stat->StartTime == ASlot.StartTime);
}
