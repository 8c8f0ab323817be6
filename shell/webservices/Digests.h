#pragma once

// The texts the sharing service is sent: an installation's MD5 digest and Base64 encodings.

#include <QByteArray>
#include <QString>

class TqvMD5Digest {
public:
  // The digest of the number's decimal text.
  void SetFromInteger(qint64 number);
  // The 16 bytes as 32 lower-case hexadecimal digits.
  QString GetHexText() const;
  // The Base64 text of the hexadecimal text.
  QString GetBase64Text() const;

private:
  QByteArray FDigest;
};

// Base64 (RFC 4648 alphabet, "=" padding) with a carriage return and line feed after every 76
// output characters, also after the last group when the output ends on a line's end.
class TBase64 {
public:
  virtual ~TBase64() = default;
  const QString &GetResult() const { return FResult; }

protected:
  QString FResult;
};

class TBase64Enc : public TBase64 {
public:
  // Nothing when the file does not exist; each encode first clears the previous result.
  void EncodeFile(const QString &fileName);
  // Nothing for an empty text (written as UTF-8).
  void EncodeText(const QString &text);
  void EncodeBytes(const QByteArray &bytes);
};
