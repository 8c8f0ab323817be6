#pragma once

#include <QString>

#include <map>
#include <memory>
#include <tuple>
#include <utility>

class TLibDBTables;
class TTable;

// While one lives on a thread, the library readers that would open a library's tables for a
// single key and close them again (a trip unit naming its device, a multi-stage device reading
// its stages) share one opening per library instead, read only: a pass over thousands of keys,
// such as an export, opens each library once. Nothing may write the libraries meanwhile; the
// openings close with the scope. Scopes do not nest: an inner one is ignored.
// A scope that holds its reads also keeps one read transaction on each of its openings, so
// that each file is taken once for the scope rather than at every read: for a reader that
// writes none of the files it reads meanwhile, by this or another cursor.
class TLibraryReadScope {
public:
  explicit TLibraryReadScope(bool holdReads = false);
  ~TLibraryReadScope();
  TLibraryReadScope(const TLibraryReadScope &) = delete;
  TLibraryReadScope &operator=(const TLibraryReadScope &) = delete;

  // The scope of this thread, if any.
  static TLibraryReadScope *Current();
  // Whether the scope keeps a read transaction on what it opens; a reader opening a file of
  // its own inside the scope may do the same.
  bool HoldsReads() const { return FHoldReads; }

  // The library's tables, opened read only on first use; nullptr when they cannot be opened.
  // A reader that keeps them on a key of its own while others search them names its use:
  // each use has an opening of its own.
  TLibDBTables *Tables(const QString &name, const QString &folder, const char *use = "");
  // A cursor of its own on the table's file for one use (a reader's name for what it walks),
  // opened read only on first use, so that the caller's cursor on it keeps its row; readers
  // that may run inside one another's walk name different uses.
  TTable &SecondCursor(const TTable &table, const char *use);

private:
  bool FActive = false;
  bool FHoldReads = false;
  std::map<std::tuple<QString, QString, QString>, std::unique_ptr<TLibDBTables>> FTables;
  std::map<std::pair<QString, QString>, std::unique_ptr<TTable>> FCursors;
};

// A second cursor on a table's file for one use: the scope's while one lives on this thread,
// else one of its own, opened here and closed with it.
class TSecondCursor {
public:
  TSecondCursor(const TTable &table, const char *use, bool readOnly = true);
  ~TSecondCursor();
  TSecondCursor(const TSecondCursor &) = delete;
  TSecondCursor &operator=(const TSecondCursor &) = delete;
  TTable &operator*() const { return *FCursor; }
  TTable *operator->() const { return FCursor; }

private:
  std::unique_ptr<TTable> FOwn;
  TTable *FCursor = nullptr;
};
