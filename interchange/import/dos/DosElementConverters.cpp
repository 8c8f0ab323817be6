#include "interchange/import/dos/DosElementConverters.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "libraryforms/records/ConvertDosLibrary.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QPoint>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

namespace {

// A failure whose message has been shown already.
KAVRO_EXCEPTION(EDosTold, EDosLibRecord)

constexpr int MaxDrawingPoints = 7;
constexpr int NeutralEarthCode = 17;
constexpr float Sqrt3 = 1.7320508f;

// A text the DOS program stored with its length in its first byte.
QString DosLengthText(const TDosBytes &record, int offset, int maxLength) {
  const int length = std::min(int(uchar(record.Bytes().at(offset))), maxLength);
  if (offset + 1 + length > record.Size())
    throw EDosLibRecord(QStringLiteral("A text at byte %1 runs past the end of its record.").arg(offset));
  QByteArray bytes = record.Bytes().mid(offset + 1, length);
  bytes.replace('\0', ' ');
  return FromWindows1252(bytes);
}

// A DOS key name: its 4 characters, control characters read as blanks.
QString DosKeyName(const TDosBytes &record, int offset) {
  QString name = DosText(record, offset, 4);
  TLibraryImport::MakeDosTextPrintable(name);
  return name;
}

bool SameBytes(const TDosBytes &a, const TDosBytes &b, int first, int last) {
  a.Word(last - 3);
  b.Word(last - 3);
  return std::memcmp(a.Bytes().constData() + first, b.Bytes().constData() + first, size_t(last - first + 1)) == 0;
}

int TypeCodeOf(const TDosBytes &record) { return record.Int16(DosElementTypeOffset); }
int SeqNoOf(const TDosBytes &record) { return record.Int16(4); }

// 1 when the value is below 1, as the DOS program left counts of 0 unset.
int AtLeastOne(int32_t value) { return value < 1 ? 1 : value; }

// INTVAL2 of a branch or winding: 1 without positive-sequence data, 3 with zero-sequence data
// as well, else 2.
int SequenceData(const TDosBytes &record, int r, int x, int r0, int x0) {
  if (record.Single(r) == 0 && record.Single(x) == 0)
    return 1;
  return record.Single(r0) > 0 || record.Single(x0) > 0 ? 3 : 2;
}

void SetKey(TTable &ed, int n, const QString &name, int32_t code) {
  SetColumn(ed, qPrintable(QStringLiteral("LIBKEY%1").arg(n)), name);
  SetColumn(ed, qPrintable(QStringLiteral("KEY%1CODE").arg(n)), code);
  SetColumn(ed, qPrintable(QStringLiteral("KEY%1LIB").arg(n)), 1);
}

// The 144-byte record of the cable embedded in a machine or winding, in the DOS layout of a
// cable record, so that its key is made like any other: the rating turned into a current at
// the busbar's voltage and the impedance pair copied as zero-sequence values too.
TDosBytes BuiltCableRecord(float voltage, float rating, float r, float x) {
  QByteArray bytes(DosNetRecordSize, '\0');
  const auto put = [&bytes](int offset, uint32_t word) {
    for (int i = 0; i < 4; ++i)
      bytes[offset + i] = char((word >> (8 * i)) & 0xFF);
  };
  const auto single = [&put](int offset, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    put(offset, word);
  };
  bytes[DosElementTypeOffset] = 3;
  single(44, voltage);
  single(40, voltage > 0 ? rating / (Sqrt3 * voltage) : 0.0f);
  put(48, 2);
  for (const int offset : {52, 64})
    single(offset, r);
  for (const int offset : {56, 68})
    single(offset, x);
  return TDosBytes(bytes);
}

// A record of 144 zero bytes with a type code, written into as the caller asks.
class TBuiltRecord {
public:
  explicit TBuiltRecord(int typeCode) : FBytes(DosNetRecordSize, '\0') { Int16(DosElementTypeOffset, typeCode); }
  TBuiltRecord &Int16(int offset, int value) {
    FBytes[offset] = char(value & 0xFF);
    FBytes[offset + 1] = char((value >> 8) & 0xFF);
    return *this;
  }
  TBuiltRecord &Int32(int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
      FBytes[offset + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
    return *this;
  }
  TBuiltRecord &Single(int offset, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return Int32(offset, int32_t(word));
  }
  TBuiltRecord &Text(int offset, const QByteArray &text) {
    FBytes.replace(offset, text.size(), text);
    return *this;
  }
  TDosBytes Bytes() const { return TDosBytes(FBytes); }

private:
  QByteArray FBytes;
};

} // namespace

void SetColumn(TTable &table, const char *column, const QVariant &value) {
  table.FieldByName(QLatin1String(column)).SetValue(value);
}

QString DosElementName(const TDosBytes &record) {
  struct TNameOffset {
    std::initializer_list<int> TypeCodes;
    int Offset;
  };
  static const TNameOffset offsets[] = {{{1, 4}, 8}, {{2, 3, 10, 11}, 16}, {{6}, 20}, {{7, 8, 9}, 12}};
  const int typeCode = TypeCodeOf(record);
  for (const TNameOffset &entry : offsets)
    if (std::find(entry.TypeCodes.begin(), entry.TypeCodes.end(), typeCode) != entry.TypeCodes.end()) {
      QByteArray bytes = record.Bytes().mid(entry.Offset, 8);
      bytes.replace('\0', ' ');
      QString name = FromWindows1252(bytes);
      while (!name.isEmpty() && name.front().unicode() < 33)
        name.remove(0, 1);
      while (!name.isEmpty() && name.back().unicode() < 33)
        name.chop(1);
      return name;
    }
  return QString();
}

// --- The base ---

bool TCE0::Fails(int message, const QStringList &args, const std::exception &e) {
  if (!dynamic_cast<const EDosTold *>(&e))
    ShowDosMessage(message, QStringList(args) << MessageOf(e));
  return false;
}

bool TCE0::ConvertGraphics(TTable &gr, TTable &tx, int recordNo, const TDosBytes &record) {
  try {
    WriteGraphics(gr, tx, recordNo, record);
    return true;
  } catch (const std::exception &e) {
    return Fails(6, {QString::number(uchar(record.Bytes().at(8))), QString::number(record.Int16(10))}, e);
  }
}

bool TCE0::ConvertData(TTable &ed, const TDosBytes &record, int recordIndex) {
  try {
    WriteData(ed, record, recordIndex);
    return true;
  } catch (const std::exception &e) {
    if (dynamic_cast<const EDosNeutralNumber *>(&e))
      FStep = dsNeutralNumber;
    return Fails(7, {QString::number(TypeCodeOf(record)), QString::number(SeqNoOf(record))}, e);
  }
}

bool TCE0::SameKeyData(const TDosBytes &, const TDosBytes &, int) { return false; }

void TCE0::AppendGraphicsRow(TTable &gr, const TDosBytes &record) {
  try {
    gr.Append();
    SetColumn(gr, "NETID", FConvert.NetworkId());
    SetColumn(gr, "SEQNO", int(record.Int16(10)));
    SetColumn(gr, "PHASE", 0);
    SetColumn(gr, "RECTYPE", 0);
    SetColumn(gr, "VERSION", CurrentDataVersion());
    SetColumn(gr, "CHANGE_ID", CurrentUserId());
  } catch (const std::exception &e) {
    ShowDosMessage(3, {MessageOf(e)});
    FStep = dsGraphicsRow;
    throw EDosTold(MessageOf(e));
  }
}

void TCE0::AppendElementRow(TTable &ed, const TDosBytes &record) {
  try {
    ed.Append();
    SetColumn(ed, "NETID", FConvert.NetworkId());
    SetColumn(ed, "STATEID", 0);
    SetColumn(ed, "TYPECODE", TypeCodeOf(record));
    SetColumn(ed, "SEQNO", SeqNoOf(record));
    SetColumn(ed, "PHASE", 0);
    SetColumn(ed, "RECTYPE", 0);
    SetColumn(ed, "VERSION", CurrentDataVersion());
    SetColumn(ed, "CHANGE_ID", CurrentUserId());
    SetColumn(ed, "ELEMENT_NAME", DosElementName(record));
  } catch (const std::exception &e) {
    ShowDosMessage(4, {MessageOf(e)});
    FStep = dsElementRow;
    throw EDosTold(MessageOf(e));
  }
}

int TCE0::GetSwitchState(int typeCode, int seqNo) const {
  const auto found = FConvert.SwitchStates.find({typeCode, seqNo});
  return found == FConvert.SwitchStates.end() ? 0 : found->second & 1;
}

bool TCE0::FindConvertedKey(const QString &dosKeyName, const TDosBytes &record, int recordIndex, TDosKey &key) {
  try {
    if (FConvert.DosLibraryOpen() && !dosKeyName.trimmed().isEmpty() && !FConvert.LibraryKeys.empty()) {
      if (const auto found = FConvert.LibraryKeys.find(dosKeyName); found != FConvert.LibraryKeys.end()) {
        key = found->second;
        return true;
      }
    }
    const auto [first, last] = FConvert.RecordKeys.equal_range(TypeCodeOf(record));
    for (auto entry = first; entry != last; ++entry)
      if (SameKeyData(record, entry->second.Record, recordIndex)) {
        key = entry->second.Key;
        return true;
      }
    return false;
  } catch (const std::exception &e) {
    ShowDosMessage(2, {MessageOf(e)});
    throw EDosTold(MessageOf(e));
  }
}

bool TCE0::ImportLibraryKey(const QString &dosKeyName, const TDosBytes &record, int recordIndex, TDosKey &key) {
  const int typeCode = TypeCodeOf(record);
  try {
    TLibraryImport &import = FConvert.Import;
    if (FConvert.DosLibraryOpen() && !dosKeyName.trimmed().isEmpty()) {
      int libRecordNo = 0;
      TDosBytes libRecord;
      if (!import.LoadKey(typeCode, dosKeyName, libRecordNo, libRecord)) {
        const QString typeText = typeCode == 12   ? QStringLiteral("AVR")
                                 : typeCode == 13 ? QStringLiteral("Governor")
                                                  : ElementTypeName(typeCode, 0);
        ShowDosMessage(35, {dosKeyName, typeText, QString::number(SeqNoOf(record))});
        return false;
      }
      if (!import.ImportSingleKey({dosKeyName, typeCode, libRecordNo}, libRecord, key.SecondName, key.Name,
                                  key.SecondId, key.Id))
        return false;
      FConvert.LibraryKeys[dosKeyName] = key;
      return true;
    }
    if (!import.ImportDosRec(record, recordIndex, FConvert.NetFile(), key.SecondName, key.Name, key.SecondId, key.Id))
      return false;
    FConvert.RecordKeys.insert({typeCode, {record, key}});
    return true;
  } catch (const std::exception &e) {
    ShowDosMessage(1, {MessageOf(e)});
    return false;
  }
}

bool TCE0::GetKey(const QString &dosKeyName, const TDosBytes &record, int recordIndex, TDosKey &key) {
  key = TDosKey();
  return FindConvertedKey(dosKeyName, record, recordIndex, key) || ImportLibraryKey(dosKeyName, record, recordIndex, key);
}

TDosBytes TCE0::GraphicsRecord(int recordNo) const {
  if (recordNo < 1)
    throw EDosLibRecord(QStringLiteral("A drawing refers to graphics record %1.").arg(recordNo));
  return FConvert.GraphicsFile().Record(recordNo);
}

int TCE0::ReadPoints(const TDosBytes &record, TPoints &points) {
  const int n = uchar(record.Bytes().at(38));
  if (n > MaxDrawingPoints)
    throw EDosLibRecord(QStringLiteral("The drawing claims %1 points after its first; it holds at most %2.")
                            .arg(n)
                            .arg(MaxDrawingPoints));
  points.fill(QPoint());
  points[0] = QPoint(record.Int16(4), record.Int16(6));
  for (int k = 1; k <= n; ++k)
    points[size_t(k)] = QPoint(record.Int16(39 + 2 * (k - 1)), record.Int16(53 + 2 * (k - 1)));
  return n + 1;
}

void TCE0::WriteLineArray(TTable &gr, const TPoints &points, int count) {
  QByteArray bytes;
  bytes.reserve(count * 8);
  for (int i = 0; i < count; ++i)
    for (const int value : {points[size_t(i)].x(), points[size_t(i)].y()})
      for (int b = 0; b < 4; ++b)
        bytes.append(char((uint32_t(value) >> (8 * b)) & 0xFF));
  SetColumn(gr, "LINESECTIONS", count - 1);
  gr.FieldByName(QStringLiteral("LINEARRAY")).SetAsBytes(bytes);
  if (gr.FieldByName(QStringLiteral("LINEARRAY")).AsBytes().size() != bytes.size())
    throw EDosLibRecord(QStringLiteral("The line array of %1 bytes was not stored whole.").arg(bytes.size()));
}

void TCE0::SetResultLabel(TTable &gr, const TDosBytes &record, bool identifier) {
  SetColumn(gr, "RESXCOORD", int(record.Int16(14)));
  SetColumn(gr, "RESYCOORD", int(record.Int16(20)));
  if (identifier) {
    SetColumn(gr, "IDXCOORD", int(record.Int16(14)));
    SetColumn(gr, "IDYCOORD", record.Int16(20) - 12);
  }
}

void TCE0::AddSwitchStub(int k, int end, int &count, const TDosBytes &record, TPoints &points) {
  const int n = uchar(record.Bytes().at(38));
  if (k < 1 || k > n || uchar(record.Bytes().at(74 + (k - 1))) == 0)
    return;
  const int switchLength = int(std::nearbyint(1.5 * FConvert.Sizes.Switch));
  bool hasSwitch = false, hasProtection = false;
  std::set<int> visited;
  for (int next = record.Int16(81 + 2 * (k - 1)); next > 0;) {
    if (!visited.insert(next).second)
      throw EDosLibRecord(QStringLiteral("The symbols attached at point %1 link back to record %2.").arg(k).arg(next));
    const TDosBytes symbol = GraphicsRecord(next);
    const int kind = uchar(symbol.Bytes().at(8));
    if (kind == 6 && symbol.Int16(50) == end)
      hasSwitch = true;
    else if (kind == 11 && DosLengthText(symbol, 32, 5).trimmed().toInt() == end)
      hasProtection = true;
    next = symbol.Int16(40);
  }
  if (!hasSwitch && !hasProtection)
    return;
  const int length = hasProtection ? FConvert.Sizes.Protection + switchLength : switchLength;
  const auto step = [length](int d, int along) { return d <= 0 ? along + length : along - length; };
  if (count >= MaxPoints)
    throw EDosLibRecord(QStringLiteral("The drawing has no room for another point."));
  if (k == 1 && end == 1) {
    const QPoint p0(record.Int16(4), record.Int16(6));
    const QPoint p1(record.Int16(39), record.Int16(53));
    const int dx = p0.x() - p1.x(), dy = p0.y() - p1.y();
    for (int i = count; i > 1; --i)
      points[size_t(i)] = points[size_t(i - 1)];
    points[1] = std::abs(dy) < std::abs(dx) ? QPoint(step(dx, p0.x()), p0.y()) : QPoint(p0.x(), step(dy, p0.y()));
  } else {
    const QPoint pn(record.Int16(39 + 2 * (n - 1)), record.Int16(53 + 2 * (n - 1)));
    const QPoint before = n == 1 ? QPoint(record.Int16(4), record.Int16(6))
                                 : QPoint(record.Int16(39 + 2 * (n - 2)), record.Int16(53 + 2 * (n - 2)));
    const int dx = pn.x() - before.x(), dy = pn.y() - before.y();
    const QPoint last = points[size_t(count - 1)];
    points[size_t(count)] =
        std::abs(dy) < std::abs(dx) ? QPoint(step(dx, last.x()), last.y()) : QPoint(last.x(), step(dy, last.y()));
  }
  ++count;
}

// --- Busbars ---

class TCE1 : public TCE0 {
public:
  using TCE0::TCE0;

protected:
  void WriteGraphics(TTable &gr, TTable &, int, const TDosBytes &record) override {
    AppendGraphicsRow(gr, record);
    const int x = record.Int16(4), y = record.Int16(6);
    SetColumn(gr, "TYPECODE", 1);
    SetColumn(gr, "XCOORD", x);
    SetColumn(gr, "YCOORD", y);
    SetColumn(gr, "STYLE", 1);
    SetColumn(gr, "ID_SHOWN", true);
    SetResultLabel(gr, record, true);
    // By the placement: where the results go, the busbar's shape, and whether element ends
    // are later moved onto it.
    const int placement = uchar(record.Bytes().at(12));
    const bool labelled = placement == 1 || placement == 2 || placement == 5;
    const bool horizontal = placement >= 1 && placement <= 4;
    const bool kept = placement != 2 && placement != 5;
    if (!labelled) {
      SetColumn(gr, "RESXCOORD", x + 3);
      SetColumn(gr, "RESYCOORD", y + 3);
    }
    const int width = horizontal ? record.Int16(38) : 4;
    const int height = horizontal ? 4 : record.Int16(40);
    SetColumn(gr, "WIDTH", width);
    SetColumn(gr, "HEIGHT", height);
    gr.Post();
    if (kept)
      FConvert.BusbarRectangles.insert({record.Int16(10), QRect(QPoint(x, y), QPoint(x + width, y + height))});
  }
  void WriteData(TTable &ed, const TDosBytes &record, int) override {
    AppendElementRow(ed, record);
    SetColumn(ed, "REALVAL1", record.Single(16));
    SetColumn(ed, "REALVAL2", record.Single(20));
    SetColumn(ed, "REALVAL3", record.Single(24));
    SetColumn(ed, "REALVAL4", record.Single(28));
    ed.Post();
  }
};

// --- Lines, cables and the single-ended symbols drawn as branches ---

class TCE2 : public TCE0 {
public:
  using TCE0::TCE0;

