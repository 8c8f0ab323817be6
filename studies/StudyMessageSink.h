#pragma once

#include <QString>

// Where a study's run tells what it has to say: a study dialog shows it in its boxes, a run
// without one keeps it.
class TStudyMessageSink {
public:
  virtual ~TStudyMessageSink() = default;
  // A message the user reads and acknowledges.
  virtual void Tell(const QString &text) = 0;
  // A failure the user is told of as an error.
  virtual void Fail(const QString &text) = 0;
  // An error that should not happen, named by the routine it happened in, with its detail.
  virtual void AdviseIssue(const QString &routine, const QString &text, const QString &detail) = 0;
};

// The message boxes, as the study dialogs show their messages.
class TStudyMessageBoxes : public TStudyMessageSink {
public:
  void Tell(const QString &text) override;
  void Fail(const QString &text) override;
  void AdviseIssue(const QString &routine, const QString &text, const QString &detail) override;
};

// The text of study message `number` of the study contexts' index (0 the common study messages,
// 1 the element messages, 2 the fault study's, ...), its placeholders filled when an argument
// is given.
QString StudyMessageText(int index, int number, const QString &arg1 = {}, const QString &arg2 = {});
