#pragma once

#include "network/core/DiagramCollections.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class QString;
class TElement;
class TTable;
class THotspotCollection;

// The program-wide handler table: one handler per element type code from 1 to 128, created at
// start-up by InitElements and freed at shut-down by FreeElements.
constexpr int ElementHandlerCount = 128;

using TElementFactory = std::function<std::unique_ptr<TElement>(int32_t typecode)>;
// Makes InitElements create the handler of the type code with the factory. Kinds without a
// factory keep an empty entry, and their rows are passed over; an empty factory removes one.
void SetElementFactory(int32_t typecode, TElementFactory factory);
// The factory of the type code; empty when there is none.
TElementFactory ElementFactory(int32_t typecode);
// Puts the factories of the program's own handlers back in place of any set since.
void SetStandardElementFactories();

// Opens the symbol table and creates the handlers in the kinds' fixed order. Raises EElement
// when the symbol table cannot be opened.
void InitElements();
void FreeElements();
// The handler of a type code, or nullptr for a kind without one.
TElement *ElementHandler(int32_t typecode);
// The open symbol table "KAVROSYM.DB" of the configuration database; EElement before
// InitElements has opened it.
TTable &SymbolTable();

// The library key count of the kind's handler; 1 above 128, 0 for a kind without a handler.
int32_t GetLibraryKeyCount(int32_t typecode);
// The colour in the header of busbar seqNo, 0 when there is none.
int32_t GetBusbarColour(int32_t seqNo, const THeaderCollection &headers);
// Whether a click or a drop hit a busbar's body (its symbol or either of its ends).
bool IsBusbarBodyHit(const TElementKeyRec &hit);
// For an element that has data but no graphics row: a header with the symbol hidden.
void AddUndrawnHeader(TTable &ed, THeaderCollection &headers);
// The drawn record of a child (switch, protection device) of the parent that sits on the
// busbar and whose symbol is shown; nullptr when there is none.
TDrawElementRec *FindChildAtBusbar(int32_t childTypecode, int32_t parentTypecode, const THeaderCollection &headers,
                                   const TDrawRecordCollection &drawn, int32_t busbar, int32_t parentSeqNo);
// Whether a switch or protection device whose parent is the element sits on the busbar.
bool HasDeviceAtBusbar(int32_t busbar, const TDrawElementRec &rec, const TDrawRecordCollection &drawn);
// Marks the rows whose parent is the element (parent type code and sequence number) deleted.
void MarkChildRowsDeleted(TTable &ed, int32_t parentTypecode, int32_t parentSeqNo);
// Marks the element's child rows and chained sub-records deleted; the element's own row may be
// live or already marked deleted. False when it or a chain link is missing.
bool MarkChildrenDeleted(TTable &ed, TTable &gr, const TElementKeyRec &key);

// The ED columns in which a controlled shunt, an AVR and a governor name the element they
// refer to: its sequence number and its type.
struct TControllerColumns {
  const char *ShuntSeqNo, *ShuntType, *AvrSeqNo, *AvrType, *GovernorSeqNo, *GovernorType;
};
// The columns for one-busbar elements, and for lines, cables, series elements and busbars.
extern const TControllerColumns OneBusbarControllerColumns;
extern const TControllerColumns BranchControllerColumns;
// The first controlled shunt, AVR or governor of the drawn records whose data row in the
// data state refers to the element, as the words that name it ("a controlled shunt with ID
// SH1"); empty when none does.
QString FindControllerReference(const TControllerColumns &columns, const TElementKeyRec &key, int32_t netId,
                                int32_t stateId, const TDrawRecordCollection &drawn);

// Why the element cannot be deleted: "Unable to delete this <kind> as it is referenced by" and
// the referrer FindControllerReference names; empty when nothing refers to it.
QString ReferencedElementReason(const TControllerColumns &columns, const TElementKeyRec &key, int32_t subtype,
                                int32_t netId, int32_t stateId, const TDrawRecordCollection &drawn);

// Deletes every shown child of the kind that the parent has on the busbar, each through its
// own handler; false when one cannot be deleted.
bool DeleteChildrenOfType(int32_t childTypecode, int32_t busbar, const TElementKeyRec &parent, TTable &ed,
                          TTable &gr, THeaderCollection &headers, TDrawRecordCollection &drawn,
                          THotspotCollection &hotspots);
// Deletes the element, then its children of the kinds given (switches, protection devices)
// at its first busbar and, for lines, cables, bus sections and series elements, at its second.
bool DeleteWithDependents(std::initializer_list<int32_t> childTypecodes, const TElementKeyRec &key, TTable &ed,
                          TTable &gr, THeaderCollection &headers, TDrawRecordCollection &drawn,
                          THotspotCollection &hotspots);

// The voltage (kV; REALVAL1 as single precision) of the busbar's live data row; 0 without one.
double BusbarVoltage(TTable &ed, int32_t busbar);
// A value of record recNumber of the library key (KEY1LIB, KEY1CODE) of the data row the
// table stands on; false when the network's library or the key cannot be found.
bool FirstKeyLibraryValue(TTable &ed, int recNumber, const char *column, double &value);
