// Blobs of element and network rows: dynamic models, voltage levels, the profile's window
// positions, document lists, protection curve blocks, transient change records and the
// tripped-switch block of a relay.
#include "FuzzInput.h"
#include "foundation/ConfigTable.h"
#include "interchange/export/NetExpProtection.h"
#include "library/shared/DocList.h"
#include "network/Simulation.h"
#include "network/VoltageLevels.h"
#include "protection/models/core/MpCurveData.h"
#include "transient/core/TransientChangeRec.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const uint8_t which = in.Take() % 7;
  const uint8_t version = in.Take();
  const QByteArray blob = in.Rest();
  DecodeExpectingClearErrors([&] {
    switch (which) {
    case 0: {
      TSimulationColl models;
      models.LoadFromBlob(blob, 1.0 + version % 8, QStringLiteral("DYNMODELS"));
      break;
    }
    case 1: {
      TVoltageLevels levels;
      QString reason;
      levels.LoadFromNetworkBlob(blob, reason);
      break;
    }
    case 2: {
      TMainWindowState state;
      QByteArray positions;
      ReadWinPositions(blob, state, positions);
      break;
    }
    case 3: {
      TDocList docs;
      docs.LoadFromBlob(blob);
      break;
    }
    case 4:
      TMpCurveBlock::FromBytes(blob);
      break;
    case 5:
      ReadSwitchList(blob);
      break;
    default:
      TTransientChangeRec::FromBytes(blob);
      break;
    }
  });
  return 0;
}
