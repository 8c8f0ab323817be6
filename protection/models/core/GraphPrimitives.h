#pragma once

#include "components/foundation/ColourConversions.h"

#include <QString>

#include <functional>
#include <memory>

class QByteArray;
class QPainter;

// A rectangle of canvas pixels whose right and bottom edges lie just outside it, the way the
// graph's boxes and hit tests count them.
struct TGraphRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TGraphRect &) const = default;
};

// Products of a length with the drawing scale, rounded half to even.
int GraphScaled(double value, double scale);

// An arrow head at the end of a line: a triangle whose base lies Length (times the scale)
// behind the tip and whose sides open by Angle degrees.
class TqvArrow {
public:
  double HalfAngle = 0;
  int StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  bool PointsSet = false;
  double Angle = 30;
  TColor Colour = clBlack;
  bool Filled = true;
  double Length = 20;

  TqvArrow();
  void SetAngle(double degrees);
  void SetLength(double length);
  void SetPoints(int startX, int startY, int endX, int endY);
  // The two back corners of the head at the scale given.
  void Corners(double scale, int &x1, int &y1, int &x2, int &y2) const;
  void Draw(QPainter &canvas, bool monochrome, double scale) const;
};

// The symbol at the end of a leader line; style 0 is none, 1 to 6 arrow heads, 7 to 12
// circles, squares and diamonds, odd styles filled and even ones open.
class TqvLineEnd {
public:
  TqvArrow Arrow;
  int StartX = 0, StartY = 0;
  int HalfSize = 3;
  int EndX = 0, EndY = 0;
  TColor Colour = clBlack;
  quint8 Size = 0;
  quint8 Style = 3;

  TqvLineEnd();
  void SetStyle(quint8 style);
  void SetSize(quint8 size);
  void SetColour(TColor colour);
  void SetPoints(int startX, int startY, int endX, int endY);
  void Assign(const TqvLineEnd &other);
  void Draw(QPainter &canvas, bool monochrome, double scale) const;

private:
  void UpdateArrowLength();
};

// A decoration of a box rectangle, stored in a blob as one record tagged with its class name.
class TRectAttribute {
public:
  TColor Colour = clBlack;
  int Width = 1;
  bool Visible = true;

  virtual ~TRectAttribute() = default;
  virtual QString Name() const = 0;
  virtual void SetColour(TColor colour) { Colour = colour; }
  virtual void Assign(const TRectAttribute &other);
  virtual void Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) = 0;
  // A record tagged with another name reads nothing and leaves the offset where it was.
  void LoadFromBlob(const QByteArray &blob, int &offset);
  void SaveToBlob(QByteArray &blob, int &offset) const;

protected:
  virtual void LoadExtra(const QByteArray &blob, int &offset) {}
  virtual void SaveExtra(QByteArray &blob, int &offset) const {}
};

class TRectBorder : public TRectAttribute {
public:
  TRectBorder();
  QString Name() const override { return QStringLiteral("TRectBorder"); }
  // Fills with the canvas's current brush.
  void Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) override;
};

class TRectShadow : public TRectAttribute {
public:
  TRectShadow();
  QString Name() const override { return QStringLiteral("TRectShadow"); }
  // The shadow keeps its colour in monochrome drawing.
  void Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) override;
};

// A leader line from the centre of the box rectangle to an end point the user can drag.
class TRectLine : public TRectAttribute {
public:
  int LastX = 0, LastY = 0;
  TGraphRect HitRect;
  TGraphRect EndHandle;
  int SavedEndX = 0, SavedEndY = 0;
  int StartX = 0, StartY = 0;
  double Slope = 0, Intercept = 0;
  bool Moving = false;
  // True when the owner refuses the current end point (not on its curve, say).
  std::function<bool()> EndCheck;
  TqvLineEnd LineEnd;

  TRectLine();
  QString Name() const override { return QStringLiteral("TRectLine"); }
  void SetColour(TColor colour) override;
  void Assign(const TRectAttribute &other) override;
  void Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) override;
  int GetCursor(int x, int y) const;
  bool IsEndRefused() const;
  bool HitTest(int x, int y) const;
  bool StartMove(int x, int y);
  virtual void CancelMove();
  virtual void EndMove(int x, int y);
  virtual void MoveTo(int x, int y);

