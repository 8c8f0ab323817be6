#include "interchange/export/LibExpCurves.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/LibExport.h"
#include "protection/models/core/MpCurveData.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <algorithm>

namespace {

using F = TKeyFieldFormat;

constexpr int XOffset = 8;
constexpr int YOffset = XOffset + 4 * MpMaxPoints;
constexpr int ValueSize = 4;

QString FollowedBy(const char *text) {
  return DoubleQuoteStr(QString::fromLatin1(text));
}

void WriteList(TXmlLookupList &list, const char *name, std::initializer_list<std::pair<int, QString>> items,
               bool withEmpty, TExportFile &file, int level) {
  list.Clear();
  list.SetListName(QString::fromLatin1(name));
  if (withEmpty)
    list.Add(QString(), QString());
  for (const auto &[key, text] : items)
    list.AddInt(key, text);
  list.WriteTo(file, level);
}

const std::vector<TKeyColumn> &SyncModel2Columns() {
  static const std::vector<TKeyColumn> columns{
      {"InertiaInd", "INTVAL2", F::T, "inertiaind"}, {"Inertia", "REALVAL22", F::R7, "inertia"},
      {"Rs", "REALVAL11", F::R7, "rs"},              {"Xs", "REALVAL12", F::R7, "xs"},
      {"Xpotier", "REALVAL19", F::R7, "xpotier"},    {"Xttd", "REALVAL13", F::R7, "xttd"},
      {"Xtd", "REALVAL14", F::R7, "xtd"},            {"Xsd", "REALVAL15", F::R7, "xsd"},
      {"Tttd", "REALVAL24", F::R7, "tttd"},          {"Ttd", "REALVAL23", F::R7, "ttd"},
      {"Xttq", "REALVAL16", F::R7, "xttq"},          {"Xtq", "REALVAL17", F::R7, "xtq"},
      {"Xsq", "REALVAL18", F::R7, "xsq"},            {"Tttq", "REALVAL26", F::R7, "tttq"},
      {"Ttq", "REALVAL25", F::R7, "ttq"},            {"I_field1", "REALVAL20", F::R7, "i_field1"},
      {"I_field2", "REALVAL21", F::R7, "i_field2"},  {"RotorInd", "INTVAL4", F::I, "rotorind"}};
  return columns;
}

constexpr int DetailedSyncModel = 2;
constexpr int CurvesFollow = 1;

} // namespace

TFixedPointRecord ReadFixedPointRecord(const QByteArray &blob) {
  TFixedPointRecord record;
  if (blob.isEmpty())
    return record;
  if (blob.size() < XOffset) {
    record.Problem = QStringLiteral("%1 bytes hold no point count").arg(blob.size());
    return record;
  }
  const TMpCurveBlock block = TMpCurveBlock::FromBytes(blob);
  const int stored = block.Count;
  // A y value at YOffset + 4 i ends inside the blob only for i below this.
  const int held = blob.size() >= YOffset ? std::min<int>(MpMaxPoints, (int(blob.size()) - YOffset) / ValueSize) : 0;
  const int count = std::clamp(stored, 0, std::min(MpMaxPoints, held));
  for (int i = 0; i < count; ++i)
    record.Points.emplace_back(block.X[i], block.Y[i]);
  if (count != stored)
    record.Problem = QStringLiteral("the record of %1 bytes claims %2 points; %3 written").arg(blob.size()).arg(stored).arg(count);
  return record;
}

bool HasVariableCurve(TDataSet &row) {
  const int typeCode = row.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
  return typeCode == tcMechanicalLoad || typeCode == tcTimeVariantFunction;
}

TFixedPointRecord TPointCurveWriter::FixedRecord(TDataSet &row, const QString &column, const QString &keyName) {
  TFixedPointRecord record = ReadFixedPointRecord(row.FieldByName(column).AsBytes());
  if (!record.Problem.isEmpty())
    FNotices << QStringLiteral("Key %1: curve %2: %3").arg(keyName, column, record.Problem);
  return record;
}

QString TPointCurveWriter::PointBlobText(TDataSet &row, const QString &column, const QString &keyName) {
  const TFixedPointRecord record = FixedRecord(row, column, keyName);
  const QChar point = DecimalSeparator();
  QString text = FSep + QString::number(record.Points.size());
  for (const auto &[x, y] : record.Points) {
    text += FSep;
    text += FloatToFixed6(x, point);
    text += FSep;
    text += FloatToFixed6(y, point);
  }
  return text;
}

