#pragma once

// The small geometry with which Blox decides whether a diagram point hits a rectangle, a
// section of a connection or a side of a block.

// (Left, Top, Right, Bottom) in diagram units; the corners may come in either order.
struct TIntRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TIntRect &) const = default;
};

struct TIntPoint {
  int x = 0;
  int y = 0;
  bool operator==(const TIntPoint &) const = default;
};

// The sides of a block as inSector numbers them, and the value for no side.
constexpr int SectorLeft = 1;
constexpr int SectorTop = 2;
constexpr int SectorRight = 3;
constexpr int SectorBottom = 4;
constexpr int NoSector = -70707;

// On only while the diagram reads a model of the legacy layout: old models placed points
// outside the round symbols that newer ones keep within, and fed block inputs unchecked.
extern bool LegacyReadInProgress;

// Sets LegacyReadInProgress for its life, so a read that fails part way never leaves it on.
class TLegacyReadScope {
public:
  TLegacyReadScope() { LegacyReadInProgress = true; }
  ~TLegacyReadScope() { LegacyReadInProgress = false; }
  TLegacyReadScope(const TLegacyReadScope &) = delete;
  TLegacyReadScope &operator=(const TLegacyReadScope &) = delete;
};

void offsetRect(const TIntRect &R, TIntPoint P, TIntRect &AResult);
void scaleRect(const TIntRect &R, TIntRect &AResult, double AScale);
bool inRect(int X, int Y, const TIntRect &R);
bool nearRect(int X, int Y, const TIntRect &R, int ATol);
// R holds a section's ends as (Left, Bottom) and (Right, Top).
bool onLine(int X, int Y, const TIntRect &R, int ATol);
// The side of R that holds (X, Y) as seen from R's centre; CheckRound also asks for the point
// to lie within the round symbol drawn in a square R.
bool inSector(int X, int Y, const TIntRect &R, int &ASector, bool ACheckRound);

// Rounding to the nearest integer, halves to the even neighbour, as everywhere in Blox.
int BloxRound(double AValue);
