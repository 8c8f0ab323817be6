#pragma once

#include "foundation/MessageTable.h"
#include "tests/support/TestEnvironment.h"

// A test in folders of its own, as TempEnvTest, with the program's message catalogue installed
// there: what it builds reads its captions and messages from a fresh copy, never from whatever
// the runner's own installation holds (or a modal "missing catalogue" box when it holds none).
class CatalogueEnvTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FreeMessageTable();
    ASSERT_TRUE(InstallMessageCatalogue());
  }
  void TearDown() override {
    FreeMessageTable();
    TempEnvTest::TearDown();
  }
};
