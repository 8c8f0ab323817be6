#pragma once

#include "studies/ResultsLoading.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TCbNetData;
class TLibDBTables;
class TMsNetDevice_TripUnit;
class TNetLibrary;
class TqvMessagesLookupList;
class TTable;
class TTwoWdgTransformerLibData;

// The element data labels: each element's own columns and values of the library record it
// points at, with the user-defined fields the network gives its kind. Library records are
// read once per key, however many elements use the key.
class TDataLoad : public TResultsLoad {
public:
  explicit TDataLoad(TResultsDiagram &window);
  ~TDataLoad() override;

  int GetStudyKind() const override { return 0; }
  // Also true when one of the kind's user-defined fields is chosen.
  bool IsResultSelected(int elementKind) const override;
  TResultColumnsRead LabelColumnsRead() const override;
  // Opens the libraries the network's row names. A library that cannot be opened ends the
  // loading quietly: the loader then shows nothing.
  bool OpenLibraries(const QString &networkTable, int networkId);

  // One data row of a library key.
  struct TLibRow {
    int RecNumber = 0;
    std::array<double, 31> Real{};
    std::array<int, 6> Int{};
  };
  // The data rows of one key in RecNumber order; empty when the key is not in the library.
  struct TLibRecord {
    std::vector<TLibRow> Rows;
    const TLibRow *First() const { return Rows.empty() ? nullptr : &Rows.front(); }
    // The row n places after the first by RecNumber; nullptr when the key has none.
    const TLibRow *Following(int n) const;
  };

protected:
  void Created() override;
  void LoadBusbarResults(const TResultRowFields &row) override;
  void LoadBusSectionResults(const TResultRowFields &row) override;
  void LoadSyncMachineResults(const TResultRowFields &row) override;
  void LoadInfeedResults(const TResultRowFields &row) override;
  void LoadBranchResults(const TResultRowFields &row) override;
  void LoadMotorResults(const TResultRowFields &row) override;
  void LoadSeriesElementResults(const TResultRowFields &row) override;
  void LoadShuntResults(const TResultRowFields &row) override;
  void LoadSwitchResults(const TResultRowFields &row) override;
  void LoadTapChangerResults(const TResultRowFields &row) override;
  void LoadTransformerResults(const TResultRowFields &row) override;
  void LoadWindTurbineResults(const TResultRowFields &row) override;

private:
  // Whether one of the user-defined fields of the kind is chosen.
  bool UserFieldSelected(int elementKind) const;
  void AddUserFieldLines(int elementKind, const TResultRowFields &row);
  void LoadClassicTransformer(const TResultRowFields &row, const TLibRecord &record);
  void LoadNameplateTransformer(const TResultRowFields &row, const TTwoWdgTransformerLibData &data);
  void LoadSwitchData(const TResultRowFields &row);
  void LoadCircuitBreakerData(const TResultRowFields &row);
  void AddTripUnitLine(int item, int tripUnit);
  // Name, element INTVAL1 and REALVAL1, then library reals as items from firstItem on.
  void AddLibraryItems(int elementKind, const TLibRow &library, int firstItem, std::initializer_list<int> columns);
  // The label of an element of two ends: the same lines at both.
  void SendBothEnds(int typeCode, int seqNo);
  // The key of library number and packed code, read on first use.
  const TLibRecord &LibraryRecord(int library, int32_t keyCode);
  const TLibRow *FirstLibraryRow(const TResultRowFields &row, int keyNumber);
  TLibDBTables *Library(int library);
  // The nameplate data of a transformer key; nullptr for a classic key.
  const TTwoWdgTransformerLibData *NameplateData(int library, int32_t keyCode);
  // The first point's y of the curve of a wind key; false when the key or the point is missing.
  bool WindSpeedOfKey(int library, int32_t keyCode, double &speed);

  bool FCircuitBreakerFlag = false;
  bool FNameplateFlag = false;
  std::unique_ptr<TqvMessagesLookupList> FEquipmentTypes;
  std::unique_ptr<TNetLibrary> FLibraries;
  std::unique_ptr<TCbNetData> FCbData;
  std::unique_ptr<TMsNetDevice_TripUnit> FTripUnit;
  std::unique_ptr<TTable> FElementTable;
  // Kinds with a user-defined field chosen, by kind (up to 143).
  std::array<bool, 144> FUserFieldKinds{};
  std::unordered_map<int64_t, TLibRecord> FRecords;
  std::unordered_map<int64_t, std::unique_ptr<TTwoWdgTransformerLibData>> FNameplates;
  std::unordered_map<int64_t, std::pair<bool, double>> FWindSpeeds;
};
