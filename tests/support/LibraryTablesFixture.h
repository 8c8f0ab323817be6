#pragma once

#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

// Makes a library "Lib" of one key table and one data table in the folder and opens both.
inline void CreateTestLibrary(const QString &folder, std::unique_ptr<TTable> &keys, std::unique_ptr<TTable> &data) {
  TDatabase(folder).CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
  TDatabase(folder).CreateTable("Lib_LD.DB", LibraryDataTableSchema());
  keys = std::make_unique<TTable>(TDatabase(folder), "Lib_KT.DB");
  data = std::make_unique<TTable>(TDatabase(folder), "Lib_LD.DB");
  keys->Open();
  data->Open();
}

// A test on a library "Lib" of one key table and one data table in the test's own folder,
// both open, and the writer its rows are written as.
class LibraryTablesTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    CreateTestLibrary(Root(), Keys, Data);
    Writer.UserName = "tester";
  }
  void TearDown() override {
    Keys.reset();
    Data.reset();
    TempEnvTest::TearDown();
  }
  std::unique_ptr<TTable> Keys;
  std::unique_ptr<TTable> Data;
  TLibraryWriter Writer;
};
