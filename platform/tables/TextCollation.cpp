#include "platform/tables/TextCollation.h"

#include <QString>

#include <sqlite3.h>

namespace {

bool AllAsciiCollation(const unsigned char *text, int length) {
  for (int i = 0; i < length; ++i)
    if (text[i] >= 0x80)
      return false;
  return true;
}

unsigned char FoldAsciiCollation(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

int CompareFoldedTexts(void *, int lengthA, const void *a, int lengthB, const void *b) {
  const auto *ta = static_cast<const unsigned char *>(a);
  const auto *tb = static_cast<const unsigned char *>(b);
  // Plain ASCII is the common case and is folded without decoding; for such texts this
  // gives the same order as the folded comparison below.
  if (AllAsciiCollation(ta, lengthA) && AllAsciiCollation(tb, lengthB)) {
    const int n = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < n; ++i) {
      const int d = int(FoldAsciiCollation(ta[i])) - int(FoldAsciiCollation(tb[i]));
      if (d != 0)
        return d;
    }
    return lengthA - lengthB;
  }
  return CompareTextNoCase(QString::fromUtf8(reinterpret_cast<const char *>(ta), lengthA),
                           QString::fromUtf8(reinterpret_cast<const char *>(tb), lengthB));
}

} // namespace

int CompareTextNoCase(const QString &a, const QString &b) {
  return QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive);
}

void InstallTextCollation(sqlite3 *db) {
  sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, &CompareFoldedTexts);
}