  void GetSymbolPosition(const TDosBytes &record, int &x, int &orientation, int &y) override {
    const int x1 = record.Int16(39), y1 = record.Int16(53);
    const int dx = x1 - record.Int16(4), dy = y1 - record.Int16(6);
    if (std::abs(dx) > std::abs(dy)) {
      x = dx > 0 ? x1 : x1 - 24;
      y = y1 - 12;
      orientation = dx > 0 ? 3 : 1;
    } else {
      x = x1 - 12;
      y = dy > 0 ? y1 : y1 - 24;
      orientation = dy > 0 ? 0 : 2;
    }
  }
  bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int) override {
    return TypeCodeOf(record) == 2 ? SameBytes(record, earlier, 36, 83) : SameBytes(record, earlier, 40, 75);
  }

protected:
  enum TDrawing { None, Branch, SingleEnded, BusSection, Cancelled };
  struct TSubKind {
    int First, Last, TypeCode;
    TDrawing Drawing;
  };
  static constexpr TSubKind SubKinds[] = {{0, 0, 0, None},          {1, 1, 2, Branch},      {5, 5, 3, Branch},
                                          {2, 2, 7, SingleEnded},   {3, 3, 8, SingleEnded}, {11, 22, 9, SingleEnded},
                                          {10, 10, 10, BusSection}, {4, 4, 0, Cancelled}};

