#pragma once
// The blocks the engines that take dynamic elements share (engines/common/DynamicModels.h),
// packed from the typed study network: a packed block owns what its block references.

#include "engines/common/DynamicModels.h"
#include "studies/model/StudyNetwork.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct TLfPackedModels {
  TLfModelList List{};
  std::vector<uint8_t> Bytes;
};

struct TLfPackedWindCurve {
  TLfWindCurve Curve{};
  std::vector<TLfWindPoint> Points;
};

std::unique_ptr<TLfCurveBlock> PackCurve(const TStudyCurve &curve);
// None without a curve.
std::unique_ptr<TLfCurveBlock> PackOptionalCurve(const std::optional<TStudyCurve> &curve);
// None without a model.
std::unique_ptr<TLfPackedModels> PackModels(const std::optional<TStudyModels> &models);
std::vector<TLfExtParam> PackParams(const std::vector<TStudyExtParam> &params);
// A wind model's curve of (time, speed) points; a constant wind is its one point.
std::unique_ptr<TLfPackedWindCurve> LoadWindModelCurve(const std::vector<std::array<float, 2>> &points);
