#include "foundation/LibraryReadScope.h"

#include "foundation/LibDBTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

namespace {

thread_local TLibraryReadScope *CurrentScope = nullptr;

} // namespace

TLibraryReadScope::TLibraryReadScope(bool holdReads) : FHoldReads(holdReads) {
  if (!CurrentScope) {
    CurrentScope = this;
    FActive = true;
  }
}

TLibraryReadScope::~TLibraryReadScope() {
  if (!FActive)
    return;
  CurrentScope = nullptr;
  FCursors.clear();
  for (auto &entry : FTables)
    if (entry.second)
      entry.second->CloseLibraryTables();
}

TLibraryReadScope *TLibraryReadScope::Current() { return CurrentScope; }

TLibDBTables *TLibraryReadScope::Tables(const QString &name, const QString &folder, const char *use) {
  auto [at, added] = FTables.try_emplace({name.toUpper(), folder, QLatin1String(use)});
  if (added) {
    auto tables = std::make_unique<TLibDBTables>();
    if (tables->OpenLibraryTables(name, folder, false, true, false, false)) {
      if (FHoldReads) {
        tables->KeyTable().StartTransaction(true);
        tables->DataTable().StartTransaction(true);
      }
      at->second = std::move(tables);
    }
  }
  return at->second.get();
}

TTable &TLibraryReadScope::SecondCursor(const TTable &table, const char *use) {
  const TDatabase database = table.Database();
  // An open table knows its file: no look into the folder for each device.
  std::unique_ptr<TTable> &cursor = FCursors[{table.FilePath(), QLatin1String(use)}];
  if (!cursor) {
    cursor = std::make_unique<TTable>(database, table.TableName());
    cursor->SetReadOnly(true);
    cursor->Open();
    if (FHoldReads)
      cursor->StartTransaction(true);
  }
  return *cursor;
}

TSecondCursor::TSecondCursor(const TTable &table, const char *use, bool readOnly) {
  if (TLibraryReadScope *scope = TLibraryReadScope::Current()) {
    FCursor = &scope->SecondCursor(table, use);
    return;
  }
  FOwn = std::make_unique<TTable>(table.Database(), table.TableName());
  FOwn->SetReadOnly(readOnly);
  FOwn->Open();
  FCursor = FOwn.get();
}

TSecondCursor::~TSecondCursor() = default;
