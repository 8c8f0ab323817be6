#pragma once

#include "interchange/export/NetExportObjects.h"

#include <QString>

// The exporter of busbars: ratings, arc-flash data and the busbar's box on the diagram.
class TNetExp_Busbar : public TNetExp {
public:
  static constexpr double GapNotApplicable = -7031987;

  explicit TNetExp_Busbar(TNetExportContext &context);
  void WriteColumnCaptions(TExportFile &file, int level) override;
  void WriteLookupLists(TExportFile &file, int level) override;
  bool HasLookupLists() const override { return true; }
  int GetMaxX() const override;
  int GetMaxY() const override;
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;

  // The arc-flash values of the row as the export writes them.
  struct TArcFlashFields {
    int EquipType = 0;
    int LimAppSel = 0;
    QString WorkDist;
    QString CondGap;
  };
  TArcFlashFields GetArcFlashFields(TDataSet &row) const;

protected:
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void RegisterLibraryKeys(TDataSet &row) override;

private:
  QString LengthText(double millimetres) const;
  int FRight = 0;
  int FBottom = 0;
};

// The exporter base of the kinds joining two busbars: lines, cables and series elements.
class TNetExp_1 : public TNetExp {
public:
  TNetExp_1(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
            const char *circuitColumn, const char *libraryColumn);
  void WriteColumnCaptions(TExportFile &file, int level) override;
  bool HasLookupLists() const override { return true; }
  // Those of all three kinds.
  QStringList ElementColumns() const override;
  QStringList GraphicsColumns() const override;

protected:
  bool HasLinePoints() const override { return true; }
  void WriteTextSectionHead(TDataSet &row) override;
  void WriteXmlFields(TDataSet &row, int level) override;
  void RegisterLibraryKeys(TDataSet &row) override;
  // The kind's fields after the second busbar.
  virtual QString KindFields(TDataSet &row) = 0;
  virtual void WriteKindXml(TDataSet &row, int level) = 0;
  virtual int KeySubclass(TDataSet &row) const;
  // The kind's columns between "No. in Parallel" and its library data.
  virtual void WriteKindCaptions(TExportFile &file, int level);

  const char *CircuitColumn;
  QString LibraryColumn;
};

class TNetExp_Line : public TNetExp_1 {
public:
  explicit TNetExp_Line(TNetExportContext &context);
  QString GetTitle() const override;
  void WriteLookupLists(TExportFile &file, int level) override;

protected:
  QString KindFields(TDataSet &row) override;
  void WriteKindXml(TDataSet &row, int level) override;
  void WriteKindCaptions(TExportFile &file, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;
};

class TNetExp_Cable : public TNetExp_1 {
public:
  explicit TNetExp_Cable(TNetExportContext &context);
  void WriteLookupLists(TExportFile &file, int level) override;

protected:
  QString KindFields(TDataSet &row) override;
  void WriteKindXml(TDataSet &row, int level) override;
  void WriteKindCaptions(TExportFile &file, int level) override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;
  bool IsWithstandSymbolVisible(TDataSet &row) override;
};

class TNetExp_Series : public TNetExp_1 {
public:
  explicit TNetExp_Series(TNetExportContext &context);
  void WriteLookupLists(TExportFile &file, int level) override;
  // The symbol of a series element type: an inductor, a capacitor, else a resistor.
  static QString SymbolOf(int seriesType);

protected:
  QString KindFields(TDataSet &row) override;
  void WriteKindXml(TDataSet &row, int level) override;
  int KeySubclass(TDataSet &row) const override;
  void WriteLibraryDataCaptions(TExportFile &file, int level) override;
};

// Registers the exporters of texts, busbars, lines, cables and series elements.
class TNetExport;
void RegisterBranchAndBusbarExporters(TNetExport &exporter);
