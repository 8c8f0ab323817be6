// The local channel's frame reader: bytes from another process, split at any point.
#include "FuzzInput.h"
#include "platform/ipc/LocalChannel.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const int split = in.Take();
  const QByteArray stream = in.Rest();
  QByteArray buffer;
  std::vector<LocalChannel::TFrame> frames;
  // Two arrivals, as a socket delivers them, through one buffer.
  buffer.append(stream.left(split));
  if (LocalChannel::TakeFrames(buffer, frames)) {
    buffer.append(stream.mid(split));
    LocalChannel::TakeFrames(buffer, frames);
  }
  for (const auto &frame : frames)
    if (static_cast<quint32>(frame.Data.size()) > LocalChannel::MaxFrameData)
      __builtin_trap();
  return 0;
}
