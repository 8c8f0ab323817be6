#pragma once

class TDataSet;

// True when a protection-device library data row of the key's subclass describes phase (not
// earth-fault) protection.
bool GetRelayPhaseIndicator(TDataSet &row, int subclass);
