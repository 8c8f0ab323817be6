#pragma once

#include "foundation/MessageTable.h"
#include "library/core/LibraryTables.h"
#include "netdb/WorkingSet.h"
#include "network/core/HitCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "protection/models/core/PgGraph.h"
#include "protection/studies/grading/PGCurves.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/GradingLibrary.h"
#include "tests/support/MsNetDeviceFixture.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/WorkingTablesFixture.h"

#include <memory>
#include <vector>

// The grading elements in network 12, data state 3 of the working tables, with the
// installation's catalogue and the library's data in a table of the working folder.
class GradingWindowTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    WriteInstalledCatalogue(Root(), QString::fromUtf8(sourcepaths::MessagesTxt()));
    FSettings = std::make_unique<TInstalledGraphSettings>();
    // A running program knows its data version from its configuration; graphs are saved with it.
    FSavedVersion = CurrentDataVersion();
    SetCurrentDataVersion(14);
    const QString nt = WorkingTableName(TNetworkTableKind::NT, Net);
    AddRow(nt, {{"NETID", Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Grading Net"}});
    AddRow(nt, {{"NETID", Net}, {"STATEID", State}, {"RECTYPE", 2}, {"NAME", "Base"}});
    AddGradingElements([this](int tc, int seq, const QString &name, const TValues &values) {
      AddElement(tc, seq, name, values);
    });
    const TDatabase db(Folder());
    db.CreateTable("Lib_LD.DB", LibraryDataTableSchema());
    WriteGradingLibrary(db, "Lib_LD.DB");
    Elements = std::make_unique<TTable>(db, WorkingTableName(TNetworkTableKind::ED, Net, State));
    Elements->Open();
    Library = std::make_unique<TTable>(db, "Lib_LD.DB");
    Library->Open();
  }
  void TearDown() override {
    Elements.reset();
    Library.reset();
    FSettings.reset();
    SetCurrentDataVersion(FSavedVersion);
    FreeMessageTable();
    WorkingTablesTest::TearDown();
  }

  // The single-stage devices of those sequence numbers, in order.
  static std::unique_ptr<TPGDeviceColl> Devices(const std::vector<int> &seqNos) {
    auto devices = std::make_unique<TPGDeviceColl>();
    for (int seqNo : seqNos)
      devices->AddDevice(pgdkSingleStage, tcProtectionDevice, seqNo);
    return devices;
  }
  static std::unique_ptr<THitCollection> Hits(const std::vector<int> &seqNos) {
    auto hits = std::make_unique<THitCollection>(int(seqNos.size()));
    for (size_t i = 0; i < seqNos.size(); ++i)
      hits->AddHit(tcProtectionDevice, seqNos[i], 0, 0);
    return hits;
  }
  // The window loaded and initialised in the mode on the devices, at the reference voltage.
  std::unique_ptr<TPGCurvesForm> OpenWindow(int mode, const std::vector<int> &seqNos, double kV = 11,
                                            const TpgSettingsBlock &settings = {}) {
    auto form = std::make_unique<TPGCurvesForm>();
    form->resize(900, 600);
    if (!form->LoadWindow(Elements.get(), Library.get(), Net, State, mode, nullptr))
      return nullptr;
    const auto hits = Hits(seqNos);
    if (!form->Init(settings, *Devices(seqNos), nullptr, nullptr, hits.get(), kV))
      return nullptr;
    return form;
  }
  // An opening of the window on the devices at 11 kV; the fixture keeps the lists it names.
  TpgGraphOpening Opening(const std::vector<int> &seqNos) {
    FOpeningHits = Hits(seqNos);
    FOpeningDevices = Devices(seqNos);
    TpgGraphOpening opening;
    opening.NetworkId = Net;
    opening.StateId = State;
    opening.Library1 = Library.get();
    opening.ElementTable = Elements.get();
    opening.Chosen = FOpeningHits.get();
    opening.Devices = FOpeningDevices.get();
    opening.ReferencekV = 11;
    return opening;
  }
  double ElementReal(int seqNo, int n) {
    TTable table(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    table.Open();
    table.Locate("TYPECODE;SEQNO", {tcProtectionDevice, seqNo});
    return table.FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat();
  }
  int ElementInt(int seqNo, const char *field) {
    TTable table(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    table.Open();
    table.Locate("TYPECODE;SEQNO", {tcProtectionDevice, seqNo});
    return table.FieldByName(QLatin1String(field)).AsInteger();
  }

  std::unique_ptr<TTable> Elements;
  std::unique_ptr<TTable> Library;

private:
  std::unique_ptr<TInstalledGraphSettings> FSettings;
  std::unique_ptr<THitCollection> FOpeningHits;
  std::unique_ptr<TPGDeviceColl> FOpeningDevices;
  double FSavedVersion = 0;
};
