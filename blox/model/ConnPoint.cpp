#include "blox/model/ConnPoint.h"

#include "blox/model/BloxOptions.h"

#include <QPainter>

namespace {

constexpr int MarkerHalfSize = 4;

int CompareIndex(const TConnPoint &A, const TConnPoint &B) { return A.Index < B.Index ? -1 : A.Index > B.Index; }

} // namespace

void TConnPoint::Assign(const TConnPoint &AOther) {
  X = AOther.X;
  Y = AOther.Y;
  Index = AOther.Index;
  Children = AOther.Children;
}

void TConnPoint::PointText(QString &AText) const { AText = QStringLiteral(",%1,%2").arg(X).arg(Y); }

void TConnPoint::DrawMarker(TIntPoint AOrigin, QPainter &ACanvas, double AScale) const {
  TIntRect box;
  scaleRect({X - AOrigin.x - MarkerHalfSize, Y - AOrigin.y - MarkerHalfSize, X - AOrigin.x + MarkerHalfSize,
             Y - AOrigin.y + MarkerHalfSize},
            box, AScale);
  ACanvas.setBrush(ColourToQColor(clLime));
  ACanvas.setPen(ColourToQColor(clBlack));
  ACanvas.drawRect(QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1)));
  ACanvas.setPen(ColourToQColor(BloxOptions().ConnectionColour));
}

void TConnPoint::MoveBy(TIntPoint ADelta, double AScale) {
  X += BloxRound(ADelta.x * AScale);
  Y += BloxRound(ADelta.y * AScale);
}

TConnPointColl::TConnPointColl() : TqvBaseSortedColl(CompareIndex) {}

std::unique_ptr<TConnPoint> TConnPointColl::CloneItem(const TConnPoint &AItem) const {
  auto point = std::make_unique<TConnPoint>();
  point->Assign(AItem);
  return point;
}

bool TConnPointColl::ItemsDiffer(const TConnPoint &A, const TConnPoint &B) const {
  return A.X != B.X || A.Y != B.Y || A.Index != B.Index || A.Children != B.Children;
}

TConnPoint *TConnPointColl::AddPoint(int X, int Y) {
  if (Count() > 0) {
    TConnPoint *last = At(Count() - 1);
    if (last->X == X && last->Y == Y)
      return last;
  }
  auto point = std::make_unique<TConnPoint>(X, Y);
  point->Index = Count();
  return Insert(std::move(point));
}

void TConnPointColl::Rebuild(std::vector<TConnPoint> APoints) {
  Clear();
  for (size_t i = 0; i < APoints.size(); ++i) {
    auto point = CloneItem(APoints[i]);
    point->Index = int(i);
    Insert(std::move(point));
  }
}

void TConnPointColl::Renumber() {
  std::vector<TConnPoint> points;
  for (const auto &p : *this)
    points.push_back(*p);
  Rebuild(std::move(points));
}

void TConnPointColl::DeletePoint(int I) {
  if (!IndexValid(I))
    return;
  FreeItem(At(I));
  Renumber();
}

void TConnPointColl::InsertPointAfter(int X, int Y, int I) {
  std::vector<TConnPoint> points;
  for (int i = 0; i < Count(); ++i) {
    points.push_back(*At(i));
    if (i == I)
      points.emplace_back(X, Y);
  }
  Rebuild(std::move(points));
}
