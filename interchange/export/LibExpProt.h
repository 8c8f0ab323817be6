#pragma once

#include "interchange/export/LibExpTransformer.h"

#include <QString>

#include <memory>

class TField;
class TManufacturerList;
class TqvMessagesLookupList;

// One value of a protection key written both ways: a field of the text record (after the
// separator) or an element of the XML.
class TKeyValueWriter {
public:
  // Text when line is given, else XML into the file at the level.
  TKeyValueWriter(QString *line, QChar sep, TExportFile &file, int level)
      : FLine(line), FSep(sep), FFile(file), FLevel(level) {}
  // R7 in the text, the real in the XML; when off the text `off` and an empty element.
  void Real(const char *element, const TField &field, bool on = true, const QString &off = QString());
  // A decimal integer; when off the text `off` and an empty element.
  void Integer(const char *element, int value, bool on = true, const QString &off = QString());
  // The column's integer as stored, empty when null.
  void Stored(const char *element, const TField &field);
  void Text(const char *element, const QString &text);
  // Between double quotes in the text, inner ones doubled.
  void Quoted(const char *element, const QString &text);

private:
  void Add(const QString &text) {
    *FLine += FSep;
    *FLine += text;
  }
  QString *FLine;
  QChar FSep;
  TExportFile &FFile;
  int FLevel;
};

// Protection device keys: the device's record with its manufacturer, then its member curves
// (one per rating or time multiplier) as multi-point records.
class TLibExp_Prot : public TLibExp_MultiRec {
public:
  TLibExp_Prot(bool isXml, int manufacturerSubclass);
  ~TLibExp_Prot() override;
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) override;
  // The kind's values after the manufacturer.
  virtual void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) = 0;
  virtual void WriteTextMembers(const QString &keyName, TExportFile &file);
  virtual void WriteXmlMembers(TExportFile &file, int level);
  static void ConvIndLogOff(TKeyValueWriter &out, TDataSet &dataRow, const char *logOffColumn);
  // The kind's column names after "Manufacturer," and the member head, when it has members.
  void SetColumnTail(const QString &tail);

  QString MemberKeyword;     // empty for a kind without members
  const char *MemberValue = "rating";
  QString MemberHead;

private:
  std::unique_ptr<TManufacturerList> FManufacturers;
  QString FManufacturer;
  QString FKeyName;
};

// Devices whose members are rated curves.
class TLibExp_ProtGen : public TLibExp_Prot {
public:
  TLibExp_ProtGen(bool isXml, int manufacturerSubclass);
};

class TLibExp_Fuse : public TLibExp_ProtGen {
public:
  explicit TLibExp_Fuse(bool isXml);
  bool HasLookupLists() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;
};

class TLibExp_MCB : public TLibExp_ProtGen {
public:
  explicit TLibExp_MCB(bool isXml);
  ~TLibExp_MCB() override;
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;

private:
  std::unique_ptr<TqvMessagesLookupList> FTripTypes;
};

// Devices with switching ratings.
class TLibExp_ProtSw : public TLibExp_ProtGen {
public:
  TLibExp_ProtSw(bool isXml, int manufacturerSubclass);
  void WriteLookupLists(TExportFile &file, int level) override;

protected:
  static QString SwitchRatingsTail();
  static void WriteSwitchRatings(TKeyValueWriter &out, TDataSet &dataRow);
  static void WriteFaultRatingColumns(TExportFile &file, int level, int first);
};

class TLibExp_ARC : public TLibExp_ProtSw {
public:
  explicit TLibExp_ARC(bool isXml);
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;
};

// The breakers with integral relay, direct acting release or moulded case: one table
// description for the three.
class TLibExp_ProtCB : public TLibExp_ProtSw {
public:
  TLibExp_ProtCB(bool isXml, const char *title, const char *keyword, const char *tag);
  QString GetTitle() const override;
  QString GetTableTag() const override;
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;
};

class TLibExp_ProtRelay : public TLibExp_Prot {
public:
  explicit TLibExp_ProtRelay(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  static int GetPhaseIndicator(TDataSet &dataRow);

protected:
  static void WriteSettingRangeColumns(const QString &prefix, TExportFile &file, bool withValues, int first, int level);
  // PhaseInd, EarthInd, NumElms, DirInd and VoltPolar (empty when not directional).
  static void WriteElementValues(TKeyValueWriter &out, TDataSet &dataRow);
};

class TLibExp_IEC : public TLibExp_ProtRelay {
public:
  explicit TLibExp_IEC(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;
};

class TLibExp_SingleTM : public TLibExp_ProtRelay {
public:
  explicit TLibExp_SingleTM(bool isXml);

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;
};

// Relays of multi-point curves, one per time multiplier. A key that keeps its multipliers as
// a range rather than one row each is written by the single-curve kind it holds.
class TLibExp_MultiTM : public TLibExp_ProtRelay {
public:
  explicit TLibExp_MultiTM(bool isXml);
  ~TLibExp_MultiTM() override;
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;
  QString GetTitle() const override;
  QString GetTableTag() const override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;

private:
  std::unique_ptr<TLibExp_SingleTM> FSingle;
};

class TLibExp_Equ : public TLibExp_ProtRelay {
public:
  explicit TLibExp_Equ(bool isXml);
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) override;
};

// Registers the exporters of fuse, breaker, recloser and relay keys.
void RegisterProtectionKeyExporters(TLibExport &exporter);
