#pragma once

// The generated diagram of the diagram benchmarks: 20,000 elements (10,000 busbars in rows of
// 100 and the 10,000 three-segment lines between them), drawn by the program's own element
// handlers from the installation's symbol table, which the build writes beside the programs.
#include "foundation/ElementTypes.h"
#include "foundation/KavroFolders.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/DrawingWalks.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

inline constexpr int Busbars = 10000;
inline constexpr int BusbarsPerRow = 100;
inline const QSize Client(1280, 800);

inline QPoint BusbarAt(int seq) { return {200 * ((seq - 1) % BusbarsPerRow), 300 * ((seq - 1) / BusbarsPerRow)}; }

// The generated diagram in memory, as a load leaves it: drawn records, one window's headers
// and hot spots.
struct TGeneratedDiagram {
  TNetwork Network{1, 12};
  THeaderCollection Headers;
  THotspotCollection Hotspots;
  TProtLinkColl Links;

  TGeneratedDiagram() {
    Network.DrawRecords = std::make_unique<TDrawRecordCollection>();
    Network.ViewingOptions = std::make_unique<TViewingOptions>();
    Network.Loaded = true;
    for (int seq = 1; seq <= Busbars; ++seq) {
      const QPoint at = BusbarAt(seq);
      Add(tcBusbar, seq, at, {at, at + QPoint(120, 0)});
    }
    for (int seq = 1; seq <= Busbars; ++seq) {
      const QPoint from = BusbarAt(seq) + QPoint(60, 0), end = BusbarAt(seq % Busbars + 1) + QPoint(40, 0);
      const int middle = (from.y() + end.y()) / 2 + 20;
      Add(tcLine, seq, {}, {from, {from.x(), middle}, {end.x(), middle}, end});
    }
  }
  TNetworkDrawing Drawing() const { return {*Network.DrawRecords, *Network.ViewingOptions, nullptr}; }
  QPoint Extent() const { return Network.Extent; }

private:
  void Add(int32_t tc, int32_t seq, QPoint symbol, const std::vector<QPoint> &points) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->SymbolX = symbol.x();
    rec->SymbolY = symbol.y();
    rec->Name = QStringLiteral("E%1").arg(seq);
    rec->LineSections = int(points.size()) - 1;
    rec->PointList = TPointList{};
    for (size_t k = 0; k < points.size(); ++k)
      (*rec->PointList)[k] = points[k];
    if (tc == tcBusbar) {
      rec->Width = 120;
      rec->Height = 4;
    }
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tc;
    header->SeqNo = seq;
    TElement &handler = *ElementHandler(tc);
    handler.RefreshHotspots(*rec, *header, Hotspots);
    const QRect bounds = handler.GetBoundingRect(*rec);
    Network.Extent = {std::max(Network.Extent.x(), bounds.right() + 1), std::max(Network.Extent.y(), bounds.bottom() + 1)};
    Network.DrawRecords->Insert(std::move(rec));
    Headers.Insert(std::move(header));
  }
};

inline TGeneratedDiagram &Diagram() {
  static QTemporaryDir working;
  static TGeneratedDiagram *diagram = [] {
    TSession::Default().AddAlias(QString(ConfigDBAlias), QCoreApplication::applicationDirPath() + "/../data/Configuration");
    TSession::Default().AddAlias(QString(WorkingDBAlias), working.path());
    TDatabase(working.path()).CreateTable(WorkingTableName(TNetworkTableKind::NT, 12), WorkingTableSchema(TNetworkTableKind::NT));
    InitElements();
    return new TGeneratedDiagram;
  }();
  return *diagram;
}


// The wall time of some work in milliseconds, for the plain ways beside the benchmarks.
template <typename TWork> double WallMs(TWork work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
