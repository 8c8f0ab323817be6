#pragma once

#include <QByteArray>

#include <cstdint>

// INTVAL1 of an arc furnace's library data row holds this value when the furnace is driven by
// a target power set on the element: the element data then carry the target MW and the row's
// first value is not used.
constexpr int32_t ArcFurnaceDataMarker = 19012006;

// The furnace data of an arc furnace (shunt type 21): a fixed block at the start of EXTRADATA1
// of the key's data row, handed unchanged to the load-flow engine.
constexpr int ArcFurnaceBlockSize = 432;
constexpr int ArcFurnaceMinTaps = 2;
constexpr int ArcFurnaceMaxTaps = 50;

// The block's fields, little-endian, reals as 4-byte singles: the last tap (the number of
// taps) and the nominal tap at bytes 0 and 1, two reserved zero bytes, the seven furnace
// values from byte 4, the tap ratios from byte 32 and each tap's Zw from byte 232, 50 entries
// each, of which those beyond the last tap are not used.
struct TTressalFurnaceBlock {
  static constexpr int ValuesOffset = 4;
  static constexpr int TapRatioOffset = 32;
  static constexpr int ZwOffset = 232;

  uint8_t LastTap = 0;
  uint8_t NominalTap = 0;
  float Rbrush = 0;
  float Rbus = 0;
  float Xbus = 0;
  float Fa = 0;
  float Fb = 0;
  float Vprimary = 0;
  float Vsecondary = 0;
  float TapRatio[ArcFurnaceMaxTaps] = {};
  float Zw[ArcFurnaceMaxTaps] = {};

  // The block's 432 bytes.
  QByteArray ToBytes() const;
  // Up to 432 bytes from the start of bytes; what they do not reach reads as zero.
  static TTressalFurnaceBlock FromBytes(const QByteArray &bytes);
};
static_assert(TTressalFurnaceBlock::ZwOffset + 4 * ArcFurnaceMaxTaps == ArcFurnaceBlockSize);
