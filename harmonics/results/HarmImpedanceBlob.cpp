#include "harmonics/results/HarmImpedanceBlob.h"

#include "foundation/BlobRoutines.h"

#include <QByteArray>
#include <QtEndian>

namespace {

void ReadValues(const QByteArray &blob, int n, int size, void *buffer, int &offset, const char *what) {
  const qint64 bytes = qint64(n) * size;
  if (n < 0 || offset < 0 || qint64(offset) + bytes > blob.size())
    throw EHarmImpedanceBlob(QStringLiteral("The impedance curve holds fewer than %1 %2 at byte %3 (%4 bytes).")
                                 .arg(n)
                                 .arg(QLatin1String(what))
                                 .arg(offset)
                                 .arg(blob.size()));
  ReadBlobBytesAdvance(blob, buffer, int(bytes), offset);
}

constexpr int CurveNameSize = 12;

QString ReadName(const QByteArray &blob, int &offset) {
  if (offset < 0 || qint64(offset) + CurveNameSize > blob.size())
    throw EHarmImpedanceBlob(
        QStringLiteral("The impedance curve's busbar name at byte %1 runs past the end (%2 bytes).")
            .arg(offset)
            .arg(blob.size()));
  const QString name = QString::fromLatin1(blob.constData() + offset, CurveNameSize);
  offset += CurveNameSize;
  return name;
}

THarmImpedanceCurve ReadCurve(const QByteArray &blob, int n, int &offset) {
  THarmImpedanceCurve curve;
  curve.Name = ReadName(blob, offset);
  curve.Pairs.resize(size_t(n));
  ReadImpedancePairsFromBlob(blob, n, curve.Pairs.data(), offset);
  return curve;
}

} // namespace

void ReadImpedancePairsFromBlob(const QByteArray &ABlob, int AN, TImpedancePair *ABuffer, int &AOffset) {
  ReadValues(ABlob, AN, sizeof(TImpedancePair), ABuffer, AOffset, "impedance pairs");
}

void ReadSinglesFromBlob(const QByteArray &ABlob, int AN, float *ABuffer, int &AOffset) {
  ReadValues(ABlob, AN, sizeof(float), ABuffer, AOffset, "harmonic numbers");
}

THarmImpedanceCurves ReadImpedanceCurvesFromBlob(const QByteArray &ABlob, int AN) {
  if (AN < 0 || AN > ImpedanceMaxPoints)
    throw EHarmImpedanceBlob(
        QStringLiteral("The impedance summary counts %1 points: 0 to %2 are stored.").arg(AN).arg(ImpedanceMaxPoints));
  THarmImpedanceCurves curves;
  int offset = 0;
  curves.Harmonics.resize(size_t(AN));
  ReadSinglesFromBlob(ABlob, AN, curves.Harmonics.data(), offset);
  curves.Injection = ReadCurve(ABlob, AN, offset);
  if (qint64(offset) + 4 > ABlob.size())
    throw EHarmImpedanceBlob(
        QStringLiteral("The impedance summary ends before its count of transfer curves (%1 bytes).").arg(ABlob.size()));
  const qint32 transfers = qFromLittleEndian<qint32>(ABlob.constData() + offset);
  offset += 4;
  if (transfers < 0 || transfers > ImpedanceMaxTransfers)
    throw EHarmImpedanceBlob(QStringLiteral("The impedance summary counts %1 transfer curves: 0 to %2 are stored.")
                                 .arg(transfers)
                                 .arg(ImpedanceMaxTransfers));
  for (int k = 0; k < transfers; ++k)
    curves.Transfers.push_back(ReadCurve(ABlob, AN, offset));
  return curves;
}
