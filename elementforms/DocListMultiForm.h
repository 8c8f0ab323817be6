#pragma once

#include "elementforms/DocTableRow.h"
#include "libraryforms/DocListForm.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTabWidget;
class TDocList;
class TElementMainForm;
class TNetLibrary;

// The documents page of an element's data form: the element's own documents on the first tab,
// which can be edited there, and a read-only tab for each library key of the element, or of a
// further row registered with it, that has documents of its own. It also works out the
// element's document state, which the diagram's document marker shows.
class TFrm_DocListMulti : public TFrm_DocList {
public:
  static constexpr int MaxCaptionLength = 30;

  TFrm_DocListMulti(TElementMainForm &form, QWidget *tabPage, bool readOnly, TTable &graphics, TDataSet &elementData);
  ~TFrm_DocListMulti() override;

  // Registers a further row whose key may carry documents: it gets a tab while its TYPECODE is
  // typecode and it is not deleted, under the caption (trimmed to 30 characters) or else the
  // name of its kind.
  void AddDocTable(TDocTable table, int typecode, const QString &caption = QString());
  // Rebuilds the key tabs from the element's keys and the registered rows as they stand.
  void RefreshKeyTabs();
  // Saves the element's list into the graphics row, rebuilds the key tabs and gives the
  // element its document state.
  void SaveToRecord(TTable &graphics);
  // After the form's changes were cancelled: the element's list as saved, and the diagram
  // window's unsaved-edits flag as it was before the list was first changed.
  void ReloadElementList();
  // The element's list changed: the form and the diagram window have unsaved edits.
  void MarkChanged();

  QTabWidget *Pages() const { return PageControl1; }
  int KeyTabCount() const { return int(FKeyListViews.size()); }
  TLv_DocList *KeyListView(int index) const { return FKeyListViews[size_t(index)]; }
  // The highest importance level among the element's list and the key lists shown.
  int DocumentState() const;

  void UpdateActions() override;
  void actOpenExecute() override;
  void actListExecute() override;
  void actDetailsExecute() override;
  void PageControl1Change();

private:
  struct TDocTableEntry {
    TDocTable Table;
    int Typecode;
    QString Caption;
  };
  void AddKeyTab(int keyLibrary, int32_t keyCode, const QString &caption, int captionTypecode);
  // The key list of the active tab; nullptr on the element's tab.
  TLv_DocList *ActiveKeyList() const;
  void SetDetailsEverywhere(bool details);
  void UpdateDocumentState();

  TElementMainForm &FForm;
  TTable &FGraphics;
  TDataSet &FElementData;
  QTabWidget *PageControl1;
  QWidget *Tab_Element;
  std::vector<TLv_DocList *> FKeyListViews;
  std::vector<TDocTableEntry> FDocTables;
  std::unique_ptr<TNetLibrary> FNetLibrary;
  std::unique_ptr<TDocList> FKeyDocList;
  // The diagram window's change flags before the element's list was first marked changed.
  std::optional<int> FFlagsBeforeChange;
};
