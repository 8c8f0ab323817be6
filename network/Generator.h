#pragma once

#include "network/Element_1.h"

#include <QImage>

class TDataSet;

// The handler of synchronous machines and grid infeeds (INTVAL4 = 10, drawn as a box with
// "GRID"): the AVR and governor symbols beside a machine that has their keys, and the neutral
// earthing below it.
class TGenerator : public TElement_1 {
public:
  static constexpr int32_t GridInfeedSubtype = 10;
  static constexpr int32_t AvrSymbol = 12;
  static constexpr int32_t GovernorSymbol = 13;
  // Sub-record codes of the machine's data rows.
  static constexpr int32_t AvrTag = 2051;
  static constexpr int32_t GovernorTag = 2052;
  static constexpr int32_t DynamicModelTag = 2089;
  static constexpr int32_t SaturationTag = 2090;

  explicit TGenerator(int32_t typecode);

  void BuildSymbolBitmaps() override;
  // The subtype (10 for a grid infeed) and the AVR and governor flags (their keys, unless the
  // machine is a grid infeed or INTVAL6 is 1).
  void ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) override;
  // The AVR and governor flags of a machine's row: its keys, unless the machine is a grid
  // infeed or runs without its controllers (INTVAL6 1, voltage behind reactance).
  static void ReadControllerFlags(TDrawElementRec &rec, TDataSet &ed);
  // The neutral earthing joins the header.
  bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  // 0 none, 1 solidly earthed, 2 impedance earthed, from the newest neutral-earth row of the
  // machine; 0 while generator neutrals are not shown.
  static int32_t ReadNeutralEarthing(TTable &ed, int32_t seqNo);
  const TConnectionBlockRec &GetSymbolBlock(const TDrawElementRec &rec,
                                            const TElementHeaderRec &header) const override;
  std::vector<TDecoration> Decorations(const TDrawElementRec &rec, const TElementHeaderRec &header) const override;
  std::vector<int32_t> DecorationKinds() const override { return {hkAvrSymbol, hkGovernorSymbol}; }
  QString AdditionalSymbolsName(const TDrawElementRec &rec) const override;
  std::vector<int32_t> SubRecordCodes() const override { return {DynamicModelTag, SaturationTag, GovernorTag}; }
  bool OwnsTypeTag(int32_t typecode) const override { return typecode == AvrTag || typecode == GovernorTag; }
  // The busbars, then the busbar the AVR regulates (BUSBAR1's new number when it lies outside
  // the block).
  bool RemapBusbars(TTable &ed, TPasteContext &context) override;
  // A grid infeed's box with "GRID", else a circle with "GS" (subtype 2) or "MS".
  void DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin, const QPoint &endPoint,
                  double zoom, QPainter &canvas, const TDrawElementRec &rec, int variant) override;
  // The neutral-earthing symbol beside the machine symbol.
  void DrawNeutralEarth(const TConnectionBlockRec &block, int direction, int32_t earthing, const QPoint &endPoint,
                        const QPoint &origin, double zoom, QPainter &canvas) const;
  // Warns when the machine's rated voltage does not suit the busbar's (seqNo's ED row in ed).
  static void CheckBusbarVoltage(TTable &ed, int32_t seqNo, int32_t busbar);

protected:
  void DrawSymbolAdditions(const TDrawElementRec &rec, const TElementHeaderRec &header,
                           const TConnectionBlockRec &block, int direction, const QPoint &origin, double zoom,
                           QPainter &canvas) override;
  void AfterBusbarChanged(const TDrawElementRec &rec, TMoveDrop &drop) override;

private:
  QImage FAvrImage, FAvrPrintImage, FGovernorImage, FGovernorPrintImage;
};
