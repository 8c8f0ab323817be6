#pragma once

#include "platform/tables/SqlValue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

// The changes a cached cursor wrote into its own transaction, kept so that the apply can write
// them again into the one transaction over every file of the apply, and so that a failed
// apply, which gives the files back to other users, loses nothing. They are written one after
// another into one string of bytes, each value as its kind and its bytes, so a change costs
// no allocation of its own: a save logs tens of thousands of rows. A row is given as cells
// (TSqlValue) or as views of values lying elsewhere (TSqlValueView).
class TCachedChangeLog {
public:
  enum TKind : std::uint8_t { Insert, Update, Delete };
  // One change as read back; its values are still in the log, read by BindValues.
  struct TEntry {
    TKind Kind = Insert;
    std::int64_t RowId = 0;    // in the cursor's own transaction
    const char *Keys = nullptr; // the primary key the row had, to find it by
    int KeyCount = 0;
    std::vector<bool> Modified; // an update's fields
    const char *Values = nullptr; // an insert's row, or an update's fields in order
    int ValueCount = 0;
  };

  bool Empty() const { return FBlocks.empty() && FCounted == 0; }
  void Clear() {
    FBlocks.clear();
    FBlockUsed.clear();
    FUsed = FSize = 0;
    FCounted = 0;
  }
  // Changes that are applied once or discarded need not be written again: the log then only
  // counts them, and holds nothing to read back (ForEach visits none).
  void SetKeepRows(bool value) { FKeepRows = value; }
  bool KeepsRows() const { return FKeepRows; }
  // Inserts of a log that keeps no rows, counted at once; one that keeps them is given each.
  void CountInserts(size_t count) { FCounted += count; }
  template <class TCells> void AddInsert(std::int64_t rowId, const TCells &cells) {
    if (!FKeepRows) {
      ++FCounted;
      return;
    }
    size_t size = HeadSize(cells, 0) + 4;
    for (const auto &v : cells)
      size += ValueSize(ViewOf(v));
    char *p = Head(size, Insert, rowId, cells, 0);
    p = Put(p, std::uint32_t(cells.size()));
    for (const auto &v : cells)
      p = PutValue(p, ViewOf(v));
  }
  // What an update logs after the row's keys: the fields written and their values. Rows
  // written alike share it.
  template <class TCells> static std::string UpdateTail(const std::vector<bool> &modified, const TCells &cells) {
    size_t size = 4 + modified.size();
    for (size_t i = 0; i < modified.size(); ++i)
      size += modified[i] ? ValueSize(ViewOf(cells[i])) : 0;
    std::string tail(size, '\0');
    char *p = Put(tail.data(), std::uint32_t(modified.size()));
    for (const bool m : modified)
      *p++ = char(m);
    for (size_t i = 0; i < modified.size(); ++i)
      if (modified[i])
        p = PutValue(p, ViewOf(cells[i]));
    return tail;
  }
  template <class TBefore> void AddUpdate(std::int64_t rowId, const TBefore &before, int keyCount, const std::string &tail) {
    if (!FKeepRows) {
      ++FCounted;
      return;
    }
    char *p = Head(HeadSize(before, keyCount) + tail.size(), Update, rowId, before, keyCount);
    std::memcpy(p, tail.data(), tail.size());
  }
  void AddDelete(std::int64_t rowId, const std::vector<TSqlValue> &before, int keyCount) {
    if (!FKeepRows) {
      ++FCounted;
      return;
    }
    Head(HeadSize(before, keyCount), Delete, rowId, before, keyCount);
  }

  template <class TVisit> void ForEach(TVisit &&visit) const {
    TEntry e;
    for (size_t b = 0; b < FBlocks.size(); ++b) {
      const char *p = FBlocks[b].get();
      const char *const end = p + (b + 1 == FBlocks.size() ? FUsed : FBlockUsed[b]);
      while (p < end) {
        e.Kind = TKind(*p++);
        p = Get(p, e.RowId);
        p = GetCount(p, e.KeyCount);
        e.Keys = p;
        p = SkipValues(p, e.KeyCount);
        e.Modified.clear();
        e.ValueCount = 0;
        if (e.Kind == Insert) {
          p = GetCount(p, e.ValueCount);
        } else if (e.Kind == Update) {
          int fields = 0;
          p = GetCount(p, fields);
          for (int i = 0; i < fields; ++i) {
            e.Modified.push_back(*p++ != 0);
            e.ValueCount += e.Modified.back() ? 1 : 0;
          }
        }
        e.Values = p;
        p = SkipValues(p, e.ValueCount);
        visit(e);
      }
    }
  }

