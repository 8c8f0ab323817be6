#pragma once

#include "components/Collections.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TDataSet;
class TQuery;

KAVRO_EXCEPTION(EHarmonicOrders, Exception)
KAVRO_EXCEPTION(EInjectionResult, Exception)
KAVRO_EXCEPTION(EHarmonicResultsException, Exception)

// Spectra that come from library data rather than results: a harmonic current source and the
// three phases of a measured voltage distortion.
constexpr int HarmonicCurrentSourceCode = 132;
constexpr int MeasuredVoltageL1Code = 133;
constexpr int MeasuredVoltageL3Code = 135;

// The samples of a waveform: 512 are drawn, the last one is spare.
constexpr int WaveformSamples = 513;
using TWaveformSamples = std::array<double, WaveformSamples>;

// One harmonic of a spectrum, as stored: six singles.
struct THarmonicFrequency {
  float Harmonic = 0;
  float Magnitude = 0;
  float KiloMagnitude = 0;
  float Percent = 0;
  float Angle = 0;
  // The angle the waveform is drawn with, in radians.
  float Radians = 0;
};

// A spectrum in order of addition: the fundamental first when there is one.
class THarmonicFrequencyColl : public TqvBaseColl {
public:
  static constexpr int MaxEntries = 50;
  THarmonicFrequencyColl();
  THarmonicFrequency *AddEntry(float harmonic, float magnitude, float kiloMagnitude, float percent, float angle);
  THarmonicFrequency *GetEntry(int index) const { return static_cast<THarmonicFrequency *>(GetItem(index)); }
  // The waveform angles: each entry's own, shifted by the angle (degrees) times the harmonic
  // (a shift of 0, a busbar at the load flow's reference, keeps them), or all zero.
  void AbsoluteAngles();
  void ShiftAngles(double degrees);
  void ZeroAngles();
};

// The harmonic numbers of a study, from its summary-results row.
class THarmonicOrders {
public:
  THarmonicOrders(int networkId, int stateId, int studyType, int studySeq);
  int Count() const { return int(FOrders.size()); }
  float GetOrder(int index) const;

private:
  std::vector<float> FOrders;
};

// The names of a data state's elements.
class TElementName {
public:
  TElementName(int networkId, int stateId);
  ~TElementName();
  // Empty for an element that is not there.
  QString GetName(int typeCode, int seqNo);

private:
  std::unique_ptr<TQuery> FQuery;
};

// A stored block of harmonic results: one entry per harmonic order of the study, each of
// singles.
class TInjectionResult {
public:
  virtual ~TInjectionResult() = default;
  // Reads the block from the row's EXTRADATA; a block shorter than the study's orders need
  // raises EInjectionResult.
  void Load(TDataSet &row);
  // The same from the block itself.
  void LoadBlock(const QByteArray &block);
  void CheckIndex(int index) const;
  int Harmonics() const { return FHarmonics; }

protected:
  TInjectionResult(int harmonics, int entrySize);
  float Value(int index, int field) const;

private:
  int FHarmonics;
  int FEntrySize;
  QByteArray FBlock;
};

// Voltage in kV, angle, voltage in V and percent of the fundamental.
class TInjectionResult_Busbar : public TInjectionResult {
public:
  explicit TInjectionResult_Busbar(int harmonics) : TInjectionResult(harmonics, 16) {}
  THarmonicFrequency GetItem(int index) const;
};

// Current in A and angle.
class TInjectionResult_ShnCon : public TInjectionResult {
public:
  explicit TInjectionResult_ShnCon(int harmonics) : TInjectionResult(harmonics, 8) {}
  THarmonicFrequency GetItem(int index) const;
};

// Current in A and angle of end 1, then of end 2.
class TInjectionResult_Branch : public TInjectionResult {
public:
  explicit TInjectionResult_Branch(int harmonics) : TInjectionResult(harmonics, 16) {}
  THarmonicFrequency GetItem(int index, int endNumber) const;
};

// One element's spectrum from a harmonic study's results (or from library data), with its
// distortion and the angles its waveform is referred to.
class THarmonicResults {
public:
  enum : quint8 { ShowMagnitude = 0, ShowKiloMagnitude = 1, ShowPercent = 2 };

  THarmonicResults(int networkId, int stateId, int studyType, int studySeq, int typeCode, int seqNo,
                   quint8 displayQuantity);
  // An empty spectrum for the caller to fill.
  static std::unique_ptr<THarmonicResults> CreateFromSpectrum(int typeCode, const QString &name);

  int Count() const { return FSpectrum.Count(); }
  const THarmonicFrequency &GetItem(int index) const { return *FSpectrum.GetEntry(index); }
  THarmonicFrequencyColl &Spectrum() { return FSpectrum; }
  // value[p] = sum of sqrt(2) M sin(h 2 pi f t[p] + radians) over the entries, M chosen by
  // the display quantity.
  TWaveformSamples ComputeWaveform(const TWaveformSamples &times, double frequency) const;
  double FundamentalAngle() const;
  double FundamentalMagnitude() const;
  QString GetTHDText() const;

  int NetworkId = 0, StateId = 0, StudyType = 0, StudySeq = 0, TypeCode = 0, SeqNo = 0;
  QString Quantity;
  double THD = 0, THDMagnitude = 0, THDKiloMagnitude = 0;
  int BusbarSeqNo = 0;
  double BusbarAngleOffset = 0;
  double ReferenceAngle = 0;
  QString ElementName, ElementTypeName;
  bool FundamentalPresent = false;
  quint8 DisplayQuantity = ShowMagnitude;

private:
  THarmonicResults() = default;
  void Load();
  THarmonicFrequencyColl FSpectrum;
};

// The spectra one chart shows, at most ten, of one study's results.
class THarmonicWaveformColl : public TqvBaseColl {
public:
  static constexpr int MaxSpectra = 10;
  THarmonicWaveformColl(int networkId, int stateId, int studyType, int studySeq);
  THarmonicResults *GetResults(int index) const { return static_cast<THarmonicResults *>(GetItem(index)); }
  THarmonicResults *Add(int typeCode, int seqNo, quint8 displayQuantity);
  // A copy of the spectrum's entries under its type code and name, shown as magnitudes.
  THarmonicResults *AddCopy(const THarmonicResults &results);

  int NetworkId, StateId, StudyType, StudySeq;
};
