#include "bench/quorrin/LayoutNetworks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace quorrin {

int32_t TNetworkLists::AddBusbar(const std::string &id, double kv, TRect rect) {
  Ids.push_back(id);
  Kvs.push_back(kv);
  Rects.push_back(rect);
  return int32_t(Ids.size()) - 1;
}

void TNetworkLists::AddTransformer(int32_t hv, int32_t lv, int32_t tertiary) {
  TTransformer t{tertiary >= 0 ? 3 : 2, {hv, lv, tertiary >= 0 ? tertiary : 0}};
  Transformers.push_back(t);
}

void TNetworkLists::ClearGraphics() {
  std::fill(Rects.begin(), Rects.end(), TRect{0, 0, 0, 0});
  BranchLines.clear();
  OneBusLines.clear();
  TransformerLines.clear();
  ThirdWindingLines.clear();
}

namespace {

TNetworkLists::TLine &lineAt(std::vector<TNetworkLists::TLine> &lines, int32_t index) {
  if (lines.size() <= size_t(index))
    lines.resize(size_t(index) + 1);
  return lines[size_t(index)];
}

} // namespace

void TNetworkLists::SetBranchPoints(int32_t branch, const TPoint *points, int32_t count, int32_t symbolSection) {
  TLine &line = lineAt(BranchLines, branch);
  line.Points.assign(points, points + count);
  line.SymbolSection = symbolSection;
}

void TNetworkLists::SetOneBusPoints(int32_t element, const TPoint *points, int32_t count, TPoint symbol) {
  TLine &line = lineAt(OneBusLines, element);
  line.Points.assign(points, points + count);
  line.SymbolSection = count - 1;
  line.Symbol = symbol;
}

void TNetworkLists::SetTransformerPoints(int32_t transformer, const TPoint *points, int32_t count,
                                         int32_t symbolSection, TPoint symbol) {
  TLine &line = lineAt(TransformerLines, transformer);
  line.Points.assign(points, points + count);
  line.SymbolSection = symbolSection;
  line.Symbol = symbol;
}

void TNetworkLists::SetWindingPoints(int32_t transformer, int32_t winding, const TPoint *points, int32_t count) {
  if (winding != 2)
    return;
  TLine &line = lineAt(ThirdWindingLines, transformer);
  line.Points.assign(points, points + count);
  line.SymbolSection = count - 1;
}

namespace {

// A fixed sequence of pseudo-random numbers, the same on every machine.
struct TSequence {
  uint32_t State;
  uint32_t Next(uint32_t bound) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % bound;
  }
};

// A tree of count busbars from first, fed at its root when fed; elements by the busbar's number.
void addTree(TNetworkLists &net, int32_t first, int32_t count, bool fed, TSequence &random) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t b = first + i;
    if (i == 0) {
      if (fed)
        net.AddOneBus(b, kInfeed);
      continue;
    }
    const int32_t parent = first + int32_t(random.Next(uint32_t(i)));
    if (b % 10 == 0)
      net.AddTransformer(parent, b);
    else if (b % 47 == 0 && i > 1)
      net.AddTransformer(parent, b, parent == first ? b - 1 : first);
    else
      net.AddBranch(parent, b);
    if (b % 5 == 0)
      net.AddOneBus(b, b % 15 == 0 ? kGenerator : kMachine);
    if (b % 7 == 0)
      net.AddOneBus(b, kShunt);
  }
}

} // namespace

TNetworkLists GenerateNetwork(TNetworkShape shape, int32_t busbars) {
  TNetworkLists net;
  for (int32_t b = 0; b < busbars; ++b)
    net.AddBusbar("B" + std::to_string(b + 1), b % 10 == 0 ? 33.0 : 11.0);
  TSequence random{12345u};
  if (shape == TNetworkShape::Islands) {
    const int32_t islands = std::max<int32_t>(1, busbars / 13);
    int32_t first = 0;
    for (int32_t k = 0; k < islands; ++k) {
      const int32_t size = k == 0 ? busbars - (busbars / islands) * (islands - 1) : busbars / islands;
      addTree(net, first, size, k % 3 != 2, random);
      first += size;
    }
  } else {
    addTree(net, 0, busbars, true, random);
  }
  if (shape == TNetworkShape::Meshed)
    for (int32_t b = 4; b < busbars; b += 4)
      net.AddBranch(b, int32_t(random.Next(uint32_t(busbars))));
  return net;
}

int64_t CountOverlappingBusbars(const std::vector<TRect> &rects) {
  std::vector<int32_t> order(rects.size());
  int32_t tallest = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    order[i] = int32_t(i);
    tallest = std::max(tallest, rects[i].Height);
  }
  std::sort(order.begin(), order.end(), [&rects](int32_t a, int32_t b) { return rects[size_t(a)].Left < rects[size_t(b)].Left; });
  // The rectangles the sweep is inside, by their top; one whose right edge the sweep has passed
  // leaves when met.
  std::multiset<std::pair<int32_t, int32_t>> active;
  int64_t overlaps = 0;
  for (int32_t i : order) {
    const TRect &r = rects[size_t(i)];
    auto it = active.lower_bound({r.Top - tallest, std::numeric_limits<int32_t>::min()});
    while (it != active.end() && it->first < r.Top + r.Height) {
      const TRect &o = rects[size_t(it->second)];
      if (o.Left + o.Width <= r.Left) {
        it = active.erase(it);
        continue;
      }
      if (o.Top + o.Height > r.Top)
        ++overlaps;
      ++it;
    }
    active.insert({r.Top, i});
  }
  return overlaps;
}

