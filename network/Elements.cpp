#include "network/Elements.h"

#include "network/Element.h"

#include "foundation/ElementTypes.h"
#include "office/core/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QVariant>

#include <array>
#include <map>

namespace {

// The order in which InitElements creates the handlers.
constexpr std::array<int32_t, 18> CreationOrder = {1, 2, 3, 4, 41, 42, 43, 44, 5, 6, 7, 8, 9, 10, 15, 14, 11, 128};

std::array<std::unique_ptr<TElement>, ElementHandlerCount> &Handlers() {
  static std::array<std::unique_ptr<TElement>, ElementHandlerCount> handlers;
  return handlers;
}

std::map<int32_t, TElementFactory> &Factories() {
  static std::map<int32_t, TElementFactory> factories;
  return factories;
}

std::unique_ptr<TTable> &OpenSymbolTable() {
  static std::unique_ptr<TTable> table;
  return table;
}

void OpenSymbols() {
  auto table = std::make_unique<TTable>(QStringLiteral("ConfigDB"), QStringLiteral("KAVROSYM.DB"));
  try {
    table->SetReadOnly(true);
    table->Open();
  } catch (const std::exception &e) {
    throw EElement(QStringLiteral("InitElements: the symbol table KAVROSYM.DB of the configuration database "
                                  "cannot be opened: ") +
                   QString::fromUtf8(e.what()));
  }
  OpenSymbolTable() = std::move(table);
}

} // namespace

void SetElementFactory(int32_t typecode, TElementFactory factory) { Factories()[typecode] = std::move(factory); }

void InitElements() {
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("InitElements"));
  FreeElements();
  OpenSymbols();
  for (int32_t typecode : CreationOrder) {
    const auto factory = Factories().find(typecode);
    if (factory == Factories().end())
      continue;
    std::unique_ptr<TElement> handler = factory->second(typecode);
    handler->Initialise();
    Handlers()[size_t(typecode - 1)] = std::move(handler);
  }
  // The text handler's images follow the other handlers' construction.
  if (TElement *text = ElementHandler(tcText))
    text->BuildSymbolBitmaps();
  monitor.EndSection();
}

void FreeElements() {
  for (auto &handler : Handlers())
    handler.reset();
  OpenSymbolTable().reset();
}

TElement *ElementHandler(int32_t typecode) {
  if (typecode < 1 || typecode > ElementHandlerCount)
    return nullptr;
  return Handlers()[size_t(typecode - 1)].get();
}

TTable &SymbolTable() {
  if (!OpenSymbolTable())
    throw EElement(QStringLiteral("The symbol table KAVROSYM.DB is not open: the element handlers are not set up"));
  return *OpenSymbolTable();
}

int32_t GetLibraryKeyCount(int32_t typecode) {
  if (typecode > ElementHandlerCount)
    return 1;
  const TElement *handler = ElementHandler(typecode);
  return handler ? handler->LibraryKeyCount() : 0;
}

int32_t GetBusbarColour(int32_t seqNo, const THeaderCollection &headers) {
  const TElementHeaderRec *busbar = headers.FindElement(tcBusbar, seqNo);
  return busbar ? busbar->Colour : 0;
}

void AddUndrawnHeader(TTable &ed, THeaderCollection &headers) {
  auto header = std::make_unique<TElementHeaderRec>();
  header->Typecode = ed.FieldByName("TYPECODE").AsInteger();
  header->SeqNo = ed.FieldByName("SEQNO").AsInteger();
  header->SymbolHidden = 1;
  headers.Replace(std::move(header));
}

TDrawElementRec *FindChildAtBusbar(int32_t childTypecode, int32_t parentTypecode, const THeaderCollection &headers,
                                   const TDrawRecordCollection &drawn, int32_t busbar, int32_t parentSeqNo) {
  const bool twoEnded = parentTypecode == tcLine || parentTypecode == tcCable || parentTypecode == tcSeriesElement;
  const int first = drawn.IndexOfFirstTypeCode(childTypecode);
  for (int i = first; i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == childTypecode; ++i) {
    TDrawElementRec *rec = drawn.GetItem(i);
    if (rec->ParentTypecode != parentTypecode || rec->ParentSeqNo != parentSeqNo)
      continue;
    if (rec->Busbar1 != busbar && !(twoEnded && rec->Busbar2 == busbar))
      continue;
    const TElementHeaderRec *header = headers.FindElement(rec->Typecode, rec->SeqNo);
    if (header && !header->SymbolHidden)
      return rec;
  }
  return nullptr;
}

bool HasDeviceAtBusbar(int32_t busbar, const TDrawElementRec &rec, const TDrawRecordCollection &drawn) {
  for (int32_t kind : {tcSwitch, tcProtectionDevice})
    for (int i = drawn.IndexOfFirstTypeCode(kind); i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == kind; ++i) {
      const TDrawElementRec *device = drawn.GetItem(i);
      if (device->ParentTypecode == rec.Typecode && device->ParentSeqNo == rec.SeqNo && device->Busbar1 == busbar)
        return true;
    }
  return false;
}

bool MarkChildrenDeleted(TTable &ed, TTable &gr, const TElementKeyRec &key) {
  ed.SetFilter(QStringLiteral("PARENTTC=%1  AND PARENTSEQ=%2").arg(key.Typecode).arg(key.SeqNo));
  ed.SetFiltered(true);
  for (ed.First(); !ed.Eof(); ed.Next()) {
    const int phase = ed.FieldByName("PHASE").AsInteger();
    ed.Edit();
    ed.FieldByName("CONTROL").SetAsInteger(-1);
    ed.FieldByName("PHASE").SetAsInteger(-(std::abs(phase) + 1));
    ed.Post();
  }
  ed.SetFiltered(false);
  ed.SetFilter(QString());
  const QString fields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");
  if (!ed.Locate(fields, {key.Typecode, key.SeqNo, 0, 0}))
    return false;
  int32_t childTc = ed.FieldByName("CHILDTC").AsInteger();
  int32_t childSeq = ed.FieldByName("CHILDSEQ").AsInteger();
  // A damaged chain that loops back is followed no further than the table has rows.
  for (int links = ed.RecordCount(); childTc != 0; --links) {
    if (links <= 0)
      return false;
    if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO"), {childTc, childSeq}))
      return false;
    const int32_t netId = ed.FieldByName("NETID").AsInteger();
    ed.Edit();
    ed.FieldByName("CONTROL").SetAsInteger(-1);
    ed.Post();
    if (gr.Locate(QStringLiteral("NETID;TYPECODE;SEQNO"), {netId, childTc, childSeq})) {
      gr.Edit();
      gr.FieldByName("CONTROL").SetAsInteger(-1);
      gr.FieldByName("RECTYPE").SetAsInteger(-1);
      gr.Post();
    }
    childTc = ed.FieldByName("CHILDTC").AsInteger();
    childSeq = ed.FieldByName("CHILDSEQ").AsInteger();
  }
  return true;
}
