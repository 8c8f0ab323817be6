#include "network/Elements.h"

#include "foundation/NetworkTableNames.h"
#include "network/Element.h"

#include "network/BusSection.h"
#include "network/Busbar.h"
#include "network/Cable.h"
#include "network/Generator.h"
#include "network/Line.h"
#include "network/Motor.h"
#include "network/ProtectionDevice.h"
#include "network/SeriesElement.h"
#include "network/Shunt.h"
#include "network/Switch.h"
#include "network/TapChanger.h"
#include "network/Text.h"
#include "network/TrWinding.h"
#include "network/Transformer.h"
#include "network/WindTurbineGen.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetLibrary.h"
#include "office/foundation/KavroMonitor.h"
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

template <class THandler> TElementFactory FactoryOf() {
  return [](int32_t typecode) { return std::make_unique<THandler>(typecode); };
}

// The program's own handlers by type code.
std::map<int32_t, TElementFactory> StandardFactories() {
  return {{tcBusbar, FactoryOf<TBusbar>()},
          {tcLine, FactoryOf<TLine>()},
          {tcCable, FactoryOf<TCable>()},
          {tcBusSection, FactoryOf<TBusSection>()},
          {tcSeriesElement, FactoryOf<TSeriesElement>()},
          {tcTapChanger, FactoryOf<TTapChanger>()},
          {tcSwitch, FactoryOf<TSwitch>()},
          {tcProtectionDevice, FactoryOf<TProtectionDevice>()},
          {tcInductionMachine, FactoryOf<TMotor>()},
          {tcSynchronousMachine, FactoryOf<TGenerator>()},
          {tcShunt, FactoryOf<TShunt>()},
          {tcWindTurbineGenerator, FactoryOf<TWindTurbineGen>()},
          {tcTransformer, FactoryOf<TTransformer>()},
          {tcText, FactoryOf<TText>()},
          {tcWinding1, FactoryOf<TTrWinding>()},
          {tcWinding2, FactoryOf<TTrWinding>()},
          {tcWinding1 + 2, FactoryOf<TTrWinding>()},
          {tcWinding4, FactoryOf<TTrWinding>()}};
}

std::map<int32_t, TElementFactory> &Factories() {
  static std::map<int32_t, TElementFactory> factories = StandardFactories();
  return factories;
}

std::unique_ptr<TTable> &OpenSymbolTable() {
  static std::unique_ptr<TTable> table;
  return table;
}

