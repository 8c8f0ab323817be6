#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>

#include <cstdint>
#include <utility>

class TProtLinkColl;
template <class TRecord> class TMySortedCollection;
struct TDrawElementRec;
struct TElementHeaderRec;
class QString;

KAVRO_EXCEPTION(EDiagramStream, Exception)

// The stream in which a diagram window keeps a copy of its element headers, protection links
// and the network's drawn records: little-endian values, each behind a tag byte (integers in
// the fewest bytes that hold them, Booleans as a tag alone, texts as UTF-8 behind a 32-bit
// length), a collection as its count followed by its records.
class TDiagramStreamWriter {
public:
  void WriteInteger(int32_t value);
  void WriteBoolean(bool value);
  void WriteString(const QString &value);
  const QByteArray &Bytes() const { return FBytes; }

private:
  QByteArray FBytes;
};

// Reads what the writer wrote; a wrong tag or a stream that ends early raises EDiagramStream.
class TDiagramStreamReader {
public:
  // Keeps its own share of the bytes, so a reader may be made from a temporary.
  explicit TDiagramStreamReader(QByteArray bytes) : FBytes(std::move(bytes)) {}
  int32_t ReadInteger();
  bool ReadBoolean();
  QString ReadString();
  bool AtEnd() const { return FPos >= FBytes.size(); }

private:
  uint8_t Byte();
  const QByteArray FBytes;
  qsizetype FPos = 0;
};

void WriteHeader(TDiagramStreamWriter &writer, const TElementHeaderRec &header);
// A header read back holds no result texts.
void ReadHeader(TDiagramStreamReader &reader, TElementHeaderRec &header);

QByteArray StoreHeaders(const TMySortedCollection<TElementHeaderRec> &headers);
QByteArray StoreProtLinks(const TProtLinkColl &links);
// Replace the contents with those of the stream; a damaged stream raises EDiagramStream and
// leaves the collection as it was.
void LoadHeaders(const QByteArray &bytes, TMySortedCollection<TElementHeaderRec> &headers);
void LoadProtLinks(const QByteArray &bytes, TProtLinkColl &links);
// The network's drawn records, every field of each. Loading keeps the records of the elements
// still held where they are in memory (other windows and the operation in progress may point
// at them), frees those the stream lacks and adds the others.
QByteArray StoreDrawRecords(const TMySortedCollection<TDrawElementRec> &records);
void LoadDrawRecords(const QByteArray &bytes, TMySortedCollection<TDrawElementRec> &records);
