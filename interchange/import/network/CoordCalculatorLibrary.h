#pragma once

#include "engines/quorrin/Quorrin.h"

#include <QString>

#include <memory>
#include <vector>

class TqvDllLoader;
struct TLibImportOutput;

// The coordinate calculator library, loaded from the program folder by its absolute path and
// bound to its one entry; destroying the object unloads the library.
class TCoordCalculatorLibrary {
public:
  // Raises the loader's EqvDllLoader when the library or its entry is missing ("Cannot locate
  // Dll (" with the full path).
  explicit TCoordCalculatorLibrary(const QString &fileName = QStringLiteral("libquorrin.so"));
  ~TCoordCalculatorLibrary();
  TCoordCalculatorLibrary(const TCoordCalculatorLibrary &) = delete;
  TCoordCalculatorLibrary &operator=(const TCoordCalculatorLibrary &) = delete;

  // Lays the network out with the output's lines and bar. Returns the busbar pairs the caller
  // takes: at most MaxBusbarPairs whatever count the library gives. Raises ENetImport when the
  // library reports a failure.
  std::vector<quorrin::TBusbarPair> Calculate(quorrin::TLayoutNetwork &network, int mode,
                                              const TLibImportOutput &output) const;

private:
  std::unique_ptr<TqvDllLoader> FLoader;
  TCalculateCoordinatesEntry FCalculate = nullptr;
};
