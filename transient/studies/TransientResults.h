#pragma once

#include "engines/orvane/OrvaneRecords.h"

class TDataSet;
class TElementStudyContext;
class TTable;
class TTransientModule;

// Stores every element result the engine hands out into the study's element-result rows, each
// posted once written; a transformer's windings are rows of their own, type code 40 + the
// winding's number, with the transformer's sequence number. False after the writer's message
// when a row cannot be written.
bool StoreTransientElementResults(TElementStudyContext &study, TTransientModule &module, TTable &er);
// Writes the engine's summary into the study's summary row being edited.
void StoreTransientSummary(TDataSet &sr, const TTSSummaryResultRec &summary);
