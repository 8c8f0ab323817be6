#pragma once

#include "interchange/import/dos/DosConvert.h"

#include <QPoint>

#include <array>
#include <memory>

class TTable;

// The converters of a DOS network's records: one object per graphics or element record, of the
// class its graphics kind or type code picks from the class table, writes the record's rows
// into the new network's graphics, text and element tables. TCE0 is the base of all: it
// converts nothing itself and holds what the kinds share. A converter that fails has told
// why; Step() then names the step code the driver ends the conversion with (0: the driver's
// own code for a failed converter).
class TCE0 {
public:
  explicit TCE0(TDosConvert &convert) : FConvert(convert) {}
  virtual ~TCE0() = default;
  TCE0(const TCE0 &) = delete;
  TCE0 &operator=(const TCE0 &) = delete;

  // The record number counts the graphics file's records from 0 (the header).
  virtual bool ConvertGraphics(TTable &gr, TTable &tx, int recordNo, const TDosBytes &record);
  // The record index counts the system file's records from 0 (the header).
  virtual bool ConvertData(TTable &ed, const TDosBytes &record, int recordIndex);
  virtual void GetSymbolPosition(const TDosBytes &record, int &x, int &orientation, int &y) {}
  virtual bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int recordIndex);
  int Step() const { return FStep; }

  // A drawing's points, x then y, at most 51 of them.
  static constexpr int MaxPoints = 51;
  using TPoints = std::array<QPoint, MaxPoints>;

protected:
  // The kinds' conversions proper; an error they raise fails the record with its message.
  virtual void WriteGraphics(TTable &gr, TTable &tx, int recordNo, const TDosBytes &record) {}
  virtual void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) {}

  void AppendGraphicsRow(TTable &gr, const TDosBytes &record);
  void AppendElementRow(TTable &ed, const TDosBytes &record);
  int GetSwitchState(int typeCode, int seqNo) const;
  // A key already made for a DOS key name or for the same record data; false when none.
  bool FindConvertedKey(const QString &dosKeyName, const TDosBytes &record, int recordIndex, TDosKey &key);
  // A key made from the DOS library entry of the name, else from the record's own data;
  // false after a message when none could be made.
  bool ImportLibraryKey(const QString &dosKeyName, const TDosBytes &record, int recordIndex, TDosKey &key);
  // Found or made; false when neither.
  bool GetKey(const QString &dosKeyName, const TDosBytes &record, int recordIndex, TDosKey &key);
  // Lengthens a drawing at point k (1 the start, n the end) of end e when a switch or
  // protection symbol is attached there at that end.
  void AddSwitchStub(int k, int end, int &count, const TDosBytes &record, TPoints &points);
  // Point 0 (the record's X and Y) and its n further points.
  static int ReadPoints(const TDosBytes &record, TPoints &points);
  static void WriteLineArray(TTable &gr, const TPoints &points, int count);
  static void SetResultLabel(TTable &gr, const TDosBytes &record, bool identifier);
  // The graphics record of the number, read whole; EDosShortRecord when the file has none.
  TDosBytes GraphicsRecord(int recordNo) const;

  TDosConvert &FConvert;
  int FStep = 0;

private:
  bool Fails(int message, const QStringList &args, const std::exception &e);
};

// The converter of a graphics kind, and of an element type code.
std::unique_ptr<TCE0> GraphicsConverter(int kind, TDosConvert &convert);
std::unique_ptr<TCE0> DataConverter(int typeCode, TDosConvert &convert);

// Writes the values into the current row of a table by column name.
void SetColumn(TTable &table, const char *column, const QVariant &value);
