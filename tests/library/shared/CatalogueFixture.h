#pragma once

#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

// A test with its own installation folders and a message catalogue written from the given
// lines (type, context, number and text, tab-separated) into its configuration folder.
class CatalogueTest : public TempEnvTest {
protected:
  void WriteCatalogue(const QByteArray &lines) {
    QFile source(Root() + "/messages.txt");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(lines);
    source.close();
    FreeMessageTable();
    EnsureFolderExists(GetConfigurationFolder());
    WriteMessageCatalogue(Root() + "/messages.txt", GetConfigurationFolder() + MessagesTableName);
  }
  void TearDown() override {
    FreeMessageTable();
    TempEnvTest::TearDown();
  }
};
