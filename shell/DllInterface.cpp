#include "shell/DllInterface.h"

#include "foundation/MessageBoxes.h"
#include "foundation/qvDllLoader.h"

#include <algorithm>

TDllInterface::TDllInterface() = default;
TDllInterface::~TDllInterface() = default;

void TDllInterface::Create() {
  FLoader = std::make_unique<TqvDllLoader>(GetDllName());
  BindEntryPoints();
  Bind(FLastErrorText, "LastErrorText");
  FLoader->SetAllRoutinesLoaded(true);
}

void *TDllInterface::BindAddress(const char *AName) {
  return FLoader->ProcAddress(QString::fromLatin1(AName));
}

void TDllInterface::Check(int32_t AStatus) const {
  if (AStatus == 0)
    return;
  const char *text = FLastErrorText ? FLastErrorText() : nullptr;
  QString message = text && *text ? QString::fromUtf8(text) : QString();
  if (message.isEmpty())
    message = QStringLiteral("%1 failed with status %2").arg(FLoader->DllName()).arg(AStatus);
  throw EDllInterface(message);
}

void RunCompanionCallback(const std::function<void()> &AWork) noexcept {
  try {
    AWork();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// The library's window may say from inside the clean-up that it has gone; by then the binding
// knows no diagram window, which may have gone already.
TExternalWindowInterface::~TExternalWindowInterface() {
  Entries.clear();
  FCurrent = nullptr;
  if (CleanUp)
    CleanUp();
}

void TExternalWindowInterface::Create() {
  TDllInterface::Create();
  Entries.clear();
}

void TExternalWindowInterface::BindEntryPoints() {
  Bind(CleanUp, "CleanUp");
  Bind(Show, "Show");
  Bind(Hide, "Hide");
  Bind(SetFocus, "SetFocus");
  Bind(MoveWindowToShowPointEntry, "MoveWindowToShowPoint");
}

TExternalWindowInterface::TWindowEntry *TExternalWindowInterface::FindEntry(const TCompanionDiagramWindow *AWindow) const {
  const auto it = std::find_if(Entries.begin(), Entries.end(), [&](const auto &e) { return e->Window == AWindow; });
  return it == Entries.end() ? nullptr : it->get();
}

TCompanionDiagramWindow *TExternalWindowInterface::WindowOfSlot(int ASlot) const {
  const auto it =
      std::find_if(Entries.begin(), Entries.end(), [&](const auto &e) { return e->Window->WindowIndex() == ASlot; });
  return it == Entries.end() ? nullptr : (*it)->Window;
}

// By the window, and doing nothing the second time: a callback may already have removed it.
void TExternalWindowInterface::RemoveEntry(const TCompanionDiagramWindow &AWindow) {
  if (FCurrent == &AWindow)
    FCurrent = nullptr;
  std::erase_if(Entries, [&](const auto &e) { return e->Window == &AWindow; });
}

TCompanionDiagramWindow *TExternalWindowInterface::CurrentWindow() const {
  return FCurrent;
}

bool TExternalWindowInterface::HasEntry(const TCompanionDiagramWindow &AWindow) const {
  return FindEntry(&AWindow) != nullptr;
}

bool TExternalWindowInterface::IsDismissed(const TCompanionDiagramWindow &AWindow) const {
  const TWindowEntry *entry = FindEntry(&AWindow);
  return entry && entry->Dismissed;
}

void TExternalWindowInterface::SetUpAsCurrent(TCompanionDiagramWindow &AWindow) {
  Check(CleanUp());
  FCurrent = nullptr;
  SetUpForWindow(AWindow);
  if (FindEntry(&AWindow))
    FCurrent = &AWindow;
}

void TExternalWindowInterface::ShowForWindow(TCompanionDiagramWindow &AWindow) {
  if (!FindEntry(&AWindow))
    Entries.push_back(std::make_unique<TWindowEntry>(TWindowEntry{&AWindow}));
  if (FCurrent != &AWindow)
    SetUpAsCurrent(AWindow);
  // The set-up may have made the library forget the window.
  TWindowEntry *entry = FindEntry(&AWindow);
  if (!entry)
    return;
  entry->Dismissed = false;
  Check(Show());
}

void TExternalWindowInterface::WindowActivated(TCompanionDiagramWindow *AWindow) {
  TWindowEntry *entry = FindEntry(AWindow);
  if (!entry) {
    // The hidden window is set up afresh when its diagram window comes back, as the library
    // may have been used for another window meanwhile.
    if (FCurrent) {
      FCurrent = nullptr;
      Check(Hide());
    }
    return;
  }
  if (entry->Dismissed) {
    FCurrent = AWindow;
    return;
  }
  if (FCurrent != AWindow)
    SetUpAsCurrent(*AWindow);
  if (FCurrent == AWindow)
    Check(Show());
}

void TExternalWindowInterface::ReleaseWindow(TCompanionDiagramWindow &AWindow) {
  if (!FindEntry(&AWindow))
    return;
  Check(CleanUp());
  RemoveEntry(AWindow);
}

void TExternalWindowInterface::ReloadWindow(TCompanionDiagramWindow &AWindow) {
  if (FCurrent == &AWindow)
    ReloadForWindow(AWindow);
}

void TExternalWindowInterface::ReloadForWindow(TCompanionDiagramWindow &) {}

bool TExternalWindowInterface::IsShownForWindow(const TCompanionDiagramWindow *AWindow) const {
  const TWindowEntry *entry = FCurrent ? FindEntry(FCurrent) : nullptr;
  return entry && AWindow == FCurrent && !entry->Dismissed;
}

void TExternalWindowInterface::FocusCompanionWindow() {
  Check(SetFocus());
}

void TExternalWindowInterface::MoveWindowToShowPoint(const QPoint &APoint) {
  Check(MoveWindowToShowPointEntry(APoint.x(), APoint.y()));
}

void TExternalWindowInterface::DismissWindow(void *ABinding, int32_t ASlot) {
  auto &binding = *static_cast<TExternalWindowInterface *>(ABinding);
  if (TWindowEntry *entry = binding.FindEntry(binding.WindowOfSlot(ASlot)))
    entry->Dismissed = true;
}

void TExternalWindowInterface::ForgetWindow(void *ABinding, int32_t ASlot) {
  auto &binding = *static_cast<TExternalWindowInterface *>(ABinding);
  TCompanionDiagramWindow *window = binding.WindowOfSlot(ASlot);
  if (!window)
    return;
  RunCompanionCallback([&] {
    // Leaving the results display releases the window here already; the removal after it
    // then finds nothing to do.
    window->LeaveResultsDisplay();
    binding.RemoveEntry(*window);
  });
}

void TExternalWindowInterface::ShowElement(void *ABinding, int32_t ASlot, int32_t ATypeCode, int32_t ASeqNo) {
  auto &binding = *static_cast<TExternalWindowInterface *>(ABinding);
  TCompanionDiagramWindow *window = binding.WindowOfSlot(ASlot);
  if (!window)
    return;
  RunCompanionCallback([&] { binding.MoveWindowToShowPoint(window->ShowElement(ATypeCode, ASeqNo)); });
}

void TExternalWindowInterface_1::QueueStudy(void *ABinding, int32_t ASlot) {
  auto &binding = *static_cast<TExternalWindowInterface_1 *>(static_cast<TExternalWindowInterface *>(ABinding));
  if (TCompanionDiagramWindow *window = binding.WindowOfSlot(ASlot))
    RunCompanionCallback([&] { window->QueueStudy(binding.GetStudyCode(), -12); });
}

void TExternalWindowInterface_1::ShowStudyListing(void *ABinding, int32_t ASlot) {
  auto &binding = *static_cast<TExternalWindowInterface_1 *>(static_cast<TExternalWindowInterface *>(ABinding));
  if (TCompanionDiagramWindow *window = binding.WindowOfSlot(ASlot))
    RunCompanionCallback([&] { window->ShowStudyListing(1); });
}
