// The coordinate calculator library as the import loads it: by absolute path from the program
// folder, its lines and bar through the import's output, its failures raised.

#include "bench/quorrin/LayoutNetworks.h"
#include "foundation/qvDllLoader.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/CoordCalculatorLibrary.h"
#include "interchange/import/network/NetImpElm.h"
#include "platform/base/Folders.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// B1 fed, B1-B2; the island B3.
quorrin::TNetworkLists twoIslands() {
  quorrin::TNetworkLists net;
  for (const char *id : {"B1", "B2", "B3"})
    net.AddBusbar(id);
  net.AddOneBus(0, quorrin::kInfeed);
  net.AddBranch(0, 1);
  return net;
}

} // namespace

TEST(CoordCalculatorLibrary, MissingLibraryNamesItsFullPath) {
  const QString path = QDir::cleanPath(Folders::ProgramFolder()) + QStringLiteral("/libquorrin_absent.so");
  try {
    TCoordCalculatorLibrary library(QStringLiteral("libquorrin_absent.so"));
    FAIL() << "loaded a library that is not there";
  } catch (const EqvDllLoader &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot locate Dll (") + path + QLatin1Char(')'));
  }
}

TEST(CoordCalculatorLibrary, LaysOutThroughTheImportOutput) {
  TCoordCalculatorLibrary library;
  QStringList lines;
  int maximum = 0;
  int position = -1;
  TLibImportOutput output;
  output.AddLine = [&lines](const QString &line) { lines << line; };
  output.SetMax = [&maximum](int m) { maximum = m; };
  output.SetPosition = [&position](int p) { position = p; };
  quorrin::TNetworkLists net = twoIslands();
  const std::vector<quorrin::TBusbarPair> pairs = library.Calculate(net, 0, output);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].First, 2);
  EXPECT_EQ(maximum, 100);
  EXPECT_EQ(position, 100);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.last(), QStringLiteral("..OK"));
  EXPECT_EQ(quorrin::GraphicsFault(net), "");

  // The library's failure line becomes the import's error.
  net.AddBranch(1, 7);
  try {
    library.Calculate(net, 0, output);
    FAIL() << "a failed layout passed";
  } catch (const ENetImport &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("refers to busbar 7"))) << e.Message().toStdString();
  }
}

TEST(CoordCalculatorLibrary, TakesAtMostTheRoomItGives) {
  TCoordCalculatorLibrary library(QStringLiteral("libkavrooverfullpairs.so"));
  quorrin::TNetworkLists net = twoIslands();
  const std::vector<quorrin::TBusbarPair> pairs = library.Calculate(net, 0, SilentImportOutput());
  ASSERT_EQ(pairs.size(), size_t(quorrin::MaxBusbarPairs));
  EXPECT_EQ(pairs.back().First, quorrin::MaxBusbarPairs - 1);
}
