#include "foundation/ArcFurnaceBlock.h"

#include "foundation/BlobRoutines.h"

#include <array>

namespace {

// The seven furnace values in block order.
template <class TBlock> auto FurnaceValues(TBlock &b) {
  return std::array{&b.Rbrush, &b.Rbus, &b.Xbus, &b.Fa, &b.Fb, &b.Vprimary, &b.Vsecondary};
}

} // namespace

QByteArray TTressalFurnaceBlock::ToBytes() const {
  QByteArray bytes(ArcFurnaceBlockSize, '\0');
  WriteBlobBytes(bytes, &LastTap, 1, 0);
  WriteBlobBytes(bytes, &NominalTap, 1, 1);
  int offset = ValuesOffset;
  for (const float *value : FurnaceValues(*this))
    offset += WriteSingleToBlob(bytes, *value, offset);
  for (int n = 0; n < ArcFurnaceMaxTaps; ++n) {
    WriteSingleToBlob(bytes, TapRatio[n], TapRatioOffset + 4 * n);
    WriteSingleToBlob(bytes, Zw[n], ZwOffset + 4 * n);
  }
  return bytes;
}

TTressalFurnaceBlock TTressalFurnaceBlock::FromBytes(const QByteArray &bytes) {
  QByteArray full = bytes.left(ArcFurnaceBlockSize);
  full.append(QByteArray(ArcFurnaceBlockSize - full.size(), '\0'));
  TTressalFurnaceBlock block;
  ReadBlobBytes(full, &block.LastTap, 1, 0);
  ReadBlobBytes(full, &block.NominalTap, 1, 1);
  int offset = ValuesOffset;
  for (float *value : FurnaceValues(block))
    offset += ReadSingleFromBlob(full, *value, offset);
  for (int n = 0; n < ArcFurnaceMaxTaps; ++n) {
    ReadSingleFromBlob(full, block.TapRatio[n], TapRatioOffset + 4 * n);
    ReadSingleFromBlob(full, block.Zw[n], ZwOffset + 4 * n);
  }
  return block;
}
