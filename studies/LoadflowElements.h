#pragma once

#include <functional>

class TLfStudyContext;
class TTable;

// Passes every live element of the data state to the engine, kind by kind in the engine's order
// (busbars, lines, cables, series elements, tap changers, transformers, induction machines,
// synchronous machines, shunts, bus sections, wind turbine generators); rowWalked is called
// after each row walked, live or not. With taps fixed at the parent state's positions the
// parent's load flow is checked first. False, after the failing element's message, at the first
// element that cannot be built or passed: the run stops there.
bool PassElementRecords(TLfStudyContext &study, const std::function<void()> &rowWalked = {});

// Stores the engine's results kind by kind in the same order into the element-result table;
// false when a kind cannot be stored.
bool StoreElementResults(TLfStudyContext &study, TTable &er);
