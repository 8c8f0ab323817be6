#pragma once

#include "platform/base/Exception.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TqvDllLoader;

// A companion library's entry that failed: its text as the library gave it.
KAVRO_EXCEPTION(EDllInterface, Exception)

// One companion library, loaded from the program folder while the binding lives.
// Construction binds nothing; Create loads the library named by GetDllName and binds its
// entries, so a binding's name can come from a derived class. A library or entry that cannot
// be found raises the loader's exception.
class TDllInterface {
public:
  virtual ~TDllInterface();
  TDllInterface(const TDllInterface &) = delete;
  TDllInterface &operator=(const TDllInterface &) = delete;

  virtual void Create();
  const TqvDllLoader &Loader() const { return *FLoader; }

protected:
  TDllInterface();
  virtual void BindEntryPoints() = 0;
  virtual QString GetDllName() const = 0;

  // The address of an entry of the library, typed; the loader raises when it is missing.
  template <class TEntry>
  void Bind(TEntry &AEntry, const char *AName) {
    AEntry = reinterpret_cast<TEntry>(BindAddress(AName));
  }
  // Raises the library's own text when an entry returned a failure status.
  void Check(int32_t AStatus) const;

private:
  void *BindAddress(const char *AName);

  std::unique_ptr<TqvDllLoader> FLoader;
  const char *(*FLastErrorText)() = nullptr;
};

// A callback runs inside the library's code, which a failure must not cross: it is shown here.
void RunCompanionCallback(const std::function<void()> &AWork) noexcept;

// Makes a binding and loads its library.
template <class TBinding, class... TArgs>
std::unique_ptr<TBinding> CreateDllInterface(TArgs &&...AArgs) {
  auto binding = std::make_unique<TBinding>(static_cast<TArgs &&>(AArgs)...);
  binding->Create();
  return binding;
}

// A diagram window as a companion window sees it: the values passed to the library and
// what the library's callbacks ask of the window.
class TCompanionDiagramWindow {
public:
  virtual ~TCompanionDiagramWindow() = default;
  // The main-window slot (1 to 8) the window sits in.
  virtual int WindowIndex() const = 0;
  virtual int NetworkId() const = 0;
  virtual int DataStateId() const = 0;
  virtual int ShownStudyType() const = 0;
  virtual int ShownStudySeq() const = 0;
  virtual int ShownStudyStage() const = 0;
  // The network's latest data change: its id and its date and time as a day count.
  virtual QString LatestChangeId() const = 0;
  virtual double LatestChangeTime() const = 0;

  // Leaves the results display with its result forms closed; the window releases itself in
  // every companion binding.
  virtual void LeaveResultsDisplay() = 0;
  // Scrolls to the element, marks it and gives its point on the screen.
  virtual QPoint ShowElement(int ATypeCode, int ASeqNo) = 0;
  virtual void QueueStudy(int AStudyCode, int AParameter) = 0;
  virtual void ShowStudyListing(int AKind) = 0;
};

// A companion window that follows the active diagram window: it is set up for one diagram
// window at a time, remembers every window it has been shown for, and keeps away from windows
// whose user closed it.
class TExternalWindowInterface : public TDllInterface {
public:
  ~TExternalWindowInterface() override;
  void Create() override;

  void ShowForWindow(TCompanionDiagramWindow &AWindow);
  void WindowActivated(TCompanionDiagramWindow *AWindow);
  void ReleaseWindow(TCompanionDiagramWindow &AWindow);
  void ReloadWindow(TCompanionDiagramWindow &AWindow);
  bool IsShownForWindow(const TCompanionDiagramWindow *AWindow) const;
  void FocusCompanionWindow();

  // The diagram window that owns the companion window; null when none does.
  TCompanionDiagramWindow *CurrentWindow() const;
  bool HasEntry(const TCompanionDiagramWindow &AWindow) const;
  bool IsDismissed(const TCompanionDiagramWindow &AWindow) const;

protected:
  void BindEntryPoints() override;
  virtual void SetUpForWindow(TCompanionDiagramWindow &AWindow) = 0;
  virtual void ReloadForWindow(TCompanionDiagramWindow &AWindow);
  void MoveWindowToShowPoint(const QPoint &APoint);

  // Callbacks handed to the library; their object is this binding.
  static void DismissWindow(void *ABinding, int32_t ASlot);
  static void ForgetWindow(void *ABinding, int32_t ASlot);
  static void ShowElement(void *ABinding, int32_t ASlot, int32_t ATypeCode, int32_t ASeqNo);
  // The object the library passes back to the callbacks.
  void *CallbackObject() { return static_cast<TExternalWindowInterface *>(this); }
  // The window whose entry has the slot number; null when none has.
  TCompanionDiagramWindow *WindowOfSlot(int ASlot) const;

  int32_t (*CleanUp)() = nullptr;
  int32_t (*SetFocus)() = nullptr;
  int32_t (*Show)() = nullptr;
  int32_t (*Hide)() = nullptr;
  int32_t (*MoveWindowToShowPointEntry)(int32_t, int32_t) = nullptr;

private:
  struct TWindowEntry {
    TCompanionDiagramWindow *Window;
    bool Dismissed = false;
  };
  TWindowEntry *FindEntry(const TCompanionDiagramWindow *AWindow) const;
  void RemoveEntry(const TCompanionDiagramWindow &AWindow);
  void SetUpAsCurrent(TCompanionDiagramWindow &AWindow);

  std::vector<std::unique_ptr<TWindowEntry>> Entries;
  // Kept as the window rather than its entry: a callback from inside a library call may
  // remove the entry while the call is running.
  TCompanionDiagramWindow *FCurrent = nullptr;
};

// A window binding whose library can ask for a study run.
class TExternalWindowInterface_1 : public TExternalWindowInterface {
protected:
  virtual int GetStudyCode() const = 0;
  static void QueueStudy(void *ABinding, int32_t ASlot);
  static void ShowStudyListing(void *ABinding, int32_t ASlot);
};
