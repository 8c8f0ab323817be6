#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

// A curve blob as library rows of this format hold it: the count, then per point x, y (doubles),
// the step byte and padding to 24 bytes. Point i is (i, firstY + 2 i).
inline QByteArray MachineCurveBlob(int points, double firstY = 0) {
  QByteArray blob(4 + 24 * points, '\0');
  const int32_t count = points;
  std::memcpy(blob.data(), &count, 4);
  for (int i = 0; i < points; ++i) {
    const double x = i;
    const double y = firstY + 2.0 * i;
    std::memcpy(blob.data() + 4 + 24 * i, &x, 8);
    std::memcpy(blob.data() + 12 + 24 * i, &y, 8);
  }
  return blob;
}
