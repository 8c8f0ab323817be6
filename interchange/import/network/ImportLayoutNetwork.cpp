#include "interchange/import/network/ImportLayoutNetwork.h"

#include "interchange/import/network/NetImpBranches.h"
#include "interchange/import/network/NetImpMachines.h"
#include "interchange/import/network/NetImpTransformers.h"
#include "interchange/import/network/NetImport.h"
#include "network/TrWinding.h"

namespace {

std::vector<QPoint> ToQPoints(const quorrin::TPoint *points, int32_t count) {
  std::vector<QPoint> result;
  result.reserve(size_t(std::max(0, count)));
  for (int32_t i = 0; i < count; ++i)
    result.emplace_back(points[i].X, points[i].Y);
  return result;
}

// How far a winding's line leaves its connection point before it turns.
constexpr int WindingStub = 6;

} // namespace

TImportLayoutNetwork::TImportLayoutNetwork(TNetImport &import) {
  const TNetImpElmColl_2 &busbars = import.Kind(TNetImport::kBusbar);
  for (int i = 0; i < busbars.Count(); ++i)
    if (auto *busbar = dynamic_cast<TNetImpElm_Busbar *>(busbars.Item(i))) {
      FIndex.emplace(busbar, int32_t(FBusbars.size()));
      FBusbars.push_back(busbar);
      FIds.push_back(busbar->GetID().toStdString());
    }
  for (const TNetImport::TKind kind :
       {TNetImport::kLine, TNetImport::kCable, TNetImport::kSeries, TNetImport::kBusSection}) {
    const TNetImpElmColl_2 &records = import.Kind(kind);
    for (int i = 0; i < records.Count(); ++i) {
      TNetImpElm_1 *record = records.Item(i);
      const TNetImpBusbar *second = nullptr;
      if (const auto *branch = dynamic_cast<const TNetImpElm_1_1_2 *>(record))
        second = &branch->Busbar2;
      else if (const auto *section = dynamic_cast<const TNetImpElm_BusSection *>(record))
        second = &section->Busbar2;
      const int32_t a = IndexOf(record->Busbar1.Busbar());
      const int32_t b = second ? IndexOf(second->Busbar()) : -1;
      if (a >= 0 && b >= 0 && record->LinePoints)
        FBranches.push_back({record, quorrin::TBranch{a, b}});
    }
  }
  const std::pair<TNetImport::TKind, quorrin::TOneBusKind> oneBusKinds[] = {{TNetImport::kGrid, quorrin::kInfeed},
                                                                            {TNetImport::kSync, quorrin::kGenerator},
                                                                            {TNetImport::kInd, quorrin::kMachine},
                                                                            {TNetImport::kShunt, quorrin::kShunt}};
  for (const auto &[kind, oneBusKind] : oneBusKinds) {
    const TNetImpElmColl_2 &records = import.Kind(kind);
    for (int i = 0; i < records.Count(); ++i) {
      TNetImpElm_1 *record = records.Item(i);
      const int32_t a = IndexOf(record->Busbar1.Busbar());
      if (a >= 0 && record->LinePoints)
        FOneBuses.push_back({record, quorrin::TOneBus{a, oneBusKind}});
    }
  }
  const TNetImpElmColl_2 &transformers = import.Kind(TNetImport::kTx);
  for (int i = 0; i < transformers.Count(); ++i) {
    auto *record = dynamic_cast<TNetImpElm_Tx *>(transformers.Item(i));
    if (!record || record->Windings.Count() < 2 || record->Windings.Count() > quorrin::MaxWindings)
      continue;
    TTxEntry entry;
    entry.Record = record;
    entry.Windings.WindingCount = record->Windings.Count();
    bool resolved = true;
    for (int w = 0; w < record->Windings.Count(); ++w) {
      entry.Windings.Busbars[w] = IndexOf(record->Winding(w)->Busbar1.Busbar());
      resolved = resolved && entry.Windings.Busbars[w] >= 0;
    }
    if (resolved)
      FTransformers.push_back(entry);
  }
}

int32_t TImportLayoutNetwork::IndexOf(const TNetImpElm_1 *busbar) const {
  const auto found = FIndex.find(busbar);
  return found == FIndex.end() ? -1 : found->second;
}

const char *TImportLayoutNetwork::BusbarId(int32_t busbar) const { return FIds.at(size_t(busbar)).c_str(); }

quorrin::TRect TImportLayoutNetwork::BusbarRect(int32_t busbar) const {
  const TNetImpElm_Busbar &b = *FBusbars.at(size_t(busbar));
  return quorrin::TRect{b.X, b.Y, b.Width, b.Height};
}

