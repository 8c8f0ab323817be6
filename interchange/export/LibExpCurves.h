#pragma once

#include "interchange/export/LibExpKinds.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The points of a fixed point record (count, fifty x, fifty y) as far as the blob holds them:
// at most 50 points, and only those whose x and y lie inside the blob. Problem says what of
// the stored count was left out; it is empty for a whole record.
struct TFixedPointRecord {
  std::vector<std::pair<float, float>> Points;
  QString Problem;
};
TFixedPointRecord ReadFixedPointRecord(const QByteArray &blob);

// The curve writers of the keys whose curves follow their record as multi-point records in
// the text file and are elements of the key's element in the XML. Mechanical loads and
// time-variant functions keep a variable curve; every other kind (machine rotor curves,
// protection members) the fixed point record. A record that cannot be read as stored is
// written as far as it goes and the key named in a notice.
class TPointCurveWriter {
public:
  TPointCurveWriter(QChar sep, QStringList &notices) : FSep(sep), FNotices(notices) {}
  // sep, the point count, then sep x sep y per point of a fixed point record (F6).
  QString PointBlobText(TDataSet &row, const QString &column, const QString &keyName);
  // The multi-point record line: keyword, key name and the points of the row's curve.
  QString TextPointCurve(const QString &keyword, const QString &keyName, TDataSet &row, const QString &column);
  // The curve element: numpoint and one point (x, y) per point.
  void WriteXmlPointCurve(TExportFile &file, const QString &element, const QString &column, int level, TDataSet &row,
                          const QString &keyName);

private:
  TFixedPointRecord FixedRecord(TDataSet &row, const QString &column, const QString &keyName);
  QChar FSep;
  QStringList &FNotices;
};

// Whether a data row keeps its curve as a variable curve (mechanical loads, time-variant
// functions) rather than as a fixed point record.
bool HasVariableCurve(TDataSet &row);

class TLibExp_MP : public TLibExp_Columns {
public:
  using TLibExp_Columns::TLibExp_Columns;
  void LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                     const TLibExportOptions &options) override;

protected:
  TPointCurveWriter Curves() { return TPointCurveWriter(Sep, FNotices); }
  QString KeyName;
};

class TLibExp_TVF : public TLibExp_MP {
public:
  explicit TLibExp_TVF(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

class TLibExp_MechLd : public TLibExp_MP {
public:
  explicit TLibExp_MechLd(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

// Induction and synchronous machines: rotor resistance and reactance curves against speed
// follow the record when the rotor indicator is 1.
class TLibExp_Machine : public TLibExp_MP {
public:
  TLibExp_Machine(bool isXml, const char *title, const char *keyword, const char *tag, std::vector<TKeyColumn> columns,
                  const QString &tail, const char *curveR, const char *curveX);

protected:
  void WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) override;
  void WriteRotorCurves(TDataSet &dataRow, TExportFile &file, int level);

private:
  QString FCurveR;
  QString FCurveX;
};

class TLibExp_Ind : public TLibExp_Machine {
public:
  explicit TLibExp_Ind(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

class TLibExp_Sync : public TLibExp_Machine {
public:
  explicit TLibExp_Sync(bool isXml);
  void WriteLookupLists(TExportFile &file, int level) override;
  void WriteColumnCaptions(TExportFile &file, int level) override;

protected:
  void AppendTextFields(TDataSet &dataRow) override;
  void WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) override;
};

// Registers the exporters of time-variant function, mechanical load and machine keys.
void RegisterCurveKeyExporters(TLibExport &exporter);
