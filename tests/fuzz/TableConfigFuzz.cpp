// Table definitions files: the XML that lays out a results table's columns, headings and
// colours. The first byte picks which definition of the file is read.
#include "FuzzInput.h"
#include "office/XmlToTableConfig.h"
#include "office/qvTableGridConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const int index = in.Take() % 4;
  const QByteArray xml = in.Rest();
  DecodeExpectingClearErrors([&] {
    const auto config = TXmlToTableConfig::ParseText(xml, index);
    // A configuration read whole can be laid out: every heading cell lies inside the grid.
    if (config) {
      config->InsertTitleRow();
      config->ScaleHeightAndWidthsToPixelsPerInch(144);
    }
  });
  return 0;
}
