#pragma once

#include "interchange/export/LibExport.h"

#include <QString>

#include <vector>

class TField;

// How a value of a key's data row is written in the library import file. The XML always
// holds the value itself: reals in full, integers in decimal.
enum class TKeyFieldFormat {
  R7, // general format, 7 significant digits; a null column gives 0
  R5, // general format, 5 significant digits
  F6, // fixed format, 6 decimals
  T,  // the column's integer as stored; empty when null
  I,  // the column read as an integer (a real rounded); a null column gives 0
};

// The text of a value that a key does not have.
inline const QString KeyNoValue = QStringLiteral("Qel_none");

// The text of a value in the format.
QString FormatKeyValue(TKeyFieldFormat format, double value);
QString FormatKeyField(TKeyFieldFormat format, const TField &field);

// One value of a key kind's record: its name in the section head, the data row's column,
// its format in the text file and its element in the XML.
struct TKeyColumn {
  const char *Name;
  const char *Column;
  TKeyFieldFormat Format;
  const char *Element;
};

// The XML element of a column's value: reals in full, integers in decimal, a null column
// empty unless the format gives it a value.
QString KeyColumnXml(int level, const TKeyColumn &column, const TField &field);

// The key kinds whose record comes from the data row alone, written column by column from
// a table.
class TLibExp_Columns : public TLibExp {
public:
  TLibExp_Columns(bool isXml, const char *title, const char *keyword, const char *tag, std::vector<TKeyColumn> columns,
                  const QString &tail = QString());

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) override;
  // The kind's values after those of the table.
  virtual void AppendTextFields(TDataSet &dataRow);
  virtual void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level);

  std::vector<TKeyColumn> Columns;
};

class TLibExp_LorC : public TLibExp_Columns {
public:
  using TLibExp_Columns::TLibExp_Columns;
  void WriteLookupLists(TExportFile &file, int level) override;
};

class TLibExp_Line : public TLibExp_LorC {
public:
  explicit TLibExp_Line(bool isXml);
  QString GetTitle() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;
};

class TLibExp_Cable : public TLibExp_LorC {
public:
  explicit TLibExp_Cable(bool isXml);
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;

private:
  QString FManufacturer;
};

class TLibExp_Series : public TLibExp_Columns {
public:
  explicit TLibExp_Series(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;
};

class TLibExp_Tap : public TLibExp_Columns {
public:
  explicit TLibExp_Tap(bool isXml);
  bool HasLookupLists() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;
};

class TLibExp_Shunt : public TLibExp_Columns {
public:
  explicit TLibExp_Shunt(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

class TLibExp_HSource : public TLibExp_Columns {
public:
  explicit TLibExp_HSource(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

class TLibExp_HVoltage : public TLibExp_Columns {
public:
  explicit TLibExp_HVoltage(bool isXml);
  bool HasLookupLists() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

// Registers the exporters of line, cable, series element, tap changer, shunt and harmonic
// keys with a library export.
void RegisterSimpleKeyExporters(TLibExport &exporter);
