#include "foundation/StepRunner.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "platform/base/Exception.h"


namespace {

void RunCleanUps(const std::vector<TStep> &steps, size_t begun) {
  for (size_t i = begun; i-- > 0;) {
    if (!steps[i].CleanUp)
      continue;
    // A clean-up that fails must not hide the failure it follows.
    try {
      steps[i].CleanUp();
    } catch (const std::exception &) {
    }
  }
}

} // namespace

TStep RaisingStep(int code, std::function<void()> action, TMessageRef message) {
  return {code,
          [action = std::move(action)] {
            action();
            return Result<void>();
          },
          message};
}

Result<void> RunSteps(const std::vector<TStep> &steps, const std::function<void()> &stepped) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const TStep &step = steps[i];
    Result<void> done;
    try {
      done = step.Action();
    } catch (const std::exception &e) {
      done = TStepFailure{step.Code, step.Message, {}, MessageOf(e)};
    }
    if (!done) {
      TStepFailure failure = done.Failure();
      if (failure.Step == 0)
        failure.Step = step.Code;
      RunCleanUps(steps, i + 1);
      return failure;
    }
    if (stepped)
      stepped();
  }
  return {};
}

QString StepFailureText(const TStepFailure &failure) {
  const TMessageRef &m = failure.Message;
  if (m.Number == 0)
    return failure.Text;
  const QString message = GetMessageText(m.Type, m.Context, m.Number);
  QStringList args = failure.Args;
  const bool textInMessage = !failure.Text.isEmpty() && args.size() < message.count(MessagePlaceholder);
  if (textInMessage)
    args << failure.Text;
  int count = 0;
  const QString text = args.isEmpty() ? message : FillPlaceholders(message, args, count);
  return textInMessage || failure.Text.isEmpty() ? text : text + QLatin1Char(' ') + failure.Text;
}

void ShowStepFailure(const TStepFailure &failure) {
  if (failure.Message.Number == 0)
    return;
  if (failure.Beep)
    MessageBeep();
  ShowInfoMessage(StepFailureText(failure));
}
