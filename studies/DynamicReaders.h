#pragma once
// The readers of the dynamic elements and settings of a transient stability study: each turns a
// live element row, with its library keys and stored models, into its typed element
// (studies/model/DynamicElements.h). With ElementReaders.cpp they are the only study code that
// names the rows' value columns. A model that senses an element the row does not select, and a
// stored model that cannot be read, raise ECalculationModule with the reason.

#include "studies/model/DynamicElements.h"
#include "studies/model/TransientSettings.h"

#include <optional>

class TDataSet;
class TElementStudyContext;

// Whether a shunt row is a controlled shunt.
bool IsControlledShuntRow(TDataSet &row);

TStudyDynamicShunt ReadControlledShunt(TElementStudyContext &study, TDataSet &row);
TStudyDynamicInductionMachine ReadDynamicInductionMachine(TElementStudyContext &study, TDataSet &row);
TStudyDynamicSyncMachine ReadDynamicSyncMachine(TElementStudyContext &study, TDataSet &row);
TStudyDynamicWindTurbine ReadDynamicWindTurbine(TElementStudyContext &study, TDataSet &row);
TStudySwitch ReadSwitch(TElementStudyContext &study, TDataSet &row);

// The stored records of the controller model of key slot n (2 AVR, 3 governor); none when the
// slot names no key.
std::optional<TStudyModelBlocks> ReadModelBlocks(TElementStudyContext &study, TDataSet &row, int n);
// The multi-point curve of a time-variant function: the data row of a library key.
TStudyCurve ReadTimeVariantCurve(TElementStudyContext &study, int library, int32_t keyCode);

// The set-up row's settings; the output times and listed branches are the set-up form's.
TTransientSettings ReadTransientSettings(TDataSet &setupRow);
// Writes the settings' values back into the set-up row being edited (the title, the output
// times and the branches are the form's).
void WriteTransientSettings(TDataSet &setupRow, const TTransientSettings &settings);