QString TPointCurveWriter::TextPointCurve(const QString &keyword, const QString &keyName, TDataSet &row,
                                          const QString &column) {
  QString line = DoubleQuoteStr(keyword) + FSep + DoubleQuoteStr(keyName);
  if (!HasVariableCurve(row))
    return line + PointBlobText(row, column, keyName);
  const auto curve = TMPCurveData::CreateFromDataSet(row, column);
  line += FSep + QString::number(curve->GetCount());
  if (curve->GetCount() == 0)
    return line + FSep;
  for (const TMpPoint &p : curve->Points())
    line += FSep + FloatToGeneral5(p.X) + FSep + FloatToGeneral5(p.Y);
  return line;
}

void TPointCurveWriter::WriteXmlPointCurve(TExportFile &file, const QString &element, const QString &column, int level,
                                           TDataSet &row, const QString &keyName) {
  std::vector<std::pair<double, double>> points;
  if (HasVariableCurve(row)) {
    // The model's own points: the fixed record of at most 50 would refuse a longer curve.
    const auto curve = TMPCurveData::CreateFromDataSet(row, column);
    for (const TMpPoint &p : curve->Points())
      points.emplace_back(p.X, p.Y);
  } else {
    for (const auto &[x, y] : FixedRecord(row, column, keyName).Points)
      points.emplace_back(x, y);
  }
  file.Add(MarkupOpenTag(level, element));
  file.Add(XmlIntegerElement(level + 1, QStringLiteral("numpoint"), int(points.size())));
  // Every point's tags are the same lines.
  const QString open = MarkupOpenTag(level + 1, QStringLiteral("point"));
  const QString close = MarkupCloseTag(level + 1, QStringLiteral("point"));
  const QString xName = QStringLiteral("x"), yName = QStringLiteral("y");
  for (const auto &[x, y] : points) {
    file.Add(open);
    file.Add(XmlRealElement(level + 2, xName, {}, x));
    file.Add(XmlRealElement(level + 2, yName, {}, y));
    file.Add(close);
  }
  file.Add(MarkupCloseTag(level, element));
}

void TLibExp_MP::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                               const TLibExportOptions &options) {
  KeyName = keyRow.FieldByName(QStringLiteral("KeyName")).AsString();
  TLibExp_Columns::LoadKeyRecord(keyRow, dataRow, file, level, options);
}

// --- time-variant functions ---

TLibExp_TVF::TLibExp_TVF(bool isXml)
    : TLibExp_MP(isXml, "Time Variant Functions", "TVF", "tvf", {},
                 QStringLiteral("VarType,ConvInd\n! This record is followed by a record describing the function...\n"
                                "! MP_TVF,KeyName,Npoint,") +
                     FollowedBy("followed by Npoint sets of (T and Y)")) {}

void TLibExp_TVF::AppendTextFields(TDataSet &dataRow) {
  const int varType = dataRow.FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
  Line += Sep + QString::number(varType) + Sep +
          (varType == 1 ? FormatKeyField(F::T, dataRow.FieldByName(QStringLiteral("INTVAL1"))) : KeyNoValue);
}

void TLibExp_TVF::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  TLibExp_MP::WriteTextRecord(keyRow, dataRow, file);
  file.Add(Curves().TextPointCurve(QStringLiteral("MP_TVF"), KeyName, dataRow, QStringLiteral("EXTRADATA1")));
}

void TLibExp_TVF::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  const int varType = dataRow.FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
  file.Add(XmlIntegerElement(level, QStringLiteral("vartype"), varType));
  file.Add(varType == 1 ? KeyColumnXml(level, {"ConvInd", "INTVAL1", F::T, "convind"},
                                       dataRow.FieldByName(QStringLiteral("INTVAL1")))
                        : MarkupEmptyTag(level, QStringLiteral("convind")));
  Curves().WriteXmlPointCurve(file, QStringLiteral("mp_tvf"), QStringLiteral("EXTRADATA1"), level, dataRow, KeyName);
}

void TLibExp_TVF::WriteLookupLists(TExportFile &file, int level) {
  WriteList(LookupList, "convind", {{0, ExportCaption(8018, 10)}, {1, ExportCaption(8018, 11)}, {2, ExportCaption(8018, 12)}},
            true, file, level);
  WriteList(LookupList, "vartype", {{0, QStringLiteral("Torque")}, {1, QStringLiteral("Wind")}}, false, file, level);
}

void TLibExp_TVF::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Type"));
  WriteColumnCaption(file, level, 4, QStringLiteral("Conversion Indicator"));
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Data"), {QStringLiteral("Time"), QStringLiteral("Y-Value")},
                    file, level);
}

