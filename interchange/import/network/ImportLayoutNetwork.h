#pragma once

#include "engines/quorrin/Quorrin.h"

#include <QPoint>

#include <string>
#include <unordered_map>
#include <vector>

class TNetImport;
class TNetImpElm_1;
class TNetImpElm_Busbar;
class TNetImpElm_Tx;

// An import's records as the coordinate calculator sees them: its busbars in file order; lines,
// cables, series elements and bus sections as branches; infeeds, generators, induction
// machines and shunts on one busbar; transformers with their windings. What the calculator
// sets is written into the records' graphics. Elements whose busbars did not resolve are left
// out (data validation has refused them already).
class TImportLayoutNetwork final : public quorrin::TLayoutNetwork {
public:
  explicit TImportLayoutNetwork(TNetImport &import);

  int32_t BusbarCount() const override { return int32_t(FBusbars.size()); }
  const char *BusbarId(int32_t busbar) const override;
  quorrin::TRect BusbarRect(int32_t busbar) const override;
  double BusbarKv(int32_t busbar) const override;
  int32_t BranchCount() const override { return int32_t(FBranches.size()); }
  quorrin::TBranch Branch(int32_t branch) const override;
  int32_t OneBusCount() const override { return int32_t(FOneBuses.size()); }
  quorrin::TOneBus OneBus(int32_t element) const override;
  int32_t TransformerCount() const override { return int32_t(FTransformers.size()); }
  quorrin::TTransformer Transformer(int32_t transformer) const override;

  // A placed busbar's identifier label goes left of it (X -1, Y its top).
  void SetBusbarRect(int32_t busbar, const quorrin::TRect &rect) override;
  void SetBranchPoints(int32_t branch, const quorrin::TPoint *points, int32_t count, int32_t symbolSection) override;
  void SetOneBusPoints(int32_t element, const quorrin::TPoint *points, int32_t count, quorrin::TPoint symbol) override;
  // The transformer's windings are drawn around the symbol, upright with winding 1 towards its
  // busbar's side; each winding's line runs from its connection point to its busbar's end of
  // the calculator's line.
  void SetTransformerPoints(int32_t transformer, const quorrin::TPoint *points, int32_t count, int32_t symbolSection,
                            quorrin::TPoint symbol) override;
  void SetWindingPoints(int32_t transformer, int32_t winding, const quorrin::TPoint *points, int32_t count) override;

  TNetImpElm_Busbar *BusbarRecord(int32_t busbar) const { return FBusbars.at(size_t(busbar)); }

  // The line of a winding from its connection point, leaving it on the winding's side, to a
  // point on its busbar: at most three orthogonal sections.
  static std::vector<QPoint> WindingLine(QPoint connection, QPoint side, QPoint busbarEnd);

private:
  struct TTxEntry {
    TNetImpElm_Tx *Record = nullptr;
    quorrin::TTransformer Windings{};
    // Where each winding's line meets its busbar, once the calculator has said.
    QPoint Ends[quorrin::MaxWindings];
    bool EndKnown[quorrin::MaxWindings] = {};
    bool Placed = false;
    QPoint Origin;
    int Orientation = 0;
  };
  int32_t IndexOf(const TNetImpElm_1 *busbar) const;
  static void DrawWinding(const TTxEntry &entry, int32_t winding);

  std::vector<TNetImpElm_Busbar *> FBusbars;
  std::vector<std::string> FIds;
  std::unordered_map<const TNetImpElm_1 *, int32_t> FIndex;
  std::vector<std::pair<TNetImpElm_1 *, quorrin::TBranch>> FBranches;
  std::vector<std::pair<TNetImpElm_1 *, quorrin::TOneBus>> FOneBuses;
  std::vector<TTxEntry> FTransformers;
};
