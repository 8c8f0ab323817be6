#pragma once

#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

// A test on a library "Lib" of one key table and one data table in the test's own folder,
// both open, and the writer its rows are written as.
class LibraryTablesTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TDatabase(Root()).CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
    TDatabase(Root()).CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    Keys = std::make_unique<TTable>(TDatabase(Root()), "Lib_KT.DB");
    Data = std::make_unique<TTable>(TDatabase(Root()), "Lib_LD.DB");
    Keys->Open();
    Data->Open();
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
