#include "harmonics/results/HarmonicResults.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "harmonics/core/Fundamental.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180;
// Below this load-flow magnitude (A or V) an element has no fundamental.
constexpr double SmallestFundamental = 0.0005;
constexpr int LoadFlowStudy = 1;

enum class TResultKind { Busbar, ShuntOrConnection, Branch, None };

TResultKind KindOf(int baseTypeCode) {
  switch (baseTypeCode) {
  case tcBusbar:
    return TResultKind::Busbar;
  case tcLine:
  case tcCable:
  case tcSeriesElement:
    return TResultKind::Branch;
  case tcInductionMachine:
  case tcSynchronousMachine:
  case tcShunt:
  case tcWindTurbineGenerator:
  case 41:
  case 42:
  case 43:
  case 44:
    return TResultKind::ShuntOrConnection;
  default:
    return TResultKind::None;
  }
}

// The connection busbar's column of each code's data row; none for the others.
const char *BusbarColumn(int typeCode) {
  switch (typeCode) {
  case 7: case 8: case 9: case 15: case 41: case 42: case 43: case 44: case 201: case 301: case 1401:
    return "BUSBAR1";
  case 202: case 302: case 1402:
    return "BUSBAR2";
  default:
    return nullptr;
  }
}

// The distortion's column of each code's result row; none for the others.
const char *DistortionColumn(int typeCode) {
  switch (typeCode) {
  case 1: case 7: case 8: case 9: case 15: case 41: case 42: case 43: case 44: case 201: case 301: case 1401:
    return "REALVAL1";
  case 202: case 302: case 1402:
    return "REALVAL3";
  default:
    return nullptr;
  }
}

QString TableOf(TNetworkTableKind kind, int networkId, int stateId) {
  return SqlIdentifier(WorkingTableName(kind, networkId, stateId));
}

// The row of the element results with the whole key; PHASE and RECTYPE 0, so a discarded
// row of an earlier run is never taken.
class TResultRow {
public:
  TResultRow(int networkId, int stateId) : FQuery(WorkingDBAlias) {
    FQuery.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + TableOf(TNetworkTableKind::ER, networkId, stateId),
                              QStringLiteral("WHERE (NETID=:NID) AND (STATEID=:DSID) AND (STUDYTYPE=:STYPE)"),
                              QStringLiteral("AND (STUDYSEQ=:SSEQ) AND (STUDYSTAGE=0) AND (TYPECODE=:TC)"),
                              QStringLiteral("AND (SEQNO=:SN) AND (PHASE=0) AND (RECTYPE=0)")});
    FQuery.ParamByName(QStringLiteral("NID")).SetAsInteger(networkId);
    FQuery.ParamByName(QStringLiteral("DSID")).SetAsInteger(stateId);
  }
  ~TResultRow() { FQuery.Close(); }
  TQuery &Locate(int studyType, int studySeq, int typeCode, int seqNo) {
    FQuery.Close();
    FQuery.ParamByName(QStringLiteral("STYPE")).SetAsInteger(studyType);
    FQuery.ParamByName(QStringLiteral("SSEQ")).SetAsInteger(studySeq);
    FQuery.ParamByName(QStringLiteral("TC")).SetAsInteger(typeCode);
    FQuery.ParamByName(QStringLiteral("SN")).SetAsInteger(seqNo);
    FQuery.Open();
    if (FQuery.IsEmpty())
      throw EHarmonicResultsException(QStringLiteral("Unable to locate ER table record"));
    FQuery.First();
    return FQuery;
  }

private:
  TQuery FQuery;
};

// The element's data row, or none.
struct TElementRow {
  QString Name;
  int Busbar1 = 0, Busbar2 = 0, IntVal1 = 0, IntVal4 = 0;
  bool Found = false;
};

