#pragma once

#include "network/core/DiagramCollections.h"
#include "network/core/HotspotCollection.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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
  bool FHasRecords = false;
  std::vector<TDrawElementRec> FRecords;
  std::vector<TElementHeaderRec> FHeaderCopy;
  THotspotCollection FHotspotCopy;
  TProtLinkColl FLinkCopy;
  QPoint FExtent;
};

// The places of the drawn records an edit moves (symbol, identifier, result labels, line
// points) and their changed flags, each kept before its first change and put back when the
// edit stops part way: a block's move keeps those of what it reaches, without copying whole
// records. The records must stay in their collection until the backup goes.
class TPlacementBackup {
public:
  // Room for the records an edit expects to reach, each with a few line points: a block's
  // move keeps thousands, and growing the lists as it goes copies and faults them in again.
  explicit TPlacementBackup(size_t expected = 0);
  TPlacementBackup(const TPlacementBackup &) = delete;
  TPlacementBackup &operator=(const TPlacementBackup &) = delete;
  // Keeps the record's place as it is now; a record kept before keeps its first.
  void Keep(TDrawElementRec &rec);
  // The records kept, each once, with whether it had changes of its own when first kept.
  std::vector<std::pair<TDrawElementRec *, bool>> Kept() const;
  // Puts every kept record back where it was.
  void Restore();

private:
  struct TPlace {
    TDrawElementRec *Rec;
    int32_t SymbolX, SymbolY, IdX, IdY;
    std::array<int32_t, 3> ResX, ResY;
    size_t FirstPoint, PointCount;
    uint8_t Changed;
  };
  std::vector<TPlace> FKept;
  std::vector<QPoint> FPoints;
};
