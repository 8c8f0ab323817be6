#include "shell/DatabaseProperties.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// Worked by hand: 1 MB is 1048576 bytes; 1234567 / 1048576 = 1.1774 MB.
TEST(DatabaseSizeTextTest, KilobytesUpToOneMegabyteThenMegabytes) {
  struct Case {
    qint64 Bytes;
    const char *Text;
  };
  const Case cases[] = {
      {0, "0 kB (0 bytes)"},
      {999, "0 kB (999 bytes)"},
      {1000, "0 kB (1,000 bytes)"},
      {1048576, "1024 kB (1,048,576 bytes)"},
      {1048577, "1.00 MB (1,048,577 bytes)"},
      {1234567, "1.18 MB (1,234,567 bytes)"},
      // Beyond what 32 bits hold: 2 GiB and 5 GiB + 1.
      {2147483648LL, "2048.00 MB (2,147,483,648 bytes)"},
      {5368709121LL, "5120.00 MB (5,368,709,121 bytes)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DatabaseSizeText(c.Bytes), QString::fromLatin1(c.Text)) << c.Bytes;
}

class NetworkDatabaseSizeTest : public TempEnvTest {};

// Every file of the eight tables counts, other databases' files in the folder do not; the
// sum is held in 64 bits (a sparse file stands for a large table).
TEST_F(NetworkDatabaseSizeTest, AddsTheFilesOfTheEightTables) {
  const auto write = [this](const QString &name, qint64 size) {
    QFile f(Root() + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
  };
  write("Grid_NT.DB", 1000);
  write("Grid_ED.DB", 3LL << 30);
  write("Grid_ED.DB-journal", 24);
  write("Grid_VO.DB", 1);
  write("Grid2_NT.DB", 5000);
  write("Grid_XX.DB", 7);
  EXPECT_EQ(NetworkDatabaseSize(Root() + "/", "Grid"), 1000 + (3LL << 30) + 24 + 1);
}

} // namespace