  // Binds count values read from p to the parameters from first on; the statement must be
  // stepped while the log is unchanged.
  static void BindValues(sqlite3_stmt *stmt, int first, const char *p, int count) {
    for (int i = 0; i < count; ++i) {
      const auto kind = TSqlValue::TKind(*p++);
      switch (kind) {
      case TSqlValue::vkNull:
        sqlite3_bind_null(stmt, first + i);
        break;
      case TSqlValue::vkInteger: {
        std::int64_t n = 0;
        p = Get(p, n);
        sqlite3_bind_int64(stmt, first + i, n);
        break;
      }
      case TSqlValue::vkReal: {
        double x = 0;
        p = Get(p, x);
        sqlite3_bind_double(stmt, first + i, x);
        break;
      }
      case TSqlValue::vkText:
      case TSqlValue::vkBlob: {
        std::uint32_t n = 0;
        p = Get(p, n);
        if (kind == TSqlValue::vkText)
          sqlite3_bind_text(stmt, first + i, p, int(n), SQLITE_STATIC);
        else
          sqlite3_bind_blob(stmt, first + i, p, int(n), SQLITE_STATIC);
        p += n;
        break;
      }
      }
    }
  }

private:
  template <class T> static char *Put(char *p, const T &v) {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
  }
  template <class T> static const char *Get(const char *p, T &v) {
    std::memcpy(&v, p, sizeof v);
    return p + sizeof v;
  }
  static const char *GetCount(const char *p, int &n) {
    std::uint32_t c = 0;
    p = Get(p, c);
    n = int(c);
    return p;
  }
  static size_t ValueSize(const TSqlValueView &v) {
    switch (v.Kind) {
    case TSqlValue::vkInteger:
    case TSqlValue::vkReal:
      return 9;
    case TSqlValue::vkText:
    case TSqlValue::vkBlob:
      return 5 + size_t(v.Size);
    default:
      return 1;
    }
  }
  template <class TCells> static size_t HeadSize(const TCells &row, int keyCount) {
    size_t size = 1 + 8 + 4;
    for (int i = 0; i < keyCount; ++i)
      size += ValueSize(ViewOf(row[size_t(i)]));
    return size;
  }
  // Room for a change of the given size, in the last block or a new one. The blocks grow from
  // 64 KiB to 1 MiB: most logs hold a few changes of one small save, and a block that large
  // from the first change costs more to map, touch and give back than the writes it serves.
  char *Reserve(size_t size) {
    if (FBlocks.empty() || FSize - FUsed < size) {
      if (!FBlocks.empty())
        FBlockUsed.push_back(FUsed);
      constexpr size_t FirstBlock = 64 * 1024, LargestBlock = 1024 * 1024;
      FSize = std::max(size, FBlocks.empty() ? FirstBlock : std::min(FSize * 2, LargestBlock));
      FBlocks.push_back(std::unique_ptr<char[]>(new char[FSize]));
      FUsed = 0;
    }
    char *p = FBlocks.back().get() + FUsed;
    FUsed += size;
    return p;
  }
  template <class TCells> char *Head(size_t size, TKind kind, std::int64_t rowId, const TCells &row, int keyCount) {
    char *p = Reserve(size);
    *p++ = char(kind);
    p = Put(p, rowId);
    p = Put(p, std::uint32_t(keyCount));
    for (int i = 0; i < keyCount; ++i)
      p = PutValue(p, ViewOf(row[size_t(i)]));
    return p;
  }
  static char *PutValue(char *p, const TSqlValueView &v) {
    *p++ = char(v.Kind);
    switch (v.Kind) {
    case TSqlValue::vkNull:
      break;
    case TSqlValue::vkInteger:
      p = Put(p, v.Int);
      break;
    case TSqlValue::vkReal:
      p = Put(p, v.Real);
      break;
    case TSqlValue::vkText:
    case TSqlValue::vkBlob:
      p = Put(p, v.Size);
      if (v.Size != 0)
        std::memcpy(p, v.Bytes, v.Size);
      p += v.Size;
      break;
    }
    return p;
  }
  static const char *SkipValues(const char *p, int count) {
    for (int i = 0; i < count; ++i) {
      const auto kind = TSqlValue::TKind(*p++);
      if (kind == TSqlValue::vkInteger || kind == TSqlValue::vkReal) {
        p += 8;
      } else if (kind == TSqlValue::vkText || kind == TSqlValue::vkBlob) {
        std::uint32_t n = 0;
        p = Get(p, n) + n;
      }
    }
    return p;
  }

  std::vector<std::unique_ptr<char[]>> FBlocks;
  std::vector<size_t> FBlockUsed; // of every block but the last
  size_t FUsed = 0;               // of the last block
  size_t FSize = 0;
  bool FKeepRows = true;
  size_t FCounted = 0; // changes counted, not kept
};
