// The device records of the protection data file, as its reader takes them back: a selector
// picks the record kind, the rest is the stored bytes.
#include "engines/galdric/GaldricRecordFields.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// What was read writes back at the record's size and reads back to the same bytes.
template <class T> void ReadAndWriteBack(const uint8_t *data, size_t size) {
  T record;
  galdric::ReadRecord(data, size, record, "record");
  const std::vector<uint8_t> again = galdric::RecordBytes(record);
  if (again.size() != size_t(galdric::TRecordLayout<T>::StoredSize))
    __builtin_trap();
  T back;
  galdric::ReadRecord(again.data(), again.size(), back, "record");
  if (galdric::RecordBytes(back) != again)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t kind = data[0] % 8;
  ++data;
  --size;
  try {
    switch (kind) {
    case 0: ReadAndWriteBack<galdric::TProtLinkRec>(data, size); break;
    case 1: ReadAndWriteBack<galdric::TStdRelayRec>(data, size); break;
    case 2: ReadAndWriteBack<galdric::TEquRelayRec>(data, size); break;
    case 3: ReadAndWriteBack<galdric::TMpRelayRec>(data, size); break;
    case 4: ReadAndWriteBack<galdric::TMsRelayRec>(data, size); break;
    case 5: ReadAndWriteBack<galdric::TTripUnitRec>(data, size); break;
    case 6: ReadAndWriteBack<galdric::TNonIdmtDeviceRec>(data, size); break;
    default: {
      galdric::TMpCurveRec curve;
      galdric::ReadCurveRecord(data, size, curve, "curve");
      break;
    }
    }
  } catch (const galdric::EGaldricRecord &) {
  }
  return 0;
}
