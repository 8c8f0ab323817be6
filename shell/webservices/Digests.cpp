#include "shell/webservices/Digests.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

void TqvMD5Digest::SetFromInteger(qint64 number) {
  FDigest = QCryptographicHash::hash(QByteArray::number(number), QCryptographicHash::Md5);
}

QString TqvMD5Digest::GetHexText() const { return QString::fromLatin1(FDigest.toHex()); }

QString TqvMD5Digest::GetBase64Text() const { return QString::fromLatin1(GetHexText().toLatin1().toBase64()); }

void TBase64Enc::EncodeBytes(const QByteArray &bytes) {
  FResult.clear();
  if (bytes.isEmpty())
    return;
  const QByteArray plain = bytes.toBase64();
  const qsizetype breaks = plain.size() / 76;
  FResult.resize(plain.size() + 2 * breaks);
  QChar *out = FResult.data();
  for (qsizetype at = 0; at < plain.size(); at += 76) {
    const qsizetype length = std::min<qsizetype>(76, plain.size() - at);
    for (qsizetype i = 0; i < length; ++i)
      *out++ = QLatin1Char(plain[at + i]);
    if (length == 76) {
      *out++ = QLatin1Char('\r');
      *out++ = QLatin1Char('\n');
    }
  }
}

void TBase64Enc::EncodeFile(const QString &fileName) {
  FResult.clear();
  QFile file(fileName);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return;
  EncodeBytes(file.readAll());
}

void TBase64Enc::EncodeText(const QString &text) { EncodeBytes(text.toUtf8()); }