TElementRow ReadElementRow(int networkId, int stateId, int typeCode, int seqNo) {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + TableOf(TNetworkTableKind::ED, networkId, stateId),
                           QStringLiteral("WHERE (TYPECODE=:TC) AND (SEQNO=:SN) AND (PHASE=0) AND (RECTYPE=0)")});
  query.ParamByName(QStringLiteral("TC")).SetAsInteger(typeCode);
  query.ParamByName(QStringLiteral("SN")).SetAsInteger(seqNo);
  query.Open();
  TElementRow row;
  if (query.IsEmpty())
    return row;
  query.First();
  row.Found = true;
  row.Name = query.FieldByName("ELEMENT_NAME").AsString();
  row.Busbar1 = query.FieldByName("BUSBAR1").AsInteger();
  row.Busbar2 = query.FieldByName("BUSBAR2").AsInteger();
  row.IntVal1 = query.FieldByName("INTVAL1").AsInteger();
  row.IntVal4 = query.FieldByName("INTVAL4").AsInteger();
  return row;
}

int TypeNameVariant(int baseTypeCode, const TElementRow &row) {
  switch (baseTypeCode) {
  case tcSynchronousMachine:
    return row.IntVal4 == 10 ? 10 : row.IntVal1;
  case tcInductionMachine:
  case tcSeriesElement:
    return row.IntVal1;
  default:
    return 0;
  }
}

} // namespace

// --- THarmonicFrequencyColl ---------------------------------------------------------------

THarmonicFrequencyColl::THarmonicFrequencyColl() : TqvBaseColl(40, MaxEntries) {
  SetDescription(QStringLiteral("Harmonic Data"));
}

THarmonicFrequency *THarmonicFrequencyColl::AddEntry(float harmonic, float magnitude, float kiloMagnitude,
                                                     float percent, float angle) {
  auto entry = std::make_unique<THarmonicFrequency>(
      THarmonicFrequency{harmonic, magnitude, kiloMagnitude, percent, angle, float(angle * DegreesToRadians)});
  return AddItem(std::move(entry));
}

void THarmonicFrequencyColl::AbsoluteAngles() {
  for (int i = 0; i < Count(); ++i)
    GetEntry(i)->Radians = float(GetEntry(i)->Angle * DegreesToRadians);
}

void THarmonicFrequencyColl::ShiftAngles(double degrees) {
  for (int i = 0; i < Count(); ++i) {
    THarmonicFrequency &e = *GetEntry(i);
    e.Radians = float((e.Angle + degrees * e.Harmonic) * DegreesToRadians);
  }
}

void THarmonicFrequencyColl::ZeroAngles() {
  for (int i = 0; i < Count(); ++i)
    GetEntry(i)->Radians = 0;
}

// --- THarmonicOrders ----------------------------------------------------------------------

THarmonicOrders::THarmonicOrders(int networkId, int stateId, int studyType, int studySeq) {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + TableOf(TNetworkTableKind::SR, networkId, stateId),
                           QStringLiteral("WHERE (NETID=:NID)"), QStringLiteral("AND (STATEID=:DSID)"),
                           QStringLiteral("AND (STUDYTYPE=:STYPE)"), QStringLiteral("AND (STUDYSEQ=:SSEQ)")});
  query.ParamByName(QStringLiteral("NID")).SetAsInteger(networkId);
  query.ParamByName(QStringLiteral("DSID")).SetAsInteger(stateId);
  query.ParamByName(QStringLiteral("STYPE")).SetAsInteger(studyType);
  query.ParamByName(QStringLiteral("SSEQ")).SetAsInteger(studySeq);
  query.Open();
  if (query.IsEmpty())
    throw EHarmonicOrders(QStringLiteral("Unable to locate harmonic orders associated with this study"));
  query.First();
  const int32_t count = query.FieldByName("INTVAL1").AsInteger();
  const QByteArray block = query.FieldByName("EXTRADATA1").AsBytes();
  try {
    CheckBlobCount(block, count, 4, 0, QStringLiteral("THarmonicOrders"));
  } catch (const EBlobRoutines &e) {
    throw EHarmonicOrders(e.Message());
  }
  for (int32_t i = 0; i < count; ++i) {
    float order = 0;
    ReadSingleFromBlob(block, order, 4 * i);
    if (order < 0)
      throw EHarmonicOrders(QStringLiteral("Negative harmonic numbers are not allowed"));
    FOrders.push_back(order);
  }
}

