#include "network/DiagramBackup.h"

#include "network/Network.h"

#include <algorithm>

namespace {

// The records by value, in their order, in one block: a copy of each record of its own costs
// an allocation per record, and a backup is taken before every edit of a large diagram.
template <class TRecord> std::vector<TRecord> CopyOfRecords(const TMySortedCollection<TRecord> &from) {
  std::vector<TRecord> copy;
  copy.reserve(size_t(from.Count()));
  for (int i = 0; i < from.Count(); ++i)
    copy.push_back(*from.GetItem(i));
  return copy;
}

template <class TRecord> void PutRecordsBack(const std::vector<TRecord> &copy, TMySortedCollection<TRecord> &to) {
  to.Clear();
  for (const TRecord &rec : copy)
    to.Insert(std::make_unique<TRecord>(rec));
}

} // namespace

TDiagramBackup::TDiagramBackup(TNetwork &network, THeaderCollection &headers, THotspotCollection &hotspots,
                               TProtLinkColl &links)
    : FNetwork(network), FHeaders(headers), FHotspots(hotspots), FLinks(links), FHasRecords(network.DrawRecords != nullptr),
      FHeaderCopy(CopyOfRecords(headers)), FHotspotCopy(hotspots), FLinkCopy(links), FExtent(network.Extent) {
  if (network.DrawRecords)
    FRecords = CopyOfRecords(*network.DrawRecords);
}

TDiagramBackup::~TDiagramBackup() = default;

void TDiagramBackup::Restore() {
  if (FHasRecords && FNetwork.DrawRecords)
    PutRecordsBack(FRecords, *FNetwork.DrawRecords);
  PutRecordsBack(FHeaderCopy, FHeaders);
  FHotspots = FHotspotCopy;
  FLinks = FLinkCopy;
  FNetwork.Extent = FExtent;
}

TPlacementBackup::TPlacementBackup(size_t expected) {
  FKept.reserve(expected);
  FPoints.reserve(4 * expected);
}

void TPlacementBackup::Keep(TDrawElementRec &rec) {
  const size_t first = FPoints.size();
  if (rec.PointList) {
    const size_t count = std::min(size_t(std::max(rec.LineSections, 0)) + 1, rec.PointList->size());
    FPoints.insert(FPoints.end(), rec.PointList->begin(), rec.PointList->begin() + std::ptrdiff_t(count));
  }
  FKept.push_back({&rec, rec.SymbolX, rec.SymbolY, rec.IdX, rec.IdY, rec.ResX, rec.ResY, first, FPoints.size() - first,
                   rec.Changed});
}

std::vector<std::pair<TDrawElementRec *, bool>> TPlacementBackup::Kept() const {
  std::vector<std::pair<TDrawElementRec *, bool>> kept;
  kept.reserve(FKept.size());
  for (const TPlace &place : FKept)
    kept.emplace_back(place.Rec, place.Changed != 0);
  // The first place kept of each record says whether it had changes before.
  std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  kept.erase(std::unique(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first == b.first; }),
             kept.end());
  return kept;
}

void TPlacementBackup::Restore() {
  // Backwards, so that a record kept twice ends at its first place.
  for (auto place = FKept.rbegin(); place != FKept.rend(); ++place) {
    TDrawElementRec &rec = *place->Rec;
    rec.SymbolX = place->SymbolX;
    rec.SymbolY = place->SymbolY;
    rec.IdX = place->IdX;
    rec.IdY = place->IdY;
    rec.ResX = place->ResX;
    rec.ResY = place->ResY;
    if (rec.PointList)
      std::copy_n(FPoints.begin() + std::ptrdiff_t(place->FirstPoint), place->PointCount, rec.PointList->begin());
    rec.Changed = place->Changed;
  }
}
