#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The windows of the suite's other programs, each known by its class: the tool code its
// program's channel is named after (ToolChannel.h). An empty text is no window.
//
// None when both are empty. A title alone finds nothing: channels are named by class, and
// there is no list of windows to search by title. With a class, the program listening on its
// channel, and with a title as well, only when its caption is that title.
QString FindWindowByClassOrTitle(const QString &AClass, const QString &ATitle);
// Asks the window's program to restore its main window or bring it to the top.
void BringOwnerWindowToFront(const QString &AWindow);
// The window's caption; empty for no window or a program that did not answer.
QString GetWindowCaption(const QString &AWindow);
// Asks the window's program to close as its user would close it (it may ask about unsaved
// work, or refuse); false when no program answered.
bool AskWindowToClose(const QString &AWindow);

// The exit code the operating system reports for a process that still runs.
constexpr int StillActive = 259;

// A program started by the suite: its process id and the kernel's start time of that
// process, so that a later process given the same id is not taken for it. Empty when Pid is 0.
struct TProcessSlot {
  qint64 Pid = 0;
  quint64 StartTime = 0;
  // The class of the program's window, by which it is asked to come to the front or close.
  QString WindowClass;
  bool Empty() const { return Pid == 0; }
  void Clear() { *this = {}; }
};

// Starts the program on its own, with the argument list as given (no shell reads it) and
// the extra environment variables, into the slot; false when it could not be started, the
// slot then left empty. The program runs on when this process ends.
bool StartDetachedProgram(const QString &AProgram, const QStringList &AArguments,
                          const std::vector<std::pair<QString, QString>> &AEnvironment, TProcessSlot &ASlot);
// True while the slot's program runs.
bool ProgramStillRunning(const TProcessSlot &ASlot);
