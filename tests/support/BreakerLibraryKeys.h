#pragma once

#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CbLibData.h"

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
