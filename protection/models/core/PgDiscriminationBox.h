#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QRect>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QByteArray;
class QPainter;
class TpgGrid;
class TpgInfoBox;

KAVRO_EXCEPTION(EpgDiscriminationBox, Exception)

// One end of a discrimination box: the curve's element, its number on the graph and the
// current at which it is measured, with the time found there when last drawn.
struct TpgDiscriminationEnd {
  bool EarthFault = false;
  int32_t SeqNo = 0;
  int32_t TypeCode = 0;
  int32_t Curve = 0;
  double Current = 0;
  double Time = 0;
};

// The time margin between two curves of a grading graph at one current (or at two), shown
// as a filled rectangle labelled by its own information box.
class TpgDiscriminationBox {
public:
  static constexpr int32_t StartTag = -1962;
  static constexpr int32_t EndTag = 1962;
  static constexpr int32_t StreamVersion = 1;

  explicit TpgDiscriminationBox(TpgGrid *grid);
  ~TpgDiscriminationBox();
  TpgDiscriminationBox(const TpgDiscriminationBox &) = delete;
  TpgDiscriminationBox &operator=(const TpgDiscriminationBox &) = delete;

  void Assign(const TpgDiscriminationBox &box);
  void CopyFrom(const TpgDiscriminationBox &box);
  void SetCurve1(int n);
  void SetCurve2(int n);
  // Raise EpgDiscriminationBox for a current of zero or below.
  void SetCurrent1(double current);
  void SetCurrent2(double current);
  void SetColour(TColor colour);
  void SetSameCurrent(bool value);
  void SetShowCurrentLines(bool value);
  int GetCurve1() const { return End1.Curve; }
  int GetCurve2() const { return End2.Curve; }
  double GetCurrent1() const { return End1.Current; }
  double GetCurrent2() const { return End2.Current; }
  void Draw(QPainter &canvas, bool monochrome);
  void DrawCurrentLines(QPainter &canvas, bool monochrome, double scale);
  int HitTest(int x, int y) const;
  void SetIdentity();
  QStringList InfoText() const;
  // Both raise EpgDiscriminationBox for a box cut short or a wrong end tag; a box without
  // the start tag is read in the older layout.
  void LoadFromBlob(const QByteArray &blob, int &position);
  void SaveToBlob(QByteArray &blob, int &position) const;

  TpgInfoBox &InfoBox() { return *FInfoBox; }
  TpgGrid *Grid() const { return FGrid; }
  void SetGrid(TpgGrid *grid) { FGrid = grid; }

  QRect Rect;
  double Margin = 0;
  TpgDiscriminationEnd End1, End2;
  TColor Colour = 0;
  bool ShowCurrentLines = false;
  bool SameCurrent = true;
  std::function<void()> OnChange;

private:
  void SetCurve(TpgDiscriminationEnd &end, int n);
  void SetCurrent(TpgDiscriminationEnd &end, double current, const char *name);
  void Changed();
  void BindInfoBox();
  void PlaceLineIfOutside();

  TpgGrid *FGrid;
  std::unique_ptr<TpgInfoBox> FInfoBox;
};

// The discrimination boxes of a graph: each box's information box carries its index.
class TpgDiscriminationBoxColl : public TqvBaseColl {
public:
  TpgDiscriminationBoxColl();
  TpgDiscriminationBox *Add(TpgGrid *grid, TColor colour, int curve1, int curve2, double current1, double current2,
                            bool sameCurrent, bool showCurrentLines);
  TpgDiscriminationBox *GetBox(int i) const { return static_cast<TpgDiscriminationBox *>(GetItem(i)); }
  void Delete(int i);
  void MoveToLast(int i);
  void MoveToFirst(int i);
  void DrawBoxes(QPainter &canvas, bool monochrome);
  void DrawCurrentLines(QPainter &canvas, bool monochrome, double scale);
  void Assign(const TpgDiscriminationBoxColl &boxes, TpgGrid *grid);
  void LoadFromBlob(TpgGrid *grid, const QByteArray &blob, int &position);
  void SaveToBlob(QByteArray &blob, int &position) const;

private:
  void Renumber();
  // Takes the box when both its ends are on the grid's graph (or there is no grid).
  void AddMatched(std::unique_ptr<TpgDiscriminationBox> box, TpgGrid *grid);
};
