#include "interchange/import/network/CoordCalculatorLibrary.h"

#include "foundation/qvDllLoader.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImpElm.h"

#include <algorithm>

TCoordCalculatorLibrary::TCoordCalculatorLibrary(const QString &fileName)
    : FLoader(std::make_unique<TqvDllLoader>(fileName)) {
  FCalculate = reinterpret_cast<TCalculateCoordinatesEntry>(FLoader->ProcAddress(QStringLiteral("CalculateCoordinates")));
  if (!FCalculate)
    throw EqvDllLoader(FLoader->DllPath() + fileName + QStringLiteral(": Error locating routine (CalculateCoordinates)"));
  FLoader->SetAllRoutinesLoaded(true);
}

TCoordCalculatorLibrary::~TCoordCalculatorLibrary() = default;

std::vector<quorrin::TBusbarPair> TCoordCalculatorLibrary::Calculate(quorrin::TLayoutNetwork &network, int mode,
                                                                     const TLibImportOutput &output) const {
  QString lastLine;
  struct TSinks {
    const TLibImportOutput &Output;
    QString &LastLine;
  } sinks{output, lastLine};
  const quorrin::TMemoSink memo{&sinks, [](void *context, const char *line) {
                                  auto &s = *static_cast<TSinks *>(context);
                                  s.LastLine = QString::fromUtf8(line);
                                  if (s.Output.AddLine)
                                    s.Output.AddLine(s.LastLine);
                                }};
  const quorrin::TProgressSink progress{&sinks, [](void *context, int32_t percent) {
                                          auto &s = *static_cast<TSinks *>(context);
                                          if (s.Output.SetPosition)
                                            s.Output.SetPosition(percent);
                                        }};
  if (output.SetMax)
    output.SetMax(100);
  std::vector<quorrin::TBusbarPair> pairs(quorrin::MaxBusbarPairs);
  int32_t count = -1;
  FCalculate(&memo, &progress, &network, mode, &count, pairs.data());
  if (count < 0)
    throw ENetImport(lastLine.isEmpty() ? QStringLiteral("The coordinate calculation failed.") : lastLine);
  pairs.resize(size_t(std::min<int32_t>(count, quorrin::MaxBusbarPairs)));
  return pairs;
}
