#pragma once

#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

// Writes the catalogue from the given lines (type, context, number and text, tab-separated)
// into the configuration folder, by way of a text file in root.
inline void WriteTestCatalogue(const QString &root, const QByteArray &lines) {
  QFile source(root + "/messages.txt");
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write(lines);
  source.close();
  FreeMessageTable();
  EnsureFolderExists(GetConfigurationFolder());
  WriteMessageCatalogue(root + "/messages.txt", GetConfigurationFolder() + MessagesTableName);
}

// The installation's own catalogue, from the source tree's text file.
inline void WriteInstalledCatalogue(const QString &root, const QString &messagesTxt) {
  QFile source(messagesTxt);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  WriteTestCatalogue(root, source.readAll());
}

// A test with its own installation folders and a message catalogue written from the given
// lines (type, context, number and text, tab-separated) into its configuration folder.
class CatalogueTest : public TempEnvTest {
protected:
  void WriteCatalogue(const QByteArray &lines) { WriteTestCatalogue(Root(), lines); }
  void TearDown() override {
    FreeMessageTable();
    TempEnvTest::TearDown();
  }
};
