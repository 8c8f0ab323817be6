#include "shell/BloxApp.h"

#include "blox/core/ModelExchangeServer.h"
#include "blox/core/RecObj.h"
#include "blox/core/laColls.h"
#include "components/Collections.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ToolChannel.h"
#include "network/Simulation.h"
#include "platform/base/Folders.h"
#include "platform/ipc/LocalChannel.h"
#include "shell/ServerForm.h"

#include <QDir>
#include <QTimer>

namespace {

constexpr int BloxPollMs = 750;
constexpr int BloxModelPageSize = 100;
// Blox's caption while it waits for a model to edit.
const QString BloxWaitingCaption = QStringLiteral("Waiting");

TBloxRecCollection BloxRecordsOf(const TSimulation &ASimulation) {
  TBloxRecCollection records;
  for (int i = 0; i < ASimulation.Count(); ++i)
    records.Add(ASimulation.GetItem(i));
  return records;
}

} // namespace

TBloxApp::TBloxApp(quint16 APort, QString AProgramFolder)
    : FTimer(std::make_unique<QTimer>()), FPort(APort),
      FProgramFolder(AProgramFolder.isEmpty() ? Folders::ProgramFolder() : std::move(AProgramFolder)) {
  FTimer->setInterval(BloxPollMs);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { TimerOnTimer(); });
  ResetLink();
}

TBloxApp::~TBloxApp() { StopEditor(); }

void TBloxApp::Start(TSimulation *ASimulation, bool AViewOnly, int AModelMode) {
  if (!ASimulation)
    throw EBloxApp(QStringLiteral("TBloxApp.Start: ASimulation must be assigned."));
  FSimulation = ASimulation;
  FSimulation->SetLinkMode(AModelMode);
  try {
    FToken = TModelExchangeServer::NewToken();
    if (!FindEditorWindow().isEmpty()) {
      FReusedEditor = true;
      OpenServer();
      // The running Blox greets this link's server with this link's token.
      LocalChannel::Request(ToolChannelTitle(QLatin1String(BloxToolCode)), trToken, FToken.toUtf8(),
                            ToolChannelAnswerMs);
      return;
    }
    if (!RunBlox(AViewOnly)) {
      ResetLink();
      ShowInfoMessage(QStringLiteral("RunBlox: Unable to execute Blox."));
      return;
    }
    OpenServer();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TBloxApp.Start"), QString(), MessageOf(e));
  }
}

bool TBloxApp::RunBlox(bool AViewOnly) {
  const QString program = QDir(FProgramFolder).filePath(QStringLiteral("blox"));
  const QStringList arguments{QStringLiteral("UseSocket"), QString::number(AViewOnly ? BloxViewOnlyCode : BloxEditCode)};
  return StartDetachedProgram(program, arguments, {{QLatin1String(ModelExchangeTokenVariable), FToken}}, FProcessInfo);
}

void TBloxApp::OpenServer() {
  FServerForm = std::make_unique<TServerForm>(FToken, FPort, BloxRecordsOf(*FSimulation));
  FServerForm->OnModelReceived = [this] { laSaveModelEvent(); };
  FActive = true;
  FModelSent = false;
  FTimer->start();
}

void TBloxApp::laSaveModelEvent() {
  try {
    SaveSimulation();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("laSaveModelEvent"), QString(), MessageOf(e));
  }
}

void TBloxApp::SaveSimulation() {
  if (!FSimulation)
    throw EBloxApp(QStringLiteral("TBloxApp.SaveSimulation: Simulation is not assigned."));
  if (!FServerForm)
    return;
  const TBloxRecCollection &received = FServerForm->Records();
  TqvBaseColl records(BloxModelPageSize, NoMaximumItems);
  for (int i = 0; i < received.Count(); ++i)
    records.AddItem(std::make_unique<TRecObj>(received.Item(i)));
  FSimulation->SetRecords(records);
}

void TBloxApp::TimerOnTimer() {
  if (!FActive)
    return;
  try {
    if (GetEditorState() != StillActive) {
      if (FSimulation)
        FSimulation->SetLinkMode(0);
      ResetLink();
      return;
    }
    if (!FModelSent && FServerForm && FServerForm->State() == ssWaitingForCommand) {
      FModelSent = true;
      FServerForm->SendModelToClient(FSimulation->GetIdentifier());
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TBloxApp.TimerOnTimer"), QString(), MessageOf(e));
    FTimer->stop();
  }
}

void TBloxApp::StopEditor() {
  if (!FActive)
    return;
  const QString editor = FindEditorWindow();
  if (!editor.isEmpty())
    AskWindowToClose(editor);
  ResetLink();
}

void TBloxApp::ResetLink() {
  FActive = false;
  FReusedEditor = false;
  FModelSent = false;
  FTimer->stop();
  FProcessInfo.Clear();
  FServerForm.reset();
}

int TBloxApp::GetEditorState() const {
  if (!FActive)
    return IsEditorBusy() ? StillActive : 0;
  if (FReusedEditor)
    return FindEditorWindow().isEmpty() ? 0 : StillActive;
  return ProgramStillRunning(FProcessInfo) ? StillActive : 0;
}

bool TBloxApp::WarnIfEditorRunning(const QString &AText) {
  if (GetEditorState() != StillActive) {
    ResetLink();
    return false;
  }
  FTimer->stop();
  ShowInfoMessage(QStringLiteral("You are currently accessing a Blox simulation. ") + AText);
  BringEditorToFront();
  if (FActive)
    FTimer->start();
  return true;
}

void TBloxApp::BringEditorToFront() const { BringOwnerWindowToFront(FindEditorWindow()); }

QString TBloxApp::FindEditorWindow() { return FindWindowByClassOrTitle(QLatin1String(BloxToolCode), QString()); }

bool TBloxApp::IsEditorBusy() {
  const QString editor = FindEditorWindow();
  return !editor.isEmpty() && !GetWindowCaption(editor).contains(BloxWaitingCaption);
}