// --- mechanical loads ---

namespace {

constexpr int MechLoadCurveConvInd = 4;

const TKeyColumn MechLoadPoints[] = {{"T1", "REALVAL1", F::R7, "t1"}, {"S1", "REALVAL4", F::R7, "s1"},
                                     {"T2", "REALVAL2", F::R7, "t2"}, {"S2", "REALVAL5", F::R7, "s2"},
                                     {"T3", "REALVAL3", F::R7, "t3"}};

int ConvIndOf(TDataSet &row) {
  return row.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
}

} // namespace

TLibExp_MechLd::TLibExp_MechLd(bool isXml)
    : TLibExp_MP(isXml, "Mechanical Loads", "MechLoad", "mechload",
                 {{"Inertia", "REALVAL6", F::R7, "inertia"}, {"ConvInd", "INTVAL1", F::T, "convind"}},
                 QStringLiteral(",T1,S1,T2,S2,T3\n!\n! If ConvInd is set to 4 then an additional record will be required "
                                "to describe the torque vs speed curve.\n! This record will employ the following format...\n"
                                "! MP_MLoad,KeyName,NPoint,") +
                     FollowedBy("followed by NPoint sets of (Sp and T)")) {}

void TLibExp_MechLd::AppendTextFields(TDataSet &dataRow) {
  const bool points = ConvIndOf(dataRow) == 0;
  for (const TKeyColumn &c : MechLoadPoints)
    (Line += Sep) += (points ? FormatKeyField(c.Format, dataRow.FieldByName(c.Column)) : QString());
}

void TLibExp_MechLd::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  TLibExp_MP::WriteTextRecord(keyRow, dataRow, file);
  if (ConvIndOf(dataRow) != MechLoadCurveConvInd)
    return;
  file.Add(Curves().TextPointCurve(QStringLiteral("MP_MLOAD"), KeyName, dataRow, QStringLiteral("EXTRADATA1")));
  file.Add(QStringLiteral("!"));
}

void TLibExp_MechLd::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  const int convInd = ConvIndOf(dataRow);
  for (const TKeyColumn &c : MechLoadPoints)
    file.Add(convInd == 0 ? KeyColumnXml(level, c, dataRow.FieldByName(c.Column))
                          : MarkupEmptyTag(level, QString::fromLatin1(c.Element)));
  if (convInd == MechLoadCurveConvInd)
    Curves().WriteXmlPointCurve(file, QStringLiteral("mp_mload"), QStringLiteral("EXTRADATA1"), level, dataRow, KeyName);
  else
    file.Add(MarkupEmptyTag(level, QStringLiteral("mp_mload")));
}

void TLibExp_MechLd::WriteLookupLists(TExportFile &file, int level) {
  WriteList(LookupList, "convind",
            {{0, ExportCaption(8008, 12)},
             {1, ExportCaption(8008, 13)},
             {2, ExportCaption(8008, 14)},
             {3, ExportCaption(8008, 15)},
             {4, ExportCaption(8008, 16)}},
            false, file, level);
}

void TLibExp_MechLd::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, ExportCaption(8008, 10));
  WriteColumnCaption(file, level, 4, ExportCaption(8008, 11));
  const QStringList pair{QStringLiteral("Torque"), QStringLiteral("% of Sync. Speed")};
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Speed 1"), pair, file, level);
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("Speed 2"), pair, file, level);
  WriteColumnCaption(file, level, 7, QStringLiteral("Torque @ Sync. Speed"));
}

// --- machines ---

TLibExp_Machine::TLibExp_Machine(bool isXml, const char *title, const char *keyword, const char *tag,
                                 std::vector<TKeyColumn> columns, const QString &tail, const char *curveR,
                                 const char *curveX)
    : TLibExp_MP(isXml, title, keyword, tag, std::move(columns), tail), FCurveR(QString::fromLatin1(curveR)),
      FCurveX(QString::fromLatin1(curveX)) {}

void TLibExp_Machine::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  TLibExp_MP::WriteTextRecord(keyRow, dataRow, file);
  if (dataRow.FieldByName(QStringLiteral("INTVAL4")).AsInteger() != CurvesFollow)
    return;
  TPointCurveWriter curves = Curves();
  file.Add(curves.TextPointCurve(FCurveR, KeyName, dataRow, QStringLiteral("EXTRADATA1")));
  file.Add(curves.TextPointCurve(FCurveX, KeyName, dataRow, QStringLiteral("EXTRADATA2")));
  file.Add(QStringLiteral("!"));
}

