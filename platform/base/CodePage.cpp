#include "platform/base/CodePage.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The characters of bytes 80 to 9F; the other bytes are the Latin-1 characters of the same value.
constexpr std::array<char16_t, 32> HighControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t CharOfByte(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? HighControlBlock[b - 0x80] : char16_t(b);
}

char ByteOfChar(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    return char(c);
  for (std::size_t i = 0; i < HighControlBlock.size(); ++i)
    if (HighControlBlock[i] == c)
      return char(0x80 + i);
  return '?';
}

} // namespace

QString FromWindows1252(const char *data, qsizetype size) {
  QString text(size, Qt::Uninitialized);
  QChar *out = text.data();
  for (qsizetype i = 0; i < size; ++i)
    out[i] = QChar(CharOfByte(static_cast<unsigned char>(data[i])));
  return text;
}

QString FromWindows1252(const QByteArray &bytes) {
  return FromWindows1252(bytes.constData(), bytes.size());
}

qsizetype CopyAsciiPrefix(char *out, QStringView text) {
  const char16_t *in = text.utf16();
  const qsizetype size = text.size();
  qsizetype i = 0;
#if defined(__SSE2__)
  // Eight characters at a time, packed to their bytes in one step.
  const __m128i high = _mm_set1_epi16(short(0xFF80));
  for (; i + 8 <= size; i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, high), _mm_setzero_si128())) != 0xFFFF)
      break;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(eight, eight));
  }
#endif
  for (; i < size && in[i] < 0x80; ++i)
    out[i] = char(in[i]);
  return i;
}

void AppendWindows1252(QByteArray &bytes, QStringView text) {
  const qsizetype at = bytes.size();
  bytes.resize(at + text.size());
  char *out = bytes.data() + at;
  const qsizetype ascii = CopyAsciiPrefix(out, text);
  out += ascii;
  for (qsizetype i = ascii; i < text.size(); ++i) {
    const QChar c = text[i];
    // A surrogate pair is one character outside the basic plane.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
    *out++ = ByteOfChar(c.unicode());
  }
  bytes.truncate(out - bytes.constData());
}

QByteArray ToWindows1252(const QString &text) {
  QByteArray bytes;
  AppendWindows1252(bytes, text);
  return bytes;
}