  void WriteGraphics(TTable &gr, TTable &, int recordNo, const TDosBytes &record) override {
    const int subKind = uchar(record.Bytes().at(12));
    const TSubKind *found = nullptr;
    for (const TSubKind &s : SubKinds)
      if (subKind >= s.First && subKind <= s.Last)
        found = &s;
    if (!found) {
      KavroMonitor().SendError(-1, QStringLiteral("DOS graphics record %1: branch sub-kind %2 is not converted.")
                                       .arg(recordNo)
                                       .arg(subKind));
      return;
    }
    if (found->Drawing == None || found->Drawing == Cancelled)
      return;
    AppendGraphicsRow(gr, record);
    SetColumn(gr, "TYPECODE", found->TypeCode);
    TPoints points;
    int count = ReadPoints(record, points);
    if (found->Drawing == Branch) {
      const int n = count - 1;
      AddSwitchStub(1, 1, count, record, points);
      AddSwitchStub(n, 2, count, record, points);
      SetResultLabel(gr, record, true);
      SetColumn(gr, "RES2XCOORD", int(record.Int16(16)));
      SetColumn(gr, "RES2YCOORD", int(record.Int16(22)));
      SetColumn(gr, "RES3XCOORD", int(record.Int16(18)));
      SetColumn(gr, "RES3YCOORD", int(record.Int16(24)));
    } else if (found->Drawing == SingleEnded) {
      int x = 0, y = 0, orientation = 0;
      GetSymbolPosition(record, x, orientation, y);
      SetColumn(gr, "XCOORD", x);
      SetColumn(gr, "YCOORD", y);
      SetColumn(gr, "ORIENTATION", orientation);
      for (int k = 2; k < count; ++k)
        points[size_t(k)] = QPoint();
      AddSwitchStub(1, 1, count, record, points);
      SetResultLabel(gr, record, true);
    } else
      PlaceBusSection(gr, record, count);
    WriteLineArray(gr, points, count);
    gr.Post();
  }

