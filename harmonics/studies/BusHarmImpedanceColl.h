#pragma once

#include "engines/cassomer/CassomerRecords.h"
#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProgressBar;

KAVRO_EXCEPTION(EBusHarmImpedanceColl, Exception)

// The harmonic numbers of a busbar's resonances, ascending, each once.
class TResonanceColl {
public:
  int Count() const { return int(FHarmonics.size()); }
  float Items(int AIndex) const { return FHarmonics.at(size_t(AIndex)); }
  bool Contains(float AHarmonic) const;
  // Raises EBusHarmImpedanceColl for a harmonic number already listed.
  void Add(float AHarmonic);

private:
  std::vector<float> FHarmonics;
};

// One busbar's impedance curve of a harmonic impedance study, with its smallest and largest
// magnitude and its resonances.
class TBusHarmImpedance {
public:
  explicit TBusHarmImpedance(int AN) : Pairs(size_t(std::max(AN, 0))) {}

  QString ElementName;
  QString UpperName; // the sort key
  float RatedKv = 0;
  int SeqNo = 0;
  std::vector<TImpedancePair> Pairs;
  float MinMagnitude = 0;
  float MaxMagnitude = 0;
  TResonanceColl Resonances;
};

// The values of the magnitude and angle exports.
inline std::optional<float> HarmonicCsvMagnitude(const TImpedancePair &APair, int) { return APair.Magnitude; }
inline std::optional<float> HarmonicCsvAngle(const TImpedancePair &APair, int) { return APair.Angle; }

struct TImpedanceSettings;
// The set-up of a harmonic impedance study; raises EBusHarmImpedanceColl when it has none.
TImpedanceSettings ReadImpedanceStudySettings(int ANetworkId, int ADataStateId, int AStudySeq);

// A busbar the network does not reach: its curve is zero.
bool IsBusbarDisconnected(const TBusHarmImpedance &ABusbar);

// Every busbar's impedance curve of one harmonic impedance study, read back from the working
// tables, in ohms when the study asked for ohms: by rated voltage from the highest, then by
// name in natural order, then by number.
class TBusHarmImpedanceColl {
public:
  explicit TBusHarmImpedanceColl(int AN);
  ~TBusHarmImpedanceColl();

  int N() const { return FN; }
  bool ConvertToOhms() const { return FConvertToOhms; }
  float HarmonicMin() const { return FHarmonicMin; }
  float HarmonicMax() const { return FHarmonicMax; }
  float HarmonicInterval() const { return FHarmonicInterval; }
  // The study's harmonic numbers as it stored them.
  const std::vector<float> &Harmonics() const { return FHarmonics; }
  int Count() const { return int(FItems.size()); }
  // None outside 0 to Count - 1.
  TBusHarmImpedance *GetItem(int AIndex) const;

  // Reads the study's busbar curves; the bar shows the progress and is hidden again, also on
  // failure. Raises for a missing bar, a failing query or a curve short of N pairs.
  void Load(int ANetworkId, int ADataStateId, int AStudySeq, QProgressBar *AProgressBar);
  // The value a busbar's export shows at a point (numbered from 0); none leaves the cell
  // empty, its separator kept.
  using TPointValue = std::function<std::optional<float>(const TImpedancePair &APair, int APoint)>;

  // Asks for a file and writes the magnitudes or the angles of every busbar.
  void ExportMagnitudes(QProgressBar *AProgressBar);
  void ExportAngles(QProgressBar *AProgressBar);
  // Asks for a file under the default name and writes every busbar's values to it; the
  // export-complete form follows.
  void ExportCsv(const QString &ADefaultFileName, QProgressBar *AProgressBar, const TPointValue &AValue);
  // Writes the export to the file whole, replacing it only once every line is written; the
  // bar runs over the busbars and is hidden again, also on failure.
  void WriteCsv(const QString &AFileName, QProgressBar *AProgressBar, const TPointValue &AValue) const;
  // The lines of the export: the harmonic numbers, then one line per busbar.
  QStringList CsvLines(const TPointValue &AValue, const std::function<void()> &ALineDone = {}) const;
  QStringList CsvLines(const std::function<float(const TImpedancePair &)> &AValue) const;

private:
  void ReadSettings(int ANetworkId, int ADataStateId, int AStudySeq);
  float ReadBasePower(int ANetworkId, int ADataStateId) const;
  void ReadHarmonics(int ANetworkId, int ADataStateId, int AStudySeq);
  void FindResonances(TBusHarmImpedance &ABusbar) const;

  int FN;
  bool FConvertToOhms = false;
  float FHarmonicMin = 0, FHarmonicMax = 0, FHarmonicInterval = 0;
  std::vector<float> FHarmonics;
  std::vector<std::unique_ptr<TBusHarmImpedance>> FItems;
};
