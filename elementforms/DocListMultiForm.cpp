#include "elementforms/DocListMultiForm.h"

#include "diagram/DocumentMarkers.h"
#include "diagram/NetDiagWin.h"
#include "elementforms/ElementMain.h"
#include "foundation/ElementTypes.h"
#include "foundation/NetLibrary.h"
#include "library/shared/DocList.h"
#include "netdb/SaveClients.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

int IntOf(TDataSet &row, const QString &column) {
  const TField *field = row.FindField(column);
  return field ? field->AsInteger() : 0;
}

// The name a key tab takes from a type code: a part owned inside an element (a machine's
// cable, a winding's cable, a machine's step-up transformer) is named after its own kind.
QString KeyTabCaption(int typecode) {
  const int kind = typecode >= 256 ? typecode % 256 : typecode;
  return ElementTypeName(kind, 0) + QStringLiteral(" Library Key");
}

// A row or key that could not be read gives no tab; the monitor says why.
void Trace(const std::exception &e) {
  KavroMonitor().SendString(QStringLiteral("Error reading a key's document list: ") + MessageOf(e), 0);
}

} // namespace

TDocTableRow DocTableRowOf(TDataSet &row) {
  return {IntOf(row, QStringLiteral("TYPECODE")), IntOf(row, QStringLiteral("RECTYPE")),
          IntOf(row, QStringLiteral("CONTROL")), IntOf(row, QStringLiteral("KEY1LIB")),
          IntOf(row, QStringLiteral("KEY1CODE"))};
}

bool ChildDocTableRow(TDocTableRow &row, int typecode, TChildState state, int keyLibrary, int32_t keyCode) {
  if (!ChildHasRow(state))
    return false;
  row = {typecode, ChildRecType(state), 1, keyLibrary, keyCode};
  return true;
}

TFrm_DocListMulti::TFrm_DocListMulti(TElementMainForm &form, QWidget *tabPage, bool readOnly, TTable &graphics,
                                     TDataSet &elementData)
    : TFrm_DocList(tabPage, readOnly, graphics), FForm(form), FGraphics(graphics), FElementData(elementData),
      FNetLibrary(std::make_unique<TNetLibrary>(IntOf(elementData, QStringLiteral("NETID")))),
      FKeyDocList(std::make_unique<TDocList>()) {
  setObjectName(QStringLiteral("Frm_DocListMulti"));
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->tabBar()->setExpanding(false);
  Tab_Element = new QWidget;
  Tab_Element->setObjectName(QStringLiteral("Tab_Element"));
  ReplaceListInLayout(PageControl1);
  auto *elementLayout = new QVBoxLayout(Tab_Element);
  elementLayout->setContentsMargins(0, 0, 0, 0);
  elementLayout->addWidget(ListView());
  PageControl1->addTab(Tab_Element, QStringLiteral("Element"));
  ListView()->OnModified = [this] { MarkChanged(); };
  connect(PageControl1, &QTabWidget::currentChanged, this, &TFrm_DocListMulti::PageControl1Change);
  UpdateActions();
}

TFrm_DocListMulti::~TFrm_DocListMulti() = default;

void TFrm_DocListMulti::AddDocTable(TDocTable table, int typecode, const QString &caption) {
  FDocTables.push_back({std::move(table), typecode, caption.left(MaxCaptionLength).trimmed()});
}

void TFrm_DocListMulti::RefreshKeyTabs() {
  PageControl1->setCurrentWidget(Tab_Element);
  while (PageControl1->count() > 1) {
    QWidget *tab = PageControl1->widget(1);
    PageControl1->removeTab(1);
    delete tab;
  }
  FKeyListViews.clear();
  for (int n = 1; n <= 4; ++n)
    AddKeyTab(IntOf(FElementData, QStringLiteral("KEY%1LIB").arg(n)),
              IntOf(FElementData, QStringLiteral("KEY%1CODE").arg(n)), QString(), 0);
  for (const TDocTableEntry &entry : FDocTables) {
    TDocTableRow row;
    try {
      if (!entry.Table(row))
        continue;
    } catch (const std::exception &e) {
      Trace(e);
      continue;
    }
    if (row.Typecode == entry.Typecode && row.Rectype != -1 && row.Control != -1)
      AddKeyTab(row.KeyLibrary, row.KeyCode, entry.Caption, row.Typecode);
  }
  FNetLibrary->CloseLibraries();
}

