#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>

class TDatabase;
class TDataSet;
class TTable;

KAVRO_EXCEPTION(EViewingOptions, Exception)

constexpr int ResultFontNameLength = 32;

// How one network's diagram is shown, kept in the network's VO row. A value the network has
// not stored, or one out of range, follows the user's own setting.
class TViewingOptions {
public:
  // The values of a network without a VO row.
  TViewingOptions();

  // The network's VO table in the working database.
  void LoadForNetwork(int netId);
  // The "<database name>_VO" table of a network database that is not loaded.
  void LoadFromDatabase(const QString &databaseName, const TDatabase &database, int netId);
  // A failure shows the advise box and keeps what was read before it.
  void LoadOptions(const QString &tableName, const TDatabase &database, int netId);
  // Writes the network's VO row, adding it when the table has none.
  void Save(int netId) const;
  // Writes the row into an open VO table (the one row there, or a new one).
  void Save(TTable &table, int netId) const;

  // Every value from a VO row; nullptr stands for a network without one.
  void ReadRow(TDataSet *row);

  uint8_t ArcFlashUnits = 0;
  bool CableStyle = false;
  int32_t DefBusThickness = 4;
  int32_t DefBusLength = 4;
  bool GreyState = false;
  int32_t GridX = 0;
  int32_t GridY = 0;
  bool IncludeSymbols = false;
  bool IncludeUnits = false;
  int32_t DecimalPlaces = 0;
  QString ResultFontName;
  int32_t ResultFontSize = 0;
  int32_t ResultFontStyle = 0;
  bool DirectionArrows = false;
  bool ProtTextLines = true;
  bool ProtMarker = true;
};

// The drawing settings the element handlers read besides the label font and the direction
// arrows of their drawing state (ElementDrawState): a copy of the viewing options of the
// network being drawn.
struct TDrawingSettings {
  bool CableStyle = false;
  bool ProtTextLines = true;
  bool ProtMarker = true;
  int32_t DefBusThickness = 4;
  int32_t DefBusLength = 4;
};

extern TDrawingSettings DrawingSettings;

// Copies the options into the drawing settings and the handlers' drawing state; every walk
// does this first.
void PublishViewingOptions(const TViewingOptions &options);
