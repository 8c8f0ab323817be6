// Table definitions files: the XML that lays out a results table's columns, headings and
// colours. The first byte picks which definition of the file is read.
#include "FuzzInput.h"
#include "office/XmlToTableConfig.h"
#include "office/qvTableGridCells.h"
#include "office/qvTableGridConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const int index = in.Take() % 4;
  const QByteArray xml = in.Rest();
  DecodeExpectingClearErrors([&] {
    const auto config = TXmlToTableConfig::ParseText(xml, index);
    // Every configuration read carries its hidden index column last.
    if (config->IDcol() != config->NumColumns() - 1 || config->ColumnInfo(config->IDcol()).Width != 0)
      __builtin_trap();
    // A grid takes whatever configuration the file gave, or refuses it with its own error.
    TqvTableGridCells cells(*config, 96);
    cells.SetNumberOfRows(2);
    cells.SetCellAsFloat(0, cells.FixedRows(), 1.5);
    // A configuration read whole can be laid out: every heading cell lies inside the grid.
    config->InsertTitleRow();
    config->ScaleHeightAndWidthsToPixelsPerInch(144);
  });
  // The reader is at rest after every call, failed or not.
  const TXmlToTableConfig &reader = TXmlToTableConfig::Reader();
  if (reader.CurrentRow() != -1 || reader.CurrentColumn() != -1 || reader.AllSetters().Count() != 0)
    __builtin_trap();
  return 0;
}
