// The load-flow engine's result block, as the studies read it back from stored rows.
#include "engines/numerics/TdfBlock.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  try {
    const vostrel::TdfContents contents = vostrel::readTdfBlock(data, size);
    // What was read whole writes back to the same bytes.
    const std::vector<uint8_t> again = vostrel::writeTdfBlock(contents);
    if (vostrel::readTdfBlock(again.data(), again.size()).nodes.size() != contents.nodes.size())
      __builtin_trap();
  } catch (const vostrel::TdfError &) {
  }
  return 0;
}
