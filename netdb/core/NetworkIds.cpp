/*
 * Probes the working ids in ascending order through the caller's predicate and reserves nothing.
 */
#include "netdb/core/NetworkIds.h"

#include "netdb/core/NetworkTableSet.h"

int FirstFreeWorkingId(const std::function<bool(int)> &inUse) {
  for (int id = FirstWorkingId; id <= LastWorkingId; ++id)
    if (!inUse(id))
      return id;
  // Reached only after inUse has claimed all 100000 ids.
  throw ENetworkTableSet(QStringLiteral("No free working id is left between %1 and %2")
                             .arg(FirstWorkingId)
                             .arg(LastWorkingId));
}