  // The bus section's symbol is the first bus-section record along the attachment chains of
  // its points; a chain that ends elsewhere leaves the section without a symbol.
  void PlaceBusSection(TTable &gr, const TDosBytes &record, int count) {
    std::set<int> visited;
    std::optional<TDosBytes> last;
    for (int k = 1; k < count && !(last && uchar(last->Bytes().at(8)) == 10); ++k)
      for (int next = record.Int16(81 + 2 * (k - 1)); next > 0;) {
        if (!visited.insert(next).second)
          throw EDosLibRecord(QStringLiteral("The bus section's symbols link back to record %1.").arg(next));
        last = GraphicsRecord(next);
        if (uchar(last->Bytes().at(8)) == 10)
          break;
        next = last->Int16(40);
      }
    const int kind = last ? uchar(last->Bytes().at(8)) : 0;
    if (kind == 11) {
      ShowDosMessage(38);
      throw EDosTold(QStringLiteral("protection symbol"));
    }
    if (kind != 10)
      throw EDosLibRecord(QStringLiteral("The bus section's drawing leads to no bus-section symbol."));
    const int x = last->Int16(4), y = last->Int16(6);
    SetColumn(gr, "XCOORD", x - 8);
    SetColumn(gr, "YCOORD", y - 8);
    SetColumn(gr, "RESXCOORD", int(last->Int16(14)));
    SetColumn(gr, "RESYCOORD", int(last->Int16(20)));
    SetColumn(gr, "IDXCOORD", x);
    SetColumn(gr, "IDYCOORD", y - 12);
    FConvert.SwitchStates.insert({{10, record.Int16(10)}, uchar(last->Bytes().at(12))});
  }

  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    const bool line = TypeCodeOf(record) == 2;
    AppendElementRow(ed, record);
    SetColumn(ed, "INTVAL1", AtLeastOne(record.Int32(24)));
    SetColumn(ed, "REALVAL1", record.Single(28));
    SetColumn(ed, "BUSBAR1", record.Int32(8));
    SetColumn(ed, "BUSBAR2", record.Int32(12));
    SetColumn(ed, "INTVAL2", line ? SequenceData(record, 56, 60, 68, 72) : SequenceData(record, 52, 56, 64, 68));
    if (!line)
      SetColumn(ed, "INTVAL3", record.Int32(32));
    TDosKey key;
    if (!GetKey(DosKeyName(record, line ? 32 : 36), record, recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    ed.Post();
  }
};

// --- Transformers and their windings ---

class TCE4 : public TCE0 {
public:
  using TCE0::TCE0;

  void GetSymbolPosition(const TDosBytes &record, int &x, int &, int &y) override {
    x = record.Int16(4) - 24;
    y = record.Int16(6) - 24;
  }
  // The winding count and kind agree, and so do the windings' data along both chains.
  bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int) override {
    if (record.Int32(20) != earlier.Int32(20) || record.Int32(28) != earlier.Int32(28))
      return false;
    const std::vector<TDosBytes> mine = Windings(record), theirs = Windings(earlier);
    for (size_t i = 0; i < mine.size(); ++i)
      if (!SameBytes(mine[i], theirs[i], 40, 71))
        return false;
    return true;
  }

protected:
  std::vector<TDosBytes> Windings(const TDosBytes &main) const {
    std::vector<TDosBytes> windings;
    std::set<int> visited;
    TDosBytes current = main;
    const int count = std::clamp(main.Int32(20), 0, 4);
    for (int w = 0; w < count; ++w) {
      const int next = current.Int32(140);
      if (next < 1 || next >= FConvert.SystemFile().Count() || !visited.insert(next).second)
        throw EDosLibRecord(QStringLiteral("The link to winding %1 (%2) leads outside the file or back.").arg(w + 1).arg(next));
      current = FConvert.SystemFile().Record(next);
      windings.push_back(current);
    }
    return windings;
  }

