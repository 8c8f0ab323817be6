// The layered layout: busbars in rows by their breadth-first distance from the infeeds and
// generators, ordered within each row by a bounded number of barycentre sweeps, rows wrapped
// so the diagram stays near square. Every step is linear in the network or a sort; nothing
// compares every busbar with every other.

#include "engines/quorrin/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace quorrin {

namespace {

struct TGraph {
  std::vector<int32_t> Start;  // busbar count + 1
  std::vector<int32_t> Next;
};

void checkBusbar(int32_t busbar, int32_t count, const char *what, int32_t index) {
  if (busbar < 0 || busbar >= count)
    throw std::invalid_argument(std::string(what) + " " + std::to_string(index + 1) + " refers to busbar " +
                                std::to_string(busbar) + ", which is not in the network");
}

// The busbar pairs that join the network: each branch and each winding with the first winding.
std::vector<std::pair<int32_t, int32_t>> links(const TLayoutNetwork &network) {
  const int32_t n = network.BusbarCount();
  std::vector<std::pair<int32_t, int32_t>> result;
  for (int32_t i = 0; i < network.BranchCount(); ++i) {
    const TBranch b = network.Branch(i);
    checkBusbar(b.Busbar1, n, "Branch", i);
    checkBusbar(b.Busbar2, n, "Branch", i);
    result.emplace_back(b.Busbar1, b.Busbar2);
  }
  for (int32_t i = 0; i < network.TransformerCount(); ++i) {
    const TTransformer t = network.Transformer(i);
    if (t.WindingCount < 2 || t.WindingCount > MaxWindings)
      throw std::invalid_argument("Transformer " + std::to_string(i + 1) + " has " +
                                  std::to_string(t.WindingCount) + " windings");
    for (int32_t w = 0; w < t.WindingCount; ++w)
      checkBusbar(t.Busbars[w], n, "Transformer", i);
    for (int32_t w = 1; w < t.WindingCount; ++w)
      result.emplace_back(t.Busbars[0], t.Busbars[w]);
  }
  return result;
}

TGraph buildGraph(int32_t n, const std::vector<std::pair<int32_t, int32_t>> &edges) {
  TGraph g;
  g.Start.assign(size_t(n) + 1, 0);
  for (const auto &e : edges) {
    ++g.Start[size_t(e.first) + 1];
    ++g.Start[size_t(e.second) + 1];
  }
  for (size_t i = 1; i < g.Start.size(); ++i)
    g.Start[i] += g.Start[i - 1];
  g.Next.resize(size_t(g.Start.back()));
  std::vector<int32_t> fill(g.Start.begin(), g.Start.end() - 1);
  for (const auto &e : edges) {
    g.Next[size_t(fill[size_t(e.first)]++)] = e.second;
    g.Next[size_t(fill[size_t(e.second)]++)] = e.first;
  }
  return g;
}

// Breadth-first from the seeds; busbars already given a distance are left alone.
void spread(const TGraph &g, std::vector<int32_t> &queue, std::vector<int32_t> &distance) {
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t b = queue[head];
    for (int32_t k = g.Start[size_t(b)]; k < g.Start[size_t(b) + 1]; ++k) {
      const int32_t o = g.Next[size_t(k)];
      if (distance[size_t(o)] < 0) {
        distance[size_t(o)] = distance[size_t(b)] + 1;
        queue.push_back(o);
      }
    }
  }
}

int32_t atLeastOne(int32_t v) { return std::max<int32_t>(1, v); }

TPoint pt(int32_t x, int32_t y) { return TPoint{atLeastOne(x), atLeastOne(y)}; }

