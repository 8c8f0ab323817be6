#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class TNetDiagWin;

// The program-wide table of element property pop-ups: ten entries, each the pop-up, the
// diagram window it belongs to, the data form and results view opened from it, and the
// element it shows.
struct TPropertyPopupEntry {
  QPointer<QWidget> Popup;
  TNetDiagWin *Owner = nullptr;
  QPointer<QWidget> DataForm;
  QPointer<QWidget> ResultsView;
  int Typecode = 0;
  int SeqNo = 0;
};
constexpr int PropertyPopupSlots = 10;
std::array<TPropertyPopupEntry, PropertyPopupSlots> &PropertyPopupTable();
// The main window clears the table when it starts.
void ClearPropertyPopupTable();

// The pop-up classes, chosen by the element's type code.
enum TPropertyPopupClass : int { pcElement = 0, pcBusbar = 1, pcSwitch = 2, pcProtectionDevice = 3, pcWithstandCurve = 4 };
TPropertyPopupClass PropertyPopupClassOf(int typecode);

// Opens a pop-up of a class for an element given a free entry (numbered 1 to 10), or brings
// forward the window's pop-up of that element; it fills the entry itself. The form part
// installs it. A pop-up frees its entry when it closes.
using TPropertyPopupOpener =
    std::function<bool(TNetDiagWin &window, int entry, int typecode, int seqNo, int popupClass, int subtype)>;
void SetPropertyPopupOpener(TPropertyPopupOpener opener);

// The free entry handed to the opener, or 0 when all ten are taken (message 2/5000/3 is
// shown) or no pop-up was shown.
int OpenInFreeWindowSlot(TNetDiagWin &window, int typecode, int seqNo, int popupClass, int subtype);
// Closes every pop-up of the table that belongs to the window, with the results view opened
// from it.
void ClosePropertyPopupsOf(const TNetDiagWin &window);
// What the table asks of a results view opened from a pop-up: its element's results of the
// stage now shown; false, after the view said why, when there are none.
class TPropertyResultsView {
public:
  virtual ~TPropertyResultsView() = default;
  virtual bool ShowResultsOfStudy(int stage) = 0;
};
// The results views of the window's pop-ups read the stage again; one that finds nothing to
// show closes.
void RefreshResultViewsOf(const TNetDiagWin &window, int stage);
// Closes the element data form of every entry, whichever window it belongs to.
void CloseElementDataForms();
// The entries whose pop-up shows an element of the network that is drawn now, taken before a
// removal; after it, the pop-ups (with their forms and views) of those whose element is no
// longer drawn close: a pop-up of an element that is gone would show, and edit, nothing.
std::vector<int> PopupsOfDrawnElements(int networkId);
void ClosePopupsOfRemovedElements(const std::vector<int> &entries);
