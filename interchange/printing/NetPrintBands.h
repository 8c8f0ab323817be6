#pragma once

#include "interchange/printing/NetPrintEngine.h"

#include <array>

// The layouts of every section, installed once.
void InstallNetPrintBands();
// The layouts of the machine, series element, wind turbine generator and shunt sections.
void InstallNetPrintMachineBands();
// The layout of the protection device section.
void InstallNetPrintProtectionBands();

// A row's catalogue caption (message type 5) with its "&" marks removed and a colon after it.
QString NetPrintCaption(int context, int number);

// The winding table of a transformer (base 40) or of a machine's embedded transformer (base
// 2088) with sequence number seqNo, and what follows it: nameplate data before it, its
// neutral earthings and the core's pseudo-delta impedance after it. The engine's library
// tables stand on the transformer key's first data record.
void ShowTransformerWindings(TNetPrintEngine &engine, int base, int seqNo, TNetPrintBands &bands);

// The six series captions of a cable (context 8010) by the impedance units code of its
// library record: R, X, B, then R0, X0, B0.
std::array<QString, 6> SetEmbeddedCableCaptions(int unitsCode);