// An orthogonal route from (xa, below a) to b, through a lane of the channel below the upper
// busbar; the points run from a to b.
std::vector<TPoint> route(const TRect &a, int32_t xa, const TRect &b, int32_t xb, int32_t lane,
                          const TLayoutMeasures &m) {
  const bool swapped = b.Top < a.Top;
  const TRect &upper = swapped ? b : a;
  const TRect &lower = swapped ? a : b;
  const int32_t xu = swapped ? xb : xa;
  const int32_t xl = swapped ? xa : xb;
  const int32_t upperBottom = upper.Top + upper.Height;
  const int32_t lowerBottom = lower.Top + lower.Height;
  const int32_t drop = m.ElementDrop + m.SymbolClearance + lane * m.LanePitch;
  std::vector<TPoint> points;
  int32_t cy = upperBottom + drop;
  if (cy < lower.Top) {
    if (xu == xl) {
      points = {pt(xu, upperBottom), pt(xl, lower.Top)};
    } else {
      points = {pt(xu, upperBottom), pt(xu, cy), pt(xl, cy), pt(xl, lower.Top)};
    }
  } else {
    cy = std::max(upperBottom, lowerBottom) + drop;
    points = {pt(xu, upperBottom), pt(xu, cy), pt(xl, cy), pt(xl, lowerBottom)};
  }
  if (swapped)
    std::reverse(points.begin(), points.end());
  return points;
}

int32_t symbolSection(const std::vector<TPoint> &points) { return points.size() > 2 ? 2 : 1; }

TPoint symbolOf(const std::vector<TPoint> &points) {
  const size_t s = size_t(symbolSection(points));
  return TPoint{(points[s - 1].X + points[s].X) / 2, (points[s - 1].Y + points[s].Y) / 2};
}

} // namespace

