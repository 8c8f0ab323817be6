#include "blox/core/RecObj.h"

namespace {

bool FitsI4(int offset) { return offset >= 0 && offset <= RecObjSize - 4; }

} // namespace

void TRecObj::Clear() {
  FBytes.fill(0);
  FCursor = 0;
}

void TRecObj::AddI4(int32_t value) {
  if (!FitsI4(FCursor))
    throw ERecObj(QStringLiteral("Oversize problem in TRecObj.AddI4 : %1").arg(FCursor));
  WriteI4(FCursor, value);
  FCursor += 4;
}

int32_t TRecObj::GetI4() {
  if (!FitsI4(FCursor))
    throw ERecObj(QStringLiteral("Oversize problem in TRecObj.GetI4 : %1").arg(FCursor));
  const int32_t value = ReadI4(FCursor);
  FCursor += 4;
  return value;
}

int32_t TRecObj::ReadI4(int offset) const {
  if (!FitsI4(offset))
    throw ERecObj(QStringLiteral("TRecObj.ReadI4: Invalid offset (%1)").arg(offset));
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | FBytes[offset + i];
  return static_cast<int32_t>(v);
}

void TRecObj::WriteI4(int offset, int32_t value) {
  if (!FitsI4(offset))
    throw ERecObj(QStringLiteral("TRecObj.WriteI4: Invalid offset (%1)").arg(offset));
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    FBytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
