// The table layer's filter expressions, as filter texts stored in forms and settings.
#include "FuzzInput.h"
#include "platform/tables/FilterExpression.h"
#include "platform/tables/TableSchema.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  static const std::vector<TFieldDef> fields = {
      {QStringLiteral("CONTROL"), TFieldType::ftInteger},
      {QStringLiteral("RECTYPE"), TFieldType::ftInteger},
      {QStringLiteral("NAME"), TFieldType::ftString, 20},
      {QStringLiteral("REALVAL30"), TFieldType::ftFloat},
  };
  const QString text = QString::fromUtf8(in.All());
  DecodeExpectingClearErrors([&] { TranslateFilter(text, fields, QStringLiteral("FuzzTable")); });
  return 0;
}
