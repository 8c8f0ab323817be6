#include "netdb/WorkingSet.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using WorkingSetTest = TempEnvTest;

// What an earlier run left in the work folder goes, whatever the case of its name: the table
// files, the journals a killed process leaves beside them (a journal left behind would be
// taken for a hot journal of the next table made under that name and roll it back), and the
// companion files of the older format; the user's own files and folders stay.
TEST_F(WorkingSetTest, ClearingTheWorkFolderRemovesTablesWithTheirJournals) {
  const QString folder = Root() + "/work-files";
  QDir().mkpath(folder + "/sub.db");
  const QStringList removed = {"ED000012.DB", "a.db", "ED000012.DB-journal", "GR000012000003.db-journal",
                               "NT000012.DB-wal", "NT000012.DB-shm", "a.PX", "a.mb", "a.VAL", "a.xg0", "a.Yg0"};
  const QStringList kept = {"notes.txt", "a.dbx", "KavroCom.csv", "PD000012000009.dat", "journal"};
  for (const QString &name : removed + kept)
    QFile(folder + "/" + name).open(QIODevice::WriteOnly);
  QStringList refused;
  EXPECT_EQ(ClearWorkFolder(folder, &refused), removed.size());
  EXPECT_TRUE(refused.isEmpty());
  QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  left.sort();
  QStringList expected = kept + QStringList{"sub.db"};
  expected.sort();
  EXPECT_EQ(left, expected);
  EXPECT_EQ(ClearWorkFolder(Root() + "/missing"), 0);
}
