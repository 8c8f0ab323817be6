#include "shell/webservices/Digests.h"

#include <QCryptographicHash>
#include <QFile>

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
  QByteArray lines;
  lines.reserve(plain.size() + plain.size() / 76 * 2 + 2);
  for (qsizetype at = 0; at < plain.size(); at += 76) {
    lines += plain.mid(at, 76);
    if (at + 76 <= plain.size())
      lines += "\r\n";
  }
  FResult = QString::fromLatin1(lines);
}

void TBase64Enc::EncodeFile(const QString &fileName) {
  FResult.clear();
  QFile file(fileName);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return;
  EncodeBytes(file.readAll());
}

void TBase64Enc::EncodeText(const QString &text) { EncodeBytes(text.toUtf8()); }
