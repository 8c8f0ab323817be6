#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The shape of one table, as the database engine knew it: typed columns (strings with a
// fixed width), a primary key over the leading columns and named secondary indexes. The
// table layer creates tables from it and checks field names against it; the suite
// declares its tables (and the empty "template" forms of them) with it.

enum class TFieldType {
  ftString,   // text of at most Width characters
  ftSmallint, // 16-bit signed
  ftInteger,  // 32-bit signed
  ftAutoInc,  // 32-bit signed, numbered by the table
  ftFloat,    // 64-bit real
  ftCurrency, // 64-bit real shown as money
  ftBoolean,
  ftDate,     // a day
  ftTime,     // a time of day
  ftDateTime, // day and time
  ftMemo,     // long text
  ftBlob,     // bytes
};

struct TFieldDef {
  QString Name;
  TFieldType Type = TFieldType::ftInteger;
  int Width = 0; // characters, for ftString only
  bool Required = false;
};

struct TIndexDef {
  QString Name;          // as the system opens it ("TCIndex", "LibTCode", ...)
  QStringList Fields;    // in key order
  bool Unique = false;
  bool CaseInsensitive = false;
  bool Descending = false;
};

struct TTableSchema {
  std::vector<TFieldDef> Fields;  // in table order
  int KeyFieldCount = 0;          // the primary key is the first KeyFieldCount fields
  std::vector<TIndexDef> Indexes; // secondary indexes
};
