#pragma once

#include "foundation/MessageTable.h"
#include "interchange/printing/NetPrintEngine.h"
#include "network/NetUtils.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

// What the bands of every section lay out with: values of the row, catalogue texts, and rows
// of a caption and its value a row apart.
namespace netprint {

inline constexpr double Row = TNetPrintEngine::RowHeight;
inline constexpr double ValueX = TNetPrintEngine::ValueX;

inline int Int(TDataSet &row, const char *column) { return row.FieldByName(column).AsInteger(); }
inline double Float(TDataSet &row, const char *column) { return row.FieldByName(column).AsFloat(); }
inline QString Text(TDataSet &row, const char *column) { return row.FieldByName(column).AsString(); }
inline QString Value(TDataSet &row, const char *column) { return TNetPrintEngine::FormatPrint(Text(row, column)); }
inline QString Plain(int context, int number) { return GetPlainMessageText(context, number); }
inline QString Marked(int context, int number) { return GetMessageText(5, context, number); }
// The plain real-to-text conversion, as a value the report then formats.
inline QString RealText(double value) { return TNetPrintEngine::FormatPrint(QString::number(value, 'g', 15)); }
inline QString YesNo(bool yes) { return yes ? QStringLiteral("Yes") : QStringLiteral("No"); }
inline const char *RealColumn(int n) {
  static const char *const Columns[] = {"REALVAL1",  "REALVAL2",  "REALVAL3",  "REALVAL4",  "REALVAL5",  "REALVAL6",
                                        "REALVAL7",  "REALVAL8",  "REALVAL9",  "REALVAL10", "REALVAL11", "REALVAL12",
                                        "REALVAL13", "REALVAL14", "REALVAL15", "REALVAL16", "REALVAL17", "REALVAL18",
                                        "REALVAL19", "REALVAL20", "REALVAL21", "REALVAL22", "REALVAL23", "REALVAL24",
                                        "REALVAL25", "REALVAL26"};
  return Columns[n - 1];
}

// Captions and values a row apart, from the top down.
struct TRows {
  TLibPrintSheet &Sheet;
  double Y;
  void Add(const QString &caption, const QString &value) {
    Sheet.Pair(0, Y, caption, value, ValueX, TNetPrintEngine::ValueWidth);
    Y += Row;
  }
  void Title(const QString &text) {
    Sheet.Text(0, Y, 400, text, true);
    Y += Row;
  }
};

// A band that starts with the element's identifier and description.
inline TNetPrintBand &ElementBand(size_t section, TDataSet &row, TNetPrintBands &bands, double &top) {
  bands.emplace_back();
  top = NetPrintElementRows(NetPrintSections()[section], row, bands.back().Sheet);
  return bands.back();
}

// The library key's name and description rows; "no library data" where no key is located.
inline void KeyRows(TNetPrintEngine &engine, TRows &rows) {
  rows.Add(QStringLiteral("Library Key Name:"), engine.KeyName());
  rows.Add(QStringLiteral("Library Key Description:"), engine.KeyDescription());
}

// An element's band with its library key 1 located, its key rows and the data title; the
// rows go on from there.
inline TRows KeyedElementRows(size_t section, TNetPrintEngine &engine, TDataSet &row, TNetPrintBands &bands) {
  double top = 0;
  ElementBand(section, row, bands, top);
  engine.LocateLibraryKey(row, 1);
  TRows rows{bands.back().Sheet, top};
  KeyRows(engine, rows);
  rows.Title(Plain(8001, 2));
  return rows;
}

} // namespace netprint
