#pragma once

#include "foundation/MessageTable.h"
#include "tests/support/LibraryDataRow.h"

#include <utility>

// A test on the library row of a copper cable of 240 mm2 with thermosetting insulation (90 to 250 degrees), rated
// 0.5, 0.45 and 0.6 kA by the library row.
class CableLibraryRowTest : public LibraryDataRowTest {
protected:
  void SetUp() override {
    LibraryDataRowTest::SetUp();
    FreeMessageTable();
    InstallMessageCatalogue();
    const std::pair<const char *, double> columns[] = {{"REALVAL1", 0.5},  {"REALVAL2", 0.45}, {"REALVAL3", 0.6},
                                                       {"REALVAL11", 240}, {"REALVAL12", 1},   {"REALVAL13", 2},
                                                       {"REALVAL18", 1},   {"REALVAL15", 1}};
    for (const auto &[column, value] : columns)
      Set(column, value);
  }
  void TearDown() override {
    FreeMessageTable();
    LibraryDataRowTest::TearDown();
  }
};

