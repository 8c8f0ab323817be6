#pragma once

#include "network/core/DiagramCollections.h"
#include "network/core/HotspotCollection.h"

#include <QPoint>

#include <memory>

class TNetwork;

// Copies of what a diagram holds in memory (the network's drawn records and extent, a window's
// headers, hotspots and protection links), taken before an edit that may stop part way and put
// back when it does, so that the diagram keeps matching the tables the failed edit left alone.
class TDiagramBackup {
public:
  TDiagramBackup(TNetwork &network, THeaderCollection &headers, THotspotCollection &hotspots, TProtLinkColl &links);
  TDiagramBackup(const TDiagramBackup &) = delete;
  TDiagramBackup &operator=(const TDiagramBackup &) = delete;
  ~TDiagramBackup();
  // Puts every collection back as it was; records held before are then freed.
  void Restore();

private:
  TNetwork &FNetwork;
  THeaderCollection &FHeaders;
  THotspotCollection &FHotspots;
  TProtLinkColl &FLinks;
  std::unique_ptr<TDrawRecordCollection> FRecords;
  THeaderCollection FHeaderCopy;
  THotspotCollection FHotspotCopy;
  TProtLinkColl FLinkCopy;
  QPoint FExtent;
};
