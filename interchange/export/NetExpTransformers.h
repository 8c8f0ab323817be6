#pragma once

#include "interchange/export/NetExportObjects.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>

// The sub-elements an element owns, one of each kind at most: a neutral earth, an embedded
// cable, an embedded transformer or a tap changer. The first row the child query finds is
// exported; in XML a missing one is an empty element.
class TNetExp_2 : public TNetExp {
public:
  // The kind's rows are those of the condition; the owner's is found by the two key columns
  // (with graphics: only rows that have a graphics row).
  TNetExp_2(TNetExportContext &context, const char *kindCondition, const char *firstKey, const char *secondKey,
            bool withGraphics);
  ~TNetExp_2() override;
  // Exports the sub-element of the owner's row at the level.
  void ExportChild(TDataSet &owner, int level);

protected:
  // The values of the key columns that the owner's sub-element has.
  virtual std::pair<int, int> ChildKey(TDataSet &owner) = 0;
  // Opens the child query on the owner's sub-element, the first of the kind's rows (lowest
  // sequence number) with its key; false, the query closed, when the owner has none. The
  // element table has no key on the owner: the kind's keys are read once, on first use.
  bool OpenChildQuery(TDataSet &owner);
  void WriteUserDefinedFields(TDataSet &row, int level) override;

  std::unique_ptr<TQuery> FChild;

private:
  QString FKindCondition;
  const char *FFirstKey;
  const char *FSecondKey;
  bool FWithGraphics;
  // (type code, sequence number) of the first row of each key.
  std::optional<std::map<std::pair<int, int>, std::pair<int, int>>> FChildren;
};

class TNetExp_Neut : public TNetExp_2 {
public:
  explicit TNetExp_Neut(TNetExportContext &context);
  // The type code under which the owner's neutral earth is looked for: a winding connected
  // otherwise than in star with its neutral brought out (1) or in zigzag (5) has none (-1).
  // A winding of a transformer without a key has no known connection (0): its neutral earth,
  // which the import takes, is kept.
  static int OwnerTypeCode(int ownerTypeCode, int connection);

protected:
  std::pair<int, int> ChildKey(TDataSet &owner) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
};

class TNetExp_EmbCab : public TNetExp_2 {
public:
  explicit TNetExp_EmbCab(TNetExportContext &context);
  bool HasLookupLists() const override { return true; }
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  std::pair<int, int> ChildKey(TDataSet &owner) override;
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;
};

class TNetExp_EmbTx : public TNetExp_2 {
public:
  explicit TNetExp_EmbTx(TNetExportContext &context);
  ~TNetExp_EmbTx() override;
  // Its own description and the nameplate one.
  void WriteDocumentHead(TExportFile &file, int level) override;
  QString GetTitle() const override;
  bool HasLookupLists() const override { return !FNameplate; }
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  std::pair<int, int> ChildKey(TDataSet &owner) override;
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteChildren(TDataSet &row) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;

private:
  std::unique_ptr<TQuery> FWindings;
  std::unique_ptr<TNetExp_Neut> FNeutral;
  bool FNameplate = false;
};

class TNetExp_Tap : public TNetExp_2 {
public:
  explicit TNetExp_Tap(TNetExportContext &context);
  bool HasLookupLists() const override { return true; }
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  std::pair<int, int> ChildKey(TDataSet &owner) override;
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteUserDefinedFields(TDataSet &row, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;
};

// A transformer winding: its line to its busbar and its off-load tap, then its embedded
// cable, neutral earth and tap changer.
class TNetExp_Wdg : public TNetExp {
public:
  explicit TNetExp_Wdg(TNetExportContext &context);
  ~TNetExp_Wdg() override;
  // The symbol orientation of a winding: the transformer's for winding 1, the opposite
  // direction for the others.
  static int SymbolOrientation(int typeCode, int transformerOrientation);
  // The transformer's orientation value (its ORIENTATION + 1), given before each winding.
  int TransformerOrientation = 1;

protected:
  bool HasLinePoints() const override { return true; }
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteChildren(TDataSet &row) override;
  void WriteUserDefinedFields(TDataSet &row, int level) override;

private:
  std::unique_ptr<TNetExp_EmbCab> FCable;
  std::unique_ptr<TNetExp_Neut> FNeutral;
  std::unique_ptr<TNetExp_Tap> FTap;
  QPoint FFirstPoint;
};

// The transformer master record, followed by its windings in type code order.
class TNetExp_Tx : public TNetExp {
public:
  explicit TNetExp_Tx(TNetExportContext &context);
  ~TNetExp_Tx() override;
  // The master record's own; its windings are read whole.
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;
  // Its own description and the nameplate one.
  void WriteDocumentHead(TExportFile &file, int level) override;
  QString GetTitle() const override;
  bool HasLookupLists() const override { return !FNameplate; }
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void RegisterLibraryKeys(TDataSet &row) override;
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void WriteChildren(TDataSet &row) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;

private:
  std::unique_ptr<TQuery> FWindings;
  std::unique_ptr<TNetExp_Wdg> FWinding;
  bool FNameplate = false;
};

// Whether the library key of the row (KEY1LIB, KEY1CODE) is a two-winding transformer entered
// from nameplate data; false for an element without a key.
bool IsNameplateTransformerKey(TNetExportContext &context, TDataSet &row);

class TNetExport;
// Registers the exporters of transformers and of their tap changers, and the embedded
// cable and transformer exporters whose table descriptions the driver writes.
void RegisterTransformerExporters(TNetExport &exporter);
