#include "companions/common/CompanionPlacement.h"

namespace {
constexpr int CompanionMoveMargin = 40;
}

std::optional<int> LeftToShowPoint(const QRect &AWindow, const QPoint &APoint) {
  const int left = AWindow.x(), top = AWindow.y(), width = AWindow.width(), height = AWindow.height();
  const bool near = APoint.x() >= left - CompanionMoveMargin && APoint.x() < left + width + CompanionMoveMargin &&
                    APoint.y() >= top - CompanionMoveMargin && APoint.y() < top + height + CompanionMoveMargin;
  if (!near)
    return std::nullopt;
  if (left + width - APoint.x() > APoint.x() - left)
    return APoint.x() + CompanionMoveMargin;
  return APoint.x() - width - CompanionMoveMargin;
}
