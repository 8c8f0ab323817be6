#pragma once

#include "engines/galdric/GaldricRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// The stored form of the device records, as the protection data file holds them: the fields
// of each record in their order with 4-byte reference slots, little-endian. One table per
// record names each field's stored offset and width, its kind and where it lies in memory; the
// writer and the reader both walk it, so what is written and what is read back cannot part.
//
// A reference is never stored as an address: its slot holds 1 where a link array or a curve
// follows the record and 0 where none does. The reader sets the reference to null and tells
// which slots said 1; the file's reader puts what follows in its place.
namespace galdric {

// A stored record that cannot be read: too short, a reference slot other than 0 or 1, a count
// outside its bounds.
class EGaldricRecord : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TFieldKind : uint8_t { Int32, Single, Singles, Text, Reference, Reserved };

struct TRecordField {
  const char *Name;
  int Offset;     // stored
  int Width;      // stored
  TFieldKind Kind;
  size_t Member;  // offset in memory
};

// Bytes a field takes in memory: a reference is a pointer of this platform.
constexpr size_t MemoryWidth(const TRecordField &f) {
  return f.Kind == TFieldKind::Reference ? sizeof(void *) : size_t(f.Width);
}

#define GALDRIC_FIELD(Rec, member, offset, kind, width)                                                             \
  ::galdric::TRecordField { #member, offset, width, ::galdric::TFieldKind::kind, __builtin_offsetof(Rec, member) }
#define GALDRIC_INT(Rec, member, offset) GALDRIC_FIELD(Rec, member, offset, Int32, 4)
#define GALDRIC_SINGLE(Rec, member, offset) GALDRIC_FIELD(Rec, member, offset, Single, 4)
#define GALDRIC_TEXT(Rec, member, offset) GALDRIC_FIELD(Rec, member, offset, Text, int(sizeof(Rec::member)))
#define GALDRIC_REF(Rec, member, offset) GALDRIC_FIELD(Rec, member, offset, Reference, 4)

inline constexpr std::array<TRecordField, 7> ProtLinkFields = {{
    GALDRIC_INT(TProtLinkRec, Seqno, 0),
    GALDRIC_INT(TProtLinkRec, TypeCode, 4),
    GALDRIC_INT(TProtLinkRec, ParentSeq, 8),
    GALDRIC_INT(TProtLinkRec, ParentTc, 12),
    GALDRIC_INT(TProtLinkRec, Busbar1, 16),
    GALDRIC_TEXT(TProtLinkRec, ElementName, 20),
    GALDRIC_SINGLE(TProtLinkRec, RealVal3, 32),
}};

inline constexpr std::array<TRecordField, 4> MpCurveFields = {{
    GALDRIC_INT(TMpCurveRec, Count, 0),
    GALDRIC_FIELD(TMpCurveRec, X, 4, Singles, 4 * CurvePoints),
    GALDRIC_FIELD(TMpCurveRec, Y, 204, Singles, 4 * CurvePoints),
    GALDRIC_FIELD(TMpCurveRec, Reserved, 404, Reserved, 8),
}};

// The head lies at the start of every relay record that has it, so its members lie where
// they lie in the head.
inline constexpr std::array<TRecordField, 18> RelayHeadFields = {{
    GALDRIC_INT(TRelayHead, Seqno, 0),
    GALDRIC_INT(TRelayHead, TypeCode, 4),
    GALDRIC_INT(TRelayHead, ParentSeq, 8),
    GALDRIC_INT(TRelayHead, ParentTc, 12),
    GALDRIC_INT(TRelayHead, Busbar1, 16),
    GALDRIC_INT(TRelayHead, LinkCount, 20),
    GALDRIC_REF(TRelayHead, Links, 24),
    GALDRIC_TEXT(TRelayHead, ElementName, 28),
    GALDRIC_INT(TRelayHead, IntVal4, 40),
    GALDRIC_SINGLE(TRelayHead, RealVal1, 44),
    GALDRIC_SINGLE(TRelayHead, LibRealVal20, 48),
    GALDRIC_SINGLE(TRelayHead, RealVal2, 52),
    GALDRIC_SINGLE(TRelayHead, RealVal3, 56),
    GALDRIC_SINGLE(TRelayHead, LibRealVal1, 60),
    GALDRIC_SINGLE(TRelayHead, RealVal4, 64),
    GALDRIC_TEXT(TRelayHead, KeyName, 68),
    GALDRIC_TEXT(TRelayHead, Description, 80),
    GALDRIC_INT(TRelayHead, StageFlags, 120),
}};

template <size_t A, size_t B>
inline constexpr std::array<TRecordField, A + B> JoinFields(const std::array<TRecordField, A> &head,
                                                     const std::array<TRecordField, B> &tail) {
  std::array<TRecordField, A + B> all{};
  for (size_t i = 0; i < A; ++i)
    all[i] = head[i];
  for (size_t i = 0; i < B; ++i)
    all[A + i] = tail[i];
  return all;
}

inline constexpr auto StdRelayFields = JoinFields(RelayHeadFields, std::array<TRecordField, 20>{{
    GALDRIC_SINGLE(TStdRelayRec, RealVal5, 124),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal9, 128),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal8, 132),
    GALDRIC_SINGLE(TStdRelayRec, RealVal6, 136),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal12, 140),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal11, 144),
    GALDRIC_SINGLE(TStdRelayRec, RealVal7, 148),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal15, 152),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal14, 156),
    GALDRIC_SINGLE(TStdRelayRec, RealVal8, 160),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal18, 164),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal17, 168),
    GALDRIC_INT(TStdRelayRec, LibIntVal2, 172),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal7, 176),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal6, 180),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal21, 184),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal2, 188),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal3, 192),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal4, 196),
    GALDRIC_SINGLE(TStdRelayRec, LibRealVal5, 200),
}});

