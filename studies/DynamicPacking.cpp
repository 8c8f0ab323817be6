#include "studies/DynamicPacking.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(TStudyExtParam) == sizeof(TLfExtParam));

std::unique_ptr<TLfCurveBlock> PackCurve(const TStudyCurve &curve) {
  auto block = std::make_unique<TLfCurveBlock>();
  block->Count = curve.Count;
  std::copy(curve.X.begin(), curve.X.end(), block->X);
  std::copy(curve.Y.begin(), curve.Y.end(), block->Y);
  return block;
}

std::unique_ptr<TLfCurveBlock> PackOptionalCurve(const std::optional<TStudyCurve> &curve) {
  return curve ? PackCurve(*curve) : nullptr;
}

std::unique_ptr<TLfPackedModels> PackModels(const std::optional<TStudyModels> &models) {
  if (!models)
    return nullptr;
  auto packed = std::make_unique<TLfPackedModels>();
  packed->Bytes = models->Records;
  packed->List.Count = models->Count;
  packed->List.Records = reinterpret_cast<uint8_t(*)[LfModelRecordSize]>(packed->Bytes.data());
  return packed;
}

std::vector<TLfExtParam> PackParams(const std::vector<TStudyExtParam> &params) {
  std::vector<TLfExtParam> packed(params.size());
  if (!packed.empty())
    std::memcpy(packed.data(), params.data(), packed.size() * sizeof(TLfExtParam));
  return packed;
}

std::unique_ptr<TLfPackedWindCurve> LoadWindModelCurve(const std::vector<std::array<float, 2>> &points) {
  auto packed = std::make_unique<TLfPackedWindCurve>();
  for (const auto &point : points)
    packed->Points.push_back({point[0], point[1]});
  packed->Curve.Count = int32_t(packed->Points.size());
  packed->Curve.Points = packed->Points.data();
  return packed;
}