void TLibExp_Machine::WriteRotorCurves(TDataSet &dataRow, TExportFile &file, int level) {
  const bool curves = dataRow.FieldByName(QStringLiteral("INTVAL4")).AsInteger() == CurvesFollow;
  const std::pair<QString, const char *> elements[] = {{FCurveR.toLower(), "EXTRADATA1"}, {FCurveX.toLower(), "EXTRADATA2"}};
  for (const auto &[element, column] : elements) {
    if (curves)
      Curves().WriteXmlPointCurve(file, element, QString::fromLatin1(column), level, dataRow, KeyName);
    else
      file.Add(MarkupEmptyTag(level, element));
  }
}

TLibExp_Ind::TLibExp_Ind(bool isXml)
    : TLibExp_Machine(isXml, "Induction Machines", "IndMachine", "induction_machine",
                      {{"MachType", "SUBCLASS", F::T, "machtype"},
                       {"MVA", "REALVAL1", F::R7, "mva"},
                       {"MW", "REALVAL2", F::R7, "mw"},
                       {"kV", "REALVAL3", F::R7, "kv"},
                       {"Hz", "REALVAL4", F::R7, "hz"},
                       {"InertiaInd", "INTVAL3", F::T, "inertiaind"},
                       {"Inertia", "REALVAL13", F::R7, "inertia"},
                       {"ConvInd", "INTVAL2", F::T, "convind"},
                       {"Rs", "REALVAL5", F::R7, "rs"},
                       {"Xs", "REALVAL6", F::R7, "xs"},
                       {"Xm", "REALVAL7", F::R7, "xm"},
                       {"RotorInd", "INTVAL4", F::I, "rotorind"},
                       {"Rrs", "REALVAL8", F::R7, "rrs"},
                       {"Xrs", "REALVAL9", F::R7, "xrs"},
                       {"Rrr", "REALVAL10", F::R7, "rrr"},
                       {"Xrr", "REALVAL11", F::R7, "xrr"}},
                      QStringLiteral("\n!\n! Note:\n! If RotorInd is set to 1 then two sets of multi-point curves must be "
                                     "specified.\n! These describe the variation in rotor resistance and rotor reactance "
                                     "with speed\n! and employ the following format...\n! MP_RotorIndR/X,KeyName,NPoint,") +
                          FollowedBy("followed by NPoint sets of (Sp and R/X)"),
                      "MP_IndRotorR", "MP_IndRotorX") {}

void TLibExp_Ind::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  WriteRotorCurves(dataRow, file, level);
}

void TLibExp_Ind::WriteLookupLists(TExportFile &file, int level) {
  WriteInductionMachineLookupLists(LookupList, file, level);
}

void TLibExp_Ind::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Machine Type"));
  WriteCaptionGroup(QStringLiteral("col4"), QStringLiteral("Rating"), {"MVA", "MW", "kV"}, file, level);
  WriteColumnCaption(file, level, 5, ExportCaption(8007, 5));
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("Inertia"), {"Units", "Value"}, file, level);
  WriteColumnCaption(file, level, 7, ExportCaption(8007, 6));
  WriteCaptionGroup(QStringLiteral("col8"), QStringLiteral("Stator"), {"R", "X"}, file, level);
  WriteColumnCaption(file, level, 9, QStringLiteral("Magnetising X"));
  WriteCaptionGroup(QStringLiteral("col10"), QStringLiteral("Rotor"), {"Rrs", "Xrs", "Rrr", "Xrr"}, file, level);
}

namespace {

QString SyncTail() {
  QString tail;
  for (const TKeyColumn &c : SyncModel2Columns())
    tail += u',' + QString::fromLatin1(c.Name);
  return tail + QStringLiteral("\n!\n! Notes:\n! 2. If RotorInd is set to 1 then two sets of multi-point curves must be "
                               "specified.\n!    These describe the variation in rotor resistance and rotor reactance "
                               "with speed\n!    and employ the following format...\n!    MP_RotorSyncR/X,KeyName,NPoint,") +
         FollowedBy("followed by NPoint sets of (Sp and R/X)");
}

bool IsDetailedModel(TDataSet &row) {
  return row.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == DetailedSyncModel;
}

} // namespace

