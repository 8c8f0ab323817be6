#pragma once

#include "tests/support/RecordingTransientEngine.h"
#include "transient/studies/TransientModule.h"

#include <string>
#include <vector>

// The transient module bound to the recording engine the tests build (libkavrotsrecording.so):
// what it was called with, and the canned answers of a run.
class TRecordingTransientModule : public TTransientModule {
public:
  explicit TRecordingTransientModule(TElementStudyContext &study)
      : TTransientModule(study, QStringLiteral("libkavrotsrecording.so")) {}

  const std::vector<TTsRecordedCall> &Calls() const {
    const std::vector<TTsRecordedCall> *calls = nullptr;
    int32_t errorCode = 0;
    FRecordedCalls(&calls, &errorCode);
    return *calls;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (const TTsRecordedCall &call : Calls())
      entries.push_back(call.Entry);
    return entries;
  }
  // The calls of one entry, in order.
  std::vector<TTsRecordedCall> CallsOf(const std::string &entry) const {
    std::vector<TTsRecordedCall> found;
    for (const TTsRecordedCall &call : Calls())
      if (call.Entry == entry)
        found.push_back(call);
    return found;
  }
  // Starts a new run whose answers come from canned, which must outlive it.
  void Use(TTsCannedResults &canned) const {
    TTsCannedResults *p = &canned;
    int32_t errorCode = 0;
    FUseCannedResults(&p, &errorCode);
  }

protected:
  void BindEntryPoints() override {
    TTransientModule::BindEntryPoints();
    FRecordedCalls = BindEntry<TTsRecordedCallsEntry>("RecordedTransientCalls");
    FUseCannedResults = BindEntry<TTsUseCannedResultsEntry>("UseCannedResults");
  }

private:
  TTsRecordedCallsEntry FRecordedCalls = nullptr;
  TTsUseCannedResultsEntry FUseCannedResults = nullptr;
};
