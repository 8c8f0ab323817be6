#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The clipboard records of one copied element and one copied diagram text. Their bytes are
// binding between program instances: little-endian, packed, exactly the sizes below. Data of
// any other length is refused before a byte of it is read, since any program can put data
// under these formats.

// One element (32 bytes): where it came from, its kind, its drawn size and its display flags.
struct TSingleElementClip {
  static constexpr int ByteCount = 32;

  int32_t NetId = 0;
  int32_t StateId = 0;
  int32_t Typecode = 0;
  int32_t SeqNo = 0;
  // A bus section's symbol variant; the drawn record's subtype for every other kind.
  int32_t Subtype = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t ResultsHidden = 0;
  uint8_t IdentifierHidden = 0;
  uint8_t DocMarkerShown = 0;
  uint8_t AuxSymbolShown = 0;

  QByteArray ToBytes() const;
  // False, with the record as it was, unless the data is exactly ByteCount bytes.
  bool FromBytes(const QByteArray &data);
};

// One diagram text's look (76 bytes); the text itself travels as the plain-text content.
struct TTextClip {
  static constexpr int ByteCount = 76;
  // The font name is a length byte and at most this many Windows-1252 characters.
  static constexpr int FontNameLength = 40;

  // The text's record type: below 2 the network's, 2 a data state's, 3 a study's.
  int32_t Kind = 0;
  QString FontName;
  // Measured at zoom 1; a paste measures the text anew.
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t FontSize = 0;
  int32_t Style = 0;
  int32_t Colour = 0;
  // 4660: no background.
  int32_t BgColour = 0;
  int32_t Rotation = 0;

  QByteArray ToBytes() const;
  bool FromBytes(const QByteArray &data);
};

// The plain-text line that goes with a copied element, cut to the longest diagram text.
QString ElementClipText(int32_t typecode, int32_t seqNo, const QString &networkName);