inline constexpr auto EquRelayFields = JoinFields(RelayHeadFields, std::array<TRecordField, 15>{{
    GALDRIC_SINGLE(TEquRelayRec, RealVal5, 124),
    GALDRIC_SINGLE(TEquRelayRec, LibRealVal2, 128),
    GALDRIC_SINGLE(TEquRelayRec, LibRealVal3, 132),
    GALDRIC_SINGLE(TEquRelayRec, RealVal6, 136),
    GALDRIC_SINGLE(TEquRelayRec, LibRealVal5, 140),
    GALDRIC_SINGLE(TEquRelayRec, LibRealVal6, 144),
    GALDRIC_SINGLE(TEquRelayRec, RealVal7, 148),
    GALDRIC_SINGLE(TEquRelayRec, SecondLibRealVal2, 152),
    GALDRIC_SINGLE(TEquRelayRec, SecondLibRealVal3, 156),
    GALDRIC_SINGLE(TEquRelayRec, RealVal8, 160),
    GALDRIC_SINGLE(TEquRelayRec, SecondLibRealVal5, 164),
    GALDRIC_SINGLE(TEquRelayRec, SecondLibRealVal6, 168),
    GALDRIC_SINGLE(TEquRelayRec, LibRealVal8, 172),
    GALDRIC_SINGLE(TEquRelayRec, LibRealVal9, 176),
    GALDRIC_TEXT(TEquRelayRec, Equation, 180),
}});

inline constexpr auto MpRelayFields = JoinFields(RelayHeadFields, std::array<TRecordField, 18>{{
    GALDRIC_SINGLE(TMpRelayRec, RealVal5, 124),
    GALDRIC_SINGLE(TMpRelayRec, LibRealVal1, 128),
    GALDRIC_SINGLE(TMpRelayRec, LibRealVal2, 132),
    GALDRIC_SINGLE(TMpRelayRec, FirstSetting, 136),
    GALDRIC_SINGLE(TMpRelayRec, FirstRangeLow, 140),
    GALDRIC_SINGLE(TMpRelayRec, FirstRangeHigh, 144),
    GALDRIC_SINGLE(TMpRelayRec, FirstFactor, 148),
    GALDRIC_SINGLE(TMpRelayRec, RealVal7, 152),
    GALDRIC_SINGLE(TMpRelayRec, SecondLibRealVal1, 156),
    GALDRIC_SINGLE(TMpRelayRec, SecondLibRealVal2, 160),
    GALDRIC_SINGLE(TMpRelayRec, SecondSetting, 164),
    GALDRIC_SINGLE(TMpRelayRec, SecondRangeLow, 168),
    GALDRIC_SINGLE(TMpRelayRec, SecondRangeHigh, 172),
    GALDRIC_SINGLE(TMpRelayRec, SecondFactor, 176),
    GALDRIC_INT(TMpRelayRec, LibIntVal2, 180),
    GALDRIC_SINGLE(TMpRelayRec, LibRealVal4, 184),
    GALDRIC_REF(TMpRelayRec, FirstCurve, 188),
    GALDRIC_REF(TMpRelayRec, SecondCurve, 192),
}});

