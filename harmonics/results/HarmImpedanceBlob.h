#pragma once
// The readers of a harmonic impedance study's stored curves: the N harmonic numbers and the N
// impedance pairs of a busbar, read in sequence from a blob, each read advancing the offset.

#include "engines/cassomer/CassomerRecords.h"
#include "platform/base/Exception.h"

#include <QString>

#include <vector>

class QByteArray;

// A blob that ends before the values asked for: the curve is damaged.
KAVRO_EXCEPTION(EHarmImpedanceBlob, Exception)

// N pairs (8 bytes each) at the offset into the buffer; raises EHarmImpedanceBlob, the buffer
// and offset left alone, when the blob holds fewer, or N is below 0.
void ReadImpedancePairsFromBlob(const QByteArray &ABlob, int AN, TImpedancePair *ABuffer, int &AOffset);
// N singles (4 bytes each), likewise.
void ReadSinglesFromBlob(const QByteArray &ABlob, int AN, float *ABuffer, int &AOffset);

// One curve of the summary: the busbar's 12-character name as stored, and its N pairs.
struct THarmImpedanceCurve {
  QString Name;
  std::vector<TImpedancePair> Pairs;
};

// The impedance curves blob of a single point study's summary row: the N harmonic numbers,
// the injection busbar's curve, the count T of transfer curves (4 bytes) and the T curves.
struct THarmImpedanceCurves {
  std::vector<float> Harmonics;
  THarmImpedanceCurve Injection;
  std::vector<THarmImpedanceCurve> Transfers;
};

// Reads the whole blob for N points; raises EHarmImpedanceBlob for N outside 0 to
// ImpedanceMaxPoints, T outside 0 to ImpedanceMaxTransfers, or any count beyond the bytes
// left.
THarmImpedanceCurves ReadImpedanceCurvesFromBlob(const QByteArray &ABlob, int AN);
