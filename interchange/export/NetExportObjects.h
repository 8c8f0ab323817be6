#pragma once

#include "interchange/export/ExpObj.h"

#include <QFont>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

class TDataSet;
class TQuery;
class TProtDevSettingInfo_OCEF;
class TUserDefinedFieldColl;
struct TNetExportContext;

// The base of the element exporters of the network export: it reads the element's graphics
// row, writes the fields every element record starts with, and keeps the extent of the
// element on the diagram.
class TNetExp : public TNetExpObj {
public:
  static constexpr int MaxLineSections = 50;
  // Helpers of the kinds' writers.
  static QString Latin(const char *text) { return QString::fromLatin1(text); }
  static int Integer(TDataSet &row, const char *column);
  // The note of the format lines that end in a kind's line points.
  static QString LinePointsNote();

  explicit TNetExp(TNetExportContext &context);
  ~TNetExp() override;

  // The columns of the element row and of the graphics row that the kind's records read, those
  // every record reads among them; empty when the kind has not named them, and its rows are
  // read whole. A row read by name holds no other column.
  virtual QStringList ElementColumns() const;
  virtual QStringList GraphicsColumns() const;
  // The select list of the columns of the table under the alias: every column when none is named.
  static QString SelectList(const QString &alias, const QStringList &columns);

  // Writes the element of the current row at the level. False, with Notice() telling why,
  // when its graphics row cannot be read whole; nothing is written then.
  bool ExportRecord(TDataSet &row, int level);
  // The section head is never written: the kind's lines follow their owner's.
  void NoSectionHead() { SectionHeadPending = false; }
  const QString &Notice() const { return FNotice; }
  // A pass over the elements begins: their graphics rows are looked for from the first on.
  void StartPass();
  QString GetTextFormat() const override;
  // The identifier and description captions of the kind's table description.
  void WriteColumnCaptions(TExportFile &file, int level) override;
  int GetMaxX() const override;
  int GetMaxY() const override;

protected:
  // Starts the text line with the fields every record has, after the section head; a kind
  // appends its fields and adds the line.
  virtual void WriteTextSectionHead(TDataSet &row);
  // The fields every record has; a kind adds its own after them.
  virtual void WriteXmlFields(TDataSet &row, int level);
  virtual void RegisterLibraryKeys(TDataSet &row);
  virtual void WriteChildren(TDataSet &row);
  // False leaves the row out without a trace: it is not this exporter's (or has no key).
  virtual bool AcceptRecord(TDataSet &row);
  // The result position from the graphics row; kinds without one of their own override it.
  virtual void ReadResultPosition(TDataSet &row);
  // The element's user-defined field values in XML; kinds that carry none write nothing.
  virtual void WriteUserDefinedFields(TDataSet &row, int level);
  // The element's user-defined field values as UDF_VALUE lines, when any value is set.
  void WriteUserDefinedFieldLines(TDataSet &row);
  // The type code under which the network defines the kind's user-defined fields; -1 for a
  // kind without them.
  virtual int GetUdfTypeCode() const;
  virtual bool IsWithstandSymbolVisible(TDataSet &row);
  // Kinds drawn as a line of points: their points are read before the record is written.
  virtual bool HasLinePoints() const;

  // The columns every element record reads of the element row and of the graphics row, and
  // the kind's own.
  static QStringList ElementColumnsWith(std::initializer_list<const char *> kind);
  static QStringList GraphicsColumnsWith(std::initializer_list<const char *> kind);
  // The graphics columns of a kind drawn neither as a line of points nor as a turned symbol:
  // those of GraphicsColumnsWith but the line points and the orientation.
  static QStringList UnturnedGraphicsColumnsWith(std::initializer_list<const char *> kind);

  TNetExportContext &Context() { return FContext; }
  const TNetExportContext &Context() const { return FContext; }
  TExportFile &File();
  TDataSet &Graphics();
  // A query of the rows of the exported state's element table that meet the conditions (SQL
  // of the program's own, values bound by the caller), prepared once.
  std::unique_ptr<TQuery> PrepareElementQuery(const QString &conditions) const;