namespace {

std::string lineFault(const TNetworkLists::TLine &line, int32_t maxSections) {
  const int32_t sections = int32_t(line.Points.size()) - 1;
  if (sections < 1)
    return "no line sections";
  if (sections > maxSections)
    return std::to_string(sections) + " line sections";
  for (size_t i = 0; i < line.Points.size(); ++i) {
    if (line.Points[i].X <= 0 || line.Points[i].Y <= 0)
      return "a co-ordinate not above 0";
    if (i > 0 && line.Points[i].X != line.Points[i - 1].X && line.Points[i].Y != line.Points[i - 1].Y)
      return "a section that is not orthogonal";
  }
  if (line.SymbolSection < 1 || line.SymbolSection > sections)
    return "the symbol off the line";
  return {};
}

bool onEdge(const TPoint &p, const TRect &r) {
  return p.X >= r.Left && p.X <= r.Left + r.Width && (p.Y == r.Top || p.Y == r.Top + r.Height);
}

} // namespace

std::string GraphicsFault(const TNetworkLists &net) {
  for (size_t b = 0; b < net.Rects.size(); ++b) {
    const TRect &r = net.Rects[b];
    if (r.Left <= 0 || r.Top <= 0 || r.Width <= 0 || r.Height <= 0)
      return "busbar " + net.Ids[b] + ": no rectangle above 0";
  }
  if (net.BranchLines.size() != net.Branches.size() || net.OneBusLines.size() != net.OneBuses.size() ||
      net.TransformerLines.size() != net.Transformers.size())
    return "elements without lines";
  for (size_t i = 0; i < net.Branches.size(); ++i) {
    const TNetworkLists::TLine &line = net.BranchLines[i];
    std::string fault = lineFault(line, MaxBranchSections);
    if (fault.empty() && (!onEdge(line.Points.front(), net.Rects[size_t(net.Branches[i].Busbar1)]) ||
                          !onEdge(line.Points.back(), net.Rects[size_t(net.Branches[i].Busbar2)])))
      fault = "an end off its busbar";
    if (!fault.empty())
      return "branch " + std::to_string(i + 1) + ": " + fault;
  }
  for (size_t i = 0; i < net.OneBuses.size(); ++i) {
    const TNetworkLists::TLine &line = net.OneBusLines[i];
    std::string fault = lineFault(line, 1);
    if (fault.empty() && !onEdge(line.Points.front(), net.Rects[size_t(net.OneBuses[i].Busbar)]))
      fault = "an end off its busbar";
    if (!fault.empty())
      return "element " + std::to_string(i + 1) + ": " + fault;
  }
  for (size_t i = 0; i < net.Transformers.size(); ++i) {
    const TTransformer &t = net.Transformers[i];
    const TNetworkLists::TLine &line = net.TransformerLines[i];
    std::string fault = lineFault(line, MaxBranchSections);
    if (fault.empty() && (!onEdge(line.Points.front(), net.Rects[size_t(t.Busbars[0])]) ||
                          !onEdge(line.Points.back(), net.Rects[size_t(t.Busbars[1])])))
      fault = "an end off its busbar";
    if (fault.empty() && t.WindingCount == 3) {
      if (net.ThirdWindingLines.size() <= i)
        fault = "no third winding line";
      else
        fault = lineFault(net.ThirdWindingLines[i], MaxBranchSections);
    }
    if (!fault.empty())
      return "transformer " + std::to_string(i + 1) + ": " + fault;
  }
  return {};
}

void PlaceOnGrid(TNetworkLists &net) {
  const int32_t n = net.BusbarCount();
  const int32_t side = std::max<int32_t>(1, int32_t(std::ceil(std::sqrt(double(n)))));
  for (int32_t b = 0; b < n; ++b)
    net.SetBusbarRect(b, TRect{40 + (b % side) * 200, 40 + (b / side) * 130, 120, 10});
  const auto centre = [&net](int32_t b) {
    const TRect &r = net.Rects[size_t(b)];
    return TPoint{r.Left + r.Width / 2, r.Top + r.Height / 2};
  };
  for (int32_t i = 0; i < net.BranchCount(); ++i) {
    const TPoint points[2] = {centre(net.Branches[size_t(i)].Busbar1), centre(net.Branches[size_t(i)].Busbar2)};
    net.SetBranchPoints(i, points, 2, 1);
  }
  for (int32_t i = 0; i < net.TransformerCount(); ++i) {
    const TPoint points[2] = {centre(net.Transformers[size_t(i)].Busbars[0]),
                              centre(net.Transformers[size_t(i)].Busbars[1])};
    net.SetTransformerPoints(i, points, 2, 1, points[0]);
  }
  for (int32_t i = 0; i < net.OneBusCount(); ++i) {
    const TPoint c = centre(net.OneBuses[size_t(i)].Busbar);
    const TPoint points[2] = {c, TPoint{c.X, c.Y + 40}};
    net.SetOneBusPoints(i, points, 2, points[1]);
  }
}

} // namespace quorrin