TLibExp_Sync::TLibExp_Sync(bool isXml)
    : TLibExp_Machine(isXml, "Synchronous Machines", "SyncMachine", "synchronous_machine",
                      {{"Model", "INTVAL5", F::I, "model"},
                       {"MachType", "SUBCLASS", F::T, "machtype"},
                       {"MVA", "REALVAL1", F::R7, "mva"},
                       {"MW", "REALVAL2", F::R7, "mw"},
                       {"kV", "REALVAL3", F::R7, "kv"},
                       {"Hz", "REALVAL4", F::R7, "hz"},
                       {"Rp", "REALVAL5", F::R7, "rp"},
                       {"Xp", "REALVAL6", F::R7, "xp"},
                       {"Rn", "REALVAL7", F::R7, "rn"},
                       {"Xn", "REALVAL8", F::R7, "xn"},
                       {"Rz", "REALVAL9", F::R7, "rz"},
                       {"Xz", "REALVAL10", F::R7, "xz"}},
                      SyncTail(), "MP_SyncRotorR", "MP_SyncRotorX") {}

void TLibExp_Sync::AppendTextFields(TDataSet &dataRow) {
  if (!IsDetailedModel(dataRow))
    return;
  for (const TKeyColumn &c : SyncModel2Columns())
    (Line += Sep) += FormatKeyField(c.Format, dataRow.FieldByName(c.Column));
}

void TLibExp_Sync::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  const bool detailed = IsDetailedModel(dataRow);
  for (const TKeyColumn &c : SyncModel2Columns())
    file.Add(detailed ? KeyColumnXml(level, c, dataRow.FieldByName(c.Column))
                      : MarkupEmptyTag(level, QString::fromLatin1(c.Element)));
  WriteRotorCurves(dataRow, file, level);
}

void TLibExp_Sync::WriteLookupLists(TExportFile &file, int level) {
  WriteSyncMachineLookupLists(LookupList, file, level);
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("inertiaind"));
  LookupList.AddInt(1, ExportCaption(8006, 55));
  LookupList.AddInt(2, ExportCaption(8006, 108));
  LookupList.AddInt(3, ExportCaption(8006, 109));
  LookupList.AddInt(4, ExportCaption(8006, 56));
  for (int key = 5; key <= 13; ++key)
    LookupList.AddInt(key, ExportCaption(8006, 52 + key));
  LookupList.Add(QString(), QString());
  LookupList.WriteTo(file, level);
}

void TLibExp_Sync::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Model"));
  WriteColumnCaption(file, level, 4, QStringLiteral("Machine Type"));
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Rating"), {"MVA", "MW", "kV"}, file, level);
  WriteColumnCaption(file, level, 6, ExportCaption(8006, 18));
  WriteCaptionGroup(QStringLiteral("col7"), QStringLiteral("Pos. Sequence Impedance"), {"R1", "X1"}, file, level);
  WriteCaptionGroup(QStringLiteral("col8"), QStringLiteral("Neg. Sequence Impedance"), {"R2", "X2"}, file, level);
  WriteCaptionGroup(QStringLiteral("col9"), QStringLiteral("Zero Sequence Impedance"), {"R0", "X0"}, file, level);
  WriteCaptionGroup(QStringLiteral("col10"), QStringLiteral("Inertia"), {"Units", "Value"}, file, level);
  WriteCaptionGroup(QStringLiteral("col11"), QStringLiteral("Stator"), {"Rs", "Xs"}, file, level);
  WriteColumnCaption(file, level, 12, QStringLiteral("Potier X"));
  WriteCaptionGroup(QStringLiteral("col13"), QStringLiteral("Direct Axis"),
                    {"X\"d", "X'd", "Xd", "T\"doc", "T'doc"}, file, level);
  WriteCaptionGroup(QStringLiteral("col14"), QStringLiteral("Quadrature Axis"),
                    {"X\"q", "X'q", "Xq", "T\"qoc", "T'qoc"}, file, level);
  WriteCaptionGroup(QStringLiteral("col15"), QStringLiteral("Field Current"), {"If1.0", "If1.2"}, file, level);
}

void RegisterCurveKeyExporters(TLibExport &exporter) {
  constexpr int any = TLibExport::AnySubclass;
  exporter.RegisterExporter(tcTimeVariantFunction, any, [](bool x) { return std::make_unique<TLibExp_TVF>(x); });
  exporter.RegisterExporter(tcMechanicalLoad, any, [](bool x) { return std::make_unique<TLibExp_MechLd>(x); });
  exporter.RegisterExporter(tcInductionMachine, any, [](bool x) { return std::make_unique<TLibExp_Ind>(x); });
  exporter.RegisterExporter(tcSynchronousMachine, any, [](bool x) { return std::make_unique<TLibExp_Sync>(x); });
}
