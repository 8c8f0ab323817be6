#pragma once

#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CbLibData.h"
#include "tests/support/MsNetDeviceFixture.h"

#include <QString>
#include <memory>
#include <vector>

// A library's key and data tables open for appending keys, and the writer that stamps them.
struct TLibraryKeyTables {
  TLibraryKeyTables(const TDatabase &library, const QString &name)
      : Keys(library, name + KeyTableSuffix), Data(library, name + DataTableSuffix) {
    Keys.Open();
    Data.Open();
    Writer.UserName = "tester";
  }
  TTable Keys, Data;
  TLibraryWriter Writer;
};

// One trip-unit combination of a breaker key: its phase and earth trip-unit keys and the
// sensor ratings it offers. Id 0 numbers it by its place in the breaker's list, from 1.
struct TBreakerCombination {
  QString Name, Description;
  int Phase = 0, Earth = 0;
  std::vector<double> Ratings;
  int Id = 0;
};

// Breaker keyId, version 1, of the kind (subclass): 11 kV, 630 A.
inline std::unique_ptr<TCbLibData> BreakerRecord(int keyId, const QString &name, int subclass = 1) {
  auto breaker = std::make_unique<TCbLibData>();
  breaker->KeyId = keyId;
  breaker->KeyVersion = 1;
  breaker->Name = name;
  breaker->SetSubClass(subclass);
  breaker->RatedVoltage = 11;
  breaker->RatedCurrent = 630;
  return breaker;
}

// Appends the breaker with the combinations as a key of the library.
inline void AppendBreakerKey(TLibraryKeyTables &library, TCbLibData &breaker,
                             const std::vector<TBreakerCombination> &combinations) {
  int place = 0;
  for (const TBreakerCombination &spec : combinations) {
    ++place;
    auto combination = std::make_unique<TCbTripUnit>();
    combination->SetName(spec.Name);
    combination->SetDescription(spec.Description);
    combination->Id = spec.Id ? spec.Id : place;
    combination->Phase.SetKeyId(spec.Phase);
    combination->Earth.SetKeyId(spec.Earth);
    for (double rating : spec.Ratings)
      combination->Ratings.AddValue(rating);
    breaker.TripUnits.AddCombination(std::move(combination));
  }
  library.Keys.Append();
  library.Data.Append();
  breaker.Save(library.Keys, library.Data, library.Writer);
}

// Appends the trip unit (or any multi-stage device) as key keyId, named "TU<keyId>" unless
// named, of the library.
inline void AppendTripUnitKey(TLibraryKeyTables &library, TMsDevice &unit, int keyId, const QString &name = QString()) {
  unit.DeviceName = name.isEmpty() ? QString("TU%1").arg(keyId) : name;
  unit.KeyId = keyId;
  unit.KeyVersion = 1;
  library.Keys.Append();
  unit.WriteToLibKeyTable("maker", library.Keys, QDate(2021, 3, 4), library.Writer);
  library.Data.Append();
  unit.WriteToLibDataTable(library.Data, library.Writer);
}

// A one-stage trip unit of the release type (subclass): an inverse stage whose current setting
// starts at the multiple.
inline std::unique_ptr<TMsDevice_TripUnit> MakeTripUnit(int subclass, float multiple = 1.0f) {
  TMsStageSpec stage{QStringLiteral("I>")};
  stage.CsMin = multiple;
  stage.CsDefault = multiple;
  stage.CsMax = 2.5f;
  auto unit = MakeLibraryDevice<TMsDevice_TripUnit>({stage});
  unit->SetSubclass(subclass);
  return unit;
}