protected:
  void LoadExtra(const QByteArray &blob, int &offset) override;
  void SaveExtra(QByteArray &blob, int &offset) const override;
};

// The leader line of an information box: its end is held in graph values, so it stays on the
// same graph point when the axes change.
class TpgLine : public TRectLine {
public:
  using TValueToPixel = std::function<int(double)>;
  using TPixelToValue = std::function<double(int)>;

  bool Unresolved = true;
  TValueToPixel ValueToXPixel, ValueToYPixel;
  TPixelToValue XPixelToValue, YPixelToValue;
  // Puts the end on the owner's curve through SetEndXValue and SetEndYValue.
  std::function<void()> PlaceEnd;
  // 0 or below counts as unset.
  double EndXValue = 0, EndYValue = 0;

  QString Name() const override { return QStringLiteral("TpgLine"); }
  void Assign(const TRectAttribute &other) override;
  void Draw(const TGraphRect &rect, QPainter &canvas, bool monochrome, double scale) override;
  void CancelMove() override;
  void EndMove(int x, int y) override;
  void MoveTo(int x, int y) override;
  void SetEndXValue(double value);
  void SetEndYValue(double value);

protected:
  void LoadExtra(const QByteArray &blob, int &offset) override;
  void SaveExtra(QByteArray &blob, int &offset) const override;

private:
  void EndValuesFromPixel();
};

// A box placed on a graph by graph values, with a border and a shadow, that the user moves
// with the mouse; the collection holding it gives the owner's six functions.
class TpgBox {
public:
  TpgLine::TPixelToValue XPixelToValue, YPixelToValue;
  std::function<int()> PaintBoxHeight, PaintBoxWidth;
  double SavedXValue = 0, SavedYValue = 0;
  int LastX = 0, LastY = 0;
  TRectBorder Border;
  TRectShadow Shadow;
  TColor BackgroundColour = clWhite;
  TGraphRect Rect;
  bool Visible = true;
  bool Moving = false;
  bool Selected = false;
  bool PositionSet = false;
  // The y value places the top edge, the x value the edge AnchorX names.
  double XValue = 0, YValue = 0;
  TpgLine::TValueToPixel ValueToXPixel, ValueToYPixel;

  virtual ~TpgBox() = default;
  virtual void SetValueToXPixel(TpgLine::TValueToPixel f) { ValueToXPixel = std::move(f); }
  virtual void SetValueToYPixel(TpgLine::TValueToPixel f) { ValueToYPixel = std::move(f); }
  virtual void SetXPixelToValue(TpgLine::TPixelToValue f) { XPixelToValue = std::move(f); }
  virtual void SetYPixelToValue(TpgLine::TPixelToValue f) { YPixelToValue = std::move(f); }
  virtual bool IsMoving() const { return Moving; }
  virtual double LeftLimitValue() const = 0;
  virtual double RightLimitValue() const = 0;
  virtual int AnchorX() const = 0;
  virtual void Assign(const TpgBox &other);
  virtual void CancelMove();
  virtual void CalcRect(QPainter &canvas, double scale) = 0;
  virtual void Draw(QPainter &canvas, bool monochrome, double scale) = 0;
  virtual void EndMove();
  virtual void LoadFromBlob(const QByteArray &blob, int &offset) = 0;
  virtual void MoveTo(int x, int y);
  virtual void SaveToBlob(QByteArray &blob, int &offset) const = 0;
  virtual int GetCursor(int x, int y) const;
  virtual bool StartMove(int x, int y);
  virtual bool HitTest(int x, int y) const;

  void SetPosition(double xValue, double yValue);
  void PositionFromRect();
  // A dropped box is pulled back so that no edge lies outside the paint box.
  void KeepInside();
  static void DrawHandle(QPainter &canvas, int x, int y, TColor colour);
  void DrawCornerHandles(QPainter &canvas) const;
};
