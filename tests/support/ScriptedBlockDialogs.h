#pragma once

#include "blox/model/BlockDialogs.h"

#include <deque>
#include <vector>

// Block dialogs answered by the test: the signs, signals and selector choices queued, each
// closed edit recorded; installed while it lives.
class TScriptedBlockDialogs : public TBlockDialogs {
public:
  TScriptedBlockDialogs() : FPrevious(SetBlockDialogs(this)) {}
  ~TScriptedBlockDialogs() override { SetBlockDialogs(FPrevious); }
  TScriptedBlockDialogs(const TScriptedBlockDialogs &) = delete;
  TScriptedBlockDialogs &operator=(const TScriptedBlockDialogs &) = delete;

  std::deque<int> Signs;       // +1, -1, or 0 for a cancelled pop-up
  std::deque<int> SignalNos;   // 0 cancels the signal dialog
  std::deque<int> Methods;     // -1 cancels the selector dialog
  std::deque<int> Curves;      // -1 cancels the wind-speed converter
  std::deque<bool> TableAnswers; // false cancels the table dialog; true gives Table
  T2DTable Table;
  float Threshold = 0;
  std::vector<bool> Closed;    // each EditDialogClosed's keep
  bool LabelTaken = false;

  int ChooseInputSign() override { return Pop(Signs, 0); }
  bool ChooseSignal(TSignalChoice &ASignal) override {
    const int n = Pop(SignalNos, 0);
    if (n == 0)
      return false;
    ASignal.SignalNo = n;
    return true;
  }
  bool ChooseSelector(int &AMethod, float &AThreshold, QString &ALabel) override {
    const int m = Pop(Methods, -1);
    if (m < 0)
      return false;
    AMethod = m;
    AThreshold = Threshold;
    return true;
  }
  bool ChooseConversionMethod(int &ASelector, QString &) override {
    const int c = Pop(Curves, -1);
    if (c < 0)
      return false;
    ASelector = c;
    return true;
  }
  bool ChooseLookupTable(TLookupTableChoice &AChoice) override {
    const bool ok = !TableAnswers.empty() && TableAnswers.front();
    if (!TableAnswers.empty())
      TableAnswers.pop_front();
    if (ok)
      AChoice.NewTable = Table;
    return ok;
  }
  bool OtherBlockLabelled(const TbMain &, const QString &) override { return LabelTaken; }
  void EditDialogClosed(TbMain &, bool AKeep) override { Closed.push_back(AKeep); }

private:
  static int Pop(std::deque<int> &AQueue, int AEmpty) {
    if (AQueue.empty())
      return AEmpty;
    const int v = AQueue.front();
    AQueue.pop_front();
    return v;
  }
  TBlockDialogs *FPrevious;
};