double TImportLayoutNetwork::BusbarKv(int32_t busbar) const { return FBusbars.at(size_t(busbar))->KV; }

quorrin::TBranch TImportLayoutNetwork::Branch(int32_t branch) const { return FBranches.at(size_t(branch)).second; }

quorrin::TOneBus TImportLayoutNetwork::OneBus(int32_t element) const { return FOneBuses.at(size_t(element)).second; }

quorrin::TTransformer TImportLayoutNetwork::Transformer(int32_t transformer) const {
  return FTransformers.at(size_t(transformer)).Windings;
}

void TImportLayoutNetwork::SetBusbarRect(int32_t busbar, const quorrin::TRect &rect) {
  TNetImpElm_Busbar &b = *FBusbars.at(size_t(busbar));
  b.X = rect.Left;
  b.Y = rect.Top;
  b.Width = rect.Width;
  b.Height = rect.Height;
  b.IDX = -1;
  b.IDY = rect.Top;
}

void TImportLayoutNetwork::SetBranchPoints(int32_t branch, const quorrin::TPoint *points, int32_t count,
                                           int32_t symbolSection) {
  FBranches.at(size_t(branch)).first->LinePoints->SetPoints(ToQPoints(points, count), symbolSection);
}

void TImportLayoutNetwork::SetOneBusPoints(int32_t element, const quorrin::TPoint *points, int32_t count,
                                           quorrin::TPoint) {
  FOneBuses.at(size_t(element)).first->LinePoints->SetPoints(ToQPoints(points, count));
}

std::vector<QPoint> TImportLayoutNetwork::WindingLine(QPoint connection, QPoint side, QPoint busbarEnd) {
  const QPoint towards = busbarEnd - connection;
  const bool straight = side.x() == 0 ? towards.x() == 0 && towards.y() * side.y() > 0
                                      : towards.y() == 0 && towards.x() * side.x() > 0;
  if (straight)
    return {connection, busbarEnd};
  const QPoint out = connection + WindingStub * side;
  const QPoint turn = side.x() == 0 ? QPoint(busbarEnd.x(), out.y()) : QPoint(out.x(), busbarEnd.y());
  std::vector<QPoint> points{connection, out};
  for (const QPoint &p : {turn, busbarEnd})
    if (p != points.back())
      points.push_back(p);
  return points;
}

void TImportLayoutNetwork::DrawWinding(const TTxEntry &entry, int32_t winding) {
  const int n = entry.Windings.WindingCount;
  const int number = winding + 1;
  const QPoint side = TTrWinding::WindingSide(number, entry.Orientation);
  const QPoint connection = entry.Origin + TTrWinding::LayoutCentre(n, number, entry.Orientation) +
                            TTrWinding::ConnectionDistance * side;
  entry.Record->Winding(winding)->LinePoints->SetPoints(WindingLine(connection, side, entry.Ends[winding]));
}

void TImportLayoutNetwork::SetTransformerPoints(int32_t transformer, const quorrin::TPoint *points, int32_t count,
                                                int32_t, quorrin::TPoint symbol) {
  TTxEntry &entry = FTransformers.at(size_t(transformer));
  if (count < 2)
    return;
  entry.Ends[0] = QPoint(points[0].X, points[0].Y);
  entry.Ends[1] = QPoint(points[count - 1].X, points[count - 1].Y);
  entry.EndKnown[0] = entry.EndKnown[1] = true;
  // Winding 1 faces the side its busbar's end lies on.
  entry.Orientation = entry.Ends[0].y() <= symbol.Y ? 0 : 2;
  constexpr int half = TTrWinding::LayoutSize / 2;
  entry.Origin = QPoint(symbol.X - half, symbol.Y - half);
  entry.Placed = true;
  entry.Record->Orientation = entry.Orientation;
  entry.Record->PositionX = entry.Origin.x();
  entry.Record->PositionY = entry.Origin.y();
  for (int32_t w = 0; w < entry.Windings.WindingCount; ++w)
    if (entry.EndKnown[w])
      DrawWinding(entry, w);
}

void TImportLayoutNetwork::SetWindingPoints(int32_t transformer, int32_t winding, const quorrin::TPoint *points,
                                            int32_t count) {
  TTxEntry &entry = FTransformers.at(size_t(transformer));
  if (winding < 2 || winding >= entry.Windings.WindingCount || count < 1)
    return;
  entry.Ends[winding] = QPoint(points[0].X, points[0].Y);
  entry.EndKnown[winding] = true;
  if (entry.Placed)
    DrawWinding(entry, winding);
}