  void WriteGraphics(TTable &gr, TTable &, int, const TDosBytes &record) override {
    AppendGraphicsRow(gr, record);
    SetColumn(gr, "TYPECODE", 4);
    if (const int orientation = uchar(record.Bytes().at(12)); orientation < 37)
      SetColumn(gr, "ORIENTATION", orientation);
    SetResultLabel(gr, record, true);
    int x = 0, y = 0, orientation = 0;
    GetSymbolPosition(record, x, orientation, y);
    SetColumn(gr, "XCOORD", x);
    SetColumn(gr, "YCOORD", y);
    gr.Post();
    for (int k = 1; k <= 4; ++k) {
      const int windingNo = record.Int16(50 + 2 * (k - 1));
      if (windingNo == 0)
        break;
      const TDosBytes winding = GraphicsRecord(windingNo);
      AppendGraphicsRow(gr, winding);
      SetColumn(gr, "TYPECODE", 40 + k);
      TPoints points;
      int count = ReadPoints(winding, points);
      AddSwitchStub(count - 1, 2, count, winding, points);
      SetResultLabel(gr, winding, false);
      WriteLineArray(gr, points, count);
      gr.Post();
    }
  }

  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    AppendElementRow(ed, record);
    SetColumn(ed, "INTVAL1", AtLeastOne(record.Int32(16)));
    SetColumn(ed, "INTVAL2", record.Int32(20));
    TDosKey key;
    if (!GetKey(DosKeyName(record, 24), record, recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    ed.Post();
  }
};

class TCE40 : public TCE0 {
public:
  using TCE0::TCE0;

protected:
  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    const int typeCode = TypeCodeOf(record), seqNo = SeqNoOf(record);
    AppendElementRow(ed, record);
    SetColumn(ed, "PARENTTC", 4);
    SetColumn(ed, "PARENTSEQ", seqNo);
    SetColumn(ed, "BUSBAR1", record.Int32(12));
    SetColumn(ed, "REALVAL1", record.Single(16));
    const int connection = DosWindingConnection(record.Bytes().at(48));
    SetColumn(ed, "INTVAL1", connection == 0 ? 1 : connection);
    const int sequenceData = SequenceData(record, 56, 60, 64, 68);
    SetColumn(ed, "INTVAL2", sequenceData);
    if (connection == 1 || connection == 5) {
      const int neutral = FConvert.NextNeutralNumber();
      SetColumn(ed, "INTVAL3", neutral);
      SetColumn(ed, "CHILDTC", NeutralEarthCode);
      SetColumn(ed, "CHILDSEQ", neutral);
      ed.Post();
      AppendElementRow(ed, TBuiltRecord(NeutralEarthCode).Int16(4, neutral).Bytes());
      SetColumn(ed, "PARENTTC", typeCode);
      SetColumn(ed, "PARENTSEQ", seqNo);
      SetColumn(ed, "REALVAL1", record.Single(20));
      SetColumn(ed, "REALVAL2", record.Single(24));
      SetColumn(ed, "INTVAL1", record.Single(20) + record.Single(24) > 999.9f ? 1 : 0);
    }
    if (record.Single(28) > 0) {
      const int cableCode = typeCode * 256 + 3;
      SetColumn(ed, "CHILDTC", cableCode);
      SetColumn(ed, "CHILDSEQ", seqNo);
      ed.Post();
      AppendElementRow(ed, TBuiltRecord(cableCode).Int16(4, seqNo).Bytes());
      SetColumn(ed, "INTVAL1", 1);
      SetColumn(ed, "INTVAL2", sequenceData);
      SetColumn(ed, "INTVAL3", 2);
      SetColumn(ed, "REALVAL1", record.Single(28));
      SetColumn(ed, "PARENTTC", typeCode);
      SetColumn(ed, "PARENTSEQ", seqNo);
      const float voltage = FConvert.BusbarVoltage(record.Int32(12));
      TDosKey key;
      if (!GetKey(QString(), BuiltCableRecord(voltage, record.Single(40), record.Single(32), record.Single(36)),
                  recordIndex, key))
        throw EDosTold(QStringLiteral("no key"));
      SetKey(ed, 1, key.Name, key.Id);
    }
    ed.Post();
  }
};

// --- Tap changers, switches, shunts, bus sections ---

class TCE5 : public TCE0 {
public:
  using TCE0::TCE0;
  bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int) override {
    return SameBytes(record, earlier, 32, 43);
  }

protected:
  void WriteGraphics(TTable &gr, TTable &, int, const TDosBytes &record) override {
    AppendGraphicsRow(gr, record);
    SetColumn(gr, "TYPECODE", 5);
    SetColumn(gr, "XCOORD", record.Int16(4) - 16);
    SetColumn(gr, "YCOORD", int(record.Int16(6)));
    SetResultLabel(gr, record, false);
    gr.Post();
  }
  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    AppendElementRow(ed, record);
    SetColumn(ed, "PARENTTC", record.Int32(12) + 40);
    SetColumn(ed, "PARENTSEQ", record.Int32(8));
    SetColumn(ed, "BUSBAR1", record.Int32(20));
    SetColumn(ed, "BUSBAR2", record.Int32(16) < 1 ? record.Int32(20) : record.Int32(16));
    SetColumn(ed, "INTVAL1", record.Int32(12));
    SetColumn(ed, "REALVAL1", record.Single(28));
    SetColumn(ed, "REALVAL2", record.Single(24));
    SetColumn(ed, "REALVAL3", record.Single(44));
    SetColumn(ed, "REALVAL4", record.Single(48));
    SetColumn(ed, "INTVAL3", record.Single(44) > 0 || record.Single(48) > 0 ? 1 : 0);
    SetColumn(ed, "REALVAL5", record.Single(52));
    SetColumn(ed, "INTVAL2", record.Int32(56));
    TDosKey key;
    if (!GetKey(QString(), record, recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    ed.Post();
  }
};

class TCE6 : public TCE0 {
public:
  using TCE0::TCE0;
  void GetSymbolPosition(const TDosBytes &record, int &x, int &, int &y) override {
    x = record.Int16(4) - 8;
    y = record.Int16(6) - 8;
  }

protected:
  void WriteGraphics(TTable &gr, TTable &, int, const TDosBytes &record) override {
    AppendGraphicsRow(gr, record);
    SetColumn(gr, "TYPECODE", 6);
    int x = 0, y = 0, orientation = 0;
    GetSymbolPosition(record, x, orientation, y);
    SetColumn(gr, "XCOORD", x);
    SetColumn(gr, "YCOORD", y);
    SetResultLabel(gr, record, true);
    gr.Post();
    FConvert.SwitchStates.insert({{6, record.Int16(10)}, uchar(record.Bytes().at(12))});
  }
  void WriteData(TTable &ed, const TDosBytes &record, int) override {
    const int parentType = record.Int32(12);
    const bool kept = parentType == 2 || parentType == 3 || (parentType >= 7 && parentType <= 9) ||
                      (parentType >= 41 && parentType <= 44);
    if (!kept && parentType != 4) {
      ShowDosMessage(34, {QString::number(parentType), QString::number(record.Int32(8))});
      throw EDosTold(QStringLiteral("parent"));
    }
    AppendElementRow(ed, record);
    SetColumn(ed, "PARENTTC", parentType);
    SetColumn(ed, "PARENTSEQ", record.Int32(8));
    SetColumn(ed, "BUSBAR1", record.Int32(16));
    SetColumn(ed, "INTVAL1", GetSwitchState(6, SeqNoOf(record)));
    SetColumn(ed, "REALVAL1", record.Single(32));
    SetColumn(ed, "REALVAL2", record.Single(36));
    SetColumn(ed, "REALVAL3", record.Single(40));
    ed.Post();
    if (parentType == 4)
      FConvert.TransformerSwitches[SeqNoOf(record)] = record.Int32(8);
  }
};

class TCE9 : public TCE0 {
public:
  using TCE0::TCE0;
  bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int) override {
    return SameBytes(record, earlier, 32, 55);
  }

