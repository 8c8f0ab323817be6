#pragma once

#include "netdb/NetworkStateHost.h"

#include <QString>

#include <memory>
#include <vector>

// The main window's side of a load, recording what the load and the opening ask of it;
// installed as the network-state host while it lives.

// The window side, recording what the opening asks of it.
class TRecordingWindow : public TNetworkStateWindow {
public:
  explicit TRecordingWindow(std::vector<QString> &calls) : FCalls(calls) {}
  int ChangeFlags() const override { return Flags; }
  void ShowResults(int type, int seq, int option) override {
    FCalls.push_back(QStringLiteral("show %1 %2 %3").arg(type).arg(seq).arg(option));
  }
  void LoadProtectionGraph(int seq) override { FCalls.push_back(QStringLiteral("graph %1").arg(seq)); }
  void QueueStudyRun(int type, int seq) override { FCalls.push_back(QStringLiteral("queue %1 %2").arg(type).arg(seq)); }
  void GiveFocus() override { FCalls.push_back(QStringLiteral("focus")); }
  int Flags = 0;

private:
  std::vector<QString> &FCalls;
};

class TRecordingStateHost : public TNetworkStateHost {
public:
  TRecordingStateHost() : FPrevious(SetNetworkStateHost(this)) {}
  ~TRecordingStateHost() override { SetNetworkStateHost(FPrevious); }
  void ShowProgress(const QString &caption, int steps) override {
    Calls.push_back(QStringLiteral("progress %1 %2").arg(caption).arg(steps));
  }
  void StepProgress() override { ++Steps; }
  void HideProgress() override { Calls.push_back(QStringLiteral("progress hidden")); }
  TNetworkStateWindow *ActiveDiagramWindow() const override { return Active; }
  void SetActiveDiagramWindow(TNetworkStateWindow *window) override { Active = window; }
  TNetworkStateWindow *Open(int net, int state, const QString &stateName, const QString &netName) override {
    Calls.push_back(QStringLiteral("open %1 %2 %3 %4").arg(net).arg(state).arg(stateName, netName));
    Windows.push_back(std::make_unique<TRecordingWindow>(Calls));
    return Windows.back().get();
  }
  void UpdateDiagramCaptions() override { Calls.push_back(QStringLiteral("captions")); }
  void CloseActiveDiagramWindow() override {
    Calls.push_back(QStringLiteral("close"));
    Active = nullptr;
  }
  bool EditNetworkData(int net, int state, int flag, int page) override {
    Calls.push_back(QStringLiteral("edit %1 %2 %3 %4").arg(net).arg(state).arg(flag).arg(page));
    return EditAccepted;
  }
  bool CheckNetworkLibraryKeys(int net) override {
    Calls.push_back(QStringLiteral("keys %1").arg(net));
    return KeysAccepted;
  }
  QString ArcFlashCommonMessage(int group, int number) override {
    return QStringLiteral("arc-flash message %1/%2").arg(group).arg(number);
  }

  std::vector<QString> Calls;
  // The progress steps told, which the calls leave out.
  int Steps = 0;
  std::vector<std::unique_ptr<TRecordingWindow>> Windows;
  TNetworkStateWindow *Active = nullptr;
  bool EditAccepted = true;
  bool KeysAccepted = true;

private:
  TNetworkStateHost *FPrevious;
};
