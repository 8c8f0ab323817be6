#pragma once

#include "protection/models/core/GraphPrimitives.h"

#include <QString>

#include <memory>
#include <vector>

class QByteArray;
class QPainter;
class QWidget;
class TImage;
class TpgGrid;
class TpgInfoBox;

// The boxes drawn over a grading graph, later ones in front. A collection with a grid gives
// each box the grid's conversions between values and pixels; whether it frees its boxes is
// its kind's: the information boxes belong to their curves, the picture boxes to their list.
class TpgBoxColl {
public:
  TpgBoxColl(TpgGrid *grid, bool ownsBoxes);
  virtual ~TpgBoxColl();
  TpgBoxColl(const TpgBoxColl &) = delete;
  TpgBoxColl &operator=(const TpgBoxColl &) = delete;

  virtual int GetTagVersion() const = 0;
  virtual QString GetTagName() const = 0;
  virtual QString GetItemName() const = 0;
  virtual void LoadFromBlob(const QByteArray &blob, int &offset) = 0;

  int Count() const { return int(FBoxes.size()); }
  TpgBox *GetBox(int index) const;
  TpgGrid *Grid() const { return FGrid; }
  bool OwnsBoxes() const { return FOwnsBoxes; }
  void Clear();
  void Draw(QPainter &canvas, bool monochrome, double scale);
  void RemoveBox(TpgBox *box);
  // The box at the index to the front of the list (drawn first, at the back) or to its end
  // (drawn last, in front).
  void MoveToFirst(int index);
  void MoveToLast(int index);
  // After new axis limits every box keeps its place on the screen.
  void RecalcPositions();
  void ClearSelection();
  // True when the selection changed.
  bool SelectAt(int x, int y);
  // Only the boxes that write themselves are counted, so a reload adds no empty box.
  void SaveToBlob(QByteArray &blob, int &offset) const;
  // Places the information boxes not yet placed in columns along the plot's right side, the
  // first column rightmost; the canvas's font is restored afterwards.
  void ArrangeInfoBoxes(QPainter &canvas);

protected:
  // Binds the box to the grid and appends it; an owning collection takes it over.
  TpgBox *Append(TpgBox *box);
  // The count of a stored collection, refused when more entries than the bytes left could
  // hold (each starts with its 56-byte tag).
  int32_t ReadCount(const QByteArray &blob, int &offset) const;

private:
  TpgGrid *FGrid;
  bool FOwnsBoxes;
  std::vector<TpgBox *> FBoxes;
};

// The information boxes of the device graphs, multi-stage devices, withstand
// characteristics and discrimination boxes; their owners free them.
class TpgInfoBoxColl : public TpgBoxColl {
public:
  explicit TpgInfoBoxColl(TpgGrid *grid);
  int GetTagVersion() const override { return 1; }
  QString GetTagName() const override { return QStringLiteral("TpgInfoBoxColl"); }
  QString GetItemName() const override { return QStringLiteral("Protection Graph Box"); }
  TpgInfoBox *AddBox(TpgInfoBox *box);
  TpgInfoBox *GetInfoBox(int index) const;
  // The stored states go onto the matching boxes; a graph stored before the states were
  // kept shows only the discrimination boxes' boxes.
  void LoadFromBlob(const QByteArray &blob, int &offset) override;
  void ApplyStates(const TpgInfoBoxColl &boxes);
  // The first box of the same kind and identity takes the box's values.
  void ApplyState(const TpgInfoBox &box);

protected:
  TpgInfoBoxColl(TpgGrid *grid, bool ownsBoxes);
};

// The information boxes kept apart from any graph, as copies this list frees.
class TpgInfoBoxCopies : public TpgInfoBoxColl {
public:
  TpgInfoBoxCopies() : TpgInfoBoxColl(nullptr, true) {}
  TpgInfoBox *AddCopy(const TpgInfoBox &box);
};

// A picture the user put on the graph, placed by its top-left corner and shown at a
// percentage of its own size.
class TpgImageBox : public TpgBox {
public:
  TpgImageBox();
  ~TpgImageBox() override;

  double LeftLimitValue() const override;
  double RightLimitValue() const override;
  int AnchorX() const override { return Rect.Left; }
  void Assign(const TpgBox &other) override;
  void CalcRect(QPainter &canvas, double scale) override;
  void Draw(QPainter &canvas, bool monochrome, double scale) override;
  // An image box without a picture writes nothing.
  void SaveToBlob(QByteArray &blob, int &offset) const override;
  void LoadFromBlob(const QByteArray &blob, int &offset) override;
  bool EditProperties(QWidget *owner);

  void PasteFromClipboard();
  // A missing file changes nothing.
  void LoadFromFile(const QString &fileName);
  int GetOriginalHeight() const;
  int GetOriginalWidth() const;
  // Percentages of 0 and below are ignored.
  void SetScalePercent(int percent);
  int ScalePercent() const { return FScalePercent; }
  float ScaleFactor() const { return FScaleFactor; }
  TImage &Picture() const { return *FPicture; }
  const TGraphRect &PictureRect() const { return FPictureRect; }

private:
  TGraphRect FPictureRect;
  std::unique_ptr<TImage> FPicture;
  float FScaleFactor = 1;
  int FScalePercent = 100;
};

class TpgImageBoxColl : public TpgBoxColl {
public:
  explicit TpgImageBoxColl(TpgGrid *grid);
  int GetTagVersion() const override { return 1; }
  QString GetTagName() const override { return QStringLiteral("TpgImageBoxColl"); }
  QString GetItemName() const override { return QStringLiteral("Protection Image Box"); }
  // Places the picture 5 pixels inside the plot's top left, shrunk to fit the plot.
  TpgImageBox *AddBox(std::unique_ptr<TpgBox> box);
  TpgImageBox *GetImageBox(int index) const;
  void LoadFromBlob(const QByteArray &blob, int &offset) override;
  void CopyImageToClipboard(int index) const;
  void SaveImageToFile(int index) const;
};
