#pragma once

#include "network/core/DiagramCollections.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TDataSet;

// Free routines the network data model and many forms share.

// The text with every "#" replaced by the number in decimal (result label templates).
QString SubstituteHashNumber(const QString &text, int number);
// Copies the value of each field of the source's current row into the field of the same
// position of the destination's current row, which must be in edit or insert state. A failure
// shows message (2, 3000, 32) with the error and both table names, and gives false.
bool CopyRecordFields(TDataSet &source, TDataSet &destination);
// Whether the element's row of the latest data state in the element table is live: the rows of
// the element in order of STATEID, highest first; false when there is none or that row is
// retired (RECTYPE -1), whatever older states hold.
bool IsElementRecordActive(const QString &database, const QString &tableName, int32_t typecode, int32_t seqNo);
// The display name of a protection-device kind; empty for a kind without one.
QString GetProtDeviceTypeText(int32_t kind);
// The catalogue message (5, context, number) without its "&" accelerator marks.
QString GetPlainMessageText(int context, int number);

// A diagram window of the main window as the network routines see it: which network and
// data state it shows, its element headers and how to redraw it.
struct TDiagramWindowSlot {
  int32_t NetId = 0;
  int32_t StateId = 0;
  THeaderCollection *Headers = nullptr;
  std::function<void()> Refresh;
  // The study whose results the window shows (0 none), its sequence and stage.
  int ShownStudyType = 0;
  int ShownStudySeq = 0;
  int ShownStudyStage = 0;
};
// The main window lists its open diagram windows through this; none before it comes.
using TDiagramWindowLister = std::function<std::vector<TDiagramWindowSlot>()>;
void SetDiagramWindowLister(TDiagramWindowLister lister);
// The main window's diagram windows in slot order; none without a main window.
std::vector<TDiagramWindowSlot> ListDiagramWindowSlots();
// Sets the dashed-connection flag of the element's header in every diagram window of the
// network and data state that holds one, and redraws those windows. False on an error.
bool SetDashedConnectionInWindows(int32_t netId, int32_t stateId, int32_t typecode, int32_t seqNo, bool dashed);
// Changes the element's header in every open diagram window of the network and data state and
// repaints them; false on any error.
bool UpdateHeaderInWindows(int32_t netId, int32_t stateId, int32_t typecode, int32_t seqNo,
                           const std::function<void(TElementHeaderRec &)> &change);
