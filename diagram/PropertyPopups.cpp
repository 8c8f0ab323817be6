#include "diagram/PropertyPopups.h"

#include "diagram/NetDiagWin.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"

namespace {

// Whether the entry's pop-up shows an element its window's network draws.
bool ShowsDrawnElement(const TPropertyPopupEntry &entry) {
  if (!entry.Popup || !entry.Owner || entry.Typecode <= 0)
    return false;
  const TNetwork *network = entry.Owner->Network();
  return network && network->DrawRecords && network->DrawRecords->FindElement(entry.Typecode, entry.SeqNo);
}

TPropertyPopupOpener &InstalledPropertyPopupOpener() {
  static TPropertyPopupOpener opener;
  return opener;
}

} // namespace

std::array<TPropertyPopupEntry, PropertyPopupSlots> &PropertyPopupTable() {
  static std::array<TPropertyPopupEntry, PropertyPopupSlots> table;
  return table;
}

TPropertyPopupClass PropertyPopupClassOf(int typecode) {
  switch (typecode) {
  case tcBusbar:
    return pcBusbar;
  case tcSwitch:
    return pcSwitch;
  case tcProtectionDevice:
    return pcProtectionDevice;
  default:
    return pcElement;
  }
}

void ClearPropertyPopupTable() { PropertyPopupTable().fill(TPropertyPopupEntry{}); }

void SetPropertyPopupOpener(TPropertyPopupOpener opener) { InstalledPropertyPopupOpener() = std::move(opener); }

int OpenInFreeWindowSlot(TNetDiagWin &window, int typecode, int seqNo, int popupClass, int subtype) {
  auto &table = PropertyPopupTable();
  for (int i = 0; i < PropertyPopupSlots; ++i) {
    TPropertyPopupEntry &entry = table[size_t(i)];
    if (entry.Popup)
      continue;
    const auto &opener = InstalledPropertyPopupOpener();
    return opener && opener(window, i + 1, typecode, seqNo, popupClass, subtype) ? i + 1 : 0;
  }
  ShowInfoMessage(GetMessageText(2, 5000, 3));
  return 0;
}

void ClosePropertyPopupsOf(const TNetDiagWin &window) {
  for (TPropertyPopupEntry &entry : PropertyPopupTable())
    if (entry.Owner == &window) {
      for (QWidget *form : {entry.ResultsView.data(), entry.Popup.data()})
        if (form)
          form->close();
      entry = TPropertyPopupEntry{};
    }
}

void RefreshResultViewsOf(const TNetDiagWin &window, int stage) {
  for (TPropertyPopupEntry &entry : PropertyPopupTable()) {
    auto *view = dynamic_cast<TPropertyResultsView *>(entry.ResultsView.data());
    if (entry.Owner == &window && view && !view->ShowResultsOfStudy(stage))
      entry.ResultsView->close();
  }
}

void CloseElementDataForms() {
  for (TPropertyPopupEntry &entry : PropertyPopupTable())
    if (entry.DataForm)
      entry.DataForm->close();
}

std::vector<int> PopupsOfDrawnElements(int networkId) {
  std::vector<int> entries;
  const auto &table = PropertyPopupTable();
  for (int i = 0; i < PropertyPopupSlots; ++i)
    if (ShowsDrawnElement(table[size_t(i)]) && table[size_t(i)].Owner->NetworkID() == networkId)
      entries.push_back(i);
  return entries;
}

void ClosePopupsOfRemovedElements(const std::vector<int> &entries) {
  for (int i : entries) {
    TPropertyPopupEntry &entry = PropertyPopupTable()[size_t(i)];
    if (!entry.Popup || ShowsDrawnElement(entry))
      continue;
    for (QWidget *form : {entry.DataForm.data(), entry.ResultsView.data(), entry.Popup.data()})
      if (form)
        form->close();
    entry = TPropertyPopupEntry{};
  }
}
