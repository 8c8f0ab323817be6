#pragma once

#include <QString>

// The element defaults table of the configuration folder holds one row per element kind,
// keyed by type code and a defaults row number derived from the kind's subtype.
inline constexpr const char *ElementDefaultsTableName = "elementdefaults.db";

// The defaults row number of a kind: machines by their use, protection devices by whether
// they have a subclass, every other kind row 0.
int GetDefaultsSeqNo(int typecode, int subtype);
// The default name stem of a kind; empty when the table has no row for it. A missing table
// or a failed query raises.
QString GetDefaultElementName(int typecode, int subtype);