float THarmonicOrders::GetOrder(int index) const {
  if (index < 0 || index >= Count())
    throw EHarmonicOrders(QStringLiteral("Index is outside of array bounds"));
  return FOrders[size_t(index)];
}

// --- TElementName -------------------------------------------------------------------------

TElementName::TElementName(int networkId, int stateId) : FQuery(std::make_unique<TQuery>(WorkingDBAlias)) {
  FQuery->SetSQL(QStringList{QStringLiteral("SELECT ELEMENT_NAME FROM ") +
                                 TableOf(TNetworkTableKind::ED, networkId, stateId),
                             QStringLiteral("WHERE (TYPECODE=:TC) AND (SEQNO=:SN) AND (PHASE=0) AND (RECTYPE=0)")});
}

TElementName::~TElementName() = default;

QString TElementName::GetName(int typeCode, int seqNo) {
  FQuery->Close();
  FQuery->ParamByName(QStringLiteral("TC")).SetAsInteger(typeCode);
  FQuery->ParamByName(QStringLiteral("SN")).SetAsInteger(seqNo);
  FQuery->Open();
  if (FQuery->IsEmpty())
    return QString();
  FQuery->First();
  return FQuery->FieldByName("ELEMENT_NAME").AsString();
}

// --- TInjectionResult ---------------------------------------------------------------------

TInjectionResult::TInjectionResult(int harmonics, int entrySize) : FHarmonics(harmonics), FEntrySize(entrySize) {}

void TInjectionResult::Load(TDataSet &row) { LoadBlock(row.FieldByName("EXTRADATA").AsBytes()); }

void TInjectionResult::LoadBlock(const QByteArray &block) {
  if (block.isEmpty())
    throw EInjectionResult(QStringLiteral("TInjectionResult.Load: Results not defined."));
  try {
    CheckBlobCount(block, FHarmonics, FEntrySize, 0, QStringLiteral("TInjectionResult.Load"));
  } catch (const EBlobRoutines &e) {
    throw EInjectionResult(e.Message());
  }
  FBlock = block.left(FHarmonics * FEntrySize);
}

void TInjectionResult::CheckIndex(int index) const {
  if (index < 1 || index > FHarmonics)
    throw EInjectionResult(QStringLiteral("TInjectionResult.CheckIndex: Invalid Index: %1").arg(index));
}

float TInjectionResult::Value(int index, int field) const {
  CheckIndex(index);
  float value = 0;
  ReadSingleFromBlob(FBlock, value, (index - 1) * FEntrySize + 4 * field);
  return value;
}

THarmonicFrequency TInjectionResult_Busbar::GetItem(int index) const {
  THarmonicFrequency e;
  e.KiloMagnitude = Value(index, 0);
  e.Angle = Value(index, 1);
  e.Magnitude = Value(index, 2);
  e.Percent = Value(index, 3);
  return e;
}

THarmonicFrequency TInjectionResult_ShnCon::GetItem(int index) const {
  THarmonicFrequency e;
  e.Magnitude = Value(index, 0);
  e.Angle = Value(index, 1);
  return e;
}

THarmonicFrequency TInjectionResult_Branch::GetItem(int index, int endNumber) const {
  if (endNumber != 1 && endNumber != 2)
    throw EInjectionResult(QStringLiteral("TInjectionResult_Branch.GetItem: Invalid EndNum: %1").arg(endNumber));
  THarmonicFrequency e;
  e.Magnitude = Value(index, 2 * (endNumber - 1));
  e.Angle = Value(index, 2 * (endNumber - 1) + 1);
  return e;
}

