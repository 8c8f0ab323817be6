#pragma once

#include "interchange/export/NetExportObjects.h"

#include <QString>

#include <memory>

class TNetExp_EmbCab;
class TNetExp_EmbTx;
class TNetExp_Neut;

// The exporter base of the elements on one busbar with a library key: machines and shunts,
// drawn as a line from the busbar to their symbol.
class TNetExp_3 : public TNetExp {
public:
  TNetExp_3(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
            const char *circuitColumn, const char *libraryColumn, const char *kindColumns);
  void WriteColumnCaptions(TExportFile &file, int level) override;
  bool HasLookupLists() const override { return true; }

protected:
  bool HasLinePoints() const override { return true; }
  // The key, circuit count and busbar fields; the kind appends its own and writes the line.
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  // The kind's columns between "No. in Parallel" and its library data.
  virtual void WriteKindCaptions(TExportFile &file, int level) = 0;

  const char *CircuitColumn;
  QString LibraryColumn;
};

// Which reals of a synchronous machine are shown as R1 and R2, by its gType: a column name,
// or none.
struct TSyncMachineReals {
  const char *R1 = nullptr;
  const char *R2 = nullptr;
};

class TNetExp_Sync : public TNetExp_3 {
public:
  explicit TNetExp_Sync(TNetExportContext &context);
  ~TNetExp_Sync() override;
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;
  void WriteLookupLists(TExportFile &file, int level) override;
  static TSyncMachineReals RealsOf(int gType);

protected:
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteChildren(TDataSet &row) override;
  void WriteKindCaptions(TExportFile &file, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;

private:
  std::unique_ptr<TNetExp_EmbTx> FTransformer;
  std::unique_ptr<TNetExp_EmbCab> FCable;
  std::unique_ptr<TNetExp_Neut> FNeutral;
};

class TNetExp_Ind : public TNetExp_3 {
public:
  explicit TNetExp_Ind(TNetExportContext &context);
  ~TNetExp_Ind() override;
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;
  void WriteLookupLists(TExportFile &file, int level) override;

protected:
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteChildren(TDataSet &row) override;
  void WriteKindCaptions(TExportFile &file, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;

private:
  std::unique_ptr<TNetExp_EmbCab> FCable;
};

class TNetExp_Shunt : public TNetExp_3 {
public:
  explicit TNetExp_Shunt(TNetExportContext &context);
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;
  void WriteLookupLists(TExportFile &file, int level) override;
  // Shunt types whose second value is written.
  static bool HasSecondValue(int shuntType);
  static QString SymbolOf(int style);

protected:
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteKindCaptions(TExportFile &file, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;
};

// Grid infeeds: synchronous machine rows marked as infeeds, without a library key.
class TNetExp_Grid : public TNetExp {
public:
  explicit TNetExp_Grid(TNetExportContext &context);
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  bool HasLinePoints() const override { return true; }
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
};

class TNetExport;
// Registers the exporters of synchronous and induction machines, shunts and grid infeeds.
void RegisterMachineExporters(TNetExport &exporter);
