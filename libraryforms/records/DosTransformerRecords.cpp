#include "libraryforms/records/DosTransformerRecords.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

constexpr const char *WindingLetters = "GYD?Z";
constexpr int MinWindings = 2;
constexpr int MaxWindings = 4;

// Where a record kind keeps its values: the winding count, the conversion indicator and the
// link to the first winding in the main record; a winding's values and link in its own.
struct TDosLayout {
  int WindingCount;
  int ConversionIndicator;
  int FirstLink;
  int WindingValues; // offset of MVA; kV, letter, angle, R, X, R0, X0 follow at fixed steps
  int NextLink;
  int LinkBase; // the number a link gives to the file's first record
};
constexpr TDosLayout LibLayout{36, 32, DosLinkOffset, 0, DosLinkOffset, 1};
constexpr TDosLayout NetLayout{20, 28, 140, 40, 140, 0};

// The winding record's values by their offset from MVA: REALVAL1, 2, then the letter, then
// REALVAL3 to REALVAL7.
constexpr int RealOffsets[] = {0, 4, 12, 16, 20, 24, 28};
constexpr int LetterOffset = 8;

TLibDataValues MainRow(const TDosBytes &record, const TDosLayout &layout, int windings) {
  TLibDataValues row;
  row.RecNumber = 0;
  row.IntVal(1) = record.Int32(layout.ConversionIndicator);
  row.IntVal(2) = windings;
  return row;
}

TLibDataValues WindingRow(const TDosBytes &record, const TDosLayout &layout, int winding) {
  TLibDataValues row;
  row.RecNumber = winding;
  for (int n = 1; n <= 7; ++n)
    row.RealVal(n) = double(record.Single(layout.WindingValues + RealOffsets[n - 1]));
  const QByteArray &bytes = record.Bytes();
  const int letter = layout.WindingValues + LetterOffset;
  if (letter >= bytes.size())
    throw EDosLibRecord(QStringLiteral("The winding record of %1 bytes has no connection letter.").arg(bytes.size()));
  row.IntVal(1) = DosWindingConnection(bytes.at(letter));
  row.IntVal(2) = DosWindingSequenceData(*row.RealVal(4), *row.RealVal(5), *row.RealVal(6), *row.RealVal(7));
  return row;
}

int WindingCount(const TDosBytes &record, const TDosLayout &layout) {
  const int32_t n = record.Int32(layout.WindingCount);
  if (n < MinWindings || n > MaxWindings)
    throw EDosLibRecord(
        QStringLiteral("The transformer gives %1 windings; a transformer has %2 to %3.").arg(n).arg(MinWindings).arg(MaxWindings));
  return int(n);
}

// Reads the n winding records along the links from the main record. A link outside the file
// or to a record read already is damage: the walk never takes more steps than it has windings.
template <class TFile>
std::vector<TLibDataValues> WindingRows(const TDosBytes &main, const TFile &file, const TDosLayout &layout, int n) {
  std::vector<TLibDataValues> rows;
  std::set<int64_t> visited;
  int64_t link = main.Int32(layout.FirstLink);
  for (int w = 1; w <= n; ++w) {
    const int64_t index = link - layout.LinkBase;
    if (index < 0 || index >= file.RecordCount())
      throw EDosLibRecord(QStringLiteral("The link to winding %1 (%2) lies outside the file of %3 records.")
                              .arg(w)
                              .arg(link)
                              .arg(file.RecordCount()));
    if (!visited.insert(index).second)
      throw EDosLibRecord(QStringLiteral("The link to winding %1 leads back to a record read already.").arg(w));
    const TDosBytes record = file.Record(int(index));
    rows.push_back(WindingRow(record, layout, w));
    link = record.Int32(layout.NextLink);
  }
  return rows;
}

template <class TFile> TDosTransformer Transformer(const TDosBytes &main, const TFile &file, const TDosLayout &layout) {
  TDosTransformer t;
  t.Windings = WindingCount(main, layout);
  t.Main = MainRow(main, layout, t.Windings);
  t.WindingRows = WindingRows(main, file, layout, t.Windings);
  return t;
}

} // namespace

TDosNetFile::TDosNetFile(QByteArray bytes) : FBytes(std::move(bytes)) {
  if (FBytes.size() % DosNetRecordSize != 0)
    throw EDosLibRecord(QStringLiteral("The DOS network file of %1 bytes is not made of whole %2-byte records.")
                            .arg(FBytes.size())
                            .arg(DosNetRecordSize));
}

TDosBytes TDosNetFile::Record(int index) const {
  if (index < 0 || index >= RecordCount())
    throw EDosLibRecord(QStringLiteral("The DOS network file has no record %1.").arg(index));
  return TDosBytes(FBytes.mid(qsizetype(index) * DosNetRecordSize, DosNetRecordSize));
}

int DosWindingConnection(char letter) {
  const char *found = letter ? std::strchr(WindingLetters, letter) : nullptr;
  return found ? int(found - WindingLetters) + 1 : 0;
}

int DosWindingSequenceData(double r, double x, double r0, double x0) {
  const bool positive = std::fabs(x) + r > 0;
  if (positive && std::fabs(x0) + r0 > 0)
    return 3;
  return positive ? 2 : 1;
}

TDosTransformer ConvertDosTransformerLibRecord(const TDosBytes &libRecord, const TDosLibFile &file) {
  return Transformer(libRecord, file, LibLayout);
}

TDosTransformer ConvertDosTransformerNetRecord(const TDosBytes &netRecord, const TDosNetFile &file) {
  return Transformer(netRecord, file, NetLayout);
}

TDosTransformer ConvertDosGeneratorTransformer(const TDosBytes &netRecord, const TDosBytes &winding1,
                                               const TDosBytes &winding2) {
  TDosTransformer t;
  t.Windings = netRecord.Int32(NetLayout.WindingCount);
  t.Main = MainRow(netRecord, NetLayout, t.Windings);
  t.WindingRows = {WindingRow(winding1, NetLayout, 1), WindingRow(winding2, NetLayout, 2)};
  return t;
}
