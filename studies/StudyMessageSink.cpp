/*
 * Puts study messages on screen through the shared message boxes and fetches their wording from
 * the message table by study index.
 */
#include "studies/StudyMessageSink.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int StudyMessageType = 5;
constexpr int StudyMessageContexts[] = {8023, 11001, 8021, 8023, 8023, 8023, 8023, 8023};

} // namespace

void TStudyMessageBoxes::Tell(const QString &text) { ShowInfoMessage(text); }

void TStudyMessageBoxes::Fail(const QString &text) { ShowErrorMessage(text); }

void TStudyMessageBoxes::AdviseIssue(const QString &routine, const QString &text, const QString &detail) {
  ShowAdviseIssueError(routine, text, detail);
}

QString StudyMessageText(int index, int number, const QString &arg1, const QString &arg2) {
  // Out-of-range indexes clamp to the nearest entry: -1 reads entry 0 and 9 reads entry 7, both
  // context 8023.
  const int context = StudyMessageContexts[std::clamp(index, 0, int(std::size(StudyMessageContexts)) - 1)];
  if (arg1.isEmpty() && arg2.isEmpty())
    return GetMessageText(StudyMessageType, context, number);
  // Receives a result of the formatting call that is not passed on.
  int count = 0;
  return FormatMessageText(StudyMessageType, context, number, {arg1, arg2}, count);
}
