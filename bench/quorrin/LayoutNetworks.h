#pragma once

#include "engines/quorrin/Quorrin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

// A network held in plain lists, with the graphics the calculator writes: the stand-in for
// the import's records in the benchmark and the tests.
class TNetworkLists : public TLayoutNetwork {
public:
  struct TLine {
    std::vector<TPoint> Points;
    int32_t SymbolSection = 0;
    TPoint Symbol{0, 0};
  };

  int32_t AddBusbar(const std::string &id, double kv = 11.0, TRect rect = {0, 0, 0, 0});
  void AddBranch(int32_t busbar1, int32_t busbar2) { Branches.push_back(TBranch{busbar1, busbar2}); }
  void AddOneBus(int32_t busbar, TOneBusKind kind) { OneBuses.push_back(TOneBus{busbar, kind}); }
  void AddTransformer(int32_t hv, int32_t lv, int32_t tertiary = -1);
  // Forgets every rectangle and line, as a file without a drawing reads.
  void ClearGraphics();

  int32_t BusbarCount() const override { return int32_t(Ids.size()); }
  const char *BusbarId(int32_t busbar) const override { return Ids[size_t(busbar)].c_str(); }
  TRect BusbarRect(int32_t busbar) const override { return Rects[size_t(busbar)]; }
  double BusbarKv(int32_t busbar) const override { return Kvs[size_t(busbar)]; }
  int32_t BranchCount() const override { return int32_t(Branches.size()); }
  TBranch Branch(int32_t branch) const override { return Branches[size_t(branch)]; }
  int32_t OneBusCount() const override { return int32_t(OneBuses.size()); }
  TOneBus OneBus(int32_t element) const override { return OneBuses[size_t(element)]; }
  int32_t TransformerCount() const override { return int32_t(Transformers.size()); }
  TTransformer Transformer(int32_t transformer) const override { return Transformers[size_t(transformer)]; }

  void SetBusbarRect(int32_t busbar, const TRect &rect) override { Rects[size_t(busbar)] = rect; }
  void SetBranchPoints(int32_t branch, const TPoint *points, int32_t count, int32_t symbolSection) override;
  void SetOneBusPoints(int32_t element, const TPoint *points, int32_t count, TPoint symbol) override;
  void SetTransformerPoints(int32_t transformer, const TPoint *points, int32_t count, int32_t symbolSection,
                            TPoint symbol) override;
  void SetWindingPoints(int32_t transformer, int32_t winding, const TPoint *points, int32_t count) override;

  std::vector<std::string> Ids;
  std::vector<double> Kvs;
  std::vector<TRect> Rects;
  std::vector<TBranch> Branches;
  std::vector<TOneBus> OneBuses;
  std::vector<TTransformer> Transformers;
  std::vector<TLine> BranchLines;
  std::vector<TLine> OneBusLines;
  std::vector<TLine> TransformerLines;
  std::vector<TLine> ThirdWindingLines;
};

enum class TNetworkShape { Radial, Meshed, Islands };

// A generated network of about busbars busbars: a tree fed at its root (radial), the tree with
// a branch for every fourth busbar across it (meshed), or trees of about 13 busbars of which
// every third has no source (islands); lines, cables, two- and three-winding transformers, machines and shunts.
TNetworkLists GenerateNetwork(TNetworkShape shape, int32_t busbars);

// Busbar pairs whose rectangles share an area, counted with a sweep over the left edges.
int64_t CountOverlappingBusbars(const std::vector<TRect> &rects);

// Why the graphics would fail the import's check (a line without sections, more than the
// sections allowed, a co-ordinate not above 0, a symbol section outside the line, a line that
// is not orthogonal, an end off its busbar), or empty.
std::string GraphicsFault(const TNetworkLists &network);

// The plain way: the busbars in a square grid in list order, each branch one straight section.
void PlaceOnGrid(TNetworkLists &network);

} // namespace quorrin
