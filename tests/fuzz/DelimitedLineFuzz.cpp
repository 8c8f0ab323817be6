// Delimited lines, as import files and stored settings bring them.
#include "FuzzInput.h"
#include "office/foundation/DelimitedString.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const char delimiter = static_cast<char>(in.Take());
  const char qualifier = static_cast<char>(in.Take());
  DecodeExpectingClearErrors([&] {
    TDelimitedString line;
    if (delimiter != qualifier && delimiter != 0 && qualifier != 0) {
      line.SetDelimiter(QChar::fromLatin1(delimiter));
      line.SetTextQualifier(QChar::fromLatin1(qualifier));
    }
    line.SetText(QString::fromLatin1(in.Rest()));
    for (int i = 0; i < line.Count(); ++i) {
      line.GetStrField(i);
      line.FieldIsNumeric(i);
      line.FieldIsEmpty(i);
    }
  });
  return 0;
}
