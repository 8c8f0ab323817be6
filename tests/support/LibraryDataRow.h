#pragma once

#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QVariant>
#include <memory>

// A test on one row of a library data table in the test's own folder: the row is posted
// and browsing; Set writes columns and posts again.
class LibraryDataRowTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TDatabase(Root()).CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    Row = std::make_unique<TTable>(TDatabase(Root()), "Lib_LD.DB");
    Row->Open();
    Row->Append();
    Row->FieldByName("KEYID").SetAsInteger(1);
    Row->FieldByName("KEYVERSION").SetAsInteger(1);
    Row->FieldByName("RECNUMBER").SetAsInteger(0);
    Row->Post();
  }
  void TearDown() override {
    Row.reset();
    TempEnvTest::TearDown();
  }
  void Set(const char *column, const QVariant &value) {
    Row->Edit();
    Row->FieldByName(column).SetValue(value);
    Row->Post();
  }
  void SetBlob(const char *column, const QByteArray &blob) {
    Row->Edit();
    Row->FieldByName(column).SetAsBytes(blob);
    Row->Post();
  }
  QByteArray Blob(const char *column) { return Row->FieldByName(column).AsBytes(); }
  std::unique_ptr<TTable> Row;
};
