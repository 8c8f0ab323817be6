#pragma once

#include "studies/StudyMessageSink.h"

#include <QStringList>

#include <string>

// A study's messages kept for the test instead of shown, one text each (an issue's routine,
// text and detail on one line).
class TRecordedStudyMessages : public TStudyMessageSink {
public:
  void Tell(const QString &text) override { Texts << text; }
  void Fail(const QString &text) override { Texts << text; }
  void AdviseIssue(const QString &routine, const QString &text, const QString &detail) override {
    Texts << routine + QStringLiteral(": ") + text + QStringLiteral(" ") + detail;
  }
  std::string Joined() const { return Texts.join(QLatin1Char('\n')).toStdString(); }

  QStringList Texts;
};
