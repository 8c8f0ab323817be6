#pragma once

#include "blox/core/Rect.h"
#include "blox/model/qvBaseSortedColl.h"

#include <QString>

#include <array>

class QPainter;

// A free child slot of a point.
constexpr int NoChildConnection = -606060;
constexpr int MaxChildrenPerPoint = 3;

// A point of a connection: its start, a bend, a node where child connections start, or its
// end.
class TConnPoint {
public:
  int Index = 0;
  bool Marked = false;
  int X = 0;
  int Y = 0;
  // Sequence numbers of the child connections that start here.
  std::array<int, MaxChildrenPerPoint> Children{NoChildConnection, NoChildConnection, NoChildConnection};

  TConnPoint() = default;
  TConnPoint(int AX, int AY) : X(AX), Y(AY) {}
  // Copies all but the mark.
  void Assign(const TConnPoint &AOther);
  void PointText(QString &AText) const;
  void DrawMarker(TIntPoint AOrigin, QPainter &ACanvas, double AScale) const;
  void MoveBy(TIntPoint ADelta, double AScale);
};

// The points of one connection in the order of their Index.
class TConnPointColl : public TqvBaseSortedColl<TConnPoint> {
public:
  TConnPointColl();
  std::unique_ptr<TConnPoint> CloneItem(const TConnPoint &AItem) const override;
  bool ItemsDiffer(const TConnPoint &A, const TConnPoint &B) const override;

  // The last point when it is already at (X, Y), else a new last point.
  TConnPoint *AddPoint(int X, int Y);
  TConnPoint *GetPoint(int I) const { return At(I); }
  // Numbers the points 0 up in their present order; marks are cleared.
  void Renumber();
  void DeletePoint(int I);
  // A new point right after the point at position I, all renumbered.
  void InsertPointAfter(int X, int Y, int I);

private:
  void Rebuild(std::vector<TConnPoint> APoints);
};
