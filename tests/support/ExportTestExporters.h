#pragma once

#include "foundation/MarkupWriter.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/NetExportObjects.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <stdexcept>

// Exporters of busbars and lines for the export driver's tests and benchmark: busbars as a
// symbol with their voltage, lines as a line of points from a busbar.
class TTestBusbarExporter : public TNetExp {
public:
  explicit TTestBusbarExporter(TNetExportContext &context) : TNetExp(context) {
    Title = "Busbars";
    Keyword = "Busbar";
    FormatColumns = "Voltage";
    TableTag = "busbar";
  }

protected:
  void WriteTextSectionHead(TDataSet &row) override {
    TNetExp::WriteTextSectionHead(row);
    File().Add(Line + FormatRealField(row, "REALVAL1"));
  }
  void WriteXmlFields(TDataSet &row, int level) override {
    TNetExp::WriteXmlFields(row, level);
    WriteSymbolInfo(level, "BUS");
  }
};

class TTestLineExporter : public TNetExp {
public:
  explicit TTestLineExporter(TNetExportContext &context) : TNetExp(context) {
    Title = "Lines";
    Keyword = "Line";
    FormatColumns = "Busbar1,NumSection";
    TableTag = "line";
  }
  bool FailNext = false;

protected:
  bool HasLinePoints() const override { return true; }
  void WriteTextSectionHead(TDataSet &row) override {
    TNetExp::WriteTextSectionHead(row);
    File().Add(Line + ElementIdField(1, row.FieldByName("BUSBAR1").AsInteger()) + LinePointsText());
  }
  void WriteXmlFields(TDataSet &row, int level) override {
    if (FailNext)
      throw std::runtime_error("disk full");
    TNetExp::WriteXmlFields(row, level);
    File().Add(XmlTextElement(level, "busbar1", GetElementId(1, row.FieldByName("BUSBAR1").AsInteger())));
    WriteSectionAndEndSymbol(level, "LINEEND");
  }
};