// --- THarmonicResults ---------------------------------------------------------------------

THarmonicResults::THarmonicResults(int networkId, int stateId, int studyType, int studySeq, int typeCode, int seqNo,
                                   quint8 displayQuantity)
    : NetworkId(networkId), StateId(stateId), StudyType(studyType), StudySeq(studySeq), TypeCode(typeCode),
      SeqNo(seqNo), Quantity(typeCode == tcBusbar ? QStringLiteral("V") : QStringLiteral("I")),
      DisplayQuantity(displayQuantity) {
  Load();
}

std::unique_ptr<THarmonicResults> THarmonicResults::CreateFromSpectrum(int typeCode, const QString &name) {
  std::unique_ptr<THarmonicResults> results(new THarmonicResults);
  results->TypeCode = typeCode;
  results->ElementName = name;
  const bool voltage = typeCode == tcBusbar || (typeCode >= MeasuredVoltageL1Code && typeCode <= MeasuredVoltageL3Code);
  results->Quantity = voltage ? QStringLiteral("V") : QStringLiteral("I");
  return results;
}

void THarmonicResults::Load() {
  const int element = BaseTypecode(TypeCode, false);
  ElementName = TElementName(NetworkId, StateId).GetName(BaseTypecode(TypeCode, true), SeqNo);
  const TElementRow row = ReadElementRow(NetworkId, StateId, element, SeqNo);
  ElementTypeName = ::ElementTypeName(element, TypeNameVariant(element, row));
  if (TypeCode == tcBusbar)
    BusbarSeqNo = SeqNo;
  else if (const char *column = BusbarColumn(TypeCode))
    BusbarSeqNo = QLatin1String(column) == QLatin1String("BUSBAR1") ? row.Busbar1 : row.Busbar2;
  TResultRow results(NetworkId, StateId);
  const bool harmonics = StudySeq > 0;
  if (harmonics)
    BusbarAngleOffset = results.Locate(StudyType, StudySeq, tcBusbar, BusbarSeqNo).FieldByName("REALVAL3").AsFloat();

  TFundamental fundamental(NetworkId, StateId, true);
  const double magnitude = fundamental.GetValue(TypeCode, SeqNo);
  const double angle = fundamental.GetAngle(TypeCode, SeqNo) + BusbarAngleOffset;
  FundamentalPresent = magnitude > SmallestFundamental;
  if (FundamentalPresent)
    FSpectrum.AddEntry(1, float(magnitude), float(magnitude / 1000), 100, float(angle));

  if (harmonics) {
    const THarmonicOrders orders(NetworkId, StateId, StudyType, StudySeq);
    TQuery &row = results.Locate(StudyType, StudySeq, element, SeqNo);
    const int n = orders.Count();
    auto percentOf = [&](float amperes) { return FundamentalPresent ? float(amperes / magnitude * 100) : 0.0f; };
    switch (KindOf(element)) {
    case TResultKind::Busbar: {
      TInjectionResult_Busbar block(n);
      block.Load(row);
      for (int i = 1; i <= n; ++i) {
        const THarmonicFrequency e = block.GetItem(i);
        FSpectrum.AddEntry(orders.GetOrder(i - 1), e.Magnitude, e.KiloMagnitude, e.Percent, e.Angle);
      }
      break;
    }
    case TResultKind::Branch: {
      TInjectionResult_Branch block(n);
      block.Load(row);
      for (int i = 1; i <= n; ++i) {
        const THarmonicFrequency e = block.GetItem(i, TypeCode % 100);
        FSpectrum.AddEntry(orders.GetOrder(i - 1), e.Magnitude, e.Magnitude / 1000, percentOf(e.Magnitude), e.Angle);
      }
      break;
    }
    case TResultKind::ShuntOrConnection: {
      TInjectionResult_ShnCon block(n);
      block.Load(row);
      for (int i = 1; i <= n; ++i) {
        const THarmonicFrequency e = block.GetItem(i);
        FSpectrum.AddEntry(orders.GetOrder(i - 1), e.Magnitude, e.Magnitude / 1000, percentOf(e.Magnitude), e.Angle);
      }
      break;
    }
    case TResultKind::None:
      throw EHarmonicResultsException(QStringLiteral("Unable to load element currents: element not recognised"));
    }
    const char *distortion = DistortionColumn(TypeCode);
    if (!distortion)
      throw EHarmonicResultsException(
          QStringLiteral("Element does not have an associated total harmonic distortion result"));
    THD = row.FieldByName(distortion).AsFloat();
    if (Count() > 0) {
      THDMagnitude = GetItem(0).Magnitude * THD / 100;
      THDKiloMagnitude = GetItem(0).KiloMagnitude * THD / 100;
    }
  }
  ReferenceAngle =
      results.Locate(LoadFlowStudy, 0, tcBusbar, BusbarSeqNo).FieldByName("REALVAL3").AsFloat() + BusbarAngleOffset;
}