protected:
  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    AppendElementRow(ed, record);
    SetColumn(ed, "BUSBAR1", record.Int32(8));
    SetColumn(ed, "INTVAL1", AtLeastOne(record.Int32(20)));
    const int kind = record.Int32(24);
    SetColumn(ed, "INTVAL3", kind);
    if (kind >= 1 && kind <= 8)
      SetColumn(ed, "INTVAL2", 0);
    else if (kind >= 9 && kind <= 13)
      SetColumn(ed, "INTVAL2", record.Single(44) > 0 ? 2 : 1);
    else if (kind >= 14 && kind <= 18)
      SetColumn(ed, "INTVAL2", record.Single(44) < 0 ? 2 : 1);
    SetColumn(ed, "REALVAL1", 1.0);
    SetColumn(ed, "REALVAL2", 1.0);
    TDosKey key;
    if (!GetKey(DosKeyName(record, 28), record, recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    ed.Post();
  }
};

class TCE10 : public TCE0 {
public:
  using TCE0::TCE0;

protected:
  void WriteData(TTable &ed, const TDosBytes &record, int) override {
    AppendElementRow(ed, record);
    SetColumn(ed, "BUSBAR1", record.Int32(8));
    SetColumn(ed, "BUSBAR2", record.Int32(12));
    SetColumn(ed, "INTVAL1", GetSwitchState(10, SeqNoOf(record)));
    SetColumn(ed, "REALVAL1", record.Single(28));
    SetColumn(ed, "REALVAL2", record.Single(32));
    SetColumn(ed, "REALVAL3", record.Single(36));
    ed.Post();
  }
};

// --- Protection ---

class TCE11 : public TCE0 {
public:
  using TCE0::TCE0;
  // Placement 2 puts the devices at the group's second place; any other at its first.
  void GetSymbolPosition(const TDosBytes &record, int &x, int &, int &y) override {
    const bool second = uchar(record.Bytes().at(12)) == 2;
    x = record.Int16(second ? 42 : 4);
    y = record.Int16(second ? 46 : 6);
  }

protected:
  void WriteGraphics(TTable &gr, TTable &, int, const TDosBytes &group) override {
    for (int j = 0; j < 10; ++j) {
      const int deviceNo = group.Int16(52 + 2 * j);
      if (deviceNo == 0)
        continue;
      AppendGraphicsRow(gr, GraphicsRecord(deviceNo));
      SetColumn(gr, "TYPECODE", 11);
      int x = 0, y = 0, orientation = 0;
      GetSymbolPosition(group, x, orientation, y);
      SetColumn(gr, "XCOORD", x);
      SetColumn(gr, "YCOORD", y);
      SetColumn(gr, "RESXCOORD", int(group.Int16(14)));
      SetColumn(gr, "RESYCOORD", int(group.Int16(20)));
      SetColumn(gr, "IDXCOORD", int(group.Int16(14)));
      SetColumn(gr, "IDYCOORD", int(group.Int16(20)));
      SetColumn(gr, "ID_SHOWN", true);
      gr.Post();
    }
  }

  static QByteArray LinkedSwitches(const TDosBytes &record);

  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    AppendElementRow(ed, record);
    SetColumn(ed, "PARENTTC", int(record.Int16(10)));
    SetColumn(ed, "PARENTSEQ", int(record.Int16(8)));
    SetColumn(ed, "BUSBAR1", record.Int32(12));
    SetColumn(ed, "INTVAL2", int(record.Int16(26)));
    SetColumn(ed, "INTVAL3", record.Int32(28));
    SetColumn(ed, "EXTRADATA", LinkedSwitches(record));
    QString dosKeyName;
    switch (const int kind = record.Int16(24)) {
    case 4:
    case 4000: {
      const bool definite = kind == 4000;
      SetColumn(ed, "INTVAL1", kind);
      for (int n = 1; n <= 4; ++n)
        SetColumn(ed, qPrintable(QStringLiteral("REALVAL%1").arg(n)), record.Single(48 + 4 * n));
      const auto orDefault = [&record](int offset, double fallback) {
        return record.Single(offset) == 0 ? fallback : double(record.Single(offset));
      };
      SetColumn(ed, "REALVAL5", orDefault(68, 0.1));
      SetColumn(ed, "REALVAL6", orDefault(72, 0.01));
      SetColumn(ed, "REALVAL7", orDefault(definite ? 68 : 76, 0.1));
      SetColumn(ed, "REALVAL8", orDefault(definite ? 72 : 80, 0.01));
      const QString elements = DosText(record, 84, 4);
      SetColumn(ed, "TEXTVAL1", elements);
      int bits = 0;
      for (int i = 0; i < 4; ++i)
        if (elements.contains(QChar(u'4' + i)))
          bits |= 1 << i;
      SetColumn(ed, "INTVAL5", bits);
      dosKeyName = DosKeyName(record, 88);
      break;
    }
    case 11:
    case 1100:
    case 12:
    case 1200:
    case 13: {
      const int family = kind >= 100 ? kind / 100 : kind;
      SetColumn(ed, "INTVAL1", family);
      SetColumn(ed, "REALVAL1", record.Single(48));
      SetColumn(ed, "REALVAL2", record.Single(family == 11 ? 88 : family == 12 ? 128 : 92));
      dosKeyName = DosKeyName(record, 52);
      break;
    }
    default:
      break;
    }
    // A device whose key cannot be had is written all the same, without a key.
    TDosKey key;
    if (!dosKeyName.isEmpty() && !GetKey(dosKeyName, record, recordIndex, key))
      key = TDosKey();
    SetKey(ed, 1, key.Name, key.Id);
    ed.Post();
  }
};

// The ten (type code, sequence number) pairs of the switches and bus sections a device
// trips, of which a DOS record holds the first four.
QByteArray TCE11::LinkedSwitches(const TDosBytes &record) {
  QByteArray links(80, '\0');
  const auto put = [&links](int offset, int32_t value) {
    for (int b = 0; b < 4; ++b)
      links[offset + b] = char((uint32_t(value) >> (8 * b)) & 0xFF);
  };
  for (int i = 0; i < 4; ++i)
    if (const int type = record.Int16(32 + 4 * i); type > 0) {
      put(8 * i, type == 10 ? 10 : 6);
      put(8 * i + 4, record.Int16(34 + 4 * i));
    }
  return links;
}

// --- Texts ---

