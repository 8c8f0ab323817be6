#pragma once

#include "interchange/export/LibExport.h"

#include <memory>

class TRowBuffer;
class TTwoWdgTransformerLibData;

// The base of the kinds whose keys keep child rows (record numbers above 0) beside their
// main data row: transformer windings, protection device members.
class TLibExp_MultiRec : public TLibExp {
public:
  explicit TLibExp_MultiRec(bool isXml);
  ~TLibExp_MultiRec() override;

protected:
  // The child rows of the data row's key, ordered by RecNumber or REALVAL1, positioned on the
  // first, until they are closed.
  TRowBuffer &OpenChildRecords(TDataSet &dataRow, const QString &orderColumn);
  void CloseChildRecords();
  TRowBuffer &Children();

private:
  TRowBuffer *FChildren = nullptr;
};

// Transformer keys: the classic form (a record, then one winding record per winding) or, for a
// two-winding key entered from nameplate values, one nameplate record.
class TLibExp_Tx : public TLibExp_MultiRec {
public:
  explicit TLibExp_Tx(bool isXml);
  ~TLibExp_Tx() override;
  void WriteColumnCaptions(TExportFile &file, int level) override;
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteDocumentHead(TExportFile &file, int level) override;
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;

protected:
  void WriteTextSectionHead(TExportFile &file) override;
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) override;

  void LoadNameplateData(TDataSet &keyRow, TDataSet &dataRow);
  // Two windings of types 1 and 2, either way round. Moves the child rows.
  bool IsCoreTypeDataApplicable(int windings);
  void WriteXmlCoreData(TDataSet &dataRow, TExportFile &file, int level);
  void WriteTextWindings(const QString &keyName, TExportFile &file);
  void WriteXmlWindings(const QString &keyName, TExportFile &file, int level);

private:
  std::unique_ptr<TTwoWdgTransformerLibData> FNameplate;
  std::unique_ptr<TRowBuffer> FWindingRows[2];
};

// Registers the transformer exporter.
void RegisterTransformerKeyExporter(TLibExport &exporter);
