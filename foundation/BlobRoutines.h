#pragma once

#include "platform/base/Exception.h"

#include <cstdint>

class QByteArray;

// The one binary layout of every structured value kept in a blob field: little-endian, packed,
// addressed by byte offset from the start of the blob. A writer calls the routines in sequence,
// adding each returned byte count to its offset; a reader calls them in the same order.
//
// The routines work on the blob's bytes in memory: a caller reads the field into a QByteArray,
// reads or writes at offsets there, and writes the array back to the field.
//
// Layouts:
//   Boolean  1 byte, 0 false and 1 true (any non-zero byte reads as true)
//   Integer  4 bytes, signed
//   Single   4 bytes, IEEE 754 single precision
//   Double   8 bytes, IEEE 754 double precision
//   String   a 4-byte count n, then n bytes: 0 for an empty text (nothing follows), else the
//            Windows-1252 characters and one zero byte; at most 256 characters
//   Tag      56 bytes naming and versioning a block: name length (0 to 50), 50 name bytes,
//            one zero byte, a 4-byte Integer value
KAVRO_EXCEPTION(EBlobRoutines, Exception)

constexpr int BlobTagSize = 56;
constexpr int BlobTagNameMax = 50;
constexpr int BlobStringMax = 256;

int BlobSize(const QByteArray &blob);

// Reads up to count bytes at offset; returns the number read (0 past the end).
int ReadBlobBytes(const QByteArray &blob, void *buffer, int count, int offset);
// Writes count bytes at offset, overwriting and growing the blob as needed (a gap beyond the
// old end is filled with zero bytes); returns the number written.
int WriteBlobBytes(QByteArray &blob, const void *buffer, int count, int offset);

int ReadBooleanFromBlob(const QByteArray &blob, bool &value, int offset);
int ReadIntegerFromBlob(const QByteArray &blob, int32_t &value, int offset);
int ReadSingleFromBlob(const QByteArray &blob, float &value, int offset);
int ReadDoubleFromBlob(const QByteArray &blob, double &value, int offset);
// A missing, zero or out-of-range count reads as an empty text and consumes only the count.
int ReadStringFromBlob(const QByteArray &blob, QString &value, int offset);

int WriteBooleanToBlob(QByteArray &blob, bool value, int offset);
int WriteIntegerToBlob(QByteArray &blob, int32_t value, int offset);
int WriteSingleToBlob(QByteArray &blob, float value, int offset);
int WriteDoubleToBlob(QByteArray &blob, double value, int offset);
int WriteStringToBlob(QByteArray &blob, const QString &text, int offset);

// These add count to offset whatever number of bytes was transferred.
int ReadBlobBytesAdvance(const QByteArray &blob, void *buffer, int count, int &offset);
int WriteBlobBytesAdvance(QByteArray &blob, const void *buffer, int count, int &offset);

// True, with value set and offset moved past the tag, when the tag at offset carries exactly
// the expected name; otherwise value and offset are left alone, which tells an older blob
// without the tag (or with another block there) from the expected one.
bool ReadBlobTag(const QByteArray &blob, const QString &name, int32_t &value, int &offset);
void WriteBlobTag(QByteArray &blob, const QString &name, int32_t value, int &offset);

bool BlobsDiffer(const QByteArray &a, const QByteArray &b);

// A count read from a blob says how much follows; before a reader allocates or reads by it,
// this checks that count items of at least minItemSize bytes each fit in what remains after
// offset, and raises EBlobRoutines naming the context when they do not (a damaged blob).
void CheckBlobCount(const QByteArray &blob, int32_t count, int minItemSize, int offset,
                    const QString &context);