class TCE128 : public TCE0 {
public:
  using TCE0::TCE0;

protected:
  void WriteGraphics(TTable &, TTable &tx, int recordNo, const TDosBytes &record) override {
    QString text = DosLengthText(record, 38, 40);
    if (const int next = record.Int16(79); next != 0) {
      if (next == recordNo)
        throw EDosLibRecord(QStringLiteral("The text continues in its own record."));
      text += DosLengthText(GraphicsRecord(next), 38, 40);
    }
    tx.Append();
    SetColumn(tx, "NETID", FConvert.NetworkId());
    SetColumn(tx, "SEQNO", int(record.Int16(10)));
    for (const char *column : {"STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "TEXTCOLOUR", "TEXTSTYLE"})
      SetColumn(tx, column, 0);
    SetColumn(tx, "RECTYPE", 1);
    SetColumn(tx, "VERSION", CurrentDataVersion());
    SetColumn(tx, "CHANGE_ID", CurrentUserId());
    SetColumn(tx, "XCOORD", int(record.Int16(4)));
    SetColumn(tx, "YCOORD", int(record.Int16(6)));
    SetColumn(tx, "TEXT", text.left(255));
    SetColumn(tx, "TEXTFONT", QStringLiteral("MS Sans Serif"));
    SetColumn(tx, "TEXTSIZE", uchar(record.Bytes().at(12)) == 1 ? 8 : 10);
    tx.Post();
  }
};

// --- Machines ---

// What the two machine converters share: the embedded cable and the same-data rule of the
// built cable record.
class TMachineConverter : public TCE0 {
public:
  using TCE0::TCE0;

protected:
  // The cable row made current after the machine's, with its key from the built record.
  void AppendCable(TTable &ed, int cableCode, int parentCode, int seqNo, float length, float rating, float r, float x,
                   int busbar, int recordIndex) {
    SetColumn(ed, "CHILDTC", cableCode);
    SetColumn(ed, "CHILDSEQ", seqNo);
    ed.Post();
    AppendElementRow(ed, TBuiltRecord(cableCode).Int16(4, seqNo).Bytes());
    SetColumn(ed, "INTVAL1", 1);
    SetColumn(ed, "INTVAL2", r + x > 0 ? 3 : 1);
    SetColumn(ed, "INTVAL3", 2);
    SetColumn(ed, "REALVAL1", length);
    SetColumn(ed, "PARENTTC", parentCode);
    SetColumn(ed, "PARENTSEQ", seqNo);
    TDosKey key;
    if (!GetKey(QString(), BuiltCableRecord(FConvert.BusbarVoltage(busbar), rating, r, x), recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
  }
  static bool SameCable(const TDosBytes &record, const TDosBytes &earlier) { return SameBytes(record, earlier, 40, 75); }
};

class TCE7 : public TMachineConverter {
public:
  using TMachineConverter::TMachineConverter;
  bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int) override {
    switch (TypeCodeOf(record)) {
    case 3: return SameCable(record, earlier);
    case 7:
      return SameBytes(record, earlier, 48, 103) && record.Word(124) == earlier.Word(124) &&
             record.Int32(132) == earlier.Int32(132);
    default: return false;
    }
  }

protected:
  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    const int seqNo = SeqNoOf(record);
    AppendElementRow(ed, record);
    SetColumn(ed, "BUSBAR1", record.Int32(8));
    SetColumn(ed, "INTVAL1", record.Single(24) >= 0 ? 1 : 2);
    SetColumn(ed, "INTVAL2", AtLeastOne(record.Int32(20)));
    SetColumn(ed, "REALVAL1", record.Single(24));
    TDosKey key;
    if (!GetKey(DosKeyName(record, 44), record, recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    SetKey(ed, 2, key.SecondName, key.SecondId);
    if (record.Single(28) > 0)
      AppendCable(ed, 1795, 7, seqNo, record.Single(28), record.Single(48), record.Single(32), record.Single(36),
                  record.Int32(8), recordIndex);
    ed.Post();
  }
};

class TCE8 : public TMachineConverter {
public:
  using TMachineConverter::TMachineConverter;
  bool SameKeyData(const TDosBytes &record, const TDosBytes &earlier, int) override {
    switch (TypeCodeOf(record)) {
    case 3: return SameCable(record, earlier);
    case 8: return SameBytes(record, earlier, 76, 127);
    case 2052: return record.Int32(20) == earlier.Int32(20) && record.Int32(28) == earlier.Int32(28);
    case 2089:
    case 2090: return SameBytes(record, earlier, 40, 71);
    default: return false;
    }
  }

  bool FindGeneratorTransformerKey(const TDosBytes &main, const TDosBytes &winding1, const TDosBytes &winding2,
                                   int recordIndex, TDosKey &key) {
    try {
      const auto matches = [&](int typeCode, int32_t keyId, const TDosBytes &record) {
        const auto [first, last] = FConvert.RecordKeys.equal_range(typeCode);
        for (auto entry = first; entry != last; ++entry)
          if (entry->second.Key.Id == keyId && SameKeyData(record, entry->second.Record, recordIndex))
            return true;
        return false;
      };
      const auto [first, last] = FConvert.RecordKeys.equal_range(2052);
      for (auto entry = first; entry != last; ++entry)
        if (SameKeyData(main, entry->second.Record, recordIndex) && matches(2089, entry->second.Key.Id, winding1) &&
            matches(2090, entry->second.Key.Id, winding2)) {
          key = entry->second.Key;
          return true;
        }
      return false;
    } catch (const std::exception &e) {
      ShowDosMessage(8, {QStringLiteral("0"), MessageOf(e)});
      throw EDosTold(MessageOf(e));
    }
  }

  bool ImportGeneratorTransformerKey(const TDosBytes &main, const TDosBytes &winding1, const TDosBytes &winding2,
                                     TDosKey &key) {
    try {
      if (!FConvert.Import.ImportGTDosRec(main, winding1, winding2, key.Id, key.Name))
        return false;
      for (const TDosBytes *record : {&main, &winding1, &winding2})
        FConvert.RecordKeys.insert({TypeCodeOf(*record), {*record, key}});
      return true;
    } catch (const std::exception &e) {
      ShowDosMessage(8, {QStringLiteral("0"), MessageOf(e)});
      return false;
    }
  }

protected:
  void WriteData(TTable &ed, const TDosBytes &record, int recordIndex) override {
    const int seqNo = SeqNoOf(record);
    AppendElementRow(ed, record);
    SetColumn(ed, "BUSBAR1", record.Int32(8));
    SetColumn(ed, "INTVAL2", AtLeastOne(record.Int32(20)));
    SetColumn(ed, "INTVAL4", record.Int32(24));
    SetColumn(ed, "REALVAL1", record.Single(28));
    SetColumn(ed, "REALVAL2", record.Single(32));
    SetColumn(ed, "REALVAL3", record.Single(36));
    const bool leading = record.Single(36) < 0;
    SetColumn(ed, "INTVAL1", leading ? 1 : 2);
    SetColumn(ed, "REALVAL4", leading ? -record.Single(40) : record.Single(40));
    if (record.Int32(24) == 10) {
      SetColumn(ed, "REALVAL5", record.Single(44));
      ed.Post();
      return;
    }
    int pairs = 0;
    while (pairs < 3 && record.Single(92 + 8 * pairs) + record.Single(96 + 8 * pairs) > 0)
      ++pairs;
    SetColumn(ed, "INTVAL3", pairs);
    const int control = record.Int32(116) == 2 ? 2 : 1;
    SetColumn(ed, "INTVAL6", control);
    SetColumn(ed, "REALVAL5", record.Single(140));
    TDosKey key;
    if (!GetKey(DosKeyName(record, 72), record, recordIndex, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    SetKey(ed, 4, key.SecondName, key.SecondId);
    if (control == 2) {
      SetColumn(ed, "INTVAL7", record.Int32(132));
      for (const auto &[offset, typeCode, n] : {std::tuple{128, 12, 2}, std::tuple{136, 13, 3}}) {
        const QString name = DosKeyName(record, offset);
        if (name.trimmed().isEmpty())
          continue;
        TDosKey controller;
        if (!GetKey(name, TBuiltRecord(typeCode).Int16(4, seqNo).Bytes(), recordIndex, controller))
          throw EDosTold(QStringLiteral("no key"));
        SetKey(ed, n, controller.Name, controller.Id);
      }
    }
    const bool transformer = record.Single(56) > 0 || record.Single(60) > 0;
    SetColumn(ed, "INTVAL5", transformer ? 1 : 0);
    if (record.Single(44) > 0)
      AppendCable(ed, 2051, 8, seqNo, record.Single(44), record.Single(76), record.Single(48), record.Single(52),
                  record.Int32(8), recordIndex);
    if (transformer)
      AppendGeneratorTransformer(ed, record, recordIndex);
    else {
      const int neutral = FConvert.NextNeutralNumber();
      SetColumn(ed, "CHILDTC", NeutralEarthCode);
      SetColumn(ed, "CHILDSEQ", neutral);
      ed.Post();
      AppendNeutral(ed, record, neutral, 8);
    }
    ed.Post();
  }

  void AppendNeutral(TTable &ed, const TDosBytes &machine, int neutral, int parentCode) {
    AppendElementRow(ed, TBuiltRecord(NeutralEarthCode).Int16(4, neutral).Bytes());
    SetColumn(ed, "PARENTTC", parentCode);
    SetColumn(ed, "PARENTSEQ", SeqNoOf(machine));
    SetColumn(ed, "REALVAL1", machine.Single(64));
    SetColumn(ed, "REALVAL2", machine.Single(68));
    SetColumn(ed, "INTVAL1", 0);
  }

  // The transformer between the machine and its busbar: the transformer, winding 1, the
  // neutral earth of winding 1, winding 2, in that chain.
  void AppendGeneratorTransformer(TTable &ed, const TDosBytes &machine, int recordIndex) {
    const int seqNo = SeqNoOf(machine);
    SetColumn(ed, "CHILDTC", 2052);
    SetColumn(ed, "CHILDSEQ", seqNo);
    ed.Post();
    const TDosBytes main = TBuiltRecord(2052).Int16(4, seqNo).Int32(20, 2).Int32(28, 1).Bytes();
    const auto winding = [&machine, seqNo](int typeCode, char letter, float angle) {
      return TBuiltRecord(typeCode)
          .Int16(4, seqNo)
          .Text(48, QByteArray(1, letter))
          .Single(40, machine.Single(76))
          .Single(44, machine.Single(84))
          .Single(52, angle)
          .Single(56, machine.Single(56) / 2)
          .Single(60, machine.Single(60) / 2)
          .Single(64, machine.Single(56) / 2)
          .Single(68, machine.Single(60) / 2)
          .Bytes();
    };
    const TDosBytes winding1 = winding(2089, 'G', 0.0f), winding2 = winding(2090, 'D', 30.0f);
    AppendElementRow(ed, main);
    SetColumn(ed, "PARENTTC", 8);
    SetColumn(ed, "PARENTSEQ", seqNo);
    SetColumn(ed, "INTVAL1", 1);
    SetColumn(ed, "INTVAL2", 2);
    TDosKey key;
    if (!FindGeneratorTransformerKey(main, winding1, winding2, recordIndex, key) &&
        !ImportGeneratorTransformerKey(main, winding1, winding2, key))
      throw EDosTold(QStringLiteral("no key"));
    SetKey(ed, 1, key.Name, key.Id);
    SetColumn(ed, "CHILDTC", 2089);
    SetColumn(ed, "CHILDSEQ", seqNo);
    ed.Post();
    const int neutral = FConvert.NextNeutralNumber();
    AppendElementRow(ed, winding1);
    const std::pair<const char *, QVariant> first[] = {{"PARENTTC", 2052}, {"PARENTSEQ", seqNo},   {"INTVAL1", 1},
                                                        {"INTVAL2", 3},     {"REALVAL1", 0.0},      {"INTVAL5", 0},
                                                        {"INTVAL3", neutral}, {"CHILDTC", NeutralEarthCode},
                                                        {"CHILDSEQ", neutral}};
    for (const auto &[column, value] : first)
      SetColumn(ed, column, value);
    ed.Post();
    AppendNeutral(ed, machine, neutral, 2089);
    SetColumn(ed, "INTVAL5", 1);
    SetColumn(ed, "CHILDTC", 2090);
    SetColumn(ed, "CHILDSEQ", seqNo);
    ed.Post();
    AppendElementRow(ed, winding2);
    const std::pair<const char *, QVariant> second[] = {
        {"PARENTTC", 2052}, {"PARENTSEQ", seqNo}, {"INTVAL1", 3}, {"INTVAL2", 3}, {"REALVAL1", 0.0}};
    for (const auto &[column, value] : second)
      SetColumn(ed, column, value);
  }
};

// --- The class table ---

namespace {

template <class TClass> std::unique_ptr<TCE0> Make(TDosConvert &convert) { return std::make_unique<TClass>(convert); }
using TFactory = std::unique_ptr<TCE0> (*)(TDosConvert &);

// Indexed by graphics kind or type code 0 to 11.
constexpr TFactory ConverterClasses[] = {&Make<TCE0>, &Make<TCE1>, &Make<TCE2>, &Make<TCE2>,
                                         &Make<TCE4>, &Make<TCE5>, &Make<TCE6>, &Make<TCE7>,
                                         &Make<TCE8>, &Make<TCE9>, &Make<TCE10>, &Make<TCE11>};

} // namespace

std::unique_ptr<TCE0> GraphicsConverter(int kind, TDosConvert &convert) {
  if (kind == 128)
    return Make<TCE128>(convert);
  const bool drawn = (kind >= 1 && kind <= 6) || kind == 11;
  return ConverterClasses[drawn ? kind : 0](convert);
}

std::unique_ptr<TCE0> DataConverter(int typeCode, TDosConvert &convert) {
  if (typeCode >= 41 && typeCode <= 44)
    return Make<TCE40>(convert);
  return ConverterClasses[typeCode >= 1 && typeCode <= 11 ? typeCode : 0](convert);
}
