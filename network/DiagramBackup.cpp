#include "network/DiagramBackup.h"

#include "network/Network.h"

namespace {

template <class TRecord> void CopyBackupRecords(const TMySortedCollection<TRecord> &from, TMySortedCollection<TRecord> &to) {
  to.Clear();
  from.Walk([&](TRecord &rec) { to.Insert(std::make_unique<TRecord>(rec)); }, true);
}

} // namespace

TDiagramBackup::TDiagramBackup(TNetwork &network, THeaderCollection &headers, THotspotCollection &hotspots,
                               TProtLinkColl &links)
    : FNetwork(network), FHeaders(headers), FHotspots(hotspots), FLinks(links), FHotspotCopy(hotspots),
      FLinkCopy(links), FExtent(network.Extent) {
  if (network.DrawRecords) {
    FRecords = std::make_unique<TDrawRecordCollection>();
    CopyBackupRecords(*network.DrawRecords, *FRecords);
  }
  CopyBackupRecords(headers, FHeaderCopy);
}

TDiagramBackup::~TDiagramBackup() = default;

void TDiagramBackup::Restore() {
  if (FRecords && FNetwork.DrawRecords)
    CopyBackupRecords(*FRecords, *FNetwork.DrawRecords);
  CopyBackupRecords(FHeaderCopy, FHeaders);
  FHotspots = FHotspotCopy;
  FLinks = FLinkCopy;
  FNetwork.Extent = FExtent;
}
