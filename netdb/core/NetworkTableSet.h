#pragma once

#include "foundation/NetworkTableNames.h"

#include <QString>
#include <vector>

struct TTableSchema;

// The table set's kinds, their names and the working tables' names are the foundation's
// (foundation/NetworkTableNames.h); here are their shapes and first rows.

// The shape of a table of the kind as the template carries it, which is also the shape of
// the network database's tables: ED's "TCIndex" is not unique there, because one network
// database table holds the rows of every network and every data state.
const TTableSchema &NetworkTableSchema(TNetworkTableKind kind);
// The shape of a working table of the kind: the same, except that ED's "TCIndex" is unique,
// so that the rows of successive data states replace one another through it.
const TTableSchema &WorkingTableSchema(TNetworkTableKind kind);

inline constexpr const char *ElementIndexName = "TCIndex";

// The study base and frequency of a new network's data state (BASE, FREQ of its NT row). A
// data state that stores none, or a value that is not positive, is worked with these, so that
// no per-unit figure is ever scaled by zero.
inline constexpr double DefaultBaseMVA = 100.0;
inline constexpr double DefaultFrequency = 50.0;
// The stored value when it is a usable base or frequency, else the default.
double DataStateBaseOr(double stored, double fallback);

// The rows an empty table of the kind starts with: only VO has one, the default viewing
// options row that a new network edits rather than appending one. Columns left out are
// null, which reads as the user's own setting.
struct TTemplateValue {
  QString Field;
  int Value = 0;
};
using TTemplateRow = std::vector<TTemplateValue>;
std::vector<TTemplateRow> NetworkTableTemplateRows(TNetworkTableKind kind);
