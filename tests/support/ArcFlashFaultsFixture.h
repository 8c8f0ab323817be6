#pragma once

#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/CatalogueFixture.h"

#include <memory>

// A fault list at 50 Hz with a 5 J/cm² boundary, the shipped arc-flash texts and catalogue; faults are
// added with their three protection outcomes and calculated, as a stored study's are loaded.
class ArcFlashFaultsTest : public ArcFlashMessagesTest {
protected:
  struct TOutcome {
    bool Cleared = true;
    double Seconds = 0.1;
    double KA = 20;
  };
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    InstallShippedMessages();
    WriteInstalledCatalogue(Root(), QString::fromUtf8(sourcepaths::MessagesTxt()));
    List = std::make_unique<TArcFlashFaultColl>();
    List->SetNetworkFrequency(50);
    List->SetBoundaryEnergyJoules(5.0);
  }
  void TearDown() override {
    List.reset();
    FreeMessageTable();
    ArcFlashMessagesTest::TearDown();
  }
  // A solidly grounded switchgear location (equipment type 2, moveable limited approach).
  TArcFlashFault &AddFault(const QString &id, double kV, double gap, double distance, TOutcome bolted, TOutcome arcing,
                           TOutcome reduced, int equipmentType = 2) {
    auto fault = std::make_unique<TArcFlashFault>(*List);
    fault->SetParameters(id, QStringLiteral("Location ") + id, equipmentType, 0, kV, gap, distance);
    fault->SetGrounding(0);
    TArcFlashProtResult results[3];
    const TOutcome outcomes[3] = {bolted, arcing, reduced};
    for (int k = 0; k < 3; ++k)
      fault->SetProtResult(results[k], outcomes[k].Cleared, false, outcomes[k].Seconds, outcomes[k].KA, false);
    fault->ApplyResults(results[0], results[1], results[2]);
    TArcFlashFault *kept = fault.get();
    List->Insert(std::move(fault));
    return *kept;
  }
  // The first worked case: 0.48 kV switchgear, 32 mm, 610 mm, 20 kA arcing for 0.1 s
  // (18.63 J/cm² at the working distance, boundary 1489.96 mm).
  TArcFlashFault &AddLowVoltageFault(const QString &id = QStringLiteral("SWGR-1")) {
    return AddFault(id, 0.48, 32, 610, {true, 0.1, 30}, {true, 0.1, 20}, {true, 0.1, 17});
  }
  std::unique_ptr<TArcFlashFaultColl> List;
};
