#pragma once

#include <cstdint>

// The blocks that the studies hand every engine that takes dynamic elements (the load flow and
// the transient stability engine): multi-point characteristics, a dynamic model's fixed records
// and external parameters, and a wind model's curve. The caller owns them for the call; the
// engine copies what it keeps.

constexpr int LfCurvePoints = 50;
constexpr int LfModelRecordSize = 256;

// A multi-point characteristic of at most LfCurvePoints points.
struct TLfCurveBlock {
  int32_t Count;
  float X[LfCurvePoints];
  float Y[LfCurvePoints];
  uint8_t Zero[8];
};

// One external parameter of a dynamic model: the ordinal of its block and its value.
struct TLfExtParam {
  int32_t Number;
  float Value;
};

// A dynamic model as a list of its fixed records.
struct TLfModelList {
  int32_t Count;
  uint8_t (*Records)[LfModelRecordSize];
};

struct TLfWindPoint {
  float X;
  float Y;
};

// The curve of a wind model; a constant wind is the one point (0, wind speed).
struct TLfWindCurve {
  int32_t Count;
  TLfWindPoint *Points;
};
