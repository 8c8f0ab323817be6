#pragma once

#include "protection/models/core/GraphPrimitives.h"

#include <QFont>
#include <QStringList>

// What an information box belongs to, so that a stored box finds its curve again: a device
// graph's (sequence number, 1 for earth fault else 0, 0), a discrimination box's (end 1, end 2,
// current 1 rounded).
struct TpgInfoBoxUniqueCode {
  int32_t Code1 = 0, Code2 = 0, Code3 = 0;
  bool operator==(const TpgInfoBoxUniqueCode &) const = default;
};

// A box of text lines on a grading graph, placed by its top-right corner (x value a current,
// y value a time), with a leader line pointing at its curve.
class TpgInfoBox : public TpgBox {
public:
  enum : int { KindFree = 0, KindCurve = 1, KindWithstand = 2, KindDiscrimination = 3 };
  // A source carrying this number keeps the target's own number in Assign.
  static constexpr int KeepBoxNumber = -78;

  TpgLine Line;
  bool FullText = true;
  QFont Font;
  TColor FontColour = clBlack;
  QStringList Lines;
  bool Shown = true;
  int Kind = KindFree;
  int BoxNumber = 0;
  TpgInfoBoxUniqueCode Identity;
  float CurrentFactor = 1.0f;
  // Called before each drawing; the owner refills the text lines.
  std::function<void(TpgInfoBox &)> OnRefresh;

  explicit TpgInfoBox(int kind);

  void SetValueToXPixel(TpgLine::TValueToPixel f) override;
  void SetValueToYPixel(TpgLine::TValueToPixel f) override;
  void SetXPixelToValue(TpgLine::TPixelToValue f) override;
  void SetYPixelToValue(TpgLine::TPixelToValue f) override;
  bool IsMoving() const override { return Moving || Line.Moving; }
  double LeftLimitValue() const override;
  double RightLimitValue() const override;
  int AnchorX() const override { return Rect.Right; }
  void Assign(const TpgBox &other) override;
  void CancelMove() override;
  void CalcRect(QPainter &canvas, double scale) override;
  void Draw(QPainter &canvas, bool monochrome, double scale) override;
  void EndMove() override;
  void LoadFromBlob(const QByteArray &blob, int &offset) override;
  void MoveTo(int x, int y) override;
  void SaveToBlob(QByteArray &blob, int &offset) const override;
  int GetCursor(int x, int y) const override;
  bool StartMove(int x, int y) override;
  bool HitTest(int x, int y) const override;
  // The leader line's current end follows a change of the factor the currents are shown at.
  void SetCurrentFactor(float factor);
};
