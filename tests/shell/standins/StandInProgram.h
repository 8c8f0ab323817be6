#pragma once

#include "foundation/MessageBoxes.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

// What a stand-in for one of the suite's programs does is steered by its test through the
// environment the program inherits, and written, a line per event, to the file the test
// names, where the test reads it.
constexpr const char *StandInLogVariable = "KAVRO_STANDIN_LOG";
constexpr const char *StandInModeVariable = "KAVRO_STANDIN_MODE";
constexpr const char *StandInPortVariable = "KAVRO_STANDIN_PORT";

// The folder the stand-ins are built into, beside the program folder the tests run from.
inline QString StandInFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../standins"); }

inline void StandInLog(const QString &ALine) {
  QFile file(qEnvironmentVariable(StandInLogVariable));
  if (file.fileName().isEmpty() || !file.open(QIODevice::Append | QIODevice::Text))
    return;
  file.write((ALine + QLatin1Char('\n')).toUtf8());
}

// The lines written to a stand-in's log so far, for its test.
inline QStringList StandInLogLines(const QString &AFile) {
  QFile file(AFile);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A stand-in shows no box: each is written to the log and answered with its default button.
class TStandInBoxes : public TMessageBoxService {
public:
  TStandInBoxes() { SetMessageBoxService(this); }
  ~TStandInBoxes() override { SetMessageBoxService(nullptr); }
  TMessageButton Ask(const TMessageRequest &ARequest) override {
    StandInLog(QStringLiteral("box ") + ARequest.Text);
    return DefaultAnswer(ARequest);
  }
};
