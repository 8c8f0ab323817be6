// Collections stored in network and library rows: the sorted collections' blob and
// delimited forms, the owning collections' blobs, element sets and hot spots.
#include "FuzzInput.h"
#include "network/UserDefinedFields.h"
#include "network/core/ElementColl.h"
#include "network/core/HotspotCollection.h"
#include "protection/models/core/TuSettingColl.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const uint8_t which = in.Take() % 6;
  const QByteArray blob = in.Rest();
  DecodeExpectingClearErrors([&] {
    switch (which) {
    case 0: {
      TUserDefinedFieldMgr fields;
      int at = 0;
      fields.LoadFromBlob(blob, at);
      break;
    }
    case 1: {
      TUserDefinedFieldMgr fields;
      fields.LoadFromDelimitedString(QString::fromLatin1(blob));
      break;
    }
    case 2: {
      TTuRatingColl values;
      int at = 0;
      values.LoadFromBlob(blob, at);
      break;
    }
    case 3: {
      TElementColl set(8);
      int at = 0;
      LoadElementCollFromBlob(set, blob, at);
      break;
    }
    case 4: {
      THotspotCollection hotspots;
      hotspots.LoadFromBlob(blob);
      break;
    }
    default: {
      TUserDefinedFieldColl values;
      values.LoadValuesFromBlob(blob);
      break;
    }
    }
  });
  return 0;
}
