#pragma once

#include "platform/base/Exception.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFont;
class QPainter;
class QPicture;
class TDataSet;
class TTable;
class TVoltageLevels;

KAVRO_EXCEPTION(ENetworkKey, Exception)

// A key box on the diagram, in diagram units: a title bar over entries that a subclass draws.
// The box is drawn through a picture of its own size stretched to the zoom, so it looks the
// same at every zoom and on every canvas.
class TNetworkKey {
public:
  explicit TNetworkKey(const QString &title);
  virtual ~TNetworkKey();
  TNetworkKey(const TNetworkKey &) = delete;
  TNetworkKey &operator=(const TNetworkKey &) = delete;

  virtual void DrawEntries(QPainter &canvas, bool monochrome) = 0;

  int GetLeft() const { return FLeft; }
  int GetTop() const { return FTop; }
  int Right() const { return FRight; }
  int Bottom() const { return FBottom; }
  // These move the box; a negative value becomes 0.
  void SetLeft(int x);
  void SetTop(int y);
  // The size of the entry area; the box adds the title bar and is at least as wide as the
  // title with a margin.
  void SetSize(int width, int height);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible) { FVisible = visible; }
  bool Moving() const { return FMoving; }
  int TitleBarHeight() const { return TitleMetrics().BarHeight; }
  // The font the entries are written in.
  const QFont &KeyFont() const { return *FFont; }

  void BeginMove();
  void CancelMove();
  void EndMove();
  // On a canvas in exclusive-or mode: erases the outline, shifts the box (never past the
  // top or left edge of the diagram) and draws the outline again.
  void DrawMoveFrame(int dx, int dy, double zoom, QPoint origin, QPainter &canvas);
  void Draw(QPainter &canvas, QPoint origin, bool monochrome, double zoom);
  // The box on a canvas at the zoom, as Draw places it.
  QRect CanvasRect(QPoint origin, double zoom) const;

private:
  struct TTitleMetrics {
    int Width;
    int BarHeight;
  };
  // The title's width and the title bar's height in the bold key font, measured when first
  // asked for: a key read only for its place loads no font.
  const TTitleMetrics &TitleMetrics() const;
  void Outline(QPainter &canvas, QPoint origin, double zoom) const;

  bool FMoving = false;
  mutable std::optional<TTitleMetrics> FTitleMetrics;
  QRect FSavedRect;
  QString FTitle;
  std::unique_ptr<QPicture> FPicture;
  int FPictureWidth = 0;
  int FPictureHeight = 0;
  std::unique_ptr<QFont> FFont;
  bool FVisible = false;
  int FLeft = 0;
  int FTop = 0;
  int FRight = 0;
  int FBottom = 0;
};

struct TVoltageLevelKeyEntry {
  int32_t LevelIndex = 0;
  // At most 20 characters.
  QString Caption;
};

// The key of the voltage levels the network's live busbars use, each line in its level's
// colour. Its place and visibility are kept in the network record.
class TNetworkKey_VoltageLevel : public TNetworkKey {
public:
  static constexpr int VisibleMark = 25;

  // Reads the place and visibility from the network record of the named NT table in the
  // working database, or in the database of the alias or folder given. The levels are not
  // owned and must outlive the key.
  TNetworkKey_VoltageLevel(const TVoltageLevels &levels, const QString &ntTableName,
                           const QString &databaseName = QString());

  void DrawEntries(QPainter &canvas, bool monochrome) override;
  // The entries for the nominal voltages of the live busbars of an element table.
  void Rebuild(const QString &elementTableName, const QString &databaseName = QString());
  // The voltages of the live busbars among the rows of an element table a walk passes over, so
  // that the entries are made without reading the table again.
  class TBusbarVoltages {
  public:
    // The row, a busbar's, as it stands before anything is written to it.
    void Add(TDataSet &row);
    // False when a row held a value that is no number where the table's query orders it as a
    // text: only that query then makes the same entries.
    bool Usable() const { return FUsable; }

  private:
    friend class TNetworkKey_VoltageLevel;
    std::vector<double> FVoltages; // distinct
    bool FUsable = true;
  };
  // The entries for the voltages gathered by a whole walk over the element rows.
  void Rebuild(const TBusbarVoltages &voltages);
  int Count() const { return int(FEntries.size()); }
  const TVoltageLevelKeyEntry &GetItem(int index) const;

  // Raises ENetworkKey when the network has no network record.
  void Save(int netId);
  // Writes the place and visibility into the current row, putting the table into edit
  // mode; the caller posts.
  void SaveToRecord(TTable &table);

private:
  void AddEntry(int index);
  void AddVoltage(double voltage);
  // Sizes the box to the entries.
  void FitEntries();

  const TVoltageLevels &FLevels;
  std::vector<TVoltageLevelKeyEntry> FEntries;
};
