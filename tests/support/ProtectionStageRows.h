#pragma once

#include "protection/studies/coordination/ProtectionCbResultColl.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <initializer_list>
#include <optional>

// The breakers a protection stage opened, as the study stores them in the EXTRADATA1 blob of the
// stage's summary row: a count, then 16 bytes a breaker. The count stored is the number of
// records unless one is given.
inline QByteArray ProtectionBreakerBlob(std::initializer_list<TProtectionCbResult> results,
                                        std::optional<int> count = {}) {
  QByteArray blob(4 + 16 * int(results.size()), '\0');
  qToLittleEndian<qint32>(count.value_or(int(results.size())), blob.data());
  int at = 4;
  for (const TProtectionCbResult &r : results) {
    qToLittleEndian<qint32>(r.SwitchSeqNo, blob.data() + at);
    qToLittleEndian<qint32>(r.SwitchTypeCode, blob.data() + at + 4);
    qToLittleEndian<qint32>(r.DeviceSeqNo, blob.data() + at + 8);
    quint32 bits;
    std::memcpy(&bits, &r.OperatingTime, sizeof bits);
    qToLittleEndian<quint32>(bits, blob.data() + at + 12);
    at += 16;
  }
  return blob;
}