  // The width of an element's label in the network's result font, by which the extents grow.
  int LabelWidth(const QString &text);
  QString FormatRealField(TDataSet &row, const char *column) const;
  QString IntegerField(TDataSet &row, const char *column) const;
  // The fields FormatRealField, IntegerField and QuotedField give, appended to the line in place.
  void AppendRealField(QString &line, TDataSet &row, const char *column) const;
  void AppendIntegerField(QString &line, TDataSet &row, const char *column) const;
  void AppendQuotedField(QString &line, QStringView text) const;
  QString YesNoField(int value) const;
  QString QuotedField(const QString &text) const;
  QString GetElementId(int typeCode, int seqNo) const;
  QString ElementIdField(int typeCode, int seqNo) const;
  QString GetKindName(int typeCode, int seqNo);
  QString KindNameField(int typeCode, int seqNo);
  QString KeyNameField(int libraryNumber, int typeCode, int keyCode) const;
  QString KeyName(int libraryNumber, int typeCode, int keyCode) const;
  // The group of the library data column: the key's captions, then the kind's.
  void WriteLibraryDataColumn(TExportFile &file, int level, const QString &column);
  virtual void WriteLibraryDataCaptions(TExportFile &file, int level);
  void WriteCableLibraryCaptions(TExportFile &file, int level);
  void WriteTransformerLibraryCaptions(TExportFile &file, int level);
  // The description of protective devices: eight captions, the setting group and the library
  // data column (col10).
  void WriteDeviceColumnCaptions(TExportFile &file, int level, const QStringList &captions);
  // The lookup list of switch states.
  void WriteSwitchStateList(TExportFile &file, int level);
  void WriteNameplateLibraryCaptions(TExportFile &file, int level);
  void WriteNeutralEarthCaptions(TExportFile &file, int level, const QString &column);
  // keyname with the key's name of (KEY1LIB, TYPECODE, KEY1CODE) of the row.
  void WriteXmlKeyName(TDataSet &row, int level);
  void WriteRatingSelectorList(TExportFile &file, int level);
  // ctratio, verboseocsetting and verboseefsetting of a device's setting information; empty
  // without one.
  void WriteSettingTexts(int level, const TProtDevSettingInfo_OCEF *settings);
  QString LinePointsText() const;
  // A point of the line last loaded.
  QPoint LinePoint(int index) const { return FPoints[size_t(index)]; }
  void WriteSectionInfo(int level);
  void WriteSymbolInfoAt(int level, int x, int y, int orientation, const QString &symbol);
  void WriteSymbolInfo(int level, const QString &symbol);
  void WriteSectionAndEndSymbol(int level, const QString &symbol);

  QChar Sep;
  int TypeCode = 0;
  int SeqNo = 0;
  int ResultX = 0;
  int ResultY = 0;
  int SymbolX = 0;
  int SymbolY = 0;
  // The XML level of the element being written; its sub-elements go one deeper.
  int Level = 0;

private:
  bool LoadLinePoints();
  // The kind's fields with the element's values; null for a kind without fields or a
  // network that defines none for it.
  TUserDefinedFieldColl *LoadUserFieldValues(TDataSet &row);
  void OpenGraphicsRow();
  // The graphics rows of the element's network of the kind's columns that meet the condition.
  QString GraphicsSql(const QString &condition) const;
  void WriteRecord(TDataSet &row, int level);

  TNetExportContext &FContext;
  std::unique_ptr<TQuery> FGraphics;
  bool FGraphicsNamed = false;
  // The graphics rows of each kind the exporter writes (a transformer's and its windings'), read
  // once each and walked apart.
  std::map<int, std::unique_ptr<TQuery>> FKindGraphics;
  TDataSet *FCurrentGraphics = nullptr;
  std::unique_ptr<TQuery> FKindQuery;
  // The result font, made at the first label measured; the widths of the labels measured in
  // it, by text: the same text in the same font measures the same.
  std::optional<QFont> FResultFont;
  QHash<QString, int> FLabelWidths;
  std::unique_ptr<TUserDefinedFieldColl> FUserFields;
  bool FUserFieldsMade = false;
  std::array<QPoint, MaxLineSections + 1> FPoints{};
  int FSections = 0;
  int FLineMaxX = 0;
  int FLineMaxY = 0;
  QString FNotice;
};
