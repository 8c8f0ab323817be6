// Rich-text files as the licence window and the text editors read them from disk; whatever
// reads is written out and must read back.
#include "FuzzInput.h"
#include "platform/richtext/RichText.h"

#include <QTextDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  DecodeExpectingClearErrors([&in] {
    QTextDocument document;
    ReadRtf(in.All(), document);
    const QString text = document.toPlainText();
    QTextDocument again;
    ReadRtf(WriteRtf(document), again);
    if (again.toPlainText() != text)
      std::abort();
  });
  return 0;
}
