#include "interchange/import/network/CoordCalculatorInterface.h"

#include "foundation/Utils.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/ImportLayoutNetwork.h"
#include "interchange/import/network/NetImpBranches.h"
#include "interchange/import/network/NetImport.h"
#include "office/foundation/DelimitedString.h"

TCoordCalculatorInterface::TCoordCalculatorInterface(const QString &inputFile, const QString &libFolder,
                                                     const QString &libName, const QString &libraryFile)
    : FInputFile(inputFile), FLibFolder(libFolder), FLibName(libName), FListSeparator(::ListSeparator()),
      FDecimalSeparator(::DecimalSeparator()), FLibrary(libraryFile) {}

TCoordCalculatorInterface::~TCoordCalculatorInterface() = default;

std::unique_ptr<TCoordCalculatorInterface> &TCoordCalculatorInterface::Current() {
  static std::unique_ptr<TCoordCalculatorInterface> calculator;
  return calculator;
}

void TCoordCalculatorInterface::CalculateLayout(TNetImport &import, const TLibImportOutput &output) {
  TImportLayoutNetwork network(import);
  AddJoiningCables(import, network, FLibrary.Calculate(network, 0, output));
}

void TCoordCalculatorInterface::CompleteLayout(TNetImport &import, const TLibImportOutput &output) {
  TImportLayoutNetwork network(import);
  FLibrary.Calculate(network, 1, output);
}

void AddJoiningCables(TNetImport &import, const TImportLayoutNetwork &network,
                      const std::vector<quorrin::TBusbarPair> &pairs) {
  const TNetImpElmColl_2 &cables = import.Kind(TNetImport::kCable);
  int seqNo = cables.Count() > 0 ? cables.Item(cables.Count() - 1)->SeqNo : 0;
  const auto busbar = [&network](int32_t index) {
    if (index < 0 || index >= network.BusbarCount())
      throw ENetImport(QStringLiteral("The coordinate calculator joined busbar %1, which the network does not have.")
                           .arg(index + 1));
    return network.BusbarRecord(index);
  };
  for (const quorrin::TBusbarPair &pair : pairs) {
    TNetImpElm_1 *first = busbar(pair.First);
    TNetImpElm_1 *second = busbar(pair.Second);
    auto cable = std::make_unique<TNetImpElm_Cable>(import.Context(), ++seqNo, 0, 3);
    cable->Busbar1.SetElement(first);
    cable->Busbar2.SetElement(second);
    cable->LinePoints->AddPoint(QPoint(1, 1));
    cable->LinePoints->AddPoint(QPoint(1, 1));
    import.AddElementToCollection(std::move(cable));
  }
}
