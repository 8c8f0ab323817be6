#include "blox/model/Legacy.h"

#include "blox/core/RecObj.h"

#include <QtEndian>

namespace {

constexpr int SectionsOffset = 50;
constexpr int StartBlockOffset = 56;
constexpr int EndBlockOffset = 58;
constexpr int FirstPointOffset = 10;

int ReadI2(const TRecObj &ARec, int AOffset) { return qFromLittleEndian<int16_t>(ARec.Data() + AOffset); }

} // namespace

bool TlgGraphics::ReadFromRecord(const TRecObj &ARec) {
  const int sections = ReadI2(ARec, SectionsOffset);
  if (sections < 0 || sections > MaxSections)
    return false;
  NumSections = sections;
  StartBlock = ReadI2(ARec, StartBlockOffset);
  EndBlock = ReadI2(ARec, EndBlockOffset);
  for (int i = 0; i <= NumSections; ++i) {
    Xs[size_t(i)] = ReadI2(ARec, FirstPointOffset + 4 * i);
    Ys[size_t(i)] = ReadI2(ARec, FirstPointOffset + 4 * i + 2);
  }
  Used = false;
  return true;
}

TIntRect TlgGraphics::FirstSection() const {
  const size_t second = NumSections > 0 ? 1 : 0;
  return {Xs[0], Ys[0], Xs[second], Ys[second]};
}

TIntRect TlgGraphics::LastSection() const {
  const size_t n = size_t(NumSections), before = n > 0 ? n - 1 : 0;
  return {Xs[n], Ys[n], Xs[before], Ys[before]};
}
