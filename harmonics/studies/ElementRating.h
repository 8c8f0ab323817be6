#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <memory>

class TNetLibrary;
class TQuery_ED;
struct TStudySourceRating;

KAVRO_EXCEPTION(EElementRating, Exception)

// The rated current (A) of a harmonic source from its row's and key's values and its busbar's
// rated kV: S / (sqrt(3) V) n 1000, 0 without a voltage. A source kind or shunt type without a
// rule raises EElementRating.
double SourceRatedCurrent(const TStudySourceRating &source, double busbarKV);

// The rated kV of a data state's busbars.
class TBusbarRatedKV {
public:
  TBusbarRatedKV(int networkId, int stateId);
  ~TBusbarRatedKV();
  // 0 for a busbar that is not there.
  float GetRatedKV(int seqNo);
  QString GetRatedKVText(int seqNo);

private:
  std::unique_ptr<TQuery_ED> FQuery;
};

// The rated currents of a data state's harmonic sources, read from their rows and keys.
class TElementRating {
public:
  TElementRating(int networkId, int stateId);
  ~TElementRating();
  // EElementRating for a source that is not there or has no rule.
  double GetRating(int typeCode, int seqNo);

private:
  std::unique_ptr<TQuery_ED> FQuery;
  std::unique_ptr<TNetLibrary> FLibrary;
  TBusbarRatedKV FBusbars;
};
