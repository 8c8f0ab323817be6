#pragma once

#include "blox/model/BlockKinds.h"
#include "blox/model/Connection.h"

#include <initializer_list>
#include <utility>
#include <vector>

// Block kinds of the tests' own: the base block with the number of inputs the test gives, so
// models read, write and connect without the real kinds. A kind may size itself, as the
// small summer does.
class TTestBlock : public TbMain {
public:
  TTestBlock(uint8_t code, TDiagramWindowLink *owner, int width, int height, int inputs)
      : TbMain(code, owner, width, height) {
    MaxInputs = inputs;
  }
};

struct TTestKind {
  uint8_t Code;
  int Inputs = 1;
  int OwnWidth = 0; // 0: the registry's size
  int OwnHeight = 0;
};

// Registers the kinds while it lives and puts back what was registered before.
class TScopedBlockKinds {
public:
  explicit TScopedBlockKinds(std::initializer_list<TTestKind> kinds) {
    for (const TTestKind &k : kinds)
      FPrevious.emplace_back(k.Code, RegisterBlockKind(k.Code, [k](uint8_t code, TDiagramWindowLink *owner, int w, int h) {
                                       return std::make_unique<TTestBlock>(code, owner, k.OwnWidth ? k.OwnWidth : w,
                                                                           k.OwnHeight ? k.OwnHeight : h, k.Inputs);
                                     }));
  }
  ~TScopedBlockKinds() {
    for (auto &[code, previous] : FPrevious)
      RegisterBlockKind(code, std::move(previous));
  }
  TScopedBlockKinds(const TScopedBlockKinds &) = delete;
  TScopedBlockKinds &operator=(const TScopedBlockKinds &) = delete;

private:
  std::vector<std::pair<uint8_t, TBlockConstructor>> FPrevious;
};

// Withdraws the kinds' classes while it lives, so that their blocks are made as placeholders, and
// puts the classes back.
class TPlaceholderKinds {
public:
  explicit TPlaceholderKinds(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes)
      FPrevious.emplace_back(code, RegisterBlockKind(code, {}));
  }
  ~TPlaceholderKinds() {
    for (auto &[code, previous] : FPrevious)
      RegisterBlockKind(code, std::move(previous));
  }
  TPlaceholderKinds(const TPlaceholderKinds &) = delete;
  TPlaceholderKinds &operator=(const TPlaceholderKinds &) = delete;

private:
  std::vector<std::pair<uint8_t, TBlockConstructor>> FPrevious;
};

// Block codes of the kinds the tests use.
constexpr uint8_t bInputSignal = 10, bOutput = 11, bExternalParameter = 14, bLag = 16, bLeadLag = 17,
                  bDifferential = 18, bIntegrator = 20, bPID = 21, bDelay = 22, bBacklash = 23, bSmallSummer = 24,
                  bGreatest = 25, bLeast = 26, bMultiplier = 27, bDivider = 28, bComplexLimiter = 29,
                  bRateLimiter = 30, bSimpleLimiter = 31, bIEEEType3 = 34, bGainBreak = 35, bGain = 36,
                  bSaturationCurve = 37, bSaturation = 38, bSelector = 40, bDeadband = 66;


// The points of a connection in order.
inline std::vector<TIntPoint> PointsOf(const TConnection &c) {
  std::vector<TIntPoint> points;
  for (const auto &p : *c.Points)
    points.push_back({p->X, p->Y});
  return points;
}
