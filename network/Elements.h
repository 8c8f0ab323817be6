#pragma once

#include "network/core/DiagramCollections.h"

#include <cstdint>
#include <functional>
#include <memory>

class TElement;
class TTable;

// The program-wide handler table: one handler per element type code from 1 to 128, created at
// start-up by InitElements and freed at shut-down by FreeElements.
constexpr int ElementHandlerCount = 128;

using TElementFactory = std::function<std::unique_ptr<TElement>(int32_t typecode)>;
// Makes InitElements create the handler of the type code with the factory. Kinds without a
// factory keep an empty entry, and their rows are passed over.
void SetElementFactory(int32_t typecode, TElementFactory factory);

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
// For an element that has data but no graphics row: a header with the symbol hidden.
void AddUndrawnHeader(TTable &ed, THeaderCollection &headers);
// The drawn record of a child (switch, protection device) of the parent that sits on the
// busbar and whose symbol is shown; nullptr when there is none.
TDrawElementRec *FindChildAtBusbar(int32_t childTypecode, int32_t parentTypecode, const THeaderCollection &headers,
                                   const TDrawRecordCollection &drawn, int32_t busbar, int32_t parentSeqNo);
// Whether a switch or protection device whose parent is the element sits on the busbar.
bool HasDeviceAtBusbar(int32_t busbar, const TDrawElementRec &rec, const TDrawRecordCollection &drawn);
// Marks the element's child rows and chained sub-records deleted; false when a chain link is
// missing.
bool MarkChildrenDeleted(TTable &ed, TTable &gr, const TElementKeyRec &key);
