#pragma once

#include "platform/base/Exception.h"

#include <memory>

class TQuery;

KAVRO_EXCEPTION(EFundamental, Exception)

// The fundamental (load-flow) current of an element, or voltage of a busbar, from the
// element results of a data state.
class TFundamental {
public:
  // With inAmperes the stored kA (kV) are given in A (V).
  TFundamental(int networkId, int stateId, bool inAmperes = true);
  ~TFundamental();
  TFundamental(const TFundamental &) = delete;
  TFundamental &operator=(const TFundamental &) = delete;

  // The magnitude and the angle (degrees) of a busbar, an induction or synchronous machine,
  // a shunt, a bus section, a wind turbine generator, a winding or a branch end (201, 202,
  // 301, 302, 1401, 1402). Another code, or an element without load-flow results, raises
  // EFundamental.
  double GetValue(int typeCode, int seqNo);
  double GetAngle(int typeCode, int seqNo);

private:
  struct TColumns {
    const char *Magnitude;
    const char *Angle;
  };
  TColumns LocateElement(int typeCode, int seqNo);
  std::unique_ptr<TQuery> FQuery;
  bool FInAmperes;
};
