#pragma once

#include <cstdint>

// The coordinate calculator's one entry point and what crosses it, shared by the program and the
// library libquorrin.so. Only our own programs load the library, so the network is reached
// through a narrow C++ interface the caller implements over its import records; the library
// keeps nothing after the call returns.
//
// Busbars, branches, one-busbar elements and transformers are numbered from 0 in the caller's
// lists; a busbar reference is such a number. Coordinates are diagram units, every one the
// library writes above 0.

#define QUORRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace quorrin {

constexpr int32_t MaxBusbarPairs = 101;
constexpr int32_t MaxBranchSections = 50;
constexpr int32_t MaxWindings = 4;

struct TRect {
  int32_t Left;
  int32_t Top;
  int32_t Width;
  int32_t Height;
};

struct TPoint {
  int32_t X;
  int32_t Y;
};

// Lines, cables, series elements and bus sections: two busbars.
struct TBranch {
  int32_t Busbar1;
  int32_t Busbar2;
};

// Infeeds and generators are where the layout starts; machines and shunts hang below their busbar.
enum TOneBusKind : int32_t { kInfeed = 0, kGenerator = 1, kMachine = 2, kShunt = 3 };

struct TOneBus {
  int32_t Busbar;
  int32_t Kind;  // TOneBusKind
};

struct TTransformer {
  int32_t WindingCount;  // 2 to 4
  int32_t Busbars[MaxWindings];
};

struct TBusbarPair {
  int32_t First;
  int32_t Second;
};

// The network as the calculator sees it. The setters take points the call owns; the caller
// copies them.
class TLayoutNetwork {
public:
  virtual int32_t BusbarCount() const = 0;
  virtual const char *BusbarId(int32_t busbar) const = 0;
  virtual TRect BusbarRect(int32_t busbar) const = 0;
  virtual double BusbarKv(int32_t busbar) const = 0;
  virtual int32_t BranchCount() const = 0;
  virtual TBranch Branch(int32_t branch) const = 0;
  virtual int32_t OneBusCount() const = 0;
  virtual TOneBus OneBus(int32_t element) const = 0;
  virtual int32_t TransformerCount() const = 0;
  virtual TTransformer Transformer(int32_t transformer) const = 0;

  virtual void SetBusbarRect(int32_t busbar, const TRect &rect) = 0;
  // An orthogonal polyline of count points from the first busbar to the second; the symbol
  // sits on section symbolSection (from 1).
  virtual void SetBranchPoints(int32_t branch, const TPoint *points, int32_t count, int32_t symbolSection) = 0;
  // One section from the busbar down to the symbol at its far end.
  virtual void SetOneBusPoints(int32_t element, const TPoint *points, int32_t count, TPoint symbol) = 0;
  // The line from the first winding's busbar through the symbol to the second's; the line of
  // a third or fourth winding runs from its busbar to the symbol.
  virtual void SetTransformerPoints(int32_t transformer, const TPoint *points, int32_t count, int32_t symbolSection,
                                    TPoint symbol) = 0;
  virtual void SetWindingPoints(int32_t transformer, int32_t winding, const TPoint *points, int32_t count) = 0;

protected:
  ~TLayoutNetwork() = default;
};

// Where the calculator writes its lines and moves its bar; either function may be null.
struct TMemoSink {
  void *Context;
  void (*AddLine)(void *context, const char *line);
};

struct TProgressSink {
  void *Context;
  void (*SetPosition)(void *context, int32_t percent);
};

} // namespace quorrin

// Lays the network out. Mode 0 places every busbar and returns in count and pairs (room for
// MaxBusbarPairs) the busbar pairs that join each island beyond the main part to it; mode 1
// keeps every busbar that has a rectangle (width and height above 0) exactly and places the
// rest around them, leaving count 0. Every element's line points are set in both modes.
// Failures go to the memo and leave count at -1.
QUORRIN_EXPORT void CalculateCoordinates(const quorrin::TMemoSink *memo, const quorrin::TProgressSink *progress,
                                         quorrin::TLayoutNetwork *network, int32_t mode, int32_t *count,
                                         quorrin::TBusbarPair *pairs);

using TCalculateCoordinatesEntry = decltype(&CalculateCoordinates);
