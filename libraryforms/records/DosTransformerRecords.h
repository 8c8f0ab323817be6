#pragma once

#include "libraryforms/records/DosProtectionRecords.h"

#include <QString>
#include <vector>

// Transformers of the old DOS libraries and networks turned into library data rows: a main
// record followed, along the records' links, by one record per winding. The whole transformer
// is read before anything is written, so a damaged one (a winding count outside 2 to 4, a link
// outside the file, a record reached twice) is refused whole with EDosLibRecord.

// The element records of an old DOS network's data file: whole 144-byte records, indexed from 0.
class TDosNetFile {
public:
  explicit TDosNetFile(QByteArray bytes);
  int RecordCount() const { return int(FBytes.size() / DosNetRecordSize); }
  TDosBytes Record(int index) const;

private:
  QByteArray FBytes;
};

// A converted transformer: its winding count (the key's subclass), the main row (RecNumber 0)
// and the winding rows (RecNumber 1 to n). The reals are the records' singles widened once.
struct TDosTransformer {
  int Windings = 0;
  TLibDataValues Main;
  std::vector<TLibDataValues> WindingRows;
};

// The connection code of a DOS winding letter: its place in "GYD?Z" (G grounded star 1, Y star
// 2, D delta 3, ? zigzag 4, Z grounded zigzag 5); 0 for any other letter.
int DosWindingConnection(char letter);
// INTVAL2 of a converted winding: 3 with both sequences, 1 without a positive sequence, else 2.
int DosWindingSequenceData(double r, double x, double r0, double x0);


// A transformer of a DOS library from its 128-byte main record and the file that holds its
// winding records (linked from byte 124 of each record, counted from 1).
TDosTransformer ConvertDosTransformerLibRecord(const TDosBytes &libRecord, const TDosLibFile &file);
// A transformer of an old DOS network from its 144-byte main element record and the network's
// data file (winding records linked from byte 140, counted from 0).
TDosTransformer ConvertDosTransformerNetRecord(const TDosBytes &netRecord, const TDosNetFile &file);
// A generator transformer of an old DOS network: the main element record and its two winding
// element records given together.
TDosTransformer ConvertDosGeneratorTransformer(const TDosBytes &netRecord, const TDosBytes &winding1,
                                               const TDosBytes &winding2);
