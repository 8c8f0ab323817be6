#pragma once
// What the device records do not carry, read from the network's own tables once LoadExtraDll
// has named the network and data state: the stage lists of multi-stage relays and trip units,
// as the network's device instances time them, and the cables' adiabatic withstand. The tables
// are only read. The core gets plain stage lists and withstand values; nothing of the tables
// reaches it.

#include "engines/galdric/DeviceStages.h"
#include "engines/galdric/GaldricRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace galdric {

class NetworkTables {
public:
  NetworkTables(int32_t networkId, int32_t stateId);
  ~NetworkTables();
  NetworkTables(const NetworkTables &) = delete;
  NetworkTables &operator=(const NetworkTables &) = delete;

  // The elements of the relay's or trip unit's row (type code 11, the record's SEQNO) with its
  // library key: a row, key or stage list that cannot be read raises a coded error naming the
  // device.
  std::vector<DeviceElement> msRelayElements(const TMsRelayRec &rec);
  std::vector<DeviceElement> tripUnitElements(const TTripUnitRec &rec);

  // Every live cable's withstand; a cable whose library data are missing or incomplete is left
  // out and named in notes.
  std::vector<CableWithstand> cables(std::vector<std::string> &notes);

private:
  struct Parts;
  std::unique_ptr<Parts> d;
};

} // namespace galdric