// captionTypecode 0: the tab is named after the library key's kind.
void TFrm_DocListMulti::AddKeyTab(int keyLibrary, int32_t keyCode, const QString &caption, int captionTypecode) {
  if (keyCode <= 0)
    return;
  TTable *keyRow = nullptr;
  try {
    FNetLibrary->LocateKey(keyLibrary, keyCode, 0);
    keyRow = FNetLibrary->CurrentKeyTable;
    FKeyDocList->LoadFromRecord(*keyRow);
  } catch (const std::exception &e) {
    // A key its library no longer holds, or a damaged list, has no documents to show.
    Trace(e);
    return;
  }
  if (FKeyDocList->Count() == 0)
    return;
  auto *tab = new QWidget;
  tab->setObjectName(QStringLiteral("Tab_DocList%1").arg(PageControl1->count()));
  auto *layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *view = new TLv_DocList(tab, false);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint &at) { PopupMenu()->popup(view->viewport()->mapToGlobal(at)); });
  connect(view, &QTreeWidget::itemSelectionChanged, this, &TFrm_DocListMulti::UpdateActions);
  view->SetDetails(ListView()->Details());
  view->LoadFromRecord(*keyRow);
  layout->addWidget(view);
  FKeyListViews.push_back(view);
  tab->setProperty("Tag", KeyTabCount());
  const int kind = captionTypecode != 0 ? captionTypecode : IntOf(*keyRow, QStringLiteral("TYPECODE"));
  PageControl1->addTab(tab, caption.isEmpty() ? KeyTabCaption(kind) : caption);
}

TLv_DocList *TFrm_DocListMulti::ActiveKeyList() const {
  const int tag = PageControl1->currentWidget() ? PageControl1->currentWidget()->property("Tag").toInt() : 0;
  return tag >= 1 && tag <= KeyTabCount() ? FKeyListViews[size_t(tag - 1)] : nullptr;
}

void TFrm_DocListMulti::UpdateActions() {
  TFrm_DocList::UpdateActions();
  const TLv_DocList *keys = ActiveKeyList();
  if (!keys)
    return;
  for (const char *name : {"actAdd", "actRemove", "actClear", "actImportanceHi"})
    Action(name)->setEnabled(false);
  const TDoc *doc = keys->SelectedDoc();
  Action("actImportanceHi")->setChecked(doc && doc->Importance() == 1);
  Action("actOpen")->setEnabled(doc && doc->Exists());
}

void TFrm_DocListMulti::PageControl1Change() { UpdateActions(); }

void TFrm_DocListMulti::actOpenExecute() {
  if (TLv_DocList *keys = ActiveKeyList())
    keys->OpenSelected();
  else
    TFrm_DocList::actOpenExecute();
}

void TFrm_DocListMulti::SetDetailsEverywhere(bool details) {
  ListView()->SetDetails(details);
  for (TLv_DocList *view : FKeyListViews)
    view->SetDetails(details);
}

void TFrm_DocListMulti::actListExecute() { SetDetailsEverywhere(false); }

void TFrm_DocListMulti::actDetailsExecute() { SetDetailsEverywhere(true); }

void TFrm_DocListMulti::SaveToRecord(TTable &graphics) {
  if (IsModified())
    FFlagsBeforeChange.reset();
  TFrm_DocList::SaveToRecord(graphics);
  RefreshKeyTabs();
  UpdateDocumentState();
}

int TFrm_DocListMulti::DocumentState() const {
  TDocumentState state;
  state.Raise([this] { return ListView()->Docs().GetImportanceLevel(); });
  for (const TLv_DocList *view : FKeyListViews)
    state.Raise([view] { return view->Docs().GetImportanceLevel(); });
  return state.Level();
}

void TFrm_DocListMulti::UpdateDocumentState() {
  const int level = DocumentState();
  if (TField *stored = FGraphics.FindField(QStringLiteral("DocListState"));
      stored && (FGraphics.State() == TDataSetState::dsEdit || FGraphics.State() == TDataSetState::dsInsert))
    stored->SetAsInteger(level);
  TNetDiagWin *window = FForm.OwnerWindow();
  TNetwork *network = window ? window->Network() : nullptr;
  TDrawElementRec *rec =
      network && network->DrawRecords ? network->DrawRecords->FindElement(FForm.GetTypeCode(), FForm.SeqNo()) : nullptr;
  if (!rec || rec->DocListState == level)
    return;
  ::ShowDocumentState(*window, *rec, level);
  window->FormPaint();
}

void TFrm_DocListMulti::MarkChanged() {
  FForm.MarkChanged();
  TNetDiagWin *window = FForm.OwnerWindow();
  if (!window)
    return;
  if (!FFlagsBeforeChange)
    FFlagsBeforeChange = window->ChangeFlags();
  window->SetChangeFlag(window->ChangeFlags() | ChangeFlagGraphics);
}

void TFrm_DocListMulti::ReloadElementList() {
  if (!IsModified())
    return;
  LoadFromRecord(FGraphics);
  TNetDiagWin *window = FForm.OwnerWindow();
  // The flag goes back to what it was before the list changed: edits of the diagram made before
  // then stay unsaved.
  if (window && FFlagsBeforeChange && !(*FFlagsBeforeChange & ChangeFlagGraphics))
    window->SetChangeFlag(window->ChangeFlags() & ~ChangeFlagGraphics);
  FFlagsBeforeChange.reset();
}
