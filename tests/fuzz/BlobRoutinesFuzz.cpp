// Blob routines: the fixed-size reads at any offset, counted strings, tags and counts.
#include "FuzzInput.h"
#include "foundation/BlobRoutines.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const int offset = static_cast<int8_t>(in.Take()) * 3;
  const QByteArray blob = in.Rest();
  DecodeExpectingClearErrors([&] {
    QString text;
    int at = offset;
    while (at >= 0 && at < blob.size()) {
      const int used = ReadStringFromBlob(blob, text, at);
      if (used <= 0)
        break;
      at += used;
    }
  });
  DecodeExpectingClearErrors([&] {
    int32_t i = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    ReadIntegerFromBlob(blob, i, offset);
    ReadSingleFromBlob(blob, f, offset);
    ReadDoubleFromBlob(blob, d, offset);
    ReadBooleanFromBlob(blob, b, offset);
  });
  DecodeExpectingClearErrors([&] {
    int at = 0;
    int32_t value = 0;
    ReadBlobTag(blob, QStringLiteral("TAG"), value, at);
    int32_t count = 0;
    if (ReadIntegerFromBlob(blob, count, at) > 0)
      CheckBlobCount(blob, count, 4, at + 4, QStringLiteral("fuzz"));
  });
  return 0;
}
