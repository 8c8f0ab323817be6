#pragma once

#include "platform/tables/CachedChangeLog.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TSqliteConnection;
struct sqlite3;

// The rows a connection's transaction changed, as they were before it: for every row the
// first image the transaction found (or that it found no row), so that the transaction can
// be undone after its commit. A commit over more files than one connection takes is done
// as several commits; the first of them is undone this way when a later one fails.
//
// The images are taken as the changes are made, on every file attached to the connection,
// whatever writes them (a cursor, an apply, a bulk copy), and belong to the transaction that
// is open: its rollback drops them, and so does its commit unless Seal took them first.
class TRowUndo {
public:
  explicit TRowUndo(TSqliteConnection &connection);
  ~TRowUndo();
  TRowUndo(const TRowUndo &) = delete;
  TRowUndo &operator=(const TRowUndo &) = delete;

  // The row as it stands, read by the caller just before it changes the row in the open
  // transaction: kept as that change's image, so that the engine need not be asked for it.
  // The row holds every column of the table, in the table's order.
  void KeepBefore(const std::string &schema, const std::string &table, std::int64_t rowId,
                  std::span<const TSqlValueView> row);
  // Takes the images of the open transaction, to be undone once it has committed. Raises
  // when an image could not be kept (no memory), before anything is committed.
  void Seal();
  // Puts every row the sealed transaction changed back as it was, in one transaction of the
  // connection: rows it added are deleted, rows it changed or deleted are written again with
  // their row ids and values. Raises as any transaction does; the images stay sealed.
  void Undo();
  // Puts back the sealed transactions after the failure of the commit they were part of;
  // when that fails too, raises an error that names both and says the files may hold the
  // changes.
  static void PutBackAfter(const std::vector<TRowUndo *> &undo, const std::exception &failure);

private:
  // The row ids a transaction has met on one table. A save writes rows in the order of their
  // ids and appends new ones above them, so ids met in rising order are kept in a list, which
  // costs no allocation per row; only an id below the highest met goes to the set.
  class TSeenRows {
  public:
    // Whether the id is met for the first time; it counts as met from now on.
    bool FirstSight(std::int64_t rowId);

  private:
    std::vector<std::int64_t> FRising;
    std::unordered_set<std::int64_t> FOthers;
  };
  // One table of one attached file.
  struct TTableImages {
    std::string Schema;
    std::string Table;
    TSeenRows Seen;
    TCachedChangeLog Before; // an insert: the row to write back; a delete: the row to remove
  };
  static void OnChange(void *self, sqlite3 *db, int op, const char *schema, const char *table,
                       sqlite3_int64 oldRowId, sqlite3_int64 newRowId);
  static int OnCommit(void *self);
  static void OnRollback(void *self);
  TTableImages &Images(std::string_view schema, std::string_view table);
  void Keep(sqlite3 *db, int op, const char *schema, const char *table, std::int64_t oldRowId,
            std::int64_t newRowId);
  void UndoTable(const TTableImages &images);

  TSqliteConnection &FConnection;
  std::vector<TTableImages> FOpen;   // of the transaction open on the connection
  std::vector<TTableImages> FSealed; // of the committed transaction Undo puts back
  std::vector<TSqlValueView> FRow;   // the row being kept, its room reused from row to row
  bool FLost = false;                // an image of the open transaction could not be kept
  bool FPaused = false;              // while Undo writes
};
