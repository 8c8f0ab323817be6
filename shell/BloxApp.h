#pragma once

#include "blox/core/soGlobal.h"
#include "platform/base/Exception.h"
#include "shell/ToolWindows.h"

#include <QString>

#include <memory>

class QTimer;
class TServerForm;
class TSimulation;

KAVRO_EXCEPTION(EBloxApp, Exception)

// The link through which one dynamic model is edited, or shown, in Blox: it starts Blox (or
// uses the one that runs), serves it the model, stores each model Blox sends back into the
// simulation, and notices when Blox has ended. Blox is started on its own and is never ended
// from here: asked to close, it asks its user about unsaved work as it would on its own.
class TBloxApp {
public:
  // APort: the loopback port Blox connects to; AProgramFolder: where Blox is installed (by
  // default the folder of this program).
  explicit TBloxApp(quint16 APort = ModelExchangePort, QString AProgramFolder = QString());
  ~TBloxApp();
  TBloxApp(const TBloxApp &) = delete;
  TBloxApp &operator=(const TBloxApp &) = delete;

  // AModelMode goes into the model's first record while Blox has it: 1 a library key's model
  // edited, 2 a study's stored model shown.
  void Start(TSimulation *ASimulation, bool AViewOnly, int AModelMode);
  void SaveSimulation();
  void TimerOnTimer();
  void StopEditor();
  void ResetLink();
  // StillActive while Blox works on the model.
  int GetEditorState() const;
  bool WarnIfEditorRunning(const QString &AText);
  void BringEditorToFront() const;
  static QString FindEditorWindow();
  static bool IsEditorBusy();

  bool Active() const { return FActive; }
  bool ReusedEditor() const { return FReusedEditor; }
  bool ModelSent() const { return FModelSent; }
  const TProcessSlot &EditorProcess() const { return FProcessInfo; }
  TServerForm *ServerForm() const { return FServerForm.get(); }
  QTimer *Timer() const { return FTimer.get(); }

private:
  bool RunBlox(bool AViewOnly);
  void OpenServer();
  void laSaveModelEvent();

  TSimulation *FSimulation = nullptr;
  std::unique_ptr<QTimer> FTimer;
  bool FModelSent = false;
  TProcessSlot FProcessInfo;
  bool FReusedEditor = false;
  std::unique_ptr<TServerForm> FServerForm;
  bool FActive = false;
  quint16 FPort;
  QString FProgramFolder;
  QString FToken;
};