TLayoutResult Layout(TLayoutNetwork &network, int32_t mode, const TLayoutMeasures &m,
                     const std::function<void(int32_t)> &progress) {
  if (mode != 0 && mode != 1)
    throw std::invalid_argument("Unknown layout mode " + std::to_string(mode));
  const auto report = [&progress](int32_t percent) {
    if (progress)
      progress(percent);
  };
  TLayoutResult result;
  const int32_t n = network.BusbarCount();
  const std::vector<std::pair<int32_t, int32_t>> edges = links(network);
  const int32_t oneBusCount = network.OneBusCount();
  std::vector<TOneBus> oneBus(size_t(std::max(0, oneBusCount)));
  for (int32_t i = 0; i < oneBusCount; ++i) {
    oneBus[size_t(i)] = network.OneBus(i);
    checkBusbar(oneBus[size_t(i)].Busbar, n, "Element", i);
  }
  if (n <= 0) {
    report(100);
    return result;
  }
  const TGraph g = buildGraph(n, edges);
  report(10);

  // Islands, numbered in the order of their first busbar.
  std::vector<int32_t> island(size_t(n), -1);
  std::vector<int32_t> islandFirst;
  std::vector<int32_t> islandSize;
  {
    std::vector<int32_t> queue;
    for (int32_t s = 0; s < n; ++s) {
      if (island[size_t(s)] >= 0)
        continue;
      const int32_t id = int32_t(islandFirst.size());
      islandFirst.push_back(s);
      queue.assign(1, s);
      island[size_t(s)] = id;
      for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t b = queue[head];
        for (int32_t k = g.Start[size_t(b)]; k < g.Start[size_t(b) + 1]; ++k) {
          const int32_t o = g.Next[size_t(k)];
          if (island[size_t(o)] < 0) {
            island[size_t(o)] = id;
            queue.push_back(o);
          }
        }
      }
      islandSize.push_back(int32_t(queue.size()));
    }
  }

  // Rows: distance from the infeeds and generators; an island without either starts at its
  // first busbar.
  std::vector<int32_t> layer(size_t(n), -1);
  {
    std::vector<int32_t> queue;
    std::vector<int32_t> roots;
    for (const TOneBus &e : oneBus)
      if (e.Kind == kInfeed || e.Kind == kGenerator)
        roots.push_back(e.Busbar);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (int32_t r : roots) {
      layer[size_t(r)] = 0;
      queue.push_back(r);
    }
    spread(g, queue, layer);
    for (int32_t first : islandFirst) {
      if (layer[size_t(first)] >= 0)
        continue;
      layer[size_t(first)] = 0;
      queue.assign(1, first);
      spread(g, queue, layer);
    }
  }
  const int32_t rowCount = *std::max_element(layer.begin(), layer.end()) + 1;
  std::vector<std::vector<int32_t>> rows(static_cast<size_t>(rowCount));
  for (int32_t b = 0; b < n; ++b)
    rows[size_t(layer[size_t(b)])].push_back(b);
  std::vector<double> position(size_t(n), 0.0);
  const auto rank = [&](std::vector<int32_t> &row) {
    for (size_t i = 0; i < row.size(); ++i)
      position[size_t(row[i])] = double(i);
  };
  for (auto &row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [&island](int32_t x, int32_t y) { return island[size_t(x)] < island[size_t(y)]; });
    rank(row);
  }
  report(25);

  // Barycentre sweeps: each row ordered by the mean place of its neighbours in the row above
  // (going down) or below (going up); islands stay together, ties keep the order they had.
  struct TOrderKey {
    int32_t Island;
    double Key;
    double Position;
    int32_t Busbar;
    bool operator<(const TOrderKey &o) const {
      return std::tie(Island, Key, Position, Busbar) < std::tie(o.Island, o.Key, o.Position, o.Busbar);
    }
  };
  std::vector<TOrderKey> keys;
  const auto order = [&](int32_t r, int32_t towards) {
    std::vector<int32_t> &row = rows[size_t(r)];
    keys.clear();
    for (int32_t b : row) {
      double sum = 0.0;
      int32_t count = 0;
      for (int32_t k = g.Start[size_t(b)]; k < g.Start[size_t(b) + 1]; ++k) {
        const int32_t o = g.Next[size_t(k)];
        if (layer[size_t(o)] == towards) {
          sum += position[size_t(o)];
          ++count;
        }
      }
      const double at = position[size_t(b)];
      keys.push_back(TOrderKey{island[size_t(b)], count ? sum / count : at, at, b});
    }
    // Later sweeps mostly find a row in order already.
    if (!std::is_sorted(keys.begin(), keys.end()))
      std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size(); ++i)
      row[i] = keys[i].Busbar;
    rank(row);
  };
  for (int32_t sweep = 0; sweep < m.Sweeps; ++sweep) {
    for (int32_t r = 1; r < rowCount; ++r)
      order(r, r - 1);
    for (int32_t r = rowCount - 2; r >= 0; --r)
      order(r, r + 1);
  }
  report(50);

  // Widths from what each busbar carries, then the rows placed and wrapped near a square.
  std::vector<int32_t> carried(size_t(n), 0);
  for (const auto &e : edges) {
    ++carried[size_t(e.first)];
    ++carried[size_t(e.second)];
  }
  for (const TOneBus &e : oneBus)
    ++carried[size_t(e.Busbar)];
  std::vector<TRect> rect(static_cast<size_t>(n));
  double area = 0.0;
  int32_t widest = 0;
  const int32_t rowPitch = m.BusbarHeight + m.RowGap;
  for (int32_t b = 0; b < n; ++b) {
    const int64_t wanted = int64_t(carried[size_t(b)] + 1) * m.SlotPitch;
    rect[size_t(b)].Width = int32_t(std::min<int64_t>(std::max<int64_t>(m.MinBusbarWidth, wanted), 1 << 20));
    rect[size_t(b)].Height = m.BusbarHeight;
    widest = std::max(widest, rect[size_t(b)].Width);
    area += double(rect[size_t(b)].Width + m.BusbarGap) * rowPitch;
  }
  const int32_t lineWidth = std::max(widest, int32_t(std::sqrt(area)));
  int32_t y = m.Margin;
  for (const auto &row : rows) {
    int32_t x = m.Margin;
    for (int32_t b : row) {
      TRect &r = rect[size_t(b)];
      if (x > m.Margin && x + r.Width > m.Margin + lineWidth) {
        x = m.Margin;
        y += rowPitch;
      }
      r.Left = x;
      r.Top = y;
      x += r.Width + m.BusbarGap;
    }
    y += rowPitch;
  }

  // Mode 1: the busbars given a rectangle keep it; the others go below all of them in the
  // places they took among themselves.
  std::vector<char> fixed(size_t(n), 0);
  if (mode == 1) {
    int32_t fixedBottom = 0;
    for (int32_t b = 0; b < n; ++b) {
      const TRect given = network.BusbarRect(b);
      if (given.Width > 0 && given.Height > 0) {
        fixed[size_t(b)] = 1;
        rect[size_t(b)] = given;
        fixedBottom = std::max(fixedBottom, given.Top + given.Height);
      }
    }
    if (fixedBottom > 0)
      for (int32_t b = 0; b < n; ++b)
        if (!fixed[size_t(b)])
          rect[size_t(b)].Top += fixedBottom + m.RowGap;
  }
  for (int32_t b = 0; b < n; ++b)
    if (!fixed[size_t(b)])
      network.SetBusbarRect(b, rect[size_t(b)]);
  report(70);

  // Connection slots along each busbar: hanging elements first, then the branches and windings
  // by where their other end lies.
  struct TSlot {
    int32_t Busbar;
    int32_t Group;  // 0 hanging element, 1 branch or winding
    int32_t OtherX;
    int32_t Owner;  // element, branch end (2 i + end) or winding (3 t + w), offset by kind
    int32_t Kind;   // 0 element, 1 branch, 2 winding
  };
  const auto centreX = [&rect](int32_t b) { return rect[size_t(b)].Left + rect[size_t(b)].Width / 2; };
  std::vector<TSlot> slots;
  slots.reserve(edges.size() * 2 + oneBus.size());
  for (int32_t i = 0; i < oneBusCount; ++i)
    slots.push_back(TSlot{oneBus[size_t(i)].Busbar, 0, 0, i, 0});
  const int32_t branchCount = network.BranchCount();
  std::vector<TBranch> branches(size_t(std::max(0, branchCount)));
  for (int32_t i = 0; i < branchCount; ++i) {
    branches[size_t(i)] = network.Branch(i);
    const TBranch &b = branches[size_t(i)];
    slots.push_back(TSlot{b.Busbar1, 1, centreX(b.Busbar2), 2 * i, 1});
    slots.push_back(TSlot{b.Busbar2, 1, centreX(b.Busbar1), 2 * i + 1, 1});
  }
  const int32_t txCount = network.TransformerCount();
  std::vector<TTransformer> txs(size_t(std::max(0, txCount)));
  for (int32_t i = 0; i < txCount; ++i) {
    txs[size_t(i)] = network.Transformer(i);
    const TTransformer &t = txs[size_t(i)];
    for (int32_t w = 0; w < t.WindingCount; ++w)
      slots.push_back(TSlot{t.Busbars[w], 1, centreX(t.Busbars[w == 0 ? 1 : 0]), MaxWindings * i + w, 2});
  }
  // Grouped by busbar with a count, then each busbar's few slots sorted.
  {
    std::vector<int32_t> start(size_t(n) + 1, 0);
    for (const TSlot &slot : slots)
      ++start[size_t(slot.Busbar) + 1];
    for (size_t i = 1; i < start.size(); ++i)
      start[i] += start[i - 1];
    std::vector<TSlot> grouped(slots.size());
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (const TSlot &slot : slots)
      grouped[size_t(fill[size_t(slot.Busbar)]++)] = slot;
    for (int32_t b = 0; b < n; ++b)
      std::sort(grouped.begin() + start[size_t(b)], grouped.begin() + start[size_t(b) + 1],
                [](const TSlot &x, const TSlot &y) {
                  return std::tie(x.Group, x.OtherX, x.Kind, x.Owner) < std::tie(y.Group, y.OtherX, y.Kind, y.Owner);
                });
    slots.swap(grouped);
  }
  std::vector<int32_t> oneBusX(oneBus.size());
  std::vector<int32_t> branchX(branches.size() * 2);
  std::vector<int32_t> windingX(txs.size() * MaxWindings);
  for (size_t s = 0; s < slots.size();) {
    size_t e = s;
    while (e < slots.size() && slots[e].Busbar == slots[s].Busbar)
      ++e;
    const TRect &r = rect[size_t(slots[s].Busbar)];
    const int64_t count = int64_t(e - s);
    for (size_t j = s; j < e; ++j) {
      const int32_t x = r.Left + int32_t(int64_t(j - s + 1) * r.Width / (count + 1));
      const TSlot &slot = slots[j];
      if (slot.Kind == 0)
        oneBusX[size_t(slot.Owner)] = x;
      else if (slot.Kind == 1)
        branchX[size_t(slot.Owner)] = x;
      else
        windingX[size_t(slot.Owner)] = x;
    }
    s = e;
  }

  for (int32_t i = 0; i < oneBusCount; ++i) {
    const TRect &r = rect[size_t(oneBus[size_t(i)].Busbar)];
    const int32_t x = oneBusX[size_t(i)];
    const TPoint points[2] = {pt(x, r.Top + r.Height), pt(x, r.Top + r.Height + m.ElementDrop)};
    network.SetOneBusPoints(i, points, 2, points[1]);
  }
  for (int32_t i = 0; i < branchCount; ++i) {
    const TBranch &b = branches[size_t(i)];
    const std::vector<TPoint> points = route(rect[size_t(b.Busbar1)], branchX[size_t(2 * i)], rect[size_t(b.Busbar2)],
                                             branchX[size_t(2 * i + 1)], i % m.ChannelLanes, m);
    network.SetBranchPoints(i, points.data(), int32_t(points.size()), symbolSection(points));
  }
  for (int32_t i = 0; i < txCount; ++i) {
    const TTransformer &t = txs[size_t(i)];
    const size_t base = size_t(MaxWindings * i);
    const std::vector<TPoint> points = route(rect[size_t(t.Busbars[0])], windingX[base], rect[size_t(t.Busbars[1])],
                                             windingX[base + 1], (branchCount + i) % m.ChannelLanes, m);
    const TPoint symbol = symbolOf(points);
    network.SetTransformerPoints(i, points.data(), int32_t(points.size()), symbolSection(points), symbol);
    for (int32_t w = 2; w < t.WindingCount; ++w) {
      const TRect &r = rect[size_t(t.Busbars[w])];
      const int32_t x = windingX[base + size_t(w)];
      std::vector<TPoint> more = {pt(x, r.Top + r.Height), pt(x, symbol.Y)};
      if (x != symbol.X)
        more.push_back(pt(symbol.X, symbol.Y));
      network.SetWindingPoints(i, w, more.data(), int32_t(more.size()));
    }
  }
  report(90);

  // Mode 0: one pair per island beyond the main (largest) part, from the island's first busbar
  // to the nearest busbar of the main part.
  if (mode == 0 && islandFirst.size() > 1) {
    int32_t main = 0;
    for (int32_t c = 1; c < int32_t(islandSize.size()); ++c)
      if (islandSize[size_t(c)] > islandSize[size_t(main)])
        main = c;
    std::vector<int32_t> mainBusbars;
    for (int32_t b = 0; b < n; ++b)
      if (island[size_t(b)] == main)
        mainBusbars.push_back(b);
    const auto centre = [&rect](int32_t b, int64_t &cx, int64_t &cy) {
      cx = int64_t(rect[size_t(b)].Left) * 2 + rect[size_t(b)].Width;
      cy = int64_t(rect[size_t(b)].Top) * 2 + rect[size_t(b)].Height;
    };
    for (int32_t c = 0; c < int32_t(islandFirst.size()) && result.PairCount < MaxBusbarPairs; ++c) {
      if (c == main)
        continue;
      const int32_t from = islandFirst[size_t(c)];
      int64_t fx = 0, fy = 0;
      centre(from, fx, fy);
      int32_t best = mainBusbars.front();
      int64_t bestDistance = std::numeric_limits<int64_t>::max();
      for (int32_t b : mainBusbars) {
        int64_t bx = 0, by = 0;
        centre(b, bx, by);
        const int64_t d = (bx - fx) * (bx - fx) + (by - fy) * (by - fy);
        if (d < bestDistance) {
          bestDistance = d;
          best = b;
        }
      }
      result.Pairs[result.PairCount++] = TBusbarPair{from, best};
    }
  }
  report(100);
  return result;
}

} // namespace quorrin