void OpenSymbols() {
  auto table = std::make_unique<TTable>(QString(ConfigDBAlias), QStringLiteral("KAVROSYM.DB"));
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

void SetElementFactory(int32_t typecode, TElementFactory factory) {
  if (factory)
    Factories()[typecode] = std::move(factory);
  else
    Factories().erase(typecode);
}

TElementFactory ElementFactory(int32_t typecode) {
  const auto found = Factories().find(typecode);
  return found == Factories().end() ? TElementFactory() : found->second;
}

void SetStandardElementFactories() {
  for (auto &[typecode, factory] : StandardFactories())
    Factories()[typecode] = std::move(factory);
}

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

bool IsBusbarBodyHit(const TElementKeyRec &hit) {
  return hit.Typecode == tcBusbar && (hit.HotspotKind == hkSymbol || hit.HotspotKind == -1 || hit.HotspotKind == -2);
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

void MarkChildRowsDeleted(TTable &ed, int32_t parentTypecode, int32_t parentSeqNo) {
  ed.SetFilter(QStringLiteral("PARENTTC=%1  AND PARENTSEQ=%2").arg(parentTypecode).arg(parentSeqNo));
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
}

bool MarkChildrenDeleted(TTable &ed, TTable &gr, const TElementKeyRec &key) {
  MarkChildRowsDeleted(ed, key.Typecode, key.SeqNo);
  // The handlers retire the children after the element itself, so its row may already be
  // marked deleted.
  const QString fields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");
  if (!ed.Locate(fields, {key.Typecode, key.SeqNo, 0, 0}) && !ed.Locate(fields, {key.Typecode, key.SeqNo, 0, -1}))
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

const TControllerColumns OneBusbarControllerColumns{"INTVAL7", "INTVAL8", "INTVAL20", "INTVAL19", "INTVAL18", "INTVAL17"};
const TControllerColumns BranchControllerColumns{"INTVAL5", "INTVAL6", "INTVAL10", "INTVAL9", "INTVAL13", "INTVAL12"};

namespace {

constexpr int32_t ControlledShuntModel = 22;

// Whether a controller's type column names the element's kind: branches by their end codes
// (201, 302, 1401), transformers by their winding codes (41 to 44), machines by their code.
bool TypeColumnMatches(int32_t element, int32_t value) {
  switch (element) {
  case tcLine:
  case tcCable:
  case tcSeriesElement:
    return value / 100 == element;
  case tcTransformer:
    return value / 10 == element;
  case tcInductionMachine:
  case tcSynchronousMachine:
    return value == element;
  default:
    return false;
  }
}

bool RefersTo(TQuery_ED &row, const char *seqColumn, const char *typeColumn, const TElementKeyRec &key) {
  return row.FieldByName(seqColumn).AsInteger() == key.SeqNo &&
         TypeColumnMatches(key.Typecode, row.FieldByName(typeColumn).AsInteger());
}

} // namespace

QString FindControllerReference(const TControllerColumns &columns, const TElementKeyRec &key, int32_t netId,
                                int32_t stateId, const TDrawRecordCollection &drawn) {
  TQuery_ED row(netId, stateId, false);
  for (int32_t kind : {tcSynchronousMachine, tcShunt})
    for (int i = drawn.IndexOfFirstTypeCode(kind); i >= 0 && i < drawn.Count() && drawn.GetItem(i)->Typecode == kind;
         ++i) {
      const TDrawElementRec &rec = *drawn.GetItem(i);
      const bool controlledShunt = kind == tcShunt && rec.ModelKind == ControlledShuntModel;
      if (!controlledShunt && !(kind == tcSynchronousMachine && (rec.AvrFlag || rec.GovernorFlag)))
        continue;
      row.LocateElement(kind, rec.SeqNo);
      if (!row.ElementFound())
        continue;
      if (controlledShunt && RefersTo(row, columns.ShuntSeqNo, columns.ShuntType, key))
        return QStringLiteral("a controlled shunt with ID ") + rec.Name;
      if (kind == tcSynchronousMachine && rec.AvrFlag && RefersTo(row, columns.AvrSeqNo, columns.AvrType, key))
        return QStringLiteral("an AVR attached to synchronous machine with ID ") + rec.Name;
      if (kind == tcSynchronousMachine && rec.GovernorFlag &&
          RefersTo(row, columns.GovernorSeqNo, columns.GovernorType, key))
        return QStringLiteral("a governor attached to synchronous machine with ID ") + rec.Name;
    }
  return QString();
}

QString ReferencedElementReason(const TControllerColumns &columns, const TElementKeyRec &key, int32_t subtype,
                                int32_t netId, int32_t stateId, const TDrawRecordCollection &drawn) {
  const QString referrer = FindControllerReference(columns, key, netId, stateId, drawn);
  if (referrer.isEmpty())
    return referrer;
  return QStringLiteral("Unable to delete this ") + ElementTypeName(key.Typecode, subtype) +
         QStringLiteral(" as it is referenced by ") + referrer;
}

bool DeleteChildrenOfType(int32_t childTypecode, int32_t busbar, const TElementKeyRec &parent, TTable &ed,
                          TTable &gr, THeaderCollection &headers, TDrawRecordCollection &drawn,
                          THotspotCollection &hotspots) {
  TElement *handler = ElementHandler(childTypecode);
  while (TDrawElementRec *child =
             FindChildAtBusbar(childTypecode, parent.Typecode, headers, drawn, busbar, parent.SeqNo)) {
    // A deletion takes the child's record away, so every round finds the next child.
    if (!handler || !handler->DeleteRecords({childTypecode, child->SeqNo, 0, 0}, ed, gr, headers, drawn, hotspots))
      return false;
  }
  return true;
}

bool DeleteWithDependents(std::initializer_list<int32_t> childTypecodes, const TElementKeyRec &key, TTable &ed,
                          TTable &gr, THeaderCollection &headers, TDrawRecordCollection &drawn,
                          THotspotCollection &hotspots) {
  TElement *handler = ElementHandler(key.Typecode);
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (!handler || !rec)
    return false;
  const int32_t busbar1 = rec->Busbar1, busbar2 = rec->Busbar2;
  if (!handler->DeleteRecords(key, ed, gr, headers, drawn, hotspots))
    return false;
  const bool twoEnded = key.Typecode == tcLine || key.Typecode == tcCable || key.Typecode == tcBusSection ||
                        key.Typecode == tcSeriesElement;
  for (int32_t child : childTypecodes) {
    if (!DeleteChildrenOfType(child, busbar1, key, ed, gr, headers, drawn, hotspots))
      return false;
    if (twoEnded && !DeleteChildrenOfType(child, busbar2, key, ed, gr, headers, drawn, hotspots))
      return false;
  }
  return true;
}

double BusbarVoltage(TTable &ed, int32_t busbar) {
  if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {tcBusbar, busbar, 0, 0}))
    return 0;
  return double(float(ed.FieldByName("REALVAL1").AsFloat()));
}

bool FirstKeyLibraryValue(TTable &ed, int recNumber, const char *column, double &value) {
  try {
    TNetLibrary library(int(ed.FieldByName("NETID").AsInteger()));
    library.LocateKey(int(ed.FieldByName("KEY1LIB").AsInteger()), int32_t(ed.FieldByName("KEY1CODE").AsInteger()),
                      recNumber);
    value = library.CurrentDataTable->FieldByName(column).AsFloat();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}
