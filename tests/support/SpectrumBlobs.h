#pragma once

#include <QByteArray>
#include <QtEndian>

#include <array>
#include <initializer_list>
#include <utility>

// The EXTRADATA1 blob of a harmonic library key as the key's forms store it: a 32-bit entry
// count, then the entries, little-endian.

// A current-injection spectrum from (harmonic, magnitude, angle) triples.
inline QByteArray CurrentSpectrumBlob(std::initializer_list<float> triples) {
  QByteArray blob(4, '\0');
  qToLittleEndian<qint32>(qint32(triples.size() / 3), blob.data());
  for (const float v : triples) {
    char b[4];
    qToLittleEndian(v, b);
    blob.append(b, 4);
  }
  return blob;
}

// A measured-voltage spectrum: each whole harmonic with the magnitude and angle of L1, L2, L3.
inline QByteArray VoltageSpectrumBlob(std::initializer_list<std::pair<qint32, std::array<float, 6>>> entries) {
  QByteArray blob(4, '\0');
  qToLittleEndian<qint32>(qint32(entries.size()), blob.data());
  for (const auto &[harmonic, values] : entries) {
    char b[4];
    qToLittleEndian(harmonic, b);
    blob.append(b, 4);
    for (const float v : values) {
      qToLittleEndian(v, b);
      blob.append(b, 4);
    }
  }
  return blob;
}