inline constexpr std::array<TRecordField, 17> MsRelayFields = {{
    GALDRIC_INT(TMsRelayRec, Seqno, 0),
    GALDRIC_INT(TMsRelayRec, TypeCode, 4),
    GALDRIC_INT(TMsRelayRec, ParentSeq, 8),
    GALDRIC_INT(TMsRelayRec, ParentTc, 12),
    GALDRIC_INT(TMsRelayRec, Busbar1, 16),
    GALDRIC_INT(TMsRelayRec, LinkCount, 20),
    GALDRIC_REF(TMsRelayRec, Links, 24),
    GALDRIC_TEXT(TMsRelayRec, ElementName, 28),
    GALDRIC_INT(TMsRelayRec, IntVal4, 40),
    GALDRIC_SINGLE(TMsRelayRec, RealVal1, 44),
    GALDRIC_SINGLE(TMsRelayRec, LibRealVal2, 48),
    GALDRIC_SINGLE(TMsRelayRec, RealVal2, 52),
    GALDRIC_SINGLE(TMsRelayRec, RealVal3, 56),
    GALDRIC_SINGLE(TMsRelayRec, RealVal4, 60),
    GALDRIC_TEXT(TMsRelayRec, KeyName, 64),
    GALDRIC_TEXT(TMsRelayRec, Description, 76),
    GALDRIC_INT(TMsRelayRec, StageFlags, 116),
}};

inline constexpr std::array<TRecordField, 17> TripUnitFields = {{
    GALDRIC_INT(TTripUnitRec, Seqno, 0),
    GALDRIC_INT(TTripUnitRec, TypeCode, 4),
    GALDRIC_INT(TTripUnitRec, BreakerParentSeq, 8),
    GALDRIC_INT(TTripUnitRec, BreakerParentTc, 12),
    GALDRIC_INT(TTripUnitRec, Busbar1, 16),
    GALDRIC_TEXT(TTripUnitRec, ElementName, 20),
    GALDRIC_SINGLE(TTripUnitRec, RealVal2, 32),
    GALDRIC_SINGLE(TTripUnitRec, RealVal4, 36),
    GALDRIC_INT(TTripUnitRec, IntVal4, 40),
    GALDRIC_TEXT(TTripUnitRec, KeyName, 44),
    GALDRIC_TEXT(TTripUnitRec, Description, 56),
    GALDRIC_INT(TTripUnitRec, BreakerLibIntVal3, 96),
    GALDRIC_INT(TTripUnitRec, BreakerIntVal3, 100),
    GALDRIC_INT(TTripUnitRec, BreakerSeqno, 104),
    GALDRIC_INT(TTripUnitRec, BreakerTypeCode, 108),
    GALDRIC_TEXT(TTripUnitRec, BreakerName, 112),
    GALDRIC_SINGLE(TTripUnitRec, BreakerLibRealVal3, 124),
}};

inline constexpr std::array<TRecordField, 13> NonIdmtDeviceFields = {{
    GALDRIC_INT(TNonIdmtDeviceRec, Seqno, 0),
    GALDRIC_INT(TNonIdmtDeviceRec, TypeCode, 4),
    GALDRIC_INT(TNonIdmtDeviceRec, ParentSeq, 8),
    GALDRIC_INT(TNonIdmtDeviceRec, ParentTc, 12),
    GALDRIC_INT(TNonIdmtDeviceRec, Busbar1, 16),
    GALDRIC_TEXT(TNonIdmtDeviceRec, ElementName, 20),
    GALDRIC_TEXT(TNonIdmtDeviceRec, KeyName, 32),
    GALDRIC_TEXT(TNonIdmtDeviceRec, Description, 44),
    GALDRIC_SINGLE(TNonIdmtDeviceRec, Setting, 84),
    GALDRIC_INT(TNonIdmtDeviceRec, LibIntVal2, 88),
    GALDRIC_SINGLE(TNonIdmtDeviceRec, LibRealVal1, 92),
    GALDRIC_SINGLE(TNonIdmtDeviceRec, RealVal2, 96),
    GALDRIC_REF(TNonIdmtDeviceRec, Curve, 100),
}};

#undef GALDRIC_REF
#undef GALDRIC_TEXT
#undef GALDRIC_SINGLE
#undef GALDRIC_INT
#undef GALDRIC_FIELD

// Each record's table and its stored size.
template <class T> struct TRecordLayout;
#define GALDRIC_LAYOUT(Rec, table, size)                                                                              \
  template <> struct TRecordLayout<Rec> {                                                                             \
    static constexpr const auto &Fields = table;                                                                      \
    static constexpr int StoredSize = size;                                                                           \
  };
GALDRIC_LAYOUT(TProtLinkRec, ProtLinkFields, 36)
GALDRIC_LAYOUT(TStdRelayRec, StdRelayFields, 204)
GALDRIC_LAYOUT(TEquRelayRec, EquRelayFields, 260)
GALDRIC_LAYOUT(TMpRelayRec, MpRelayFields, 196)
GALDRIC_LAYOUT(TMsRelayRec, MsRelayFields, 120)
GALDRIC_LAYOUT(TTripUnitRec, TripUnitFields, 128)
GALDRIC_LAYOUT(TNonIdmtDeviceRec, NonIdmtDeviceFields, 104)
GALDRIC_LAYOUT(TMpCurveRec, MpCurveFields, 412)
#undef GALDRIC_LAYOUT

