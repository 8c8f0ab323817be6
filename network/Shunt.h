#pragma once

#include "network/Element_1.h"

// The handler of shunts: the shunt kind (INTVAL2) picks the symbol block and the shape drawn
// with vectors; a controlled shunt (model INTVAL3 = 22) carries a control arrow across its
// symbol and names the busbar it controls (BUSBAR2) and the element that controls it.
class TShunt : public TElement_1 {
public:
  static constexpr int KindCount = 6;
  static constexpr int32_t ControlledShuntModel = 22;
  // Rows written before this version get the scaling factors 1.0 and the current version.
  static constexpr double ScalingFactorsVersion = 6;

  explicit TShunt(int32_t typecode);

  // Subtype the model (INTVAL3), symbol variant the shunt kind (INTVAL2), and the controlled
  // flag.
  void LoadExtraData(TElementHeaderRec &header, TTable &ed, TTable &gr) override;
  // The drawn record takes the model; an old row is upgraded when first loaded.
  bool LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                   TDrawRecordCollection &drawn, THotspotCollection &hotspots) override;
  const TConnectionBlockRec &GetSymbolBlock(const TDrawElementRec &rec,
                                            const TElementHeaderRec &header) const override;
  // The kind and the model read again from the element's data row.
  void Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) override;
  void AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                 THeaderCollection &headers, TDrawRecordCollection &drawn) override;
  // BUSBAR1 must be pasted too; a controlled shunt's controlled busbar and controlling element
  // follow where they were pasted with it.
  bool RemapBusbars(TTable &ed, TPasteContext &context) override;
  // The shape of the shunt kind (variant): a box with "PQ" or "Z", an inductor, a capacitor, a
  // resistor or a triangle, turned to the lead's direction.
  void DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin, const QPoint &endPoint,
                  double zoom, QPainter &canvas, const TDrawElementRec &rec, int variant) override;

protected:
  // The control arrow of a controlled shunt.
  void DrawSymbolAdditions(const TDrawElementRec &rec, const TElementHeaderRec &header,
                           const TConnectionBlockRec &block, int direction, const QPoint &origin, double zoom,
                           QPainter &canvas) override;

private:
  // The kind and model of the element's live data row into its records; false without a row.
  static bool ReadKind(TTable &ed, const TElementKeyRec &key, TElementHeaderRec &header, TDrawElementRec &rec);
};
