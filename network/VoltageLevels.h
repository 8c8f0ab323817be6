#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <vector>

class QByteArray;

KAVRO_EXCEPTION(EVoltageLevels, Exception)

// Ten thresholds in kV, ascending: level n covers the voltages above level n-1's threshold up
// to and including its own, level 9 everything above level 8's.
constexpr int VoltageLevelCount = 10;
// Each level of the NET_IMAGE blob: the voltage (8 bytes), the colour (4), 4 unused.
constexpr int VoltageLevelBlobItemSize = 16;

struct TVoltageLevelRec {
  double Voltage = 0;
  // red + 256 x green + 65536 x blue, never negative.
  int32_t Colour = 0;
};

// The voltage levels of a network (or the user's own defaults), kept in ascending voltage;
// two voltages equal within the shared float tolerance are one level. A captured copy lets
// an editor tell whether anything changed and put everything back on Cancel.
class TVoltageLevels {
public:
  TVoltageLevels();

  // The ten built-in levels.
  static const std::vector<TVoltageLevelRec> &DefaultLevels();

  void SetDefaults();
  // A negative colour becomes 0; a level of equal voltage already held keeps the list as it is.
  void AddLevel(int32_t colour, double voltage);
  void Clear() { FLevels.clear(); }
  int Count() const { return int(FLevels.size()); }
  const TVoltageLevelRec &GetLevel(int index) const;
  // Raises EVoltageLevels for an index outside 0 to 9 (or beyond the levels held).
  void CheckIndex(int index) const;
  // -1 when no level has that voltage.
  int IndexOfVoltage(double voltage) const;
  // The colour a busbar of that voltage is drawn in.
  int32_t ColourOfVoltage(double voltage) const;
  // Moving level 8 puts level 9 at 100 times the new voltage. A voltage equal to another
  // level's is refused with EVoltageLevels and the levels stay as they were.
  void SetLevelVoltage(int index, double voltage);
  void SetLevelColour(int index, int32_t colour);

  // These need exactly ten levels held.
  void Capture();
  void Restore();
  bool IsModified() const;
  void Assign(const TVoltageLevels &source);

  // The user's levels, made up to ten from the defaults; the defaults when none are kept.
  void LoadFromRegistry();
  void SaveToRegistry() const;

  // The levels of a network record (RECTYPE 1) in the working database. Reading never
  // fails: a missing, short or damaged NET_IMAGE, or one that does not hold exactly ten
  // levels, gives the user's levels, and the trace says why.
  void LoadForNetwork(int netId);
  void LoadFromTable(const QString &tableName);
  void LoadFromNetworkTable(const QString &tableName);
  // The same from a table in the database of the alias or folder given.
  void LoadFromNetworkTable(const QString &tableName, const QString &databaseName);
  // Writes NET_IMAGE of the network record; raises EVoltageLevels when the record is missing.
  void SaveToNetwork(int netId) const;

  // The stored form; false, leaving the levels alone, for a blob that is not exactly ten
  // well-formed levels (why is in reason).
  bool LoadFromNetworkBlob(const QByteArray &blob, QString &reason);
  QByteArray SaveToNetworkBlob() const;

private:
  void InsertSorted(const TVoltageLevelRec &level);
  void RequireComplete(const char *operation) const;

  std::vector<TVoltageLevelRec> FLevels;
  std::vector<TVoltageLevelRec> FCaptured;
};