// A table covers its record whole, field after field, both stored and in memory.
template <class T> constexpr bool CoversRecord() {
  const auto &fields = TRecordLayout<T>::Fields;
  int stored = 0;
  size_t memory = 0;
  for (const TRecordField &f : fields) {
    if (f.Offset != stored || f.Member != memory)
      return false;
    stored += f.Width;
    memory += MemoryWidth(f);
  }
  return stored == TRecordLayout<T>::StoredSize && memory == sizeof(T);
}
static_assert(CoversRecord<TProtLinkRec>());
static_assert(CoversRecord<TStdRelayRec>());
static_assert(CoversRecord<TEquRelayRec>());
static_assert(CoversRecord<TMpRelayRec>());
static_assert(CoversRecord<TMsRelayRec>());
static_assert(CoversRecord<TTripUnitRec>());
static_assert(CoversRecord<TNonIdmtDeviceRec>());
static_assert(CoversRecord<TMpCurveRec>());

namespace detail {

inline void PutWord(uint8_t *to, uint32_t word) {
  for (int i = 0; i < 4; ++i)
    to[i] = uint8_t(word >> (8 * i));
}

inline uint32_t GetWord(const uint8_t *from) {
  return uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16 | uint32_t(from[3]) << 24;
}

} // namespace detail

// Appends the record's stored bytes.
template <class T> void AppendRecord(const T &record, std::vector<uint8_t> &out) {
  const size_t at = out.size();
  out.resize(at + TRecordLayout<T>::StoredSize, 0);
  const auto *from = reinterpret_cast<const uint8_t *>(&record);
  for (const TRecordField &f : TRecordLayout<T>::Fields) {
    uint8_t *to = out.data() + at + f.Offset;
    const uint8_t *member = from + f.Member;
    switch (f.Kind) {
    case TFieldKind::Int32:
    case TFieldKind::Single:
    case TFieldKind::Singles:
      for (int i = 0; i < f.Width; i += 4) {
        uint32_t word;
        std::memcpy(&word, member + i, 4);
        detail::PutWord(to + i, word);
      }
      break;
    case TFieldKind::Text:
      std::memcpy(to, member, size_t(f.Width));
      break;
    case TFieldKind::Reference: {
      void *pointer;
      std::memcpy(&pointer, member, sizeof pointer);
      detail::PutWord(to, pointer ? 1 : 0);
      break;
    }
    case TFieldKind::Reserved:
      break;
    }
  }
}

template <class T> std::vector<uint8_t> RecordBytes(const T &record) {
  std::vector<uint8_t> out;
  AppendRecord(record, out);
  return out;
}

// Reads one stored record from the front of size bytes; its references are null, and bit i of
// the result is set when the record's i-th reference slot says that something follows. Raises
// EGaldricRecord, naming what, when the bytes are too few or a slot holds neither 0 nor 1.
template <class T> uint32_t ReadRecord(const uint8_t *data, size_t size, T &record, const char *what) {
  if (size < size_t(TRecordLayout<T>::StoredSize))
    throw EGaldricRecord(std::string(what) + ": " + std::to_string(TRecordLayout<T>::StoredSize) +
                         " bytes expected, " + std::to_string(size) + " left");
  record = T{};
  auto *to = reinterpret_cast<uint8_t *>(&record);
  uint32_t follows = 0;
  int slot = 0;
  for (const TRecordField &f : TRecordLayout<T>::Fields) {
    const uint8_t *from = data + f.Offset;
    uint8_t *member = to + f.Member;
    switch (f.Kind) {
    case TFieldKind::Int32:
    case TFieldKind::Single:
    case TFieldKind::Singles:
      for (int i = 0; i < f.Width; i += 4) {
        const uint32_t word = detail::GetWord(from + i);
        std::memcpy(member + i, &word, 4);
      }
      break;
    case TFieldKind::Text:
      std::memcpy(member, from, size_t(f.Width));
      break;
    case TFieldKind::Reference: {
      const uint32_t flag = detail::GetWord(from);
      if (flag > 1)
        throw EGaldricRecord(std::string(what) + ": the slot of " + f.Name + " holds " + std::to_string(flag) +
                             ", not 0 or 1");
      follows |= flag << slot++;
      break;
    }
    case TFieldKind::Reserved:
      break;
    }
  }
  return follows;
}

// A curve record read back: a count outside 0 to 50 is refused, since the engine reads as many
// points as the count says.
inline uint32_t ReadCurveRecord(const uint8_t *data, size_t size, TMpCurveRec &curve, const char *what) {
  const uint32_t follows = ReadRecord(data, size, curve, what);
  if (curve.Count < 0 || curve.Count > CurvePoints)
    throw EGaldricRecord(std::string(what) + ": a curve of " + std::to_string(curve.Count) +
                         " points; 0 to 50 are allowed");
  return follows;
}

} // namespace galdric
