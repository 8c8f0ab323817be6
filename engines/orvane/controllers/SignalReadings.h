#pragma once
// An input signal block's reading as a controller takes it from the run: its meaning in the
// signal table and, for a signal of a sensed busbar, branch or machine, the element's plotted
// quantities and the conversion into the signal's unit. Shared by the controllers of every
// element kind; each gives its own element's signals itself.

#include "blox/core/laColls.h"
#include "engines/orvane/MachineControllers.h"
#include "engines/orvane/ShuntControllers.h"
#include "engines/orvane/Signals.h"
#include "engines/orvane/controllers/ControllerModel.h"

namespace orvane {

struct SignalReading {
    int seqNo = 0;
    const SignalMeaning *meaning = nullptr;
    SensedReading sensed;
    int typeCode = 0, elementSeqNo = 0; // the sensed element; 0 for the element's own signals
    int first = -1, second = -1;         // its quantities' places in the network

    bool isSensed() const { return elementSeqNo != 0; }
    // A sensed signal's value at the present iterate.
    double sensedValue(const NetworkQuantities &network) const;
};

// The reading of an input signal block: its meaning and, for a sensed signal, the element the
// record names. Refused (naming the block) for a number the table lacks and for a sensed
// element the record does not name or whose kind does not give the signal; owner names the
// record in that message ("the machine's record"). The element's own signals are left to the
// caller to check.
SignalReading ReadSignal(const ControllerModel &model, const ControllerModel::SignalBlock &block,
                         const TTSSensedSignalsRec &sensed, const char *owner);

// A sensed signal's quantities found in the network; refused when the element is not there.
void PlaceSignal(const ControllerModel &model, SignalReading &reading, NetworkQuantities &network);

// An element's own terminal signal (78-90, 112: a controlled shunt's or a wind turbine's) in the
// table's unit. Powers and current are those the element sends into the network, as a
// machine's terminal signals are (a capacitor gives positive reactive power); "pu" on the
// element's rating, kA at its busbar's nominal voltage; 0 for another number.
double TerminalSignalValue(int signal, const TerminalSignals &s, const TerminalBases &bases);

// A model's record list as a study passes it, as the model core's records.
TBloxRecCollection ModelRecords(const TLfModelList &list);

} // namespace orvane
