#pragma once

#include "engines/quorrin/Quorrin.h"
#include "interchange/import/network/CoordCalculatorLibrary.h"

#include <QChar>
#include <QString>

#include <memory>
#include <vector>

class TImportLayoutNetwork;
class TNetImport;
struct TLibImportOutput;

// The automatic layout of a network imported without coordinates, from its first pass to its
// second: it keeps the input file, the destination library and the separators the file was
// read with, and the loaded calculator. The first pass lays the whole import out before it is
// written as the layout network; the second lays out a fresh import of the same file around
// the busbars the user arranged.
class TCoordCalculatorInterface {
public:
  // Loads the calculator library from the program folder; raises the loader's EqvDllLoader
  // when it or its entry is missing.
  TCoordCalculatorInterface(const QString &inputFile, const QString &libFolder, const QString &libName,
                            const QString &libraryFile = QStringLiteral("libquorrin.so"));
  ~TCoordCalculatorInterface();
  TCoordCalculatorInterface(const TCoordCalculatorInterface &) = delete;
  TCoordCalculatorInterface &operator=(const TCoordCalculatorInterface &) = delete;

  // The first pass: every element placed, then each island the calculator names joined to the
  // main part by a cable (AddJoiningCables). Raises ENetImport.
  void CalculateLayout(TNetImport &import, const TLibImportOutput &output);
  // The second pass's layout: busbars that have a rectangle keep it, everything else is
  // placed around them. Raises ENetImport.
  void CompleteLayout(TNetImport &import, const TLibImportOutput &output);

  const QString &InputFile() const { return FInputFile; }
  const QString &LibFolder() const { return FLibFolder; }
  const QString &LibName() const { return FLibName; }
  QChar ListSeparator() const { return FListSeparator; }
  QChar DecimalSeparator() const { return FDecimalSeparator; }

  // The calculator of the layout under way, or none; resetting it unloads the library.
  static std::unique_ptr<TCoordCalculatorInterface> &Current();

private:
  QString FInputFile;
  QString FLibFolder;
  QString FLibName;
  QChar FListSeparator;
  QChar FDecimalSeparator;
  TCoordCalculatorLibrary FLibrary;
};

// One cable per pair, numbered on from the import's last cable (from 1 when it has none), from
// the pair's first busbar to its second, drawn as one section at (1, 1); it has no identifier,
// description or key. Raises ENetImport for a pair that names a busbar the network does not
// have.
void AddJoiningCables(TNetImport &import, const TImportLayoutNetwork &network,
                      const std::vector<quorrin::TBusbarPair> &pairs);
