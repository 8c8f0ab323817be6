#pragma once

#include "netdb/NetworkStateHost.h"
#include "netdb/SaveClients.h"

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;
class TCompanionDiagramWindow;
class TMainAppWin;
class TNetwork;
template <class TRecord> class TMySortedCollection;
struct TElementHeaderRec;
using THeaderCollection = TMySortedCollection<TElementHeaderRec>;

// A diagram window as the main window sees it. The diagram windows sit above the shell; the
// main window keeps them in its slots, captions them, enables its commands for the active one
// and steers element-addition mode through this face.
class TShellDiagramWindow : public TNetworkStateWindow, public TSaveWindow {
public:
  // The diagram window's modes that the main window tells apart.
  static constexpr int ModeNormal = 0;
  static constexpr int ModeAdding = 2;
  static constexpr int ModeFinaliseLayout = 16;

  // Both faces ask for the change flags; one answer serves them.
  int ChangeFlags() const override = 0;
  virtual void SetChangeFlag(int flags) = 0;

  virtual QWidget *Widget() = 0;
  // The main-window slot (1 to 8) the window sits in, and the network object it shows.
  virtual int WindowIndex() const = 0;
  virtual TNetwork *Network() const = 0;
  // The window's headers of the elements it shows; null before it has loaded them.
  virtual THeaderCollection *ElementHeaders() { return nullptr; }
  // False when the window could not load its network state and is to be closed at once.
  virtual bool CreatedOK() const = 0;
  virtual void SetDataStateName(const QString &name) = 0;
  // After a save gave the network or state new ids: the window takes them, its names, and the
  // working-table names of the new pair.
  virtual void RenameState(int networkId, int stateId, const QString &networkName, const QString &stateName) = 0;

  virtual int ShownStudySeq() const = 0;
  virtual int ShownStudyStage() const { return 0; }
  // The title of the shown study in the window's study set-up table; empty when none.
  virtual QString StudyTitle() const = 0;
  virtual bool IsReadOnly() const = 0;
  // The caption of the window's graph form when that is a harmonic survey report; empty when
  // the window has no such form.
  virtual QString HarmonicSurveyReportCaption() const { return {}; }
  virtual int Mode() const = 0;
  virtual void SetMode(int mode) = 0;
  virtual bool OverviewOpen() const = 0;
  virtual bool PanToolOn() const = 0;
  virtual bool ShowsScrollBar() const = 0;
  virtual bool IsolatedAreasGreyed() const = 0;
  // The View command that shows or hides the de-energised areas.
  virtual void ToggleIsolatedAreas() {}
  virtual bool VoltageLevelKeyShown() const = 0;
  // Opens the window's overview window, and puts it back beside the window after a move.
  virtual void CreateOverview() = 0;
  virtual void RepositionOverview() = 0;
  virtual QWidget *OverviewWidget() = 0;
  // Hides the floating forms of the window when another program form takes the activation.
  virtual void HideFloatingForms() = 0;
  // True while the window loads study results; the main window's menus wait for it.
  virtual bool LoadingResults() const { return false; }
  // Closes the tables of the network's equipment libraries.
  virtual void CloseNetworkLibraries() = 0;
  // Whether a top-level form belongs to the window (its overview, result or property forms).
  virtual bool OwnsForm(const QWidget *form) const = 0;
  // The window as the companion libraries' windows follow it; null for a window they cannot
  // follow.
  virtual TCompanionDiagramWindow *CompanionWindow() { return nullptr; }

  // What the View and Edit menus ask of the window to enable and tick their items: the
  // selection, the elements of a kind it shows, the summary box, the faulted element of the
  // shown fault study, its protection-links switch, a post-protection study that runs on it.
  virtual bool HasSelectedItem() const { return false; }
  // A block framed on the diagram, which Copy, Cut and Delete then take instead of an element.
  virtual bool HasFramedBlock() const { return false; }
  virtual int CountElementsOfType(int typeCode) const { return 0; }
  virtual bool SummaryBoxShown() const { return false; }
  virtual bool HasFaultedElement() const { return false; }
  virtual bool ProtectionLinksShown() const { return false; }
  virtual bool HasPostProtectionStudy() { return false; }
  // Draws the diagram again after a display setting changed.
  virtual void RefreshDiagram();

  // The view commands of the main window: zoom (the window keeps it within its limits), the
  // natural size, the pan tool.
  virtual double Zoom() const = 0;
  virtual void SetZoom(double zoom) = 0;
  virtual void Zoom1to1Click() = 0;
  virtual void SetPanTool(bool on) = 0;
  // Stretches the diagram by the factors (the scale dialog's width and height).
  virtual void ScaleDiagram(float fx, float fy) = 0;
  // The Edit menu's Paste: whether an element, a text or a block of a diagram lies on the
  // clipboard, and its paste into the window.
  virtual bool ClipboardHasDiagramData() const = 0;
  virtual void PasteFromClipboard() = 0;

  // Element-addition mode: entering and leaving it, a mouse move or key passed on while an
  // element is dragged from the element-addition toolbar, and the drop that places it.
  virtual void EnterAddMode(int typeCode, int variant) = 0;
  virtual void LeaveAddMode() = 0;
  virtual void AddModeMouseMove(const QPoint &clientPos) = 0;
  virtual void AddModeKey(int key, const QString &text) = 0;
  virtual void PlaceNewElement(const QPoint &clientPos) = 0;
};

// Makes the diagram window of a slot on a network state; the diagram layer installs it when the
// program starts. Without one, no network can be shown.
using TDiagramWindowFactory =
    std::function<TShellDiagramWindow *(TMainAppWin &owner, int windowIndex, TNetwork &network, int stateId)>;
void SetDiagramWindowFactory(TDiagramWindowFactory factory);
const TDiagramWindowFactory &DiagramWindowFactory();

// Checks the library keys of a saved network just opened in the window against its
// libraries, showing what it finds; false when the window should close. The library checks
// install it when the program starts; without one a network opens unchecked.
using TNetworkLibraryCheck = std::function<bool(int networkId, TShellDiagramWindow &window)>;
void SetNetworkLibraryCheck(TNetworkLibraryCheck check);

// Sets the change flags of a window only when it shows that network and data state: after a
// save every window of the saved state is clean.
void SetChangeFlagOfView(TShellDiagramWindow &window, int networkId, int stateId, int flags);