TWaveformSamples THarmonicResults::ComputeWaveform(const TWaveformSamples &times, double frequency) const {
  TWaveformSamples values{};
  const double omega = 2 * std::numbers::pi * frequency;
  for (int i = 0; i < Count(); ++i) {
    const THarmonicFrequency &e = GetItem(i);
    const double m = DisplayQuantity == ShowMagnitude ? e.Magnitude
                     : DisplayQuantity == ShowKiloMagnitude ? e.KiloMagnitude
                                                            : e.Percent;
    for (int p = 0; p < WaveformSamples; ++p)
      values[size_t(p)] += std::numbers::sqrt2 * m * std::sin(e.Harmonic * omega * times[size_t(p)] + e.Radians);
  }
  return values;
}

double THarmonicResults::FundamentalAngle() const { return FundamentalPresent ? GetItem(0).Angle : 0; }

double THarmonicResults::FundamentalMagnitude() const { return FundamentalPresent ? GetItem(0).Magnitude : 0; }

QString THarmonicResults::GetTHDText() const {
  const QString separator(ListSeparator());
  return FloatToGeneral(THD, 15) + separator + FloatToGeneral(THDMagnitude, 15) + separator +
         FloatToGeneral(THDKiloMagnitude, 15);
}

// --- THarmonicWaveformColl ----------------------------------------------------------------

THarmonicWaveformColl::THarmonicWaveformColl(int networkId, int stateId, int studyType, int studySeq)
    : TqvBaseColl(40, MaxSpectra), NetworkId(networkId), StateId(stateId), StudyType(studyType), StudySeq(studySeq) {
  SetDescription(QStringLiteral("Waveform Data"));
}

THarmonicResults *THarmonicWaveformColl::Add(int typeCode, int seqNo, quint8 displayQuantity) {
  return AddItem(
      std::make_unique<THarmonicResults>(NetworkId, StateId, StudyType, StudySeq, typeCode, seqNo, displayQuantity));
}

THarmonicResults *THarmonicWaveformColl::AddCopy(const THarmonicResults &results) {
  std::unique_ptr<THarmonicResults> copy = THarmonicResults::CreateFromSpectrum(results.TypeCode, results.ElementName);
  copy->ElementTypeName = results.ElementTypeName;
  copy->FundamentalPresent = results.FundamentalPresent;
  copy->ReferenceAngle = results.ReferenceAngle;
  for (int i = 0; i < results.Count(); ++i) {
    const THarmonicFrequency &e = results.GetItem(i);
    *copy->Spectrum().AddEntry(e.Harmonic, e.Magnitude, e.KiloMagnitude, e.Percent, e.Angle) = e;
  }
  return AddItem(std::move(copy));
}
