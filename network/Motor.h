#pragma once

#include "network/Element_1.h"

#include <QImage>

// The handler of induction machines: a motor (subtype 1) or an induction generator (2), with
// the mechanical-load symbol beside it when the motor has a mechanical-load key.
class TMotor : public TElement_1 {
public:
  static constexpr int32_t MechanicalLoadSymbol = 18;
  static constexpr int32_t MechanicalLoadTag = 1795;

  explicit TMotor(int32_t typecode);

  void BuildSymbolBitmaps() override;
  // The subtype (INTVAL1) and whether the motor has a mechanical-load key (KEY2CODE).
  void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) override;
  const TConnectionBlockRec &GetSymbolBlock(const TDrawElementRec &rec,
                                            const TElementHeaderRec &header) const override;
  std::vector<TDecoration> Decorations(const TDrawElementRec &rec, const TElementHeaderRec &header) const override;
  std::vector<int32_t> DecorationKinds() const override { return {hkMechanicalLoadSymbol}; }
  QString AdditionalSymbolsName(const TDrawElementRec &rec) const override;
  bool OwnsTypeTag(int32_t typecode) const override { return typecode == MechanicalLoadTag; }
  // A circle with "MI" for a motor, "GI" for an induction generator.
  void DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin, const QPoint &endPoint,
                  double zoom, QPainter &canvas, const TDrawElementRec &rec, int variant) override;

private:
  QImage FLoadImage, FLoadPrintImage;
};
