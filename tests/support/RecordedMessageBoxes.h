#pragma once

#include "foundation/MessageBoxes.h"

#include <QString>

#include <deque>
#include <vector>

// Records every box and answers it without showing anything: with the queued answers in
// turn, then with the default answer. Installs itself while it lives, so no test ever waits
// for a person.
class TRecordedMessageBoxes : public TMessageBoxService {
public:
  TRecordedMessageBoxes() : FPrevious(SetMessageBoxService(this)) {}
  ~TRecordedMessageBoxes() override { SetMessageBoxService(FPrevious); }
  TRecordedMessageBoxes(const TRecordedMessageBoxes &) = delete;
  TRecordedMessageBoxes &operator=(const TRecordedMessageBoxes &) = delete;

  TMessageButton Ask(const TMessageRequest &request) override {
    FRequests.push_back(request);
    if (FAnswers.empty())
      return DefaultAnswer(request);
    const TMessageButton answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
  }
  void QueueAnswer(TMessageButton answer) { FAnswers.push_back(answer); }
  const std::vector<TMessageRequest> &Requests() const { return FRequests; }
  // The texts of the boxes shown so far, in order.
  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    texts.reserve(FRequests.size());
    for (const TMessageRequest &r : FRequests)
      texts.push_back(r.Text);
    return texts;
  }
  void Clear() {
    FAnswers.clear();
    FRequests.clear();
  }

private:
  TMessageBoxService *FPrevious;
  std::deque<TMessageButton> FAnswers;
  std::vector<TMessageRequest> FRequests;
};
