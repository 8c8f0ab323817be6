#pragma once

#include "foundation/qvDllLoader.h"
#include "shell/CompanionInterfaces.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

// A diagram window as the companion bindings see it, with the values a test sets and a log of
// what the libraries' callbacks asked of it.
class TRecordedCompanionWindow : public TCompanionDiagramWindow {
public:
  explicit TRecordedCompanionWindow(int slot) : Slot(slot) {}
  int Slot;
  int Network = 10, State = 20, StudyType = 1, StudySeq = 3, StudyStage = 0;
  QString ChangeId = QStringLiteral("CHG-7");
  double ChangeTime = 0;
  QPoint ElementPoint{0, 0};
  // What leaving the results display does besides being logged: the main window releases the
  // window in every binding.
  std::function<void()> OnLeaveResults;
  QStringList Calls;

  int WindowIndex() const override { return Slot; }
  int NetworkId() const override { return Network; }
  int DataStateId() const override { return State; }
  int ShownStudyType() const override { return StudyType; }
  int ShownStudySeq() const override { return StudySeq; }
  int ShownStudyStage() const override { return StudyStage; }
  QString LatestChangeId() const override { return ChangeId; }
  double LatestChangeTime() const override { return ChangeTime; }
  void LeaveResultsDisplay() override {
    Calls << QStringLiteral("LeaveResultsDisplay");
    if (OnLeaveResults)
      OnLeaveResults();
  }
  QPoint ShowElement(int typeCode, int seqNo) override {
    Calls << QStringLiteral("ShowElement(%1,%2)").arg(typeCode).arg(seqNo);
    return ElementPoint;
  }
  void QueueStudy(int studyCode, int parameter) override {
    Calls << QStringLiteral("QueueStudy(%1,%2)").arg(studyCode).arg(parameter);
  }
  void ShowStudyListing(int kind) override { Calls << QStringLiteral("ShowStudyListing(%1)").arg(kind); }
};

// A binding of one of the recording libraries the tests build; the library logs each entry
// called with its arguments, and can be told to fail an entry or to call back from inside one.
template <class TBinding>
class TRecordedCompanion : public TBinding {
public:
  explicit TRecordedCompanion(QString dllName) : FDllName(std::move(dllName)) {}

  // The entries called since the last Take, one "Name(arguments)" each.
  QStringList Take() {
    const QStringList calls = QString::fromUtf8(Recorder<const char *(*)()>("RecorderLog")())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    Recorder<void (*)()>("RecorderClear")();
    return calls;
  }
  void FailNext(const char *entry, int32_t status, const char *text) {
    Recorder<void (*)(const char *, int32_t, const char *)>("RecorderFailNext")(entry, status, text);
  }
  void CallBackDuring(const char *entry, const char *callback, int slot, int a = 0, int b = 0) {
    Recorder<void (*)(const char *, const char *, int32_t, int32_t, int32_t)>("RecorderCallBackDuring")(
        entry, callback, slot, a, b);
  }
  void Invoke(const char *callback, int slot, int a = 0, int b = 0) {
    Recorder<void (*)(const char *, int32_t, int32_t, int32_t)>("RecorderInvoke")(callback, slot, a, b);
  }

protected:
  QString GetDllName() const override { return FDllName; }

private:
  template <class F>
  F Recorder(const char *name) const {
    return reinterpret_cast<F>(this->Loader().ProcAddress(QString::fromLatin1(name)));
  }
  QString FDllName;
};

// The libraries stay in the process once loaded, so a new binding starts with an empty log.
template <class TBinding>
std::unique_ptr<TRecordedCompanion<TBinding>> CreateRecordedCompanion(const char *dllName) {
  auto binding = CreateDllInterface<TRecordedCompanion<TBinding>>(QString::fromLatin1(dllName));
  binding->Take();
  return binding;
}
inline auto CreateRecordedTabulon() {
  return CreateRecordedCompanion<TTabulonInterface>("libkavrorectabulon.so");
}
inline auto CreateRecordedSequor() {
  return CreateRecordedCompanion<TSequorInterface>("libkavrorecsequor.so");
}
inline auto CreateRecordedWexholt() {
  return CreateRecordedCompanion<TWexholtAnalysisInterface>("libkavrorecwexholt.so");
}
inline auto CreateRecordedTallyon() {
  return CreateRecordedCompanion<TTallyonInterface>("libkavrorectallyon.so");
}
